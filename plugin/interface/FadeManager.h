#pragma once
// Fades the whole screen to a colour (black unless told otherwise) and back:
// one full-screen filled rectangle in a group of its own, over the screens and
// the tooltip and under the cursor, whose opacity follows a level that moves
// linearly with frame time. The music volume may follow the same level.

#include "engine/VxColor.h"

class CObjectGroup;
class CStaticObject;

inline constexpr const char *kFadeGroupName = "FadeManagerGroup";
inline constexpr const char *kFadeRectangleName = "FadeManagerPoly";

class CFadeManager {
public:
    // The fade group and its rectangle, registered active with the interface.
    void Init();
    // Clear, with the colour back to opaque black. The interface's reset has
    // destroyed the group and the rectangle: they are forgotten until Init.
    void Reset();
    // Marks the fade finished once the level reached its target.
    void CheckFinished();
    // Fades over the given milliseconds, from clear to covered or back. The
    // music no longer follows until SetFadeMusic.
    void FadeOut(float milliseconds);
    void FadeIn(float milliseconds);
    void SetFadeMusic(bool fadeMusic) { m_FadeMusic = fadeMusic; }
    bool IsFadeMusic() const { return m_FadeMusic; }
    // One step by the last frame's duration (a duration of 0 or less jumps to
    // the target), then the rectangle's opacity and the music volume.
    void Update();
    // True once finished; the colour then returns to opaque black for the next fade.
    bool IsFinished();
    // The fade colour; the rectangle shows it opaque, its opacity coming from the level.
    void SetColor(const VxColor &color);
    const VxColor &GetColor() const { return m_Color; }
    // Covered or clear at once; a running fade goes on from there.
    void SetBlack() { m_Level = -1.0f; }
    void SetClear() { m_Level = 0.0f; }
    bool IsBlack() const { return m_Level == -1.0f; }

    float GetLevel() const { return m_Level; }
    bool IsFadingIn() const { return m_FadingIn; }
    CStaticObject *GetRectangle() const { return m_Rectangle; }

private:
    void ApplyColor();

    float m_Level = 0.0f; // 0 clear, -1 fully covered
    bool m_FadingIn = true;
    float m_Duration = 0.0f;
    bool m_Finished = true;
    bool m_FadeMusic = false;
    VxColor m_Color{0.0f, 0.0f, 0.0f, 0.0f};
    CObjectGroup *m_Group = nullptr;      // owned by the interface
    CStaticObject *m_Rectangle = nullptr; // owned by its group
};

extern CFadeManager g_FadeManager;
