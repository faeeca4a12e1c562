// The head, driven by the game rather than by the animations, and the blob
// shadows laid on the floor under the bones.

#include "plugin/characters/Perso.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/InteractManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/PersoSupport.h"
#include "plugin/core/EngineUtilities.h"
#include "plugin/media/FieldOfView.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include "os/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Added to the heroine's position in GetRandomLookDirection, so that a gaze at her aims above her
// origin.
constexpr float kHeroineEyeHeight = 3.0f;

// Moves current toward target by at most step.
float Approach(float current, float target, float step) {
    // The clamp keeps a large step from overshooting: from 0.9 toward 1.0 with a step of 0.3, the
    // result is 1.0 and not 1.2. The step must not be negative, or the value would move away from
    // the target.
    if (current < target)
        return std::min(target, current + step);
    return std::max(target, current - step);
}

// The entity must not be null: callers check it or choose a fallback first.
VxVector WorldPosition(const CK3dEntity *entity) {
    VxVector p;
    entity->GetPosition(&p);
    return p;
}

} // namespace

// ---- Head tracks -------------------------------------------------------------------------------

void CPerso::BindHeadAnimation(CKKeyedAnimation *animation) {
    // Hands the head's track of this animation to m_FrontOfHead. The animation then moves that
    // entity, and the head is free to be posed by UpdateHead, which reads the animated pose back
    // from it.
    CKBodyPart *head = m_Head;
    CK3dEntity *front = m_FrontOfHead;
    if (!head || !front || !animation)
        return;
    if (CKObjectAnimation *track = animation->GetAnimation(head)) {
        head->SetFlags(1);
        track->SetEntity(front);
    }
}

// Reverses BindHeadAnimation for every keyed animation the character has, whichever of them were
// bound: one with no track on m_FrontOfHead is left as it is.
void CPerso::UnbindHeadAnimations() {
    CKBodyPart *head = m_Head;
    CKCharacter *character = m_Character;
    if (!head || !character)
        return;
    // Done before the test on m_FrontOfHead, so the head's flags are reset even when there is no
    // track to give back.
    head->SetFlags(0);
    CK3dEntity *front = m_FrontOfHead;
    if (!front)
        return;
    for (int i = 0, n = character->GetAnimationCount(); i < n; ++i) {
        auto *animation = CKCast<CKKeyedAnimation>(character->GetAnimation(i), CKCID_KEYEDANIMATION);
        if (CKObjectAnimation *track = animation ? animation->GetAnimation(front) : nullptr)
            track->SetEntity(head);
    }
}

// ---- Gaze --------------------------------------------------------------------------------------

void CPerso::SetRotationLayer(float first, float second, float speed) {
    // Only the targets change here. UpdateHead moves m_LayerCurrent toward them frame by frame, at
    // the given speed in radians per second, so the head never jumps to a new layer.
    m_LayerTarget[0] = first;
    m_LayerTarget[1] = second;
    m_LayerSpeed = speed;
}

// Must come before SetLookAtCustomPos: starting clears the target and the owner, so a point given
// earlier is lost.
void CPerso::StartLookAtCustomPos() {
    m_LookAtCustom = true;
    m_LookAtTarget = VxVector();
    m_LookAtOwner = nullptr;
}

// The assertion only reports the wrong order; the point and its owner are stored all the same. The
// target is a world position, not a direction.
void CPerso::SetLookAtCustomPos(const VxVector &point, const CKBehavior *owner) {
    if (!m_LookAtCustom)
        Assert("The perso '%s' is not looking at custom pos!", m_Name.c_str());
    m_LookAtTarget = point;
    m_LookAtOwner = owner;
}

void CPerso::StopLookAtCustomPos() {
    m_LookAtCustom = false;
    m_LookAtTarget = VxVector();
    m_LookAtOwner = nullptr;
}

void CPerso::StartRandomLook(int interval, float fov, bool includeHeroine) {
    m_RandomLookInterval = interval;
    m_RandomLookFov = fov;
    m_RandomLookHeroine = includeHeroine;
    // With both values at zero the hold test in GetRandomLookDirection fails at once, so the first
    // direction is drawn on the next call instead of after a wait.
    m_LookElapsed = 0.0f;
    m_NextLookInterval = 0.0f;
    // Intervals are drawn modulo the base: below 1 ms there is no random look.
    m_RandomLook = interval >= 1;
}

// Picks the gaze by priority: the custom point first, then the random look, then the rest
// direction. The result is a world direction, which UpdateHead may still reject as out of reach.
VxVector CPerso::GetLookDirection() {
    if (!m_LookAtCustom || !m_Head)
        return GetAutoLookDirection();
    const VxVector toTarget = m_LookAtTarget - WorldPosition(m_Head);
    // A target on the head itself has no direction.
    if (toTarget.SquareMagnitude() == 0.0f)
        return GetHeadRestDirection();
    return Normalize(toTarget);
}

VxVector CPerso::GetAutoLookDirection() {
    return m_RandomLook ? GetRandomLookDirection() : GetHeadRestDirection();
}

// Takes the forward axis of m_FrontOfHead, turns it about the world's vertical axis by the first
// layer angle, then tilts it by the second. The caller gets a unit vector, or world +Z when there
// is no such entity.
VxVector CPerso::GetHeadRestDirection() const {
    CK3dEntity *front = m_FrontOfHead;
    if (!front)
        return VxVector(0.0f, 0.0f, 1.0f);
    VxVector forward;
    front->GetOrientation(&forward, nullptr, nullptr);
    // Without a rotation layer the rest is straight ahead.
    if (m_LayerCurrent[0] == 0.0f && m_LayerCurrent[1] == 0.0f)
        return Normalize(forward);
    VxMatrix yaw;
    Vx3DMatrixFromRotation(yaw, VxVector::axisY(), m_LayerCurrent[0]);
    VxVector turned;
    Vx3DRotateVector(&turned, yaw, &forward);
    // The horizontal axis at right angles to the gaze: for a gaze along (0, 0, 1) it is (1, 0, 0).
    // It is computed after the yaw, so the tilt follows the turned direction.
    VxVector side = CrossProduct(VxVector::axisY(), turned);
    // A gaze straight up or down is parallel to the vertical axis and gives a zero cross product;
    // the tilt is then skipped, as there is no axis to turn about.
    if (side.SquareMagnitude() > 0.0f) {
        VxMatrix pitch;
        Vx3DMatrixFromRotation(pitch, side, m_LayerCurrent[1]);
        VxVector pitched;
        Vx3DRotateVector(&pitched, pitch, &turned);
        turned = pitched;
    }
    return Normalize(turned);
}

// Holds one direction until its interval has run out, then draws another among the visible items,
// the heroine and the rest direction. The call advances the timer itself, so it should run once
// per frame.
VxVector CPerso::GetRandomLookDirection() {
    CK3dEntity *front = m_FrontOfHead;
    if (!front)
        return GetHeadRestDirection();
    auto heroineEyes = [] {
        return g_Nirelia.GetCharacter() ? g_Nirelia.GetPosition() + VxVector(0.0f, kHeroineEyeHeight, 0.0f)
                                        : VxVector();
    };
    // During the hold, the rest direction and the heroine are read again each frame because both
    // can move. A direction toward an item stays as it was when drawn.
    if (m_LookElapsed < m_NextLookInterval) {
        m_LookElapsed += PersoFrameTime();
        if (m_LookingAtRest)
            m_StoredLook = GetHeadRestDirection();
        if (m_FollowingHeroine)
            m_StoredLook = Normalize(heroineEyes() - WorldPosition(front));
        return m_StoredLook;
    }
    const VxVector eye = WorldPosition(front);
    const VxVector heroine = heroineEyes();
    m_LookingAtRest = m_FollowingHeroine = false;
    std::vector<VxVector> candidates;
    // Warps and items with the take arrow are not looked at. The others count by their walk
    // position, if it lies in the field of view of m_ReferencePart.
    for (const auto &item : g_InteractManager.GetItems()) {
        if (item->IsWarp() || item->GetArrowType() == kArrowTake)
            continue;
        const VxVector &at = item->GetWalkPosition();
        if (IsInFOVOnPlane(m_ReferencePart, at, m_RandomLookFov, kFovPlusX, kFovPlusY))
            candidates.push_back(at);
    }
    bool heroineCandidate = false;
    // The heroine is a character too, so she must be kept from choosing herself as a target.
    if (m_RandomLookHeroine && g_Nirelia.GetCharacter() && &g_Nirelia != this &&
        IsInFOVOnPlane(m_ReferencePart, heroine, m_RandomLookFov, kFovPlusX, kFovPlusY)) {
        // She goes in last, so that the index count - 1 identifies her once the draw is made.
        candidates.push_back(heroine);
        heroineCandidate = true;
    }
    const int count = static_cast<int>(candidates.size());
    // The extra slot stands for the rest direction. With three candidates the draw gives 0 to 3
    // and 3 means rest; with none it can only give 0, which is rest as well.
    const int index = os::Rand() % (count + 1);
    VxVector direction;
    if (index == count) {
        m_LookingAtRest = true;
        direction = GetHeadRestDirection();
    } else {
        direction = candidates[static_cast<std::size_t>(index)] - eye;
        m_FollowingHeroine = heroineCandidate && index == count - 1;
    }
    // Keeps the modulo below from dividing by zero. With a base of 3000 the next hold lasts from
    // 1500 to 4499 ms.
    const int base = std::max(1, m_RandomLookInterval);
    m_NextLookInterval = static_cast<float>(os::Rand() % base + base / 2);
    m_LookElapsed = 0.0f;
    // A candidate exactly at the eye has no direction to normalize.
    if (direction.SquareMagnitude() == 0.0f)
        direction = GetHeadRestDirection();
    m_StoredLook = Normalize(direction);
    return m_StoredLook;
}

// Puts the head back on the animated pose and adds the two layer angles about the head's own axes.
// The matrix is copied afresh each time, or the rotations would add up from frame to frame. The
// second rotation uses the axes already turned by the first, so their order matters.
void CPerso::ApplyHeadPose() {
    CKBodyPart *head = m_Head;
    CK3dEntity *front = m_FrontOfHead;
    if (!head || !front || m_HeadControl)
        return;
    head->SetLocalMatrix(front->GetLocalMatrix());
    VxVector axis(1.0f, 0.0f, 0.0f);
    head->Rotate(&axis, m_LayerCurrent[0], head);
    axis = VxVector(0.0f, 1.0f, 0.0f);
    head->Rotate(&axis, m_LayerCurrent[1], head);
}

void CPerso::UpdateHead() {
    CKBodyPart *head = m_Head;
    CK3dEntity *front = m_FrontOfHead;
    CKCharacter *character = m_Character;
    if (!head || !front || !character || !character->GetActiveAnimation())
        return;
    const float dt = PersoFrameTime();
    // Frame time is in milliseconds, hence the 0.001: 20 ms at a speed of 2 moves each angle by at
    // most 0.04 radians.
    for (int i = 0; i < 2; ++i)
        m_LayerCurrent[i] = Approach(m_LayerCurrent[i], m_LayerTarget[i], dt * m_LayerSpeed * 0.001f);
    // Asked for before the m_HeadControl test because the call also runs the random look's timer,
    // which thus keeps going while the head follows the animation.
    VxVector look = GetLookDirection();
    if (!m_HeadControl) {
        ApplyHeadPose();
        return;
    }
    // While a blend time is set, the head takes a mix of its own rotation and the animated one,
    // and the gaze is left out. A value of 250 goes a quarter of the way toward the animated
    // rotation.
    if (m_HeadBlendTime != 0.0f) {
        VxQuaternion own, target;
        head->GetQuaternion(&own);
        front->GetQuaternion(&target);
        const VxQuaternion blended = Slerp(m_HeadBlendTime / 1000.0f, own, target);
        head->SetQuaternion(&blended);
        const VxVector unit(1.0f, 1.0f, 1.0f);
        head->SetScale(&unit);
        return;
    }
    // The share of the turn made this frame: 20 ms gives 0.12, and from about 167 ms on the cap
    // makes it the whole turn.
    const float factor = std::min(1.0f, dt * 0.006f);
    CKBodyPart *reference = m_ReferencePart;
    const VxVector from = reference ? WorldPosition(reference) : WorldPosition(head);
    // The field-of-view test wants a point, so the direction is added to the reference position.
    // As look has unit length, its y is the sine of the elevation: a limit of 0.5 means 30 degrees
    // up or down. Beyond either limit the head returns to rest.
    if (!IsInFOVOnPlane(reference, from + look, m_GazeFov, kFovPlusX, kFovPlusY) ||
        std::fabs(look.y) >= m_GazeVertical)
        look = GetHeadRestDirection();
    OrientEntityAxisToward(head, look, 5, -std::numbers::pi_v<float> / 2.0f, VxVector::axisY(), factor, false,
                           false);
    // Only the rotation belongs to the game. The position still comes from the animated entity, so
    // the head stays on the neck.
    const VxVector at = WorldPosition(front);
    head->SetPosition(&at);
}

// ---- Shadows -----------------------------------------------------------------------------------

namespace {

// Parallel to kShadowBones: entry i names the blob that follows bone i. Entry 0 is the one
// UpdateShadows requires before it places the others.
constexpr const char *kShadowSuffixes[kPersoShadowCount] = {
    "_Ombre_grande",   "_Ombre_mini_1",   "_Ombre_mini_2",  "_Ombre_petite_1",
    "_Ombre_petite_2", "_Ombre_petite_3", "_Ombre_petite_4"};
constexpr const char *kShadowBones[kPersoShadowCount] = {"Bip01",        "Bip01 L Forearm", "Bip01 R Forearm",
                                                         "Bip01 L Foot", "Bip01 R Foot",    "Bip01 L Calf",
                                                         "Bip01 R Calf"};

} // namespace

CK3dEntity *CPerso::GetShadow(int index) const {
    return index >= 0 && index < kPersoShadowCount ? m_Shadows[static_cast<std::size_t>(index)].Get()
                                                   : nullptr;
}

void CPerso::SetupShadows() {
    for (int i = 0; i < kPersoShadowCount; ++i) {
        // The object is looked up as the character's name plus the suffix. A blob that is not
        // found stays null and is skipped later.
        m_Shadows[static_cast<std::size_t>(i)] =
            g_NemoContext ? CKCast<CK3dEntity>(g_NemoContext->GetObjectByNameAndParentClass(
                                                   m_Name + kShadowSuffixes[i], CKCID_3DENTITY),
                                               CKCID_3DENTITY)
                          : nullptr;
    }
    FindShadowBones();
    for (int i = 0; i < kPersoShadowCount; ++i) {
        VxVector scale(1.0f, 1.0f, 1.0f);
        // Sizes are read once, here, because PlaceShadowBlob overwrites the whole world matrix and
        // needs the original scale to rebuild it. A missing blob gets a scale of one.
        if (CK3dEntity *shadow = m_Shadows[static_cast<std::size_t>(i)])
            shadow->GetScale(&scale, false);
        m_ShadowScales[static_cast<std::size_t>(i)] = scale;
    }
    const bool show = m_ForceLQShadow || g_GameOptions.GetDetailLevel() != 2;
    for (const auto &shadow : m_Shadows)
        if (shadow)
            shadow->Show(show ? CKSHOW : CKHIDE);
    m_PreviousNormal = VxVector(0.0f, 1.0f, 0.0f);
}

void CPerso::FindShadowBones() {
    for (int i = 0; i < kPersoShadowCount; ++i)
        m_ShadowBones[static_cast<std::size_t>(i)] = FindBodyPart(kShadowBones[i]);
}

void CPerso::UpdateShadows() {
    if (!m_Shadows[0] || !m_Character)
        return;
    // The floor's height is the reference position's y plus the offset, and all the blobs share it
    // whatever the height of their bones.
    const float height =
        g_FloorManager.GetFloorOffset(*this) + g_FloorManager.GetFloorReferencePosition(*this).y;
    const VxVector normal = g_FloorManager.GetFloorNormal(*this);
    // Every blob lies on the same floor: one frame of axes for all seven.
    const float t = std::min(1.0f, PersoFrameTime() / 300.0f);
    VxVector up = Normalize(m_PreviousNormal + (normal - m_PreviousNormal) * t);
    if (up.SquareMagnitude() == 0.0f)
        up = VxVector(0.0f, 1.0f, 0.0f);
    // Builds three axes at right angles from the up vector. On a flat floor, up (0, 1, 0) gives
    // right (1, 0, 0) and direction (0, 0, 1). PlaceShadowBlob reads them, so they must be set
    // before the loop.
    m_ShadowRight = Normalize(CrossProduct(up, VxVector::axisZ()));
    m_ShadowDir = Normalize(CrossProduct(m_ShadowRight, up));
    m_ShadowUp = Normalize(CrossProduct(m_ShadowDir, m_ShadowRight));
    // The character's visibility is the same for all seven.
    const bool characterVisible = m_Character->IsVisible();
    for (int i = 0; i < kPersoShadowCount; ++i)
        PlaceShadowBlob(i, height, characterVisible);
    m_PreviousNormal = normal;
}

void CPerso::UpdateShadowBlob(int index, float height, const VxVector & /*normal*/,
                              const VxVector & /*facing*/) {
    // Places a single blob with the axes left by the last UpdateShadows; the normal and the facing
    // passed in have no effect.
    CKCharacter *character = m_Character;
    PlaceShadowBlob(index, height, character && character->IsVisible());
}

void CPerso::PlaceShadowBlob(int index, float height, bool characterVisible) {
    CK3dEntity *shadow = GetShadow(index);
    CKBodyPart *bone = index >= 0 && index < kPersoShadowCount
                           ? m_ShadowBones[static_cast<std::size_t>(index)].Get()
                           : nullptr;
    if (!shadow || !bone)
        return;
    // Tested at each placement and not just in SetupShadows, so a change of detail level during
    // play takes effect.
    if (g_GameOptions.GetDetailLevel() == 2 && !m_ForceLQShadow) {
        shadow->Show(CKHIDE);
        return;
    }
    if (characterVisible && !shadow->IsVisible())
        shadow->Show(CKSHOW);
    VxVector position = WorldPosition(bone);
    // The small lift keeps the blob from lying in the same plane as the floor, where the two would
    // flicker.
    position.y = height + 0.005f;
    // The blob keeps its own size; its axes are the floor's of this frame.
    const VxVector &scale = m_ShadowScales[static_cast<std::size_t>(index)];
    VxMatrix world;
    // Each row is one axis of the blob in world space, stretched by its recorded size; the fourth
    // row holds the position.
    const VxVector rows[3] = {m_ShadowRight * scale.x, m_ShadowUp * scale.y, m_ShadowDir * scale.z};
    for (int r = 0; r < 3; ++r) {
        world[r][0] = rows[r].x;
        world[r][1] = rows[r].y;
        world[r][2] = rows[r].z;
    }
    world[3][0] = position.x;
    world[3][1] = position.y;
    world[3][2] = position.z;
    shadow->SetWorldMatrix(world);
}
