#pragma once
// Fades the whole screen to a colour and back.

class CFadeManager {
public:
    void Init();
    // Clear, with the colour back to opaque black.
    void Reset();
    void CheckFinished();
    // Fades over the given milliseconds, from clear to black or back. The
    // widget's alpha and the music volume are not driven yet.
    void FadeOut(float milliseconds);
    void FadeIn(float milliseconds);
    void SetFadeMusic(bool fadeMusic) { m_FadeMusic = fadeMusic; }
    bool IsFadeMusic() const { return m_FadeMusic; }
    // Moves a running fade toward its target by the frame time.
    void Update();
    bool IsBlack() const { return m_Level == -1.0f; }

    float GetLevel() const { return m_Level; }
    bool IsFinished() const { return m_Finished; }

private:
    float m_Level = 0.0f; // 0 clear, -1 fully covered
    bool m_FadingIn = true;
    bool m_Finished = true;
    bool m_FadeMusic = false;
    float m_Duration = 0.0f;
    float m_Color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

extern CFadeManager g_FadeManager;
