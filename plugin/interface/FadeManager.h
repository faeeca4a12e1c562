#pragma once
// Fades the whole screen to a colour and back.

class CFadeManager {
public:
    void Init();
    // Clear, with the colour back to opaque black.
    void Reset();
    void CheckFinished();

    float GetLevel() const { return m_Level; }
    bool IsFinished() const { return m_Finished; }

private:
    float m_Level = 0.0f; // 0 clear, -1 fully covered
    bool m_FadingIn = true;
    bool m_Finished = true;
    float m_Color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

extern CFadeManager g_FadeManager;
