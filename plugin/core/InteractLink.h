#pragma once
// What the interaction step needs of the interface above it: the held
// inventory item and its buttons, the cursor parked out of sight, the
// keyboard mode's action icon and the debug overlay. The interface hands this
// view over as the library loads; without it nothing is held, no button is
// hit and nothing is shown.

#include <string>

class CInteractLink {
public:
    // The name of the inventory item in hand, or null.
    virtual const char *GetHeldItemName() const { return nullptr; }
    // An inventory button took this frame's click; the flag clears on reading.
    virtual bool TakeInventoryButtonClick() { return false; }
    virtual bool IsMouseOverInventoryButton() const { return false; }
    // The virtual cursor leaves the screen.
    virtual void ParkMouse() {}

    // The group "CurrentActionGroup": built anew, shown or hidden, and its
    // icon "CurrentAction" set to a sprite (empty: none) and a rectangle in
    // 800 x 600 units.
    virtual void BuildActionIcon() {}
    virtual void ActivateActionIcon(bool) {}
    virtual void SetActionIcon(const std::string & /*sprite*/, int /*x*/, int /*y*/, int /*width*/,
                               int /*height*/) {}

    // The group "InteractManagerDebug" and the texts of its widgets by name.
    virtual void BuildDebugOverlay() {}
    virtual void ActivateDebugOverlay(bool) {}
    virtual void SetDebugText(const std::string & /*widget*/, const std::string & /*text*/) {}

protected:
    constexpr CInteractLink() = default;
    ~CInteractLink() = default;
};

// The interface's view once handed over; before that, one that shows nothing.
CInteractLink &GetInteractLink();
// Null goes back to the view that shows nothing.
void SetInteractLink(CInteractLink *link);
