#pragma once
// The user-input state as the parts below the framework read it: how the user
// steers and whether the heroine may act. The framework's user-input manager
// hands it over as the library loads; without it the answers are those of a
// fresh start (mouse control, no joystick, no cut-scene, nobody may act).

class CPlayerControl {
public:
    virtual bool IsMouseControl() const { return true; }
    virtual bool IsJoystickEnabled() const { return false; }
    virtual bool IsCutSceneMode() const { return false; }
    virtual bool CanPlayerAct() const { return false; }
    // The debug key (grave) has switched the debug overlay on.
    virtual bool IsDebugToggled() const { return false; }
    // What the characters tell the user-input state: a spoken line plays, a
    // walk into a warp is under way. Without the manager nobody listens.
    virtual void SetLinePlaying(bool) {}
    virtual void SetActionInProgress(bool) {}
    virtual bool IsLinePlaying() const { return false; }
    virtual bool IsActionInProgress() const { return false; }
    // What the inventory tells: its board or a close-up is open.
    virtual void SetInventoryOpen(bool) {}
    virtual void SetCloseUpOpen(bool) {}
    virtual bool IsCloseUpOpen() const { return false; }
    // What the screens tell it: the phone is being closed, a dialogue holds
    // the game in cut-scene mode.
    virtual void SetPhoneClosing(bool) {}
    virtual void SetCutSceneMode(bool) {}

protected:
    constexpr CPlayerControl() = default;
    ~CPlayerControl() = default;
};

// The user-input manager's state once handed over; before that, a fresh start's.
CPlayerControl &GetPlayerControl();
// Null goes back to the fresh start's answers.
void SetPlayerControl(CPlayerControl *control);
