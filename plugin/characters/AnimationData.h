#pragma once
// One animation slot of a character: the name of an animation of the engine
// character, how it is played (blend length, frame rate, loop, orientation,
// steering) and, once bound, the engine animation itself.

#include "engine/CKAnimation.h"
#include "engine/CKHandle.h"

#include <string>

class CPerso;

inline constexpr float kDefaultWarpLength = 3.0f;
inline constexpr float kDefaultAnimationFrameRate = 15.0f;

class CAnimationData {
public:
    // Passes loop, frame rate and orientation on to a bound animation.
    void ApplySettings();
    void ResetSettings();
    // The animation is let go; the sound rows are looked up again.
    void Forget();
    // Length in milliseconds of the bound animation; 0 when unbound.
    float GetDuration() const;

    void SetFrameRate(float fps);
    void SetLoop(bool loop);
    void EnableCharacterOrientation(bool on);
    void SetFollowUp(int slot) { m_FollowUp = slot; }

    // Binds the animation: from the character, the game's big file or the
    // character's animation folder. True only when a file was loaded.
    bool LoadOnDemand(CPerso &perso);
    // Cleans a freshly loaded animation: tracks of missing entities and of
    // meshed entities go, the others lose their scale controllers.
    static void PruneObjectAnimations(CKKeyedAnimation *animation);

    CKKeyedAnimation *GetAnimation() const { return m_Animation; }
    void Bind(CKKeyedAnimation *animation) { m_Animation = animation; }

    CKHandle<CKKeyedAnimation> m_Animation;
    float m_WarpLength = kDefaultWarpLength;
    bool m_Steerable = false;
    bool m_Orientation = false;
    float m_FrameRate = kDefaultAnimationFrameRate;
    std::string m_Name;
    int m_FollowUp = -1;
    int m_FirstSoundRow = -1; // -1 not looked up yet, -2 none
    int m_LastSoundRow = -1;
    bool m_Loop = true;

private:
    bool LoadFile(CPerso &perso);
};
