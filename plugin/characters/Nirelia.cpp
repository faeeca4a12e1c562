/*
 * Runs the heroine's animation table, outfits, scene entry, idles and per-frame state choice on
 * top of CPerso. Process drives each frame: it decides whether steering starts or ends a walk,
 * then hands over to the base class, while ExecuteState sends the current state to an idle, a
 * special state or the base. A constant table indexed by slot number feeds names and settings into
 * m_Slots, and the outfit decides which names are used. UpdateCurrentNirel replaces the engine
 * character and must rebuild what hangs on it in a fixed order. On arrival through a warp,
 * AddToScene has to run before FinishSceneEntry, because m_ReachedWarp carries the arrival from
 * one to the other.
 */
#include "plugin/characters/Nirelia.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/PersoSupport.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/core/SceneLink.h"
#include "plugin/media/MorvaneSound.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/media/PanManager.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "engine/CKAll.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKTexture.h"

#include "os/Random.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

CNirelia g_Nirelia;

namespace {

// Handed over as a function rather than as an entity: each call reads the current character, so
// its answer changes when UpdateCurrentNirel switches outfits.
CK3dEntity *HeroineCharacter() {
    return g_Nirelia.GetCharacter();
}

// The pan camera follows the heroine unless a script names another target.
[[maybe_unused]] const bool g_PanFollowsTheHeroine = (SetDefaultPanTarget(HeroineCharacter), true);

class CNoHeroineScreens final : public CHeroineScreens {};

constinit CNoHeroineScreens g_NoHeroineScreens;
// Constant initialisation makes this pointer valid before any dynamic initialiser runs, and
// SetHeroineScreens replaces null with the empty screens, so GetHeroineScreens can dereference it
// without a test.
constinit CHeroineScreens *g_HeroineScreens = &g_NoHeroineScreens;

constexpr const char *kMonkCharacter = "NirelMoine";
// Indexed by the game state G_NirelVetement, 0 to 2; UpdateCurrentNirel checks that range before
// it reads here.
constexpr const char *kOutfitCharacters[3] = {"Nirel", "Nirel2", kMonkCharacter};

// A slot's name for the standard outfits and for the monk (null: the same),
// and the settings the table gives it; slots without settings of their own
// keep the defaults.
struct SNirelSlot {
    const char *name;
    const char *monk;
    bool settings;
    bool loop;
    // Copied to the slot's m_WarpLength.
    float blend;
    // The slot that comes next, or -1 for none: slot 6 names 5, and slot 22 names 21.
    int followUp;
    bool steerable;
    bool orientation;
};

// Fills the unused slots 7 to 13, so that the rows after them keep their numbers. Its settings
// flag is false, so ApplyAnimationSettings passes over it.
constexpr SNirelSlot kNone{nullptr, nullptr, false, true, 3.0f, -1, false, false};

// A row's position is its slot number, and other code uses these numbers directly (0 for the plain
// idle, 16 for the long stop, 59 to 64 in the idle draws), so a row cannot be moved or inserted
// without changing them. Too few rows would still compile: the array would end in empty entries.
constexpr std::array<SNirelSlot, kNireliaSlotCount> kNirelSlots{{
    {"Ni_Att", "NiM_Att", true, true, 4.0f, -1, true, false},
    {"Ni_Coquette_Att", nullptr, true, true, 3.0f, -1, true, false},
    {"Ni_Hanche_Att", "NiM_Hanche_Att", true, true, 3.0f, -1, true, false},
    {"Ni_Voit_Att", "NiM_Voit_Att", true, true, 3.0f, -1, true, false},
    {"Ni_Froid_Att", nullptr, true, true, 3.0f, -1, true, false},
    {"Ni_Marche", "NiM_Marche", true, true, 1.0f, -1, true, false},
    {"Ni_0Marche1", "NiM_0Marche1", true, false, 2.0f, 5, true, false},
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    {"Ni_Marche2D", "NiM_Marche2D", true, false, 1.0f, 0, true, false},
    {"Ni_Marche2G", "NiM_Marche2G", true, false, 1.0f, 0, true, false},
    {"Ni_Stop_Long", "NiM_Stop_Long", true, true, 0.0f, 0, false, false},
    {"Ni_90G", "NiM_90G", true, true, 2.0f, -1, false, true},
    {"Ni_90D", "NiM_90D", true, true, 2.0f, -1, false, true},
    {"Ni_180G", "NiM_180_G", true, true, 3.0f, 6, false, true},
    {"Ni_180D", "NiM_180_D", true, true, 3.0f, 6, false, true},
    {"Ni_Jog", nullptr, true, true, 2.0f, -1, true, false},
    {"Ni_Jog1", nullptr, true, false, 2.0f, 21, true, false},
    {"Ni_Jog2D_court", nullptr, true, false, 2.0f, 0, false, false},
    {"Ni_Jog2G_court", nullptr, true, false, 2.0f, 0, false, false},
    {"Ni_Ajus_Av_G", "NiM_Ajus_Av_G", true, true, 3.0f, -1, false, false},
    {"Ni_Ajus_Av", "NiM_Ajus_Av", true, true, 3.0f, -1, false, false},
    {"Ni_Ajus_Av_D", "NiM_Ajus_Av_D", true, true, 3.0f, -1, false, false},
    {"Ni_Ajus_D", "NiM_Ajus_D", true, true, 3.0f, -1, false, false},
    {"Ni_Ajus_Ar_D", "NiM_Ajus_Ar_D", true, true, 3.0f, -1, false, false},
    {"Ni_Ajus_Ar", "NiM_Ajus_Ar", true, true, 3.0f, -1, false, false},
    {"Ni_Ajus_Ar_G", "NiM_Ajus_Ar_G", true, true, 3.0f, -1, false, false},
    {"Ni_Ajus_G", "NiM_Ajus_G", true, true, 3.0f, -1, false, false},
    {"Ni_Surprise", nullptr, true, true, 3.0f, -1, false, false},
    {"Ni_Esc_H", nullptr, true, true, 0.0f, -1, false, false},
    {"Ni_Esc_H1", nullptr, true, false, 1.0f, -1, false, false},
    {"Ni_Esc_H2D", nullptr, true, false, 0.0f, 0, false, false},
    {"Ni_Esc_H2G", nullptr, true, false, 0.0f, 0, false, false},
    {"Ni_Esc_B", nullptr, true, true, 0.0f, -1, false, false},
    {"Ni_Esc_B1", nullptr, true, false, 1.0f, -1, false, false},
    {"Ni_Esc_B2D", nullptr, true, false, 0.0f, 0, false, false},
    {"Ni_Esc_B2G", nullptr, true, false, 0.0f, 0, false, false},
    {"Ni_Echel_H", nullptr, true, true, 0.0f, -1, false, false},
    {"Ni_Echel_H1", nullptr, true, false, 1.0f, -1, false, false},
    {"Ni_Echel_H2D", nullptr, true, false, 0.0f, 0, false, false},
    {"Ni_Echel_H2G", nullptr, true, false, 0.0f, 0, false, false},
    {"Ni_Echel_B", nullptr, true, true, 0.0f, -1, false, false},
    {"Ni_Echel_B1", nullptr, true, false, 1.0f, -1, false, false},
    {"Ni_Echel_B2D", nullptr, true, false, 0.0f, 0, false, false},
    {"Ni_Echel_B2G", nullptr, true, false, 0.0f, 0, false, false},
    {"Ni_Mant_Range", nullptr, true, true, 2.0f, -1, false, false},
    {"Ni_Mant_Av", nullptr, true, true, 3.0f, -1, false, false},
    {"Ni_Manteau1", nullptr, true, true, 3.0f, -1, false, false},
    {"Ni_Manteau2", nullptr, true, true, 4.0f, -1, false, false},
    {"Ni_Tient_Obj", nullptr, true, true, 0.0f, -1, false, false},
    {"Ni_Cel_Att2", nullptr, true, true, 0.0f, -1, false, false},
    {"Ni_Cel_Dial", nullptr, true, false, 0.0f, -1, false, false},
    {"Ni_Cel_Porte_oreil", nullptr, true, false, 0.0f, -1, false, false},
    {"Ni_Cel_Porte_Av", nullptr, true, false, 6.0f, -1, false, false},
    {"Ni_Atchoum", nullptr, true, true, 3.0f, -1, true, false},
    {"Ni_FrotteM", nullptr, true, true, 3.0f, -1, true, false},
    {"Ni_Tousse", nullptr, true, true, 3.0f, -1, true, false},
    {"Ni_Respire_Att", nullptr, true, true, 3.0f, -1, true, false},
    {"Ni_New_Nirel02", nullptr, true, true, 3.0f, -1, true, false},
    {"Ni_Cheveux", nullptr, true, true, 3.0f, -1, true, false},
}};

int GameState(const char *name) {
    return g_ArrayManager.GetGameState(name);
}

// A scene without a row gives 0, the same as a scene that is no close-up. Callers tell values
// apart: any value but 0 stops steering and random idles, while ExecuteState looks for 2 alone.
int SceneCloseUpValue() {
    return g_ArrayManager.HasSceneRow(g_SceneNumber) ? g_ArrayManager.IsSceneCloseUpInternal(g_SceneNumber)
                                                     : 0;
}

// Matches the given class itself; Find3dObject below also accepts classes derived from the 3D
// entity. Both give null while there is no context.
CKObject *FindObject(const char *name, CK_CLASSID cid) {
    return g_NemoContext ? g_NemoContext->GetObjectByNameAndClass(name, cid) : nullptr;
}

CK3dEntity *Find3dObject(const char *name) {
    return CKCast<CK3dEntity>(
        g_NemoContext ? g_NemoContext->GetObjectByNameAndParentClass(name, CKCID_3DENTITY) : nullptr,
        CKCID_3DENTITY);
}

} // namespace

// ---- The screens above ----------------------------------------------------------------------

void CHeroineScreens::StartPhonePutAway() {
    // The default goes straight to the heroine, so the phone can be put away even when no
    // interface has been installed.
    g_Nirelia.PutAwayPhone();
}

CHeroineScreens &GetHeroineScreens() {
    return *g_HeroineScreens;
}

void SetHeroineScreens(CHeroineScreens *screens) {
    g_HeroineScreens = screens ? screens : &g_NoHeroineScreens;
}

// ---- Idle draws -------------------------------------------------------------------------------

int NirelRandomIdleSlot(int outfit, bool cold, int scene, int r) {
    if (outfit == 0 && cold) {
        static constexpr int kCold[8] = {60, 60, 4, 4, 59, 61, 63, 63};
        return kCold[r % 8];
    }
    if (outfit == 0) {
        static constexpr int kWarm[10] = {1, 1, 3, 3, 59, 61, 63, 63, 64, 64};
        return kWarm[r % 10];
    }
    // Must stand before the general test for outfit 1, which would otherwise take these scenes
    // too. Both bounds belong to the range: 40000 and 59999 use this table, 60000 the next one.
    if (outfit == 1 && scene >= 40000 && scene <= 59999) {
        static constexpr int kLate[5] = {1, 2, 3, 63, 64};
        return kLate[r % 5];
    }
    if (outfit == 1) {
        static constexpr int kCity[16] = {1, 1, 2, 2, 3, 3, 59, 61, 63, 63, 4, 4, 60, 60, 64, 64};
        return kCity[r % 16];
    }
    // Outfit 2 has a single idle, so each draw repeats the last one; ExecuteIdleState has to allow
    // for that.
    return outfit == 2 ? 3 : -1;
}

// ---- Construction -----------------------------------------------------------------------------

CNirelia::CNirelia() {
    // The heroine is the static object g_Nirelia, so the registry must not own her.
    SetOwnedByRegistry(false);
    SetHeadControl(true);
}

CNirelia::~CNirelia() = default;

// Asks the attached engine character, not the game state, so during an outfit change the answer
// follows m_Character. False without a character.
bool CNirelia::IsMonk() const {
    CKCharacter *character = m_Character;
    return character && os::EqualsNoCase(character->GetName(), kMonkCharacter);
}

void CNirelia::AttachCharacter(CKCharacter *character) {
    m_Name = "Nirel";
    CPerso::AttachCharacter(character);
    ResetIdleDelay();
    PreloadFootstepSounds();
    // Set after the base call, so these values stand whatever the base class puts there.
    m_Distances.arrival = 0.35f;
    m_Distances.run = 0.7f;
    m_Distances.start = 1.6f;
}

// Gives a wait of 5000 to 12000 ms: a random number of 0 gives 5000, and 32767 gives 7000 + 5000 =
// 12000.
void CNirelia::ResetIdleDelay() {
    m_IdleDelay = static_cast<float>(os::Rand()) / 32767.0f * 7000.0f + 5000.0f;
}

// Builds each name from floor and letter, for example "b_pasBoisH01" or "b_pasMetalFE02". Three
// floors use all 9 patterns and two use 7, so each letter asks for 3 * 9 + 2 * 7 = 41 sounds, 82
// in all. A sound that does not load is passed over.
void CNirelia::PreloadFootstepSounds() {
    static constexpr const char *kFloors[] = {"Bois", "Eau", "Metal", "Tapis", "Terre"};
    static constexpr const char *kPatterns[] = {"b_pas%s%c01",  "b_pas%s%c02",  "b_pas%s%c03",
                                                "b_pas%s%cC01", "b_pas%s%cC02", "b_pas%s%cC03",
                                                "b_pas%s%cCAR", "b_pas%s%cE01", "b_pas%s%cE02"};
    for (const char letter : {'H', 'F'}) {
        for (const std::string_view floor : kFloors) {
            const bool splashes = floor != "Eau" && floor != "Terre";
            for (std::size_t i = 0; i < std::size(kPatterns); ++i) {
                // The last two patterns, the E01 and E02 names, are not asked for on "Eau" and
                // "Terre". The test goes by position, so new patterns must not be put before them.
                if (i >= 7 && !splashes)
                    continue;
                char name[32];
                // floor.data() can serve as a C string only because the views cover whole
                // literals; a view of part of a string would print too much.
                std::snprintf(name, sizeof name, kPatterns[i], floor.data(), letter);
                if (const WaveHandle wave = g_SoundManager.LoadSound(name, true, false))
                    IncrementSoundUseCount(wave);
            }
        }
    }
}

// ---- Animation table ----------------------------------------------------------------------------

void CNirelia::InitAnimationTable() {
    m_AnimationCount = kNireliaSlotCount;
    SetOutfitAnimationNames();
    for (int i = 0; i < kNireliaSlotCount; ++i) {
        const SNirelSlot &entry = kNirelSlots[static_cast<std::size_t>(i)];
        if (entry.name && !entry.monk)
            m_Slots[static_cast<std::size_t>(i)].m_Name = entry.name;
        m_Slots[static_cast<std::size_t>(i)].ResetSettings();
    }
    ApplyAnimationSettings();
}

// Touches only slots with two names, so it is enough after an outfit change; the shared names stay
// right. It reads m_Character through IsMonk, so the new character must already be in place.
void CNirelia::SetOutfitAnimationNames() {
    const bool monk = IsMonk();
    for (int i = 0; i < kNireliaSlotCount; ++i) {
        const SNirelSlot &entry = kNirelSlots[static_cast<std::size_t>(i)];
        if (entry.name && entry.monk)
            m_Slots[static_cast<std::size_t>(i)].m_Name = monk ? entry.monk : entry.name;
    }
}

void CNirelia::ApplyAnimationSettings() {
    for (int i = 0; i < kNireliaSlotCount; ++i) {
        const SNirelSlot &entry = kNirelSlots[static_cast<std::size_t>(i)];
        if (!entry.settings)
            continue;
        CAnimationData &data = m_Slots[static_cast<std::size_t>(i)];
        data.m_WarpLength = entry.blend;
        data.SetFollowUp(entry.followUp);
        data.m_Steerable = entry.steerable;
        data.SetLoop(entry.loop);
        data.EnableCharacterOrientation(entry.orientation);
    }
    SetIdleAnimation(0);
}

// The table is refilled first, so that the base class searches with the names of the current
// outfit.
int CNirelia::FindAnimation() {
    InitAnimationTable();
    return CPerso::FindAnimation();
}

// Loads the plain idle, the walk and its start, then slots 14 to 41: stops, turns, runs, adjusting
// steps, the surprise and the stairs. The empty slots 7 to 13 are skipped, and the ladder, coat,
// phone and random idle slots are not loaded here.
void CNirelia::LoadWalkAnimations() {
    static constexpr int kWalkSlots[] = {0, 5, 6};
    for (const int slot : kWalkSlots)
        m_Slots[static_cast<std::size_t>(slot)].LoadOnDemand(*this);
    for (int slot = 14; slot <= 41; ++slot)
        m_Slots[static_cast<std::size_t>(slot)].LoadOnDemand(*this);
}

// Removes the slots from 65 upwards and puts the count back to 65. m_Character must still be the
// character that holds these animations, since they are detached from it before they are
// destroyed.
void CNirelia::DestroyExtraSlots() {
    if (m_AnimationCount <= kNireliaSlotCount)
        return;
    // Nothing may keep playing, or wait to play, a slot about to go: back to
    // the plain idle first.
    if (m_CurrentAnimation >= kNireliaSlotCount)
        m_CurrentAnimation = 0;
    if (m_IdleAnimation >= kNireliaSlotCount)
        m_IdleAnimation = 0;
    if (m_PendingAnimation >= kNireliaSlotCount)
        m_PendingAnimation = -1;
    CKCharacter *character = m_Character;
    // Slot 0 takes over from an extra animation that is playing. If slot 0 has no animation, or
    // holds the very one being destroyed, the character is left with none.
    CKKeyedAnimation *fallback = m_Slots[0].GetAnimation();
    for (int i = kNireliaSlotCount; i < m_AnimationCount && i < kPersoSlotCount; ++i) {
        CAnimationData &data = m_Slots[static_cast<std::size_t>(i)];
        if (CKKeyedAnimation *animation = data.GetAnimation()) {
            if (character) {
                const bool playing = character->GetActiveAnimation() == animation;
                // The queued animation is cleared before the active one is replaced, so the engine
                // keeps no reference to an object destroyed a few lines below.
                if (character->GetNextActiveAnimation() == animation)
                    character->SetNextActiveAnimation(nullptr, CK_TRANSITION_SWITCH);
                if (playing)
                    character->SetActiveAnimation(fallback && fallback != animation ? fallback : nullptr);
                character->RemoveAnimation(animation);
            }
            if (g_NemoContext)
                g_NemoContext->DestroyObject(animation);
        }
        // The slot drops its reference, name and settings, so that a later use of the same number
        // starts from the defaults.
        data.Forget();
        data.m_Name.clear();
        data.ResetSettings();
    }
    m_AnimationCount = kNireliaSlotCount;
}

void CNirelia::UnloadExtraAnimations() {
    if (m_AnimationCount < kNireliaSlotCount + 1)
        return;
    DestroyExtraSlots();
}

// ---- Outfits ----------------------------------------------------------------------------------

void CNirelia::UpdateCurrentNirel() {
    const int outfit = GameState("G_NirelVetement");
    if (outfit < 0 || outfit > 2) {
        Assert("CNirelia::UpdateCurrentNirel: 'G_NirelVetement' is invalid (%i)", outfit);
        return;
    }
    const char *wanted = kOutfitCharacters[outfit];
    CKCharacter *old = m_Character;
    if (old && std::string_view(old->GetName()) == wanted)
        return;
    DebugLog("CNirelia::UpdateCurrentNirel: Nirel character change detected, going from '%s' to '%s'\n",
             old ? old->GetName() : "[No character]", wanted);
    // The new character is looked up before the old one is touched; if it is missing, the heroine
    // stays as she was.
    auto *next = CKCast<CKCharacter>(FindObject(wanted, CKCID_CHARACTER), CKCID_CHARACTER);
    if (!next) {
        Assert("CNirelia::UpdateCurrentNirel: The desired character '%s' could not be found here!", wanted);
        return;
    }
    if (old) {
        // The new character takes over place and facing, so the change does not move her.
        next->SetWorldMatrix(old->GetWorldMatrix());
        old->Show(CKHIDE);
        g_FloorManager.RemoveCharacter(this);
        // The old character leaves every scene of the level that has a name; scenes without one
        // are passed over.
        if (CKLevel *level = g_NemoContext ? g_NemoContext->GetCurrentLevel() : nullptr) {
            for (int i = 0; i < level->GetSceneCount(); ++i) {
                CKScene *scene = level->GetScene(i);
                if (scene && scene->GetName() && *scene->GetName())
                    scene->RemoveObjectFromScene(old);
            }
        }
    }
    // Both calls must come before m_Character changes: the extra animations are detached from the
    // old character, and its slots are emptied before they are filled for the new one.
    DestroyExtraSlots();
    ClearAnimationSlots();
    m_LeftPrintTags.clear();
    m_RightPrintTags.clear();

    // From here on the calls work on the new character. The names must be set before
    // LoadWalkAnimations, which loads slots by them, and m_Character before the names, because
    // IsMonk reads it.
    m_Character = next;
    SetupCharacter();
    g_PanManager.SetTarget(nullptr);
    AttachPhoneAndCollision();
    UpdateCameraAxes();
    FindShadowBones();
    TagCharacterAnimations();
    g_FloorManager.Init(this);
    SetOutfitAnimationNames();
    LoadWalkAnimations();
    PlaceGlasses();
}

void CNirelia::AttachPhoneAndCollision() {
    m_Phone = Find3dObject("cellulaire");
    CKBodyPart *hand = m_LeftHand;
    if (CK3dEntity *phone = m_Phone) {
        const VxVector inHand(8.6307f, -1.7987f, 0.8995f);
        // The offset is in the hand's own axes, but the rotation is built in world space as the
        // fixed turn combined with the hand's rotation. Making the hand the parent afterwards,
        // with the world placement kept, holds the phone in that pose as the hand moves. The Euler
        // angles are in radians, about -162.3, 5.2 and 42.0 degrees.
        phone->SetPosition(&inHand, hand);
        VxQuaternion turn;
        turn.FromEulerAngles(-2.8332875f, 0.09155474f, 0.7336282f);
        VxQuaternion handRotation;
        if (hand)
            hand->GetQuaternion(&handRotation);
        const VxQuaternion placed = turn * handRotation;
        phone->SetQuaternion(&placed);
        phone->SetParent(hand, true);
        // The phone starts hidden, though already in the hand.
        phone->Show(CKHIDE);
    }
    m_CollisionTube = Find3dObject("Nirel_Collision_Tube");
    if (CK3dEntity *tube = m_CollisionTube) {
        const VxVector position = GetPosition();
        tube->SetPosition(&position);
    }
    m_CollisionGroup = CKCast<CKGroup>(FindObject("Nirel_Collision_Group", CKCID_GROUP), CKCID_GROUP);
}

// Applies to outfit 1 alone. G_NirelLunette picks one of two tilts 50 degrees apart, with the same
// position, both relative to the parent part. AddToScene calls this again, so a changed setting
// shows at the next scene entry.
void CNirelia::PlaceGlasses() {
    if (GameState("G_NirelVetement") != 1)
        return;
    CKBodyPart *glasses = FindBodyPart("Ni2_Glass");
    if (!glasses)
        return;
    constexpr float kDegrees = 3.14159265f / 180.0f;
    const float x = GameState("G_NirelLunette") != 0 ? -174.3172f : -124.3172f;
    VxQuaternion q;
    q.FromEulerAngles(x * kDegrees, 0.0f, 90.0f * kDegrees);
    CK3dEntity *parent = glasses->GetParent();
    glasses->SetQuaternion(&q, parent);
    const VxVector position(9.9576f, -0.1192f, -5.1899f);
    glasses->SetPosition(&position, parent);
}

// Works in both directions: scenes 50000 to 59999 get the sepia pair, and others get the normal
// pair back.
void CNirelia::SwapNirelSepiaTexture() {
    if (GameState("G_NirelVetement") != 1)
        return;
    const bool sepia = g_SceneNumber >= 50000 && g_SceneNumber <= 59999;
    const char *clothesName = sepia ? "Ni2_Clothe_Sep" : "Ni2_Clothe";
    const char *skinName = sepia ? "ni2_Skin_sep" : "ni2_Skin";
    auto *clothes = CKCast<CKTexture>(FindObject(clothesName, CKCID_TEXTURE), CKCID_TEXTURE);
    auto *skin = CKCast<CKTexture>(FindObject(skinName, CKCID_TEXTURE), CKCID_TEXTURE);
    if (!clothes)
        Assert("CNirelia::SwapNirelSepiaTexture: Cannot find '%s' texture!", clothesName);
    if (!skin)
        Assert("CNirelia::SwapNirelSepiaTexture: Cannot find '%s' texture!", skinName);
    CKCharacter *character = m_Character;
    // Both textures are needed before anything changes, so she cannot end up with sepia clothes
    // and normal skin.
    if (!clothes || !skin || !character)
        return;
    for (int p = 0, parts = character->GetBodyPartCount(); p < parts; ++p) {
        CKBodyPart *part = character->GetBodyPart(p);
        // Bones and tags carry no mesh, and a material may carry no texture.
        CKMesh *mesh = part ? part->GetCurrentMesh() : nullptr;
        if (!mesh)
            continue;
        for (int m = 0, materials = mesh->GetMaterialCount(); m < materials; ++m) {
            CKMaterial *material = mesh->GetMaterial(m);
            CKTexture *texture = material ? material->GetTexture() : nullptr;
            if (!texture || !texture->GetName())
                continue;
            const std::string name = os::ToLower(texture->GetName());
            // The lower-case search finds "Ni2_Clothe" and also "Ni2_Clothe_Sep", which contains
            // it; that is what lets a later call swap the sepia texture back.
            if (name.find("ni2_clothe") != std::string::npos)
                material->SetTexture(clothes);
            else if (name.find("ni2_skin") != std::string::npos)
                material->SetTexture(skin);
        }
    }
}

// ---- Scene entry and reset --------------------------------------------------------------------

void CNirelia::AddToScene() {
    CPerso::AddToScene();
    if (CK3dEntity *phone = m_Phone)
        GetSceneLink().AddObjectToScene(phone);
    PlaceGlasses();
    if (!m_ReachedWarp)
        return;
    GetPlayerControl().SetActionInProgress(false);
    // Under mouse control and outside a cutscene she arrives in the long walk stop, and
    // m_ReachedWarp stays set for FinishSceneEntry. Otherwise it is cleared here, and she gets no
    // step forward.
    if (GetPlayerControl().IsMouseControl() && !GetPlayerControl().IsCutSceneMode()) {
        SetState(kStateWalkStopLong);
        PlayAnimation(16, 0.0f);
    } else {
        m_ReachedWarp = false;
    }
}

void CNirelia::FinishSceneEntry() {
    if (m_ReachedWarp && !GetPlayerControl().IsCutSceneMode()) {
        if (CKCharacter *character = m_Character) {
            const VxVector step(0.0f, 0.0f, 100.0f);
            // With herself as the reference, the 100 units run along her own z axis, whichever way
            // she faces.
            character->Translate(&step, character);
        }
    }
    // Cleared even when no step was made, so an arrival is used once.
    m_ReachedWarp = false;
}

// With restartIdle false the current animation is left alone and only state and walk flags change.
// Without a character nothing happens, and the action in progress is not cleared either.
void CNirelia::Stop(bool restartIdle) {
    if (!m_Character)
        return;
    SetState(kStateIdle);
    if (restartIdle)
        PlayAnimation(0, 0.0f);
    g_FloorManager.SetKeepOnFloor(this, true);
    m_WalkingToObject = false;
    GetPlayerControl().SetActionInProgress(false);
    WalkingDone();
}

void CNirelia::ResetLookTarget() {
    m_LayerTarget[0] = 0.0f;
    m_LayerTarget[1] = 0.0f;
}

void CNirelia::OnCKReset() {
    Reset();
    // A delay of 0 lets the next free idle frame draw a random idle at once, unless
    // AttachCharacter or a change of state sets a new wait first.
    m_IdleDelay = 0.0f;
    m_HeldObject.Clear();
    m_AlignInterpolateTime = 0.0f;
    m_TimeSinceWalkOrder = 0.0f;
    m_WalkDirection = 0.0f;
    m_CollisionGroup.Clear();
    m_CollisionTube.Clear();
    m_LookingAtTarget = false;
    m_OpenPanelAfterTakeOut = false;
    m_RandomLook = false;
    m_LookAtCustom = false;
    SetHeadControl(true);
    m_HeadBlendTime = 0.0f;
    // -1 is no drawable slot, so the first draw afterwards cannot be turned down as a repeat.
    m_LastRandomIdleSlot = -1;
}

// ---- Per frame ----------------------------------------------------------------------------------

void CNirelia::Process() {
    if (!m_Character || GetHeroineScreens().IsMainMenuVisible())
        return;
    CPlayerControl &control = GetPlayerControl();
    // Steering with keys or joystick is looked at only when the player can act, outside close-ups
    // and without mouse control.
    if (control.CanPlayerAct() && SceneCloseUpValue() == 0 && !control.IsMouseControl()) {
        // A walk to a warp, or an active walk to an object, must not be taken over or ended by the
        // steering below.
        const bool ownWalk = m_WalkingToWarp || (m_WalkingToObject && m_WalkActive);
        if (!ownWalk) {
            // A direction of -1 means none, and a zero camera axis gives nothing to steer by.
            // Since m_WalkDirection starts at 0, the axis test is what keeps her still before the
            // axes are set.
            const bool steering = m_WalkDirection != -1.0f && m_CameraAxis != VxVector();
            if (steering)
                m_WalkActive = true;
            else if (m_WalkActive)
                ResetWalk();
        }
    }
    // Copied before the base class runs, so any movement it makes shows in the tube one frame
    // later.
    if (CK3dEntity *tube = m_CollisionTube) {
        const VxVector position = GetPosition();
        tube->SetPosition(&position);
    }
    CPerso::Process();
    m_TimeSinceWalkOrder += PersoFrameTime();
}

// Each change of state starts a new wait, so after a random idle ends she stands in the plain idle
// for 5 to 12 seconds before the next.
void CNirelia::SetState(int state) {
    CPerso::SetState(state);
    ResetIdleDelay();
}

bool CNirelia::ExecuteState() {
    const bool plain = GetPlayerControl().IsCutSceneMode() || SceneCloseUpValue() == 2;
    if (plain && m_State >= 0 && m_State <= 3) {
        // Written directly and not through SetState, which would draw a new idle delay on every
        // such frame.
        m_State = kStateIdle;
        // A walk that ended here leaves its stop current: the plain idle
        // would hold it, and the engine would play its step over and over
        // (she drifts on). Her default idle takes over, as when she is free.
        if (IsOneShotWalkStop(m_CurrentAnimation))
            SetCurrentAnimation(-1);
        return CPerso::ExecuteState();
    }
    switch (m_State) {
    case kStateIdle:
        return ExecuteIdleState();
    case kStateRandomIdle:
        // A transition comes first, so a walk or another action can cut a random idle short.
        if (ChooseIdleTransition())
            return true;
        RequestAnimation(m_RandomIdleSlot, true);
        if (IsAnimationFinished(m_RandomIdleSlot))
            SetState(kStateIdle);
        return true;
    case 2:
    case 3:
        return true;
    default:
        // States 32 to 59 belong to the stairs, ladders, coat, surprise and phone. A new state of
        // hers must lie in this range, or it goes to the base class.
        if (m_State >= kStateStairUp && m_State <= kStatePhoneLower)
            return ExecuteSpecialState();
        return CPerso::ExecuteState();
    }
}

// Goes by the slot's present loop flag as well as its number. As the table sets them, 14, 15, 23
// and 24 do not loop and count, while 16 loops and does not.
bool CNirelia::IsOneShotWalkStop(int slot) const {
    // The walk's and the run's stops; a script that plays one of them
    // registers it looping and keeps it.
    constexpr int kStopSlots[] = {14, 15, 16, 23, 24};
    const bool stop = std::find(std::begin(kStopSlots), std::end(kStopSlots), slot) != std::end(kStopSlots);
    const CAnimationData *data = stop ? GetSlot(slot) : nullptr;
    return data && !data->m_Loop;
}

int CNirelia::DrawRandomIdle() const {
    const int outfit = GameState("g_NirelVetement");
    const bool cold = outfit == 0 && GameState("g_NirelFroid") == 1;
    return NirelRandomIdleSlot(outfit, cold, g_SceneNumber, os::Rand());
}

// Requests the plain idle until the delay runs out, then draws a random idle and changes state.
// During cutscenes, close-ups and while she looks at a target the delay does not count down, so it
// goes on from where it stood.
bool CNirelia::ExecuteIdleState() {
    if (ChooseIdleTransition())
        return true;
    if (GetPlayerControl().IsCutSceneMode() || SceneCloseUpValue() != 0 || m_LookingAtTarget) {
        RequestAnimation(0, true);
        return true;
    }
    m_IdleDelay -= PersoFrameTime();
    if (m_IdleDelay > 0.0f) {
        RequestAnimation(0, true);
        return true;
    }
    int slot = DrawRandomIdle();
    // Outfit 2 draws slot 3 each time. Without forgetting the last slot, the loop that refuses
    // repeats would never end.
    if (slot == 3 && GameState("g_NirelVetement") == 2)
        m_LastRandomIdleSlot = -1;
    if (slot < 0) {
        // An outfit without a table draws nothing: the plain idle, and a new
        // wait, so that the next draw is not made on every frame.
        m_LastRandomIdleSlot = -1;
        ResetIdleDelay();
        RequestAnimation(0, true);
        return true;
    }
    // Draws again until the slot differs from the last one. It ends because the tables for outfits
    // 0 and 1 each hold several slots, and a draw of -1 has already returned above.
    while (slot == m_LastRandomIdleSlot)
        slot = DrawRandomIdle();
    m_LastRandomIdleSlot = m_RandomIdleSlot = slot;
    SetState(kStateRandomIdle);
    return true;
}

// ---- Look ---------------------------------------------------------------------------------------

float CNirelia::GetRearProbeOffset() const {
    // Walking and state 21 stretch the probes from -60 to 12; otherwise they reach from -8 to 8.
    // GetFrontProbeOffset tests the same states, so a change to one condition belongs in both.
    return m_State == kStateWalking || m_State == 21 ? -60.0f : -8.0f;
}

float CNirelia::GetFrontProbeOffset() const {
    return m_State == kStateWalking || m_State == 21 ? 12.0f : 8.0f;
}

void CNirelia::PlayRingSound() {
    const WaveHandle wave = ResolveCharacterSound("b_Telephone01");
    if (!wave)
        return;
    auto sound = std::make_unique<CMorvaneSound>();
    SoundOptions options;
    options.ownBuffer = true;
    options.entity = m_Character;
    options.pausable = true;
    sound->Init(wave, options);
    // Ownership moves to the manager, so only the returned pointer may be used from here on. It
    // can be null, and then no gain is set.
    if (CMorvaneSound *playing = g_SoundManager.AddSound(std::move(sound)))
        playing->SetGain(1.0f);
}
