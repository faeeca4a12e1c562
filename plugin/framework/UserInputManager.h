#pragma once
// What the user is allowed to do this frame, and how the heroine is steered:
// by mouse clicks (the default) or by the keyboard and joystick.

class CUserInputManager {
public:
    void SetMouseControl(bool mouseControl) { m_MouseControl = mouseControl; }
    bool IsMouseControl() const { return m_MouseControl; }

    void SetInventoryOpen(bool open) { m_InventoryOpen = open; }
    bool IsInventoryOpen() const { return m_InventoryOpen; }
    void SetCloseUpOpen(bool open) { m_CloseUpOpen = open; }
    bool IsCloseUpOpen() const { return m_CloseUpOpen; }
    void SetPhoneClosing(bool closing) { m_PhoneClosing = closing; }
    bool IsPhoneClosing() const { return m_PhoneClosing; }

    void Process();
    void ProcessActivation();
    // The state flags go; the control mode stays.
    void OnCKReset();

private:
    bool m_MouseControl = true;
    bool m_InventoryOpen = false;
    bool m_CloseUpOpen = false;
    bool m_PhoneClosing = false;
};

extern CUserInputManager g_UserInputManager;
