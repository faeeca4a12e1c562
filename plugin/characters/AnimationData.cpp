/*
 * Binds an animation slot to an engine animation and keeps the slot's play settings in step with
 * it. LoadOnDemand first looks on the character, then has LoadFile bring the file in from the big
 * file or the animation folder, looks again by name, prunes the result and applies the settings.
 * The setters store their value first and pass it on when an animation is bound, so a slot can be
 * set up before it is loaded. These steps share the handle m_Animation, where null means unbound.
 */
#include "plugin/characters/AnimationData.h"

#include "plugin/characters/Perso.h"
#include "plugin/characters/PersoSupport.h"
#include "plugin/core/Globals.h"
#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKComposition.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/VxBigFile.h"

#include <cstdint>
#include <vector>

namespace {

// Names are compared without regard to case, and the first match ends the search whatever the cast
// then gives. A character without the animation gives null.
CKKeyedAnimation *FindCharacterAnimation(CKCharacter *character, std::string_view name) {
    for (int i = 0, n = character->GetAnimationCount(); i < n; ++i) {
        CKAnimation *animation = character->GetAnimation(i);
        if (animation && os::EqualsNoCase(animation->GetName(), name))
            return CKCast<CKKeyedAnimation>(animation, CKCID_KEYEDANIMATION);
    }
    return nullptr;
}

} // namespace

// Needed after binding, because Bind stores the handle and nothing else. The loop flag goes to the
// engine as its "can be interrupted" setting; blend length and steering stay in the slot.
void CAnimationData::ApplySettings() {
    CKKeyedAnimation *animation = m_Animation;
    if (!animation)
        return;
    animation->SetCanBeInterrupt(m_Loop);
    animation->LinkToFrameRate(true, m_FrameRate);
    animation->SetCharacterOrientation(m_Orientation);
}

// Changes the slot's fields alone: a bound animation keeps its old settings until ApplySettings
// runs. Name, follow-up and binding are left as they are.
void CAnimationData::ResetSettings() {
    m_WarpLength = kDefaultWarpLength;
    m_Steerable = false;
    m_Orientation = false;
    m_FrameRate = kDefaultAnimationFrameRate;
    m_Loop = true;
}

void CAnimationData::Forget() {
    m_Animation.Clear();
    m_FirstSoundRow = -1;
}

float CAnimationData::GetDuration() const {
    CKKeyedAnimation *animation = m_Animation;
    if (!animation || m_FrameRate <= 0.0f)
        return 0.0f;
    // The length is in frames: 30 frames at 15 per second give 30 * 1000 / 15 = 2000 ms. The test
    // above keeps a zero rate out of the division.
    return animation->GetLength() * 1000.0f / m_FrameRate;
}

void CAnimationData::SetFrameRate(float fps) {
    m_FrameRate = fps;
    if (CKKeyedAnimation *animation = m_Animation)
        animation->LinkToFrameRate(true, fps);
}

void CAnimationData::SetLoop(bool loop) {
    m_Loop = loop;
    if (CKKeyedAnimation *animation = m_Animation)
        animation->SetCanBeInterrupt(loop);
}

void CAnimationData::EnableCharacterOrientation(bool on) {
    m_Orientation = on;
    if (CKKeyedAnimation *animation = m_Animation)
        animation->SetCharacterOrientation(on);
}

bool CAnimationData::LoadOnDemand(CPerso &perso) {
    if (m_Animation)
        return false;
    if (m_Name.empty()) {
        Assert("CAnimationData::LoadOnDemand: trying to load an unnamed anim on perso '%s'",
               perso.GetName().c_str());
        return false;
    }
    CKCharacter *character = perso.GetCharacter();
    if (!character)
        return false;
    // An animation already on the character is bound without reading a file, and without the
    // pruning and marking that a loaded one gets.
    if (CKKeyedAnimation *present = FindCharacterAnimation(character, m_Name)) {
        m_Animation = present;
        ApplySettings();
        return false;
    }
    // The name becomes a file name below.
    if (!IsSafePathName(m_Name)) {
        Assert("CAnimationData::LoadOnDemand: the animation name '%s' cannot name a file", m_Name.c_str());
        return false;
    }
    if (!LoadFile(perso))
        return false;
    // LoadFile reports success but hands back no pointer, so the animation is found by name. A
    // file whose animation is named differently from m_Name fails here.
    CKKeyedAnimation *loaded = FindCharacterAnimation(character, m_Name);
    if (!loaded) {
        Assert("PlayAnimation failed to find animation on character (%s)", m_Name.c_str());
        return false;
    }
    m_Animation = loaded;
    if (CKLevel *level = g_NemoContext ? g_NemoContext->GetCurrentLevel() : nullptr)
        level->AddObject(loaded);
    loaded->SetAppData(reinterpret_cast<void *>(std::uintptr_t{1}));
    PruneObjectAnimations(loaded);
    m_FirstSoundRow = -1;
    ApplySettings();
    return true;
}

bool CAnimationData::LoadFile(CPerso &perso) {
    CKCharacter *character = perso.GetCharacter();
    CKERROR result = CKERR_INVALIDFILE;
    std::string fileName;
    if (g_GameBigFile && g_GameBigFile->IsOpen()) {
        // The big file has no folders: the entry is the bare file name, and a
        // missing one is not looked for on disk.
        fileName = m_Name + ".nmo";
        VxSubFile entry;
        if (!g_GameBigFile->Find(fileName, entry)) {
            Assert("CAnimationData::LoadOnDemand: cannot find animation '%s' in bigfile.", m_Name.c_str());
            return false;
        }
        // The size is checked before the buffer is allocated, so an entry cannot ask for more than
        // kCompositionMaxBytes.
        if (entry.GetSize() > kCompositionMaxBytes) {
            Assert("CAnimationData::LoadOnDemand: cannot load correctly animation '%s' in bigfile.",
                   m_Name.c_str());
            return false;
        }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.GetSize()));
        if (entry.Read(bytes.data(), bytes.size()) != bytes.size()) {
            Assert("CAnimationData::LoadOnDemand: cannot load correctly animation '%s' in bigfile.",
                   m_Name.c_str());
            return false;
        }
        result = character->LoadAnimationOnCharacter(bytes.data(), bytes.size());
    } else {
        if (perso.GetAnimationFolder().empty())
            return false;
        // The folder is joined as it stands, so it has to end with a separator.
        fileName = perso.GetAnimationFolder() + m_Name + ".nmo";
        result = character->LoadAnimationOnCharacter(fileName.c_str());
    }
    if (result != CK_OK) {
        Assert("PlayAnimation failed to find animation on disk (%s)", fileName.c_str());
        return false;
    }
    return true;
}

void CAnimationData::PruneObjectAnimations(CKKeyedAnimation *animation) {
    if (!animation)
        return;
    // Tracks are collected by id and destroyed after the loop, so the indices being walked do not
    // shift.
    std::vector<CK_ID> doomed;
    for (int i = animation->GetAnimationCount() - 1; i >= 0; --i) {
        CKObjectAnimation *track = animation->GetAnimation(i);
        if (!track)
            continue;
        CK3dEntity *entity = track->GetEntity();
        // Our characters are rigid: their body parts carry the meshes, so
        // only meshed entities that are not body parts count as props.
        const bool prop = entity && entity->GetMeshCount() > 0 && entity->GetClassID() != CKCID_BODYPART &&
                          std::string_view(entity->GetName()) != "Ni2_Glass";
        // A meshed entity named "Ni2_Glass" is the exception and keeps its track.
        if (!entity || prop) {
            doomed.push_back(track->GetID());
            continue;
        }
        track->DeleteController(CKANIMATION_CONTROLLER_SCL | CKANIMATION_CONTROLLER_SCLAXIS);
    }
    if (!doomed.empty())
        animation->GetCKContext()->DestroyObjects(doomed);
}
