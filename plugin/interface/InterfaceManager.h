#pragma once
// The 2D interface: widget groups sorted by layer, fonts, the mouse widget and
// the tooltip, and the routing of mouse or keyboard input to the groups.

class CInterfaceManager {
public:
    void Init();
    void OnCKReset();
    void EnablePausableGroups(bool enable);
    void ProcessUserInput();
    void Draw();
    void SetCursor(int cursor) { m_Cursor = cursor; }
    int GetCursor() const { return m_Cursor; }
    // Degrees; -1 when no direction is pressed.
    float GetDirectionAngle() const { return m_DirectionAngle; }

private:
    int m_Cursor = 0;
    float m_DirectionAngle = -1.0f;
};

extern CInterfaceManager g_InterfaceManager;
