#pragma once
// The 2D interface: widget groups sorted by layer, fonts, the mouse widget and
// the tooltip, and the routing of mouse or keyboard input to the groups.

#include "plugin/interface/ObjectGroup.h"

#include <memory>
#include <string>
#include <vector>

class CMouse;
class CMorvaneFont;
class CTextStatic;

class CInterfaceManager {
public:
    CInterfaceManager();
    virtual ~CInterfaceManager();
    CInterfaceManager(const CInterfaceManager &) = delete;
    CInterfaceManager &operator=(const CInterfaceManager &) = delete;

    void Init();
    // Destroys every group (and so the mouse) and forgets the mouse.
    void OnCKReset();
    // The enabled flag of every pausable group.
    void EnablePausableGroups(bool enable);
    void ProcessUserInput();
    // Every active group, lowest layer first.
    void Draw();

    // Takes the group in, keeps the groups sorted by layer (a new group goes
    // after those of its layer) and sets its active flag.
    void AddGroup(std::unique_ptr<CObjectGroup> group, bool active);
    // The first group of that name; null when none.
    CObjectGroup *GetGroup(const std::string &name) const;
    int GetGroupCount() const { return static_cast<int>(m_Groups.size()); }
    // Groups in their order (lowest layer first); null out of range.
    CObjectGroup *GetGroupAt(int index) const;

    // Installs the cursor widget, hidden, alone in a group "MouseGroup" of the
    // cursor layer that does not follow the engine's pause.
    void AddMouse(std::unique_ptr<CMouse> mouse, bool active);
    void ShowMouse(bool show);
    CMouse *GetMouse() const { return m_Mouse; }
    // Shows that cursor and remembers it.
    void SetCursor(int cursor);
    int GetCursor() const { return m_Cursor; }
    // The interface owns the font from then on.
    void AddFont(std::unique_ptr<CMorvaneFont> font);
    // The first font of that name; null when none.
    CMorvaneFont *GetFont(const std::string &name) const;
    // Installs the tooltip text, hidden, alone in an active group "ToolTipGroup"
    // of the tooltip layer.
    void AddToolTipText(std::unique_ptr<CTextStatic> text);
    CTextStatic *GetToolTip() const { return m_ToolTip; }

    // Degrees; -1 when no direction is pressed.
    float GetDirectionAngle() const { return m_DirectionAngle; }

    static bool GroupIsLess(const std::unique_ptr<CObjectGroup> &a, const std::unique_ptr<CObjectGroup> &b);

private:
    std::vector<std::unique_ptr<CObjectGroup>> m_Groups;
    CMouse *m_Mouse = nullptr; // owned by its group
    std::vector<std::unique_ptr<CMorvaneFont>> m_Fonts;
    CTextStatic *m_ToolTip = nullptr; // owned by its group
    int m_Cursor = 0;
    float m_DirectionAngle = -1.0f;
};

extern CInterfaceManager g_InterfaceManager;
