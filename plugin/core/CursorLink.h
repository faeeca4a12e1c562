#pragma once
// The game's cursor as the parts below the interface see it. The interface
// hands this view over as the library loads; the interaction step shows or
// hides the cursor with it each frame. Without it there is no cursor: the
// pointer is never in view and nothing is shown.

class CCursorLink {
public:
    // The pointer lies inside the player window.
    virtual bool IsMouseInView() const { return false; }
    virtual void ShowMouse(bool) {}
    virtual void SetCursor(int) {}
    // While the player cannot act, the cursor hides unless a screen wants it
    // (the phone, the menus, the notepad), or while a scene loads.
    virtual bool HidesMouseWhilePlayerCannotAct() const { return false; }

protected:
    constexpr CCursorLink() = default;
    ~CCursorLink() = default;
};

// The interface's view once handed over; before that, one without a cursor.
CCursorLink &GetCursorLink();
// Null goes back to the view without a cursor.
void SetCursorLink(CCursorLink *link);
