#pragma once
// Keyboard (DirectInput key numbers), mouse and joystick state, set by the
// host each frame. "Pressed" means down now and not down the frame before.

#include "engine/CKBaseManager.h"

#include <array>

inline constexpr int CKINPUT_KEYCOUNT = 256;
inline constexpr int CKINPUT_MOUSEBUTTONS = 4;

class CKInputManager : public CKBaseManager {
public:
    explicit CKInputManager(CKContext *context)
        : CKBaseManager(context, INPUT_MANAGER_GUID, "Input Manager") {}

    // ---- Host side ----
    void SetKeyDown(int key, bool down);
    void SetMousePosition(int x, int y) {
        m_MouseX = x;
        m_MouseY = y;
    }
    void SetMouseButton(int button, bool down);
    void AddWheel(int delta) { m_WheelPending += delta; }
    void SetJoystickAttached(int joystick, bool attached);
    void SetJoystickButtons(int joystick, CKDWORD buttons);
    void SetJoystickPosition(int joystick, float x, float y, float z);
    // Forgets every key and button (focus loss).
    void ReleaseAll();

    // ---- Game side ----
    bool IsKeyDown(int key) const;
    bool IsKeyUp(int key) const { return !IsKeyDown(key); }
    bool IsKeyToggled(int key) const; // went down this frame
    void GetMousePosition(int &x, int &y) const {
        x = m_MouseX;
        y = m_MouseY;
    }
    bool IsMouseButtonDown(int button) const;
    bool IsMouseClicked(int button) const; // went down this frame
    int GetMouseWheel() const { return m_Wheel; }
    bool IsJoystickAttached(int joystick) const;
    CKDWORD GetJoystickButtonsState(int joystick) const;
    void GetJoystickPosition(int joystick, float &x, float &y, float &z) const;
    void EnableKeyboardRepetition(bool enable) { m_Repeat = enable; }
    bool IsKeyboardRepetitionEnabled() const { return m_Repeat; }

    // Each frame: what was down becomes "before", the wheel moves by what the
    // host added since.
    CKERROR PreProcess() override;
    CKERROR PostProcess() override;
    CKERROR OnCKPause() override;

private:
    struct Joystick {
        bool attached = false;
        CKDWORD buttons = 0;
        float x = 0, y = 0, z = 0;
    };
    std::array<bool, CKINPUT_KEYCOUNT> m_Keys{}, m_KeysBefore{};
    std::array<bool, CKINPUT_MOUSEBUTTONS> m_Buttons{}, m_ButtonsBefore{};
    int m_MouseX = 0, m_MouseY = 0;
    int m_Wheel = 0, m_WheelPending = 0;
    std::array<Joystick, 2> m_Joysticks{};
    bool m_Repeat = true;
};
