#pragma once
// What the user is allowed to do this frame, and how the heroine is steered:
// by mouse clicks (the default) or by the keyboard and joystick.

class CUserInputManager {
public:
    void SetMouseControl(bool mouseControl) { m_MouseControl = mouseControl; }
    bool IsMouseControl() const { return m_MouseControl; }

    void Process();
    void ProcessActivation();
    void OnCKReset();

private:
    bool m_MouseControl = true;
};

extern CUserInputManager g_UserInputManager;
