#pragma once
// The 2D interface: widget groups sorted by layer, fonts, the mouse widget and
// the tooltip, and the routing of mouse or keyboard input to the groups.

#include "plugin/interface/ObjectGroup.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMouse;
class CMorvaneFont;
class CTextStatic;
class CSliderObject;

// Action-key bits of IsKeyPressed and IsKeyDown: in keyboard control the keys
// that stand for the mouse buttons, the run key and keypad 0; in mouse control
// only Escape. With a joystick the bits are its buttons.
inline constexpr int kKeyBitAction = 0;
inline constexpr int kKeyBitBack = 1;
inline constexpr int kKeyBitRun = 3;
inline constexpr int kKeyBitKeypad0 = 4;

// Directions of menu navigation.
inline constexpr int kSnapUp = 0;
inline constexpr int kSnapDown = 1;
inline constexpr int kSnapLeft = 2;
inline constexpr int kSnapRight = 3;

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
    // Once per rendered frame: the pointer record from the mouse, or from the
    // keyboard or joystick through the virtual cursor, handed to the groups from
    // the top layer down (a shown modal layer keeps it from those below); then
    // the tooltip follows the cursor.
    void ProcessUserInput();
    // Every active group, lowest layer first.
    void Draw();

    // Takes the group in, keeps the groups sorted by layer (a new group goes
    // after those of its layer) and sets its active flag.
    void AddGroup(std::unique_ptr<CObjectGroup> group, bool active);
    // The first group of that name; null when none.
    CObjectGroup *GetGroup(const std::string &name) const;
    // Destroys the first group of that name, with its widgets; nothing when none.
    void RemoveGroup(const std::string &name);
    int GetGroupCount() const { return static_cast<int>(m_Groups.size()); }
    // Groups in their order (lowest layer first); null out of range.
    CObjectGroup *GetGroupAt(int index) const;

    // Installs the cursor widget, hidden, alone in a group "MouseGroup" of the
    // cursor layer that does not follow the engine's pause.
    void AddMouse(std::unique_ptr<CMouse> mouse, bool active);
    void ShowMouse(bool show);
    CMouse *GetMouse() const { return m_Mouse; }
    // Shows that cursor and remembers it; a cursor the mouse does not hold is
    // reported once and forgotten, so that no frame applies it again.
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
    // Stick deflection / 100 (1 for keys) of this frame.
    float GetDeflectionFactor() const { return m_DeflectionFactor; }
    // The tooltip is fading out after its widget lost the pointer.
    bool IsToolTipFading() const { return m_ToolTipFading; }

    bool IsKeyPressed(int bit) const { return BitSet(m_KeysPressed, bit); }
    bool IsKeyDown(int bit) const { return BitSet(m_KeysHeld, bit); }
    void ClearKeyPressed(int bit);
    // Bit 0 left, 1 right. In keyboard control the held bits follow the action
    // keys and nothing counts as newly pressed.
    bool IsMouseButtonPressed(int bit) const { return BitSet(m_MousePressed, bit); }
    bool IsMouseButtonDown(int bit) const { return BitSet(m_MouseHeld, bit); }
    // The pointer lies inside the player window.
    bool IsMouseInView() const;
    const CInterfaceInput &GetInput() const { return m_Input; }

    // The keyboard-driven cursor moves freely only in close-up mode.
    void SetCloseUpMode(bool closeUp) { m_CloseUpMode = closeUp; }
    bool IsCloseUpMode() const { return m_CloseUpMode; }
    void CenterVirtualCursor();
    // In menu mode the keys move the cursor from button to button.
    void SetMenuMode(bool on);
    bool IsMenuMode() const { return m_MenuMode; }
    float GetVirtualCursorX() const { return m_VirtualX; }
    float GetVirtualCursorY() const { return m_VirtualY; }
    // Moves the virtual cursor to the nearest enabled button in that direction;
    // a strict search keeps to the cursor's row or column first.
    void SnapCursorToButton(int direction, bool loose);
    void SnapCursorToObject(CInterfaceObject *object);
    void SetGrabbedSlider(CSliderObject *slider) { m_GrabbedSlider = slider; }
    // The virtual cursor's speeds (pixels per ms, and per ms squared) and the
    // time (ms) a direction is held before it accelerates.
    void SetVirtualCursorBaseSpeed(float speed) { m_BaseSpeed = speed; }
    void SetVirtualCursorAcceleration(float acceleration) { m_Acceleration = acceleration; }
    void SetVirtualCursorMaximumSpeed(float speed) { m_MaximumSpeed = speed; }
    void SetVirtualCursorAccelerationDelay(float delay) { m_AccelerationDelay = delay; }
    float GetVirtualCursorBaseSpeed() const { return m_BaseSpeed; }
    float GetVirtualCursorAcceleration() const { return m_Acceleration; }
    float GetVirtualCursorMaximumSpeed() const { return m_MaximumSpeed; }
    float GetVirtualCursorAccelerationDelay() const { return m_AccelerationDelay; }
    CSliderObject *GetGrabbedSlider() const { return m_GrabbedSlider; }
    // The arrow keys as a direction angle (or a turn step in free play) and the
    // action keys as bits.
    void ReadKeyboardDirection(int index);
    // Asked every frame: a scene missing from the table is reported once.
    bool CurrentSceneIsCloseUp();

    static bool GroupIsLess(const std::unique_ptr<CObjectGroup> &a, const std::unique_ptr<CObjectGroup> &b);

private:
    static bool BitSet(std::uint32_t bits, int bit) {
        return bit >= 0 && bit < 32 && ((bits >> static_cast<unsigned>(bit)) & 1u) != 0;
    }
    void UpdateMouse();
    void UpdateKeyboard();
    void StepMenuNavigation(int direction);
    bool SnapCursor(int direction, bool loose);
    void UpdateToolTip();

    std::vector<std::unique_ptr<CObjectGroup>> m_Groups;
    CMouse *m_Mouse = nullptr; // owned by its group
    std::vector<std::unique_ptr<CMorvaneFont>> m_Fonts;
    CTextStatic *m_ToolTip = nullptr; // owned by its group
    bool m_ToolTipFading = false;
    int m_Cursor = 0;
    float m_DirectionAngle = -1.0f;
    float m_DeflectionFactor = 0.0f;
    float m_VirtualX = 0.0f;
    float m_VirtualY = 0.0f;
    bool m_CloseUpMode = true;
    float m_ExtraSpeed = 0.0f;
    float m_HoldTime = 0.0f;
    bool m_MenuMode = false;
    int m_LastDirection = -1;
    float m_RepeatTimer = 0.0f;
    std::uint32_t m_KeysHeld = 0;
    std::uint32_t m_KeysPressed = 0;
    std::uint32_t m_MouseHeld = 0;
    std::uint32_t m_MousePressed = 0;
    float m_LastTime = 0.0f;
    CSliderObject *m_GrabbedSlider = nullptr;
    CInterfaceInput m_Input;
    float m_BaseSpeed = 0.004f;
    float m_Acceleration = 0.00005f;
    float m_MaximumSpeed = 0.008f;
    float m_AccelerationDelay = 500.0f;
};

extern CInterfaceManager g_InterfaceManager;
