/*
 * Binds an engine character to the game's own animation, face, floor and shadow handling, and
 * drives it one frame at a time. AttachCharacter must run before Process has anything to do: it
 * stores the handle and name, fills the slots, looks up body parts and meshes, and registers the
 * character with the floor manager. Process then runs path, state, head, sound, face and floor
 * steps in a fixed order, passing the chosen animation along in m_PendingAnimation. The destructor
 * ends a spoken line, leaves the floor manager and hides the engine objects without destroying
 * them.
 */
#include "plugin/characters/Perso.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/PersoSupport.h"
#include "plugin/characters/SpokenLine.h"
#include "plugin/core/SceneLink.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include "engine/CKAll.h"
#include "engine/CKDataArray.h"
#include "engine/CKLevel.h"
#include "engine/CKMesh.h"

#include <cstdio>

namespace {

// Counted in calls to Process with a character bound: the counter runs from 0 and the scales are
// reset on the 100th call.
constexpr int kScaleResetPeriod = 100;

// Null when there is no context, no level or no current scene, so callers test the result.
CKScene *CurrentScene() {
    if (!g_NemoContext)
        return nullptr;
    CKLevel *level = g_NemoContext->GetCurrentLevel();
    return level ? level->GetCurrentScene() : nullptr;
}

} // namespace

// The slot table gets its full size before the body runs, because Reset indexes slots 6, 14 and 15
// directly.
CPerso::CPerso() : m_Slots(kPersoSlotCount) {
    Reset();
}

CPerso::~CPerso() {
    // A line still spoken holds this character as its speaker and its sound
    // clears a field of it when deleted: end both first.
    if (m_Line)
        AbortPlayLine();
    // Runs even with no character bound, so the manager is told to drop this pointer before the
    // object goes away.
    g_FloorManager.RemoveCharacter(this);
    if (m_Character) {
        for (const auto &shadow : m_Shadows)
            if (shadow)
                shadow->Show(CKHIDE);
        m_Character->Show(CKHIDE);
    }
}

// Returns to the unbound idle state. The name, animation folder, shadows, face meshes and m_Active
// are left as they were; AttachCharacter and SetupCharacter renew those.
void CPerso::Reset() {
    m_Character.Clear();
    m_ReferencePart.Clear();
    m_Head.Clear();
    m_LeftHand.Clear();
    m_RightHand.Clear();
    m_RightFoot.Clear();
    m_LeftFoot.Clear();
    m_State = kStateIdle;
    m_CurrentAnimation = -1;
    m_PendingAnimation = -1;
    // Only the pointer is dropped and the line is not ended, so a line still being spoken needs
    // AbortPlayLine first, as in the destructor.
    m_Line = nullptr;
    m_BlinkCountdown = 500.0f;
    m_BlinkSpeed = 100.0f;
    m_ExpressionWeight = 1.0f;
    m_ExpressionTarget = 1.0f;
    m_LastExpression = -1;
    for (CAnimationData &slot : m_Slots) {
        slot.Forget();
        slot.m_LastSoundRow = -1;
    }
    m_AnimationCount = 0;
    m_LookAtCustom = false;
    m_RandomLook = false;
    m_LayerSpeed = 2.0f;
    m_FloorType = -1;
    m_DefaultFloorType = -1;
    m_PFState = kPFInactive;
    m_Path.clear();
    ResetWalk();
    m_ReachedWarp = false;
    m_Requests = {};
    // kPathfindSlots lists these three as 0Marche1, Marche2 Droit and Marche2 Gauche; they play
    // through once instead of looping.
    m_Slots[6].SetLoop(false);
    m_Slots[14].SetLoop(false);
    m_Slots[15].SetLoop(false);
    m_LeftPrintTags.clear();
    m_RightPrintTags.clear();
    m_LeftPrintTags.reserve(4);
    m_RightPrintTags.reserve(4);
    m_AnimationDebug = false;
    m_FrameCounter = 0;
}

// ---- Binding ---------------------------------------------------------------------------------

void CPerso::SetCharacterObject(CKCharacter *character) {
    // Swaps handle and name only; body parts, slots and shadows still belong to the previous
    // binding until AttachCharacter runs. Null empties the name too.
    m_Character = character;
    m_Name = character ? character->GetName() : "";
}

void CPerso::AttachCharacter(CKCharacter *character) {
    if (character) {
        m_Character = character;
        m_Name = character->GetName();
    }
    // The folder is a path made from the name: a name that would leave the
    // animations folder gets none, and its slots load nothing from files.
    if (IsSafePathName(m_Name))
        m_AnimationFolder = "Data\\Animations\\" + m_Name + "\\";
    else {
        Assert("CPerso::AttachCharacter: the name '%s' cannot name an animation folder", m_Name.c_str());
        m_AnimationFolder.clear();
    }
    if (m_Character) {
        FindAnimation();
        // With no slot counted, the count still has to cover the fixed slots 0 to 32, which
        // include those the walk plays.
        if (m_AnimationCount == 0)
            m_AnimationCount = kPersoFixedSlotCount;
        SetupCharacter();
        TagCharacterAnimations();
    }
    SetupShadows();
    // Cleared first so that a missing context or table leaves no array from an earlier binding.
    m_SoundFrameArray.Clear();
    if (g_NemoContext) {
        const std::string arrayName = m_Name + "SoundFrameArray";
        m_SoundFrameArray = CKCast<CKDataArray>(
            g_NemoContext->GetObjectByNameAndClass(arrayName, CKCID_DATAARRAY), CKCID_DATAARRAY);
        // Sorting on column 0 moves rows in the engine's array, so a row index kept from before
        // this point may name another row.
        if (m_SoundFrameArray)
            m_SoundFrameArray->Sort(0, true);
    }
    InitWalkTuning();
    m_ForceLQShadow = false;
    m_SubtitleColor = static_cast<int>(g_ArrayManager.GetCharacterSubtitleColor(m_Name.c_str()));
    if (m_Character)
        g_FloorManager.Init(this);
    m_Active = true;
    m_Path.reserve(64);
    m_Distances = {};
    m_InPlaceTurnSpeed = 6.0f;
    // Starts the saved position where the character stands, so a RestoreLastPosition before any
    // save does not move it elsewhere.
    if (m_Character)
        m_LastPosition = GetPosition();
}

void CPerso::SetupCharacter() {
    CKCharacter *character = m_Character;
    if (!character)
        return;
    character->SetAutomaticProcess(false);
    // These names must match whole, ignoring case. A part that is not found leaves its handle
    // null, which later code has to test.
    m_ReferencePart = FindBodyPart("Pere");
    m_Head = FindBodyPart("Bip01 Head");
    m_LeftHand = FindBodyPart("Bip01 L Hand");
    m_RightHand = FindBodyPart("Bip01 R Hand");
    m_LeftFoot = FindBodyPart("Bip01 L Foot");
    m_RightFoot = FindBodyPart("Bip01 R Foot");
    if (CKBodyPart *head = m_Head) {
        const VxVector unit(1.0f, 1.0f, 1.0f);
        head->SetScale(&unit);
        head->SetFlags(0);
    }
    // Face parts are matched by a fragment, with case respected, so the rest of the name may
    // differ from one character to another.
    m_EyeBase = FindBodyPartContaining("_E_Base");
    m_MouthBase = FindBodyPartContaining("_M_Base");
    m_LeftEye = FindBodyPartContaining("_Eye_Left");
    m_RightEye = FindBodyPartContaining("_Eye_Right");

    // Emptied first so that a second attach does not list the same tags twice.
    m_LeftPrintTags.clear();
    m_RightPrintTags.clear();
    for (int side = 0; side < 2; ++side) {
        auto &tags = side == 0 ? m_LeftPrintTags : m_RightPrintTags;
        // Numbering starts at 0 and the first gap ends the search: with tags 0, 1 and 3 present,
        // only 0 and 1 are kept.
        for (int i = 0;; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, side == 0 ? "T_FootPrint_Left%i" : "T_FootPrint_Right%i", i);
            CKBodyPart *tag = FindBodyPart(name);
            if (!tag)
                break;
            tags.emplace_back(tag);
        }
    }

    if (m_EyeBase) {
        // The order follows PersoExpression (normal, angry, surprised, sad), since the index is
        // the expression. Each fragment runs up to _Mesh, so _E_Angry_Mesh does not match a name
        // ending in _E_Angry_Closed_Mesh.
        static constexpr const char *kOpen[4] = {"_E_Normal_Mesh", "_E_Angry_Mesh", "_E_Surprised_Mesh",
                                                 "_E_Sad_Mesh"};
        static constexpr const char *kClosed[4] = {"_E_Closed_Mesh", "_E_Angry_Closed_Mesh",
                                                   "_E_Surprised_Closed_Mesh", "_E_Sad_Closed_Mesh"};
        for (int i = 0; i < 4; ++i) {
            m_EyeOpen[i] = FindMeshContaining(kOpen[i]);
            m_EyeClosed[i] = FindMeshContaining(kClosed[i]);
        }
        if (!m_EyeOpen[0] || !m_EyeClosed[0])
            Assert("CPerso::SetupCharacter: Can't find eye 'Normal' and/or 'Ferm\xc3\xa9s2' mesh!");
        // Missing expressions borrow the normal mesh. A face with only normal and sad open eyes
        // gets the normal mesh at 1 and 2 and keeps its own at 3. If the normal mesh is missing as
        // well, the entry stays null.
        for (int i = 1; i < 4; ++i) {
            if (!m_EyeOpen[i])
                m_EyeOpen[i] = m_EyeOpen[0];
            if (!m_EyeClosed[i])
                m_EyeClosed[i] = m_EyeClosed[0];
        }
    }
    if (m_MouthBase) {
        m_MouthOx = FindMeshContaining("_M_Ox_Mesh");
        m_MouthRoar = FindMeshContaining("_M_Roar_Mesh");
        m_MouthNew = FindMeshContaining("_M_New_Mesh");
        m_MouthChurch = FindMeshContaining("_M_Church_Mesh");
        m_MouthSilence = FindMeshContaining("_M_Silence_Mesh");
    }
    // While no shape is held, GetCurrentMouthMesh answers with the silence mesh.
    m_MouthShape.Clear();
    m_FrontOfHead.Clear();
    if (g_NemoContext)
        m_FrontOfHead = CKCast<CK3dEntity>(
            g_NemoContext->GetObjectByNameAndParentClass(m_Name + "_FrontOfHead", CKCID_3DENTITY),
            CKCID_3DENTITY);
    if (CK3dEntity *front = m_FrontOfHead; front && m_Head) {
        // Puts the entity at the head's position and rotation but not its scale: the matrix is
        // rebuilt from the decomposed rotation, and row 3 receives the translation.
        VxMatrix world = m_Head->GetWorldMatrix();
        VxVector position, scale;
        VxQuaternion rotation;
        CKDecomposeMatrix(world, position, rotation, scale);
        VxMatrix placed;
        rotation.ToMatrix(placed);
        placed[3][0] = position.x;
        placed[3][1] = position.y;
        placed[3][2] = position.z;
        front->SetWorldMatrix(placed);
    }
    ResetMouth();
    ShowBody(true);
    UnbindHeadAnimations();
    m_LookAtCustom = false;
    m_RandomLook = false;
    // Limits given through SetRandomLookLimits before the attach are overwritten here, so they
    // must be set afterwards.
    m_GazeFov = 2.7f;
    m_GazeVertical = 0.7f;
}

void CPerso::AddToScene() {
    if (m_Character)
        GetSceneLink().AddObjectToScene(m_Character);
    // AttachCharacter clears m_ForceLQShadow, so SetForceLQShadow has to be called between the
    // attach and this call to count. Hidden shadows still join the scene, so they can be shown
    // later without being added again.
    const bool hide = g_GameOptions.GetDetailLevel() == 2 && !m_ForceLQShadow;
    for (const auto &shadow : m_Shadows) {
        if (!shadow)
            continue;
        GetSceneLink().AddObjectToScene(shadow);
        shadow->Show(hide ? CKHIDE : CKSHOW);
    }
}

// ---- Per frame -------------------------------------------------------------------------------

void CPerso::AdvanceAnimation() {
    if (CKCharacter *character = m_Character)
        character->ProcessAnimation(PersoFrameTime());
}

// Does nothing until a character is bound. The order of the steps matters, because each one reads
// what earlier ones left in the members.
void CPerso::Process() {
    CKCharacter *character = m_Character;
    if (!character)
        return;
    // An end reported since the last pass turns into a held end here. It stays held while the
    // frame number stands still or grows, and drops once it falls, as when frame 29 is followed by
    // frame 0.
    if (m_EndReported) {
        m_EndReported = false;
        m_EndHeld = true;
    }
    if (m_EndHeld && m_CurrentFrame < m_PreviousFrame)
        m_EndHeld = false;
    UpdatePathfinding();
    // Cleared after the path step and before the state step, so a slot left pending by the path
    // step is discarded, and what is set from here on reaches ApplyPendingAnimation.
    m_PendingAnimation = -1;
    ExecuteState();
    // An order given between two frames is seen by one path step and one state step, then dropped.
    m_NewOrder = false;
    UpdateHead();
    PlayAnimationSounds();
    UpdateEyes();
    UpdateSpeech();
    ApplyPendingAnimation();
    // The floor is updated before the shadows, which are laid on it; SetAfterMove keeps the same
    // order.
    g_FloorManager.UpdateCharacter(this);
    UpdateShadows();
    if (++m_FrameCounter >= kScaleResetPeriod) {
        m_FrameCounter = 0;
        const VxVector unit(1.0f, 1.0f, 1.0f);
        for (int i = 0, n = character->GetBodyPartCount(); i < n; ++i) {
            CKBodyPart *part = character->GetBodyPart(i);
            // Parts whose names start with T_, such as the footprint tags, keep their own scale.
            if (part && !StartsWithNoCase(part->GetName(), "T_"))
                part->SetScale(&unit, false, true);
        }
    }
}

// ---- Placement and visibility ----------------------------------------------------------------

void CPerso::SetActive(bool active) {
    ShowBody(active);
    for (const auto &shadow : m_Shadows)
        if (shadow)
            shadow->Show(active ? CKSHOW : CKHIDE);
    // Without a current scene or a character the scene step is skipped, yet m_Active still takes
    // the new value.
    if (CKScene *scene = CurrentScene(); scene && m_Character) {
        if (active)
            scene->Activate(m_Character, false);
        else
            scene->DeActivate(m_Character);
    }
    // Back in play, the character is stepped by its perso alone, whatever
    // was played on it meanwhile (a simple animation lets the engine step it
    // too, which would run it at twice its speed).
    if (CKCharacter *character = m_Character; active && character)
        character->SetAutomaticProcess(false);
    m_Active = active;
}

void CPerso::ShowBody(bool show) {
    CKCharacter *character = m_Character;
    if (!character)
        return;
    if (!show) {
        character->Show(CKHIDE);
        return;
    }
    // The whole character is shown first, then the parts with no current mesh are hidden one by
    // one; reversing this could bring them back into view.
    character->Show(CKSHOW);
    for (int i = 0, n = character->GetBodyPartCount(); i < n; ++i)
        if (CKBodyPart *part = character->GetBodyPart(i); part && !part->GetCurrentMesh())
            part->Show(CKHIDE);
}

// With no character bound this returns a default vector that looks like a real position, so
// callers such as SaveLastPosition test the handle first.
VxVector CPerso::GetPosition() const {
    VxVector position;
    if (CKCharacter *character = m_Character)
        character->GetPosition(&position);
    return position;
}

// Moves the character and pins the reference part to the same point, leaving floor, shadows and
// saved position alone. SetPosition is the complete move.
void CPerso::PlaceAt(const VxVector &position) {
    if (CKCharacter *character = m_Character)
        character->SetPosition(&position);
    if (CKBodyPart *part = m_ReferencePart)
        part->SetPosition(&position);
}

// Settles everything that depends on position after a jump: the floor record is reset before it is
// updated, so the update does not build on the old place.
void CPerso::SetAfterMove(const VxVector &position) {
    m_LastPosition = position;
    g_FloorManager.ResetFloorCharacter(this);
    g_FloorManager.UpdateCharacter(this);
    UpdateShadows();
}

void CPerso::SetPosition(const VxVector &position) {
    PlaceAt(position);
    SetAfterMove(position);
}

void CPerso::SaveLastPosition() {
    if (m_Character)
        m_LastPosition = GetPosition();
}

// Moves the character alone; unlike SetPosition, it does not refresh the reference part, floor or
// shadows.
void CPerso::RestoreLastPosition() {
    if (CKCharacter *character = m_Character)
        character->SetPosition(&m_LastPosition);
}

void CPerso::SetOrientation(const VxVector &angles) {
    CKCharacter *character = m_Character;
    if (!character)
        return;
    VxQuaternion q;
    q.FromEulerAngles(angles.x, angles.y, angles.z);
    // The null reference makes the angles relative to the world, and the final true keeps the
    // scale.
    character->SetQuaternion(&q, nullptr, false, true);
}

// Compares the engine object's present name, ignoring case, and is false when nothing is bound.
// IsNirel and IsOrrun instead compare the stored m_Name exactly.
bool CPerso::IsNamed(std::string_view name) const {
    return m_Character && os::EqualsNoCase(m_Character->GetName(), name);
}

CKBodyPart *CPerso::FindBodyPart(std::string_view name) const {
    CKCharacter *character = m_Character;
    if (!character)
        return nullptr;
    for (int i = 0, n = character->GetBodyPartCount(); i < n; ++i)
        if (CKBodyPart *part = character->GetBodyPart(i); part && os::EqualsNoCase(part->GetName(), name))
            return part;
    return nullptr;
}

CKBodyPart *CPerso::FindBodyPartContaining(std::string_view text) const {
    CKCharacter *character = m_Character;
    if (!character)
        return nullptr;
    for (int i = 0, n = character->GetBodyPartCount(); i < n; ++i)
        if (CKBodyPart *part = character->GetBodyPart(i);
            part && std::string_view(part->GetName()).find(text) != std::string_view::npos)
            return part;
    return nullptr;
}

// Searches every mesh a part owns, not just the one it currently shows, and returns the first
// match in part order.
CKMesh *CPerso::FindMeshContaining(std::string_view text) const {
    CKCharacter *character = m_Character;
    if (!character)
        return nullptr;
    for (int i = 0, n = character->GetBodyPartCount(); i < n; ++i) {
        CKBodyPart *part = character->GetBodyPart(i);
        if (!part)
            continue;
        for (int m = 0, meshes = part->GetMeshCount(); m < meshes; ++m)
            if (CKMesh *mesh = part->GetMesh(m);
                mesh && std::string_view(mesh->GetName()).find(text) != std::string_view::npos)
                return mesh;
    }
    return nullptr;
}

// Marks the animations the character holds at this moment; ones added later stay unmarked until
// this runs again. The value 1 is a plain marker and must never be followed as a pointer.
void CPerso::TagCharacterAnimations() {
    CKCharacter *character = m_Character;
    if (!character)
        return;
    for (int i = 0, n = character->GetAnimationCount(); i < n; ++i)
        if (CKAnimation *animation = character->GetAnimation(i))
            animation->SetAppData(reinterpret_cast<void *>(std::uintptr_t{1}));
}

void CPerso::SetCharacterMoveableFlag() {
    if (CKCharacter *character = m_Character)
        character->ModifyMoveableFlags(VX_MOVEABLE_REPOSE, 0);
}

bool CPerso::IsNirel() const {
    return m_Name == "Nirel";
}

bool CPerso::IsOrrun() const {
    return m_Name == "Orrun";
}
