// The animation slots of a character and the slot player.

#include "plugin/characters/Perso.h"

#include "plugin/characters/PersoSupport.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "shared/DebugLog.h"

#include "engine/CKDataArray.h"

#include <cmath>
#include <cstring>

namespace {

// Slots whose transitions may move the character's root: the walk and run
// loops and the run stops.
bool KeepsWarperRootMotion(int slot) {
    // PlayAnimation strips the position track from the warper for slots not listed here. The
    // numbers are positions in m_Slots, so they hold only while these animations keep their slots.
    return slot == 5 || slot == 21 || slot == 23 || slot == 24;
}

// Keeps a null object out of the %s arguments of the debug trace in PlayAnimation.
const char *NameOrNull(const CKObject *object) {
    return object ? object->GetName() : "NULL";
}

} // namespace

// Returns null for -1, which stands for "no animation" in this class, and for any other index out
// of range, so callers test the pointer instead of the index. The limit is the array size, not
// m_AnimationCount, so slots that were never registered can be reached too.
CAnimationData *CPerso::GetSlot(int slot) {
    return slot >= 0 && slot < kPersoSlotCount ? &m_Slots[static_cast<std::size_t>(slot)] : nullptr;
}

const CAnimationData *CPerso::GetSlot(int slot) const {
    return slot >= 0 && slot < kPersoSlotCount ? &m_Slots[static_cast<std::size_t>(slot)] : nullptr;
}

bool CPerso::IsSlotNamed(int slot) const {
    const CAnimationData *data = GetSlot(slot);
    return data && !data->m_Name.empty();
}

// An animation already bound answers at once. Otherwise GetAnimationDuration loads on demand, so
// merely asking can trigger a load; the name test comes first to spare unnamed slots that.
bool CPerso::HasPlayableAnimation(int slot) {
    return GetAnimationObject(slot) || (IsSlotNamed(slot) && GetAnimationDuration(slot) > 0.0f);
}

int CPerso::GetAnimationIndex(const char *name) const {
    if (!name) {
        Assert("CPerso::GetAnimationIndex : Anim Name is NULL");
        return -1;
    }
    // Only the first m_AnimationCount slots are searched, so a name put in a higher slot by
    // LoadAnimationName is not found. Case is ignored and the lowest matching slot wins.
    for (int i = 0; i < m_AnimationCount; ++i)
        if (os::EqualsNoCase(m_Slots[static_cast<std::size_t>(i)].m_Name, name))
            return i;
    return -1;
}

// Registering a known name again returns its existing slot and overwrites the settings there, so
// callers may repeat the call freely. A result of -1 means a null name or a full table.
int CPerso::RegisterAnimation(const char *name, float frameRate, bool orientation, float warpLength,
                              bool loop) {
    if (!name) {
        Assert("CPerso::GetAnimationIndex : Anim Name is NULL");
        return -1;
    }
    int slot = GetAnimationIndex(name);
    if (slot < 0) {
        // Tested before the count grows, so a refused registration leaves the table as it was.
        if (m_AnimationCount >= kPersoMaxRegisteredSlots) {
            Assert("RegisterAnimation: ANIM maximum reached! Mega crash imminent");
            return -1;
        }
        slot = m_AnimationCount++;
        m_Slots[static_cast<std::size_t>(slot)].m_Name = name;
    }
    CAnimationData &data = m_Slots[static_cast<std::size_t>(slot)];
    data.m_Steerable = false;
    data.m_Orientation = orientation;
    data.m_FrameRate = frameRate;
    data.m_WarpLength = warpLength;
    data.m_Loop = loop;
    // Comes after the fields are written, so that the new values are the ones applied.
    data.ApplySettings();
    return slot;
}

void CPerso::LoadAnimationName(const char *name, int slot, bool steerable) {
    CAnimationData *data = GetSlot(slot);
    if (!data || !name)
        return;
    // A slot with a bound animation keeps its name; renaming it would leave the name and the
    // animation out of step.
    if (data->GetAnimation()) {
        Assert(
            "CPerso::LoadAnimationName: Animation already loaded (%s) in slot %i while trying to slot '%s'.",
            data->m_Name.c_str(), slot, name);
        return;
    }
    data->m_Name = name;
    data->m_Steerable = steerable;
    data->ApplySettings();
}

// Binds the character's keyed animations to registered slots by name, ignoring case. The result is
// the number of registered slots, not the number of matches.
int CPerso::FindAnimation() {
    CKCharacter *character = m_Character;
    if (!character)
        return m_AnimationCount;
    for (int a = 0, n = character->GetAnimationCount(); a < n; ++a) {
        auto *animation = CKCast<CKKeyedAnimation>(character->GetAnimation(a), CKCID_KEYEDANIMATION);
        if (!animation)
            continue;
        // The loop goes on after a match, so each slot of that name is bound. If the character
        // holds two animations with the same name, the later one is bound last.
        for (int i = 0; i < m_AnimationCount; ++i) {
            CAnimationData &data = m_Slots[static_cast<std::size_t>(i)];
            if (data.m_Name.empty())
                Assert("CPerso::FindAnimation: Unnamed animation in perso '%s' at index %i", m_Name.c_str(),
                       i);
            else if (os::EqualsNoCase(data.m_Name, animation->GetName()))
                data.Bind(animation);
        }
    }
    for (int i = 0; i < m_AnimationCount; ++i)
        m_Slots[static_cast<std::size_t>(i)].ApplySettings();
    return m_AnimationCount;
}

// Loads the slot's animation and the sounds listed for it in the sound frame array, so that
// neither has to be fetched when the animation first plays.
CKKeyedAnimation *CPerso::PreloadAnimation(int slot) {
    CAnimationData *data = GetSlot(slot);
    if (!data)
        return nullptr;
    data->LoadOnDemand(*this);
    CKDataArray *array = m_SoundFrameArray;
    // The sound name is read from column 2, hence at least three columns.
    if (array && array->GetColumnCount() >= 3) {
        FindAnimationSoundRows(slot);
        // A negative first row means no sounds, and the loop then does not run. Both ends of the
        // range are included.
        for (int row = data->m_FirstSoundRow; row >= 0 && row <= data->m_LastSoundRow; ++row) {
            const char *sound = array->GetElementStringValue(row, 2);
            const std::size_t length = sound ? std::strlen(sound) : 0;
            // Names of 1 to 31 characters are accepted; a bad row is reported and skipped, and the
            // remaining rows still load.
            if (length == 0 || length > 31) {
                Assert("CPerso::PreloadAnimation: Invalid sound name in perso '%s' at row %i", m_Name.c_str(),
                       row);
                continue;
            }
            // Names containing '[' are not preloaded.
            if (!std::strchr(sound, '['))
                g_SoundManager.LoadSound(sound, true, false);
        }
    }
    return data->GetAnimation();
}

int CPerso::GetAnimationFrames(int slot) {
    const CAnimationData *data = GetSlot(slot);
    if (!data) {
        // Only an index that is too high is reported; -1 quietly gives 0.
        if (slot >= kPersoSlotCount)
            Assert(
                "CPerso::GetAnimationFrames, The specified animation index is over the max animations count");
        return 0;
    }
    CKKeyedAnimation *animation = data->GetAnimation();
    // Nothing is loaded here, unlike in GetAnimationDuration, so an unbound slot gives 0. A
    // fractional length is cut off: 29.7 becomes 29.
    return animation ? static_cast<int>(animation->GetLength()) : 0;
}

CKKeyedAnimation *CPerso::GetAnimationObject(int slot) const {
    const CAnimationData *data = GetSlot(slot);
    return data ? data->GetAnimation() : nullptr;
}

float CPerso::GetAnimationDuration(int slot) {
    CAnimationData *data = GetSlot(slot);
    if (!data)
        return 0.0f;
    data->LoadOnDemand(*this);
    return data->GetDuration();
}

void CPerso::SetAnimationFrame(int slot, float frame) {
    CKKeyedAnimation *animation = GetAnimationObject(slot);
    if (!animation) {
        Assert("SetAnimationFrame failed - the character does not have the specified animation");
        return;
    }
    // Both frames take the same value so that the jump does not count as playing through the
    // frames between. HasPassedFrame tests previous < frame <= current, which nothing satisfies
    // when the two are equal.
    m_PreviousFrame = frame;
    m_CurrentFrame = frame;
    animation->SetFrame(frame);
}

std::string CPerso::GetCurrentAnimationName() const {
    const CAnimationData *data = GetSlot(m_CurrentAnimation);
    return data ? data->m_Name : std::string();
}

void CPerso::RequestAnimation(int slot, bool clearLineFlag) {
    if (clearLineFlag)
        m_LineAnimationPlaying = false;
    // A slot of -1 keeps an earlier request in place; otherwise the latest request wins. It takes
    // effect in ApplyPendingAnimation.
    if (slot != -1)
        m_PendingAnimation = slot;
}

CKAnimation *CPerso::GetPlayingAnimation() const {
    CKCharacter *character = m_Character;
    if (!character)
        return nullptr;
    CKAnimation *active = character->GetActiveAnimation();
    // During a transition the engine plays its own "Warper" animation, and the one being blended
    // in is the next active animation.
    if (active && std::string_view(active->GetName()) == "Warper")
        return character->GetNextActiveAnimation();
    return active;
}

// Restarts frame tracking after a change of slot: from the engine's frame if the given animation
// belongs to the current slot, otherwise from 0.
void CPerso::SyncFrames(CKAnimation *animation) {
    const CAnimationData *data = GetSlot(m_CurrentAnimation);
    if (data && animation && animation == data->GetAnimation()) {
        m_CurrentFrame = animation->GetFrame();
        m_PreviousFrame = m_CurrentFrame;
    } else {
        m_CurrentFrame = 0.0f;
        m_PreviousFrame = 0.0f;
    }
}

void CPerso::TrackFrame(CKAnimation *animation) {
    // The old current frame becomes the previous one: with 10 and 12 stored and the engine at 15,
    // the pair becomes 12 and 15.
    const float old = m_CurrentFrame;
    m_CurrentFrame = animation->GetFrame();
    // A fresh character (previous frame -1) starts its tracking here.
    m_PreviousFrame = m_PreviousFrame < 0.0f ? m_CurrentFrame : old;
}

// Records the slot and queues it; the engine starts it only when ApplyPendingAnimation runs. A
// slot of -1 falls back to the idle animation.
void CPerso::SetCurrentAnimation(int slot) {
    CKCharacter *character = m_Character;
    CKAnimation *active = character ? character->GetActiveAnimation() : nullptr;
    if (slot != m_CurrentAnimation) {
        m_CurrentAnimation = slot;
        SyncFrames(active);
    }
    if (m_CurrentAnimation == -1) {
        m_CurrentAnimation = m_IdleAnimation;
        SyncFrames(active);
    }
    // Callers that start a line's animation must set this flag after the call, as PlayLine does.
    m_LineAnimationPlaying = false;
    if (m_CurrentAnimation != -1)
        m_PendingAnimation = m_CurrentAnimation;
}

void CPerso::SetIdleAnimation(int slot) {
    // Compared before m_IdleAnimation changes: a character now idling moves to the new idle slot,
    // any other keeps its current animation.
    if (m_CurrentAnimation == m_IdleAnimation) {
        m_CurrentAnimation = slot;
        CKCharacter *character = m_Character;
        SyncFrames(character ? character->GetActiveAnimation() : nullptr);
    }
    m_IdleAnimation = slot;
}

void CPerso::PlayAnimation(int slot, float warpLength) {
    CAnimationData *data = GetSlot(slot);
    CKCharacter *character = m_Character;
    if (!data || !character)
        return;
    data->LoadOnDemand(*this);
    CKKeyedAnimation *animation = data->GetAnimation();
    BindHeadAnimation(animation);

    CKAnimation *active = character->GetActiveAnimation();
    if (active && std::string_view(active->GetName()) == "Warper")
        active = character->GetNextActiveAnimation();
    CKAnimation *next = character->GetNextActiveAnimation();

    float warp = warpLength;
    if (slot == m_CurrentAnimation) {
        UpdateInPlaceTurn();
    } else {
        // The declared follow-up of the current animation is cut to directly, without a blend.
        const CAnimationData *current = GetSlot(m_CurrentAnimation);
        if (current && current->m_FollowUp == slot)
            warp = 0.0f;
        m_CurrentAnimation = slot;
        // If the engine already plays this animation, its frame tracking carries on instead of
        // restarting at 0.
        if (!animation || active != animation) {
            m_CurrentFrame = 0.0f;
            m_PreviousFrame = 0.0f;
        }
    }
    if (animation) {
        // With nothing active there is no pose to blend from, so the animation is made active
        // directly.
        auto startIfIdle = [&] {
            if (character->GetActiveAnimation())
                return;
            character->ModifyMoveableFlags(VX_MOVEABLE_REPOSE, 0);
            character->SetActiveAnimation(animation);
            character->ProcessAnimation(1.0f);
        };
        if (warp == 0.0f) {
            startIfIdle();
            // A non-looping animation that is already active is not queued again, so repeated
            // requests do not restart it. A looping one is queued unless it is already next.
            character->SetNextActiveAnimation(animation, CK_TRANSITION_SWITCH, 0.0f);
        } else if (active != animation || data->m_Loop) {
            startIfIdle();
            if (next != animation)
                character->SetNextActiveAnimation(animation, CK_TRANSITION_WARP, warp);
        }
        if (active == animation)
            TrackFrame(animation);
        // Without the position controller of the reference part, the blend does not shift the
        // character's root.
        if (!KeepsWarperRootMotion(slot) && !os::EqualsNoCase(data->m_Name, "ni_fige")) {
            CKKeyedAnimation *warper = character->GetWarper();
            if (CKObjectAnimation *track = warper ? warper->GetAnimation(m_ReferencePart.Get()) : nullptr)
                track->DeleteController(CKANIMATION_CONTROLLER_POS);
        }
    }
    if (m_AnimationDebug) {
        CKAnimation *nowActive = character->GetActiveAnimation();
        DebugLog(
            "perso:%-16s  anim:%-16s  animnemo:%-16s  nextanimnemo:%-16s  frame:%-3.2f  lastdelta:%-3.2f\n",
            m_Name.c_str(), data->m_Name.c_str(), NameOrNull(nowActive),
            NameOrNull(character->GetNextActiveAnimation()),
            static_cast<double>(nowActive ? nowActive->GetFrame() : 0.0f),
            static_cast<double>(PersoFrameTime()));
    }
}

void CPerso::ApplyPendingAnimation() {
    // A request is used once. PlayAnimation does its own frame tracking, hence the return; the
    // code below serves non-looping animations that play on without a new request.
    if (m_PendingAnimation != -1) {
        const CAnimationData *data = GetSlot(m_PendingAnimation);
        PlayAnimation(m_PendingAnimation, data ? data->m_WarpLength : 0.0f);
        m_PendingAnimation = -1;
        return;
    }
    const CAnimationData *current = GetSlot(m_CurrentAnimation);
    if (!current || current->m_Loop)
        return;
    CKAnimation *playing = GetPlayingAnimation();
    if (playing && playing == current->GetAnimation())
        TrackFrame(playing);
}

bool CPerso::HasPassedFrame(int slot, float frame) const {
    const CAnimationData *data = GetSlot(slot);
    CKCharacter *character = m_Character;
    if (!data || !character || !data->GetAnimation() ||
        character->GetActiveAnimation() != data->GetAnimation())
        return false;
    const float p = m_PreviousFrame, c = m_CurrentFrame;
    // The previous frame is excluded and the current one included, so a frame is reported once:
    // going from 10 to 12 reports 12, and the next step from 12 to 14 does not.
    if (c >= p)
        return p < frame && frame <= c;
    return frame <= c && frame < p;
}

bool CPerso::IsFrameInRange(int slot, float low, float high) const {
    const CAnimationData *data = GetSlot(slot);
    CKCharacter *character = m_Character;
    if (!data || !character || !data->GetAnimation() ||
        character->GetActiveAnimation() != data->GetAnimation())
        return false;
    // Both bounds count, but only the current frame is tested: a step from 9 to 13 never reports
    // the range 10 to 12.
    return low <= m_CurrentFrame && m_CurrentFrame <= high;
}

bool CPerso::HasReachedFrame(int slot, float frame) const {
    const CAnimationData *data = GetSlot(slot);
    CKCharacter *character = m_Character;
    if (!data || !character || !data->GetAnimation() ||
        character->GetActiveAnimation() != data->GetAnimation())
        return false;
    // A drop of more than one frame counts as a loop, and any frame after the previous one is then
    // reached: from 28 to 2, frame 30 gives true. A smaller step back does not count as a loop.
    return frame > m_PreviousFrame && (m_CurrentFrame >= frame || m_CurrentFrame < m_PreviousFrame - 1.0f);
}

void CPerso::ClearAnimationSlots() {
    // Covers the whole array, since LoadAnimationName can fill slots beyond m_AnimationCount.
    for (CAnimationData &data : m_Slots)
        data.Forget();
}

void CPerso::ActivateAnimationDebug() {
    // Assert serves as a plain message here; no condition has failed.
    Assert("CPerso::ActivateAnimationDebug: Activated for perso '%s'\n", m_Name.c_str());
    m_AnimationDebug = true;
}
