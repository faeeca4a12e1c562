#pragma once
// What the user is allowed to do this frame, and how the heroine is steered:
// by mouse clicks (the default) or by the keyboard and joystick.

#include "plugin/core/Globals.h"

class CUserInputManager {
public:
    CUserInputManager() = default;
    virtual ~CUserInputManager() = default;
    CUserInputManager(const CUserInputManager &) = delete;
    CUserInputManager &operator=(const CUserInputManager &) = delete;

    void SetActionInProgress(bool inProgress) { m_ActionInProgress = inProgress; }
    void SetLinePlaying(bool playing) { m_LinePlaying = playing; }
    void SetPhoneClosing(bool closing) { m_PhoneClosing = closing; }
    // Opening either one ends the heroine's walk where she stands.
    void SetInventoryOpen(bool open);
    void SetCloseUpOpen(bool open);
    void SetCutSceneMode(bool cutScene);
    // The heroine retunes her walking for the new mode.
    void SetMouseControl(bool mouseControl);

    bool IsActionInProgress() const { return m_ActionInProgress; }
    bool IsLinePlaying() const { return m_LinePlaying; }
    bool IsInventoryOpen() const { return m_InventoryOpen; }
    bool IsCloseUpOpen() const { return m_CloseUpOpen; }
    bool IsCutSceneMode() const { return m_CutSceneMode; }
    bool IsPhoneClosing() const { return m_PhoneClosing; }
    bool IsMouseControl() const { return m_MouseControl; }
    bool IsJoystickEnabled() const { return m_JoystickEnabled; }
    bool IsDebugToggled() const { return m_DebugToggle; }
    // Degrees of the keyboard direction when the walking frame was last taken
    // from the camera; -1 none.
    float GetLastDirectionAngle() const { return m_LastDirectionAngle; }

    // A game is on, in a scene, and nothing (menu, panel, line, cut-scene,
    // scene change, action of her own) holds the heroine.
    bool CanPlayerAct() const;

    // Each frame, in this order with other steps between.
    void Process();
    void ProcessActivation();
    void ProcessKeyboardWalking();
    // The state flags go; the control mode, the last direction and the debug toggle stay.
    void OnCKReset();
    void OnSceneEntered();
    // Hides the authoring markers of the scene and gives them their Z order.
    void UpdateHelperObjects();

private:
    bool m_ActionInProgress = false;
    bool m_LinePlaying = false;
    bool m_InventoryOpen = false;
    bool m_CloseUpOpen = false;
    bool m_CutSceneMode = false;
    bool m_PhoneClosing = false;
    float m_LastDirectionAngle = -1.0f;
    bool m_MouseControl = true;
    bool m_JoystickEnabled = false; // nothing switches the joystick on
    bool m_DebugToggle = false;
};

extern CUserInputManager g_UserInputManager;
