/*
 * Plays keyed animations on a character and keeps its body parts. The manager at the end calls
 * ProcessAnimation for automatic characters; it advances the active animation, lets MoveByRoot
 * turn the root's keyed travel into movement of the character, and lets Pose place the keyed
 * entities. SetNextActiveAnimation puts a follower in m_Next, reached by a plain switch or through
 * the warper, a private animation that blends from the present pose to the target's first frame.
 * Related objects are held by id and looked up at use, so the result is tested for null.
 */
#include "engine/CKCharacter.h"

#include "engine/CKAnimation.h"
#include "engine/CKClass.h"
#include "engine/CKComposition.h"
#include "engine/CKContext.h"
#include "engine/CKTimeManager.h"
#include "os/Files.h"
#include "os/Paths.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// A frame step never chains more switches than this (zero-length animations
// queued one after another cannot loop forever).
constexpr int kMaxSwitchesPerStep = 8;
// Whole loops a single step may add (a huge step on a short loop).
constexpr float kMaxLoopsPerStep = 1000.0f;

// Brings an angle into -pi..pi, so that a turn takes the short way: 3.5 becomes 3.5 - 6.283 =
// -2.783. A NaN or infinite angle counts as no turn.
float WrapAngle(float a) {
    if (!std::isfinite(a))
        return 0.0f;
    a = std::remainder(a, 2.0f * kPi);
    return a;
}

// Yaw of a rotation: the angle about +Y that takes +Z to its image.
float Yaw(const VxQuaternion &q) {
    VxMatrix m;
    q.ToMatrix(m);
    // Row 2 of the matrix is the image of +Z. For the identity its x and z are 0 and 1, which
    // gives a yaw of 0.
    return std::atan2(m.m[2][0], m.m[2][2]);
}

// False, with yaw left as it was, when the track yields no rotation at that frame; callers then
// treat the animation as one that does not turn.
bool YawAt(const CKObjectAnimation *track, float frame, float &yaw) {
    VxQuaternion q;
    if (!track->EvaluateRotation(frame, q))
        return false;
    yaw = Yaw(q);
    return true;
}

VxMatrix RotationY(float angle) {
    VxMatrix r;
    Vx3DMatrixFromRotation(r, VxVector::axisY(), angle);
    return r;
}

// ProcessAnimation divides by both the rate and the length, so an animation must pass this test
// before it is advanced.
bool Playable(const CKAnimation *a) {
    const float rate = a->GetPlaybackRate();
    return rate > 0.0f && std::isfinite(rate) && a->GetLength() > 0.0f;
}

} // namespace

CKCharacter *CKBodyPart::GetCharacter() const {
    return CKCast<CKCharacter>(m_Context->GetObject(m_Character), CKCID_CHARACTER);
}

// ---- Body parts ----------------------------------------------------------------

CKERROR CKCharacter::AddBodyPart(CKBodyPart *part) {
    // A part already in the list is refused, so an id stands there once and one erase is enough to
    // remove it.
    if (!part || std::find(m_BodyParts.begin(), m_BodyParts.end(), part->GetID()) != m_BodyParts.end())
        return CKERR_INVALIDPARAMETER;
    m_BodyParts.push_back(part->GetID());
    part->m_Character = GetID();
    // Only a part without a parent is hung under the character; one that already sits under
    // another part keeps its place in the hierarchy.
    if (!part->GetParent())
        part->SetParent(this, true);
    return CK_OK;
}

CKERROR CKCharacter::RemoveBodyPart(CKBodyPart *part) {
    if (!part || std::erase(m_BodyParts, part->GetID()) == 0)
        return CKERR_INVALIDPARAMETER;
    // Only the link to the character is cut; the part keeps its parent in the hierarchy and is not
    // destroyed.
    part->m_Character = 0;
    if (m_Root == part->GetID())
        m_Root = 0;
    return CK_OK;
}

int CKCharacter::GetBodyPartCount() const {
    return int(m_BodyParts.size());
}

CKBodyPart *CKCharacter::GetBodyPart(int index) const {
    if (index < 0 || std::size_t(index) >= m_BodyParts.size())
        return nullptr;
    return CKCast<CKBodyPart>(m_Context->GetObject(m_BodyParts[std::size_t(index)]), CKCID_BODYPART);
}

CKBodyPart *CKCharacter::GetBodyPartByName(std::string_view name) const {
    for (int i = 0; i < GetBodyPartCount(); ++i)
        if (CKBodyPart *p = GetBodyPart(i); p && p->Name() == name)
            return p;
    return nullptr;
}

// The part set by SetRootBodyPart wins. When none is set or it no longer resolves, the first part
// in the list that hangs directly under the character serves as root.
CKBodyPart *CKCharacter::GetRootBodyPart() const {
    if (auto *root = CKCast<CKBodyPart>(m_Context->GetObject(m_Root), CKCID_BODYPART))
        return root;
    for (int i = 0; i < GetBodyPartCount(); ++i)
        if (CKBodyPart *p = GetBodyPart(i); p && p->GetParent() == this)
            return p;
    return nullptr;
}

void CKCharacter::SetRootBodyPart(CKBodyPart *part) {
    m_Root = part ? part->GetID() : 0;
}

CK3dEntity *CKCharacter::GetFloorReferenceObject() const {
    return CKCast<CK3dEntity>(m_Context->GetObject(m_FloorReference), CKCID_3DENTITY);
}

void CKCharacter::SetFloorReferenceObject(CK3dEntity *entity) {
    m_FloorReference = entity ? entity->GetID() : 0;
}

// ---- Animations -----------------------------------------------------------------

CKERROR CKCharacter::AddAnimation(CKAnimation *animation) {
    // The warper is refused because it belongs to the character privately: it stays out of
    // m_Animations, and so out of the list that SaveData writes.
    if (!animation || OwnsAnimation(animation) || animation->GetID() == m_Warper)
        return CKERR_INVALIDPARAMETER;
    m_Animations.push_back(animation->GetID());
    animation->SetCharacter(this);
    return CK_OK;
}

CKERROR CKCharacter::RemoveAnimation(CKAnimation *animation) {
    if (!animation || std::erase(m_Animations, animation->GetID()) == 0)
        return CKERR_INVALIDPARAMETER;
    if (animation->GetCharacter() == this)
        animation->SetCharacter(nullptr);
    // A removed animation must not stay queued or active. If a warp towards it is under way, the
    // empty m_Next makes the character stop when the warper ends.
    if (m_Next == animation->GetID())
        m_Next = 0;
    if (m_Active == animation->GetID())
        m_Active = 0;
    return CK_OK;
}

int CKCharacter::GetAnimationCount() const {
    return int(m_Animations.size());
}

CKAnimation *CKCharacter::GetAnimation(int index) const {
    if (index < 0 || std::size_t(index) >= m_Animations.size())
        return nullptr;
    return CKCast<CKAnimation>(m_Context->GetObject(m_Animations[std::size_t(index)]), CKCID_ANIMATION);
}

bool CKCharacter::OwnsAnimation(const CKAnimation *animation) const {
    return animation &&
           std::find(m_Animations.begin(), m_Animations.end(), animation->GetID()) != m_Animations.end();
}

CKKeyedAnimation *CKCharacter::ActiveKeyed() const {
    return CKCast<CKKeyedAnimation>(m_Context->GetObject(m_Active), CKCID_KEYEDANIMATION);
}

CKKeyedAnimation *CKCharacter::NextKeyed() const {
    return CKCast<CKKeyedAnimation>(m_Context->GetObject(m_Next), CKCID_KEYEDANIMATION);
}

// During a blend this is the warper, which is not among the animations that GetAnimation lists.
CKAnimation *CKCharacter::GetActiveAnimation() const {
    return ActiveKeyed();
}

CKAnimation *CKCharacter::GetNextActiveAnimation() const {
    return NextKeyed();
}

// Created at the first warp and used again for later ones. It is found by id, so a new one is made
// if the old one no longer resolves.
CKKeyedAnimation *CKCharacter::GetWarper() {
    if (auto *w = CKCast<CKKeyedAnimation>(m_Context->GetObject(m_Warper), CKCID_KEYEDANIMATION))
        return w;
    auto *w = static_cast<CKKeyedAnimation *>(
        m_Context->CreateObject(CKCID_KEYEDANIMATION, "Warper", CK_OBJECTCREATION_DYNAMIC));
    w->ModifyObjectFlags(CK_OBJECT_NOTTOBESAVED, 0);
    w->SetCharacter(this);
    m_Warper = w->GetID();
    return w;
}

// Null stops playback and clears the queue. An animation that is already active goes on from its
// frame, while another one starts at frame 0; a different animation waiting in m_Next stays
// queued.
CKERROR CKCharacter::SetActiveAnimation(CKAnimation *animation) {
    if (animation && !OwnsAnimation(animation))
        return CKERR_INVALIDPARAMETER;
    auto *keyed = CKCast<CKKeyedAnimation>(animation, CKCID_KEYEDANIMATION);
    if (animation && !keyed)
        return CKERR_INVALIDPARAMETER;
    if (!keyed) {
        m_Active = m_Next = 0;
        return CK_OK;
    }
    if (keyed != ActiveKeyed())
        SwitchTo(keyed);
    return CK_OK;
}

CKERROR CKCharacter::SetNextActiveAnimation(CKAnimation *animation, CKDWORD transitionMode,
                                            float warpLength) {
    if (!animation) {
        m_Next = 0;
        return CK_OK;
    }
    auto *keyed = CKCast<CKKeyedAnimation>(animation, CKCID_KEYEDANIMATION);
    if (!OwnsAnimation(animation) || !keyed)
        return CKERR_INVALIDPARAMETER;
    CKKeyedAnimation *active = ActiveKeyed();
    if (keyed == active) {
        // Asked again while it plays: it goes on, and loops at its end.
        m_Next = keyed->GetID();
        return CK_OK;
    }
    // A warp needs a positive, finite length; with a length of 0 or NaN the request becomes a
    // plain switch.
    const bool warp = transitionMode == CK_TRANSITION_WARP && warpLength > 0.0f && std::isfinite(warpLength);
    m_Next = keyed->GetID();
    m_NextMode = warp ? CK_TRANSITION_WARP : CK_TRANSITION_SWITCH;
    m_NextWarp = warp ? warpLength : 0.0f;
    // Done when the warp is queued, not when it begins, so that controllers can be removed from
    // the warper's tracks while a running animation delays the blend.
    if (warp)
        ArmWarper(keyed);
    // A plain switch starts at once. A warp starts at once only when nothing plays or the active
    // animation can be interrupted; otherwise ProcessAnimation starts it at that animation's end.
    if (!warp || !active || active->CanBeInterrupt())
        StartQueued();
    return CK_OK;
}

void CKCharacter::SwitchTo(CKKeyedAnimation *animation) {
    m_Active = animation ? animation->GetID() : 0;
    // The animation now playing must not also wait behind itself, or its end would be taken for a
    // request to go on.
    if (m_Next == m_Active)
        m_Next = 0;
    if (animation)
        animation->SetFrame(0.0f);
}

void CKCharacter::StartQueued() {
    CKKeyedAnimation *next = NextKeyed();
    if (!next)
        return;
    // m_Next stays set during the blend: it names the target that ProcessAnimation switches to
    // when the warper ends.
    if (m_NextMode == CK_TRANSITION_WARP) {
        BeginWarp(next);
        return;
    }
    SwitchTo(next);
}

// The warper gets one track per entity of the target, with fresh position,
// rotation and scale controllers; the game may delete some of them before
// the blend begins, and those stay deleted for this blend.
void CKCharacter::ArmWarper(CKKeyedAnimation *target) {
    CKKeyedAnimation *warper = GetWarper();
    // Tracks for entities the target does not animate are left over from an earlier blend. Their
    // ids are collected first and destroyed afterwards, so the loop does not walk a list that is
    // being changed.
    std::vector<CK_ID> stale;
    for (int i = 0; i < warper->GetAnimationCount(); ++i)
        if (CKObjectAnimation *w = warper->GetAnimation(i); w && !target->GetAnimation(w->GetEntity()))
            stale.push_back(w->GetID());
    m_Context->DestroyObjects(stale);
    for (int i = 0; i < target->GetAnimationCount(); ++i) {
        CKObjectAnimation *t = target->GetAnimation(i);
        CK3dEntity *entity = t ? t->GetEntity() : nullptr;
        if (!entity)
            continue;
        CKObjectAnimation *w = warper->GetAnimation(entity);
        if (!w) {
            w = static_cast<CKObjectAnimation *>(
                m_Context->CreateObject(CKCID_OBJECTANIMATION, {}, CK_OBJECTCREATION_DYNAMIC));
            w->ModifyObjectFlags(CK_OBJECT_NOTTOBESAVED, 0);
            w->SetEntity(entity);
            warper->AddAnimation(w);
        }
        // Deleting before creating leaves the controllers without keys from the last blend. The
        // scale axis controller is removed and not made again, as BeginWarp writes no keys for it.
        w->DeleteController(CKANIMATION_CONTROLLER_POS | CKANIMATION_CONTROLLER_ROT |
                            CKANIMATION_CONTROLLER_SCL | CKANIMATION_CONTROLLER_SCLAXIS);
        w->CreateController(CKANIMATION_CONTROLLER_POS | CKANIMATION_CONTROLLER_ROT |
                            CKANIMATION_CONTROLLER_SCL);
    }
}

// Keys the warper from each entity's pose now to the target's frame 0, over
// the warp length, played at the target's rate.
void CKCharacter::BeginWarp(CKKeyedAnimation *target) {
    CKKeyedAnimation *warper = GetWarper();
    const float length = m_NextWarp;
    // The length is in frames: 15 frames at a rate of 30 last 15 * 1000 / 30 = 500 ms in
    // ProcessAnimation.
    warper->SetLength(length);
    warper->SetFrame(0.0f);
    warper->LinkToFrameRate(true, target->GetPlaybackRate());
    warper->SetCanBeInterrupt(true);
    warper->SetFlags(0);
    for (int i = 0; i < warper->GetAnimationCount(); ++i) {
        CKObjectAnimation *w = warper->GetAnimation(i);
        CK3dEntity *entity = w ? w->GetEntity() : nullptr;
        CKObjectAnimation *t = target->GetAnimation(entity);
        if (!entity || !t)
            continue;
        VxVector p0, s0, p1, s1;
        VxQuaternion q0, q1;
        // The start is where the entity stands now, even in the middle of another animation or
        // blend, so the blend begins without a jump.
        CKDecomposeMatrix(entity->GetLocalMatrix(), p0, q0, s0);
        CKDecomposeMatrix(t->EvaluateMatrix(0.0f, entity->GetLocalMatrix()), p1, q1, s1);
        // Noted before the controllers are deleted below. Only the kinds still present get new
        // keys, so a controller removed since ArmWarper stays out of this blend.
        const bool position = w->HasPositionController(), rotation = w->HasRotationController(),
                   scale = w->HasScaleController();
        w->DeleteController(CKANIMATION_CONTROLLER_POS | CKANIMATION_CONTROLLER_ROT |
                            CKANIMATION_CONTROLLER_SCL);
        if (position) {
            w->AddPositionKey(0.0f, p0);
            w->AddPositionKey(length, p1);
        }
        if (rotation) {
            w->AddRotationKey(0.0f, q0);
            w->AddRotationKey(length, q1);
        }
        if (scale) {
            w->AddScaleKey(0.0f, s0);
            w->AddScaleKey(length, s1);
        }
    }
    m_Active = warper->GetID();
}

// ---- Playback -------------------------------------------------------------------------

void CKCharacter::ProcessAnimation(float ms) {
    // A negative or non-finite time counts as 0: nothing advances, but the current frame can still
    // be posed.
    if (!std::isfinite(ms) || ms < 0.0f)
        ms = 0.0f;
    CKKeyedAnimation *anim = ActiveKeyed();
    float remainingMs = ms;
    for (int step = 0; anim && step < kMaxSwitchesPerStep; ++step) {
        // An animation without a usable rate or length is held at frame 0, and the loop ends
        // before any division by them.
        if (!Playable(anim)) {
            anim->SetFrame(0.0f);
            break;
        }
        const float length = anim->GetLength();
        const float rate = anim->GetPlaybackRate();
        const float from = anim->GetFrame();
        // The rate is in frames per second and the time in milliseconds: from frame 10, 40 ms at a
        // rate of 25 lead to frame 11.
        const float to = from + remainingMs * rate / 1000.0f;
        if (to < length) {
            MoveByRoot(anim, from, to);
            anim->SetFrame(to);
            break;
        }
        MoveByRoot(anim, from, length);
        float leftover = to - length;
        // The rest goes on as time, since the next animation may have another rate. From frame 98
        // of 100, 200 ms at 30 reach 104, so 4 frames are over and about 133 ms remain.
        remainingMs = leftover * 1000.0f / rate;
        CKKeyedAnimation *next = NextKeyed();
        // The warper's end always leads to the queued target, with no test for looping. next was
        // read above, so clearing m_Next first loses nothing, and a null next stops playback.
        if (anim->GetID() == m_Warper) {
            m_Next = 0;
            SwitchTo(next);
        } else if (next && next != anim) {
            StartQueued();
        } else {
            // The end with nothing else queued: loop, keeping the remainder.
            if (next == anim)
                m_Next = 0;
            // With 250 frames over and a length of 100, the root's travel is applied for two whole
            // loops and then from 0 to 50, where the animation stands. Jumping straight to frame
            // 50 would lose the distance of those loops.
            const float loops = std::min(std::floor(leftover / length), kMaxLoopsPerStep);
            for (float n = 0.0f; n < loops; n += 1.0f)
                MoveByRoot(anim, 0.0f, length);
            leftover = std::fmod(leftover, length);
            MoveByRoot(anim, 0.0f, leftover);
            anim->SetFrame(leftover);
            break;
        }
        // Looked up again because the branches above have changed m_Active, either to the queued
        // animation or to the warper; the remaining time is spent on it.
        anim = ActiveKeyed();
    }
    // A hidden character still advances and travels above, but its entities are placed only when
    // it is visible or a new pose was asked for. That request is cleared once it has been served.
    if (CKKeyedAnimation *active = ActiveKeyed();
        active && (IsVisible() || (GetMoveableFlags() & VX_MOVEABLE_REPOSE))) {
        Pose(active);
        ModifyMoveableFlags(0, VX_MOVEABLE_REPOSE);
    }
}

// The root's keyed horizontal travel between two frames moves the character
// in its own frame; with character orientation the keyed yaw turns it, and
// the travel is taken in the frame the character has turned to so far.
void CKCharacter::MoveByRoot(CKKeyedAnimation *animation, float from, float to) {
    CKBodyPart *root = GetRootBodyPart();
    CKObjectAnimation *track = animation->GetAnimation(root);
    if (!track || from == to)
        return;
    const bool orient = animation->IsCharacterOrientation();
    float yawStart = 0.0f, yawFrom = 0.0f, yawTo = 0.0f;
    // The yaw is used only when it can be read at all three frames; otherwise the character
    // travels without turning.
    const bool turns =
        orient && YawAt(track, 0.0f, yawStart) && YawAt(track, from, yawFrom) && YawAt(track, to, yawTo);
    VxVector p0, p1;
    if (track->EvaluatePosition(from, p0) && track->EvaluatePosition(to, p1)) {
        VxVector d = p1 - p0;
        // Height is not travel: Pose leaves the keyed y on the root itself.
        d.y = 0.0f;
        // The keys describe travel in the frame of the animation's start, while the character has
        // already turned by the yaw from there to this frame. Taking that turn back out gives the
        // travel in the character's own frame.
        if (turns)
            Vx3DRotateVector(&d, RotationY(-WrapAngle(yawFrom - yawStart)), &d);
        if (d != VxVector(0.0f))
            Translate(&d, this);
    }
    // Turning comes after travelling, because the travel was worked out for the orientation at the
    // start of the step. A keyed yaw from 3.0 to -3.0 is a turn of 0.283, not -6.0.
    if (turns)
        if (const float yaw = WrapAngle(yawTo - yawFrom); yaw != 0.0f)
            Rotate(&VxVector::axisY(), yaw, this);
}

// Every keyed entity takes its pose at the current frame. The root keeps
// the character's origin horizontally (the character carries that motion),
// and without the yaw it has already given the character.
void CKCharacter::Pose(CKKeyedAnimation *animation) {
    const float frame = animation->GetFrame();
    CKBodyPart *root = GetRootBodyPart();
    for (int i = 0; i < animation->GetAnimationCount(); ++i) {
        CKObjectAnimation *track = animation->GetAnimation(i);
        CK3dEntity *entity = track ? track->GetEntity() : nullptr;
        if (!entity || (entity->GetFlags() & CK_3DENTITY_NOTANIMATED))
            continue;
        VxMatrix m = track->EvaluateMatrix(frame, entity->GetLocalMatrix());
        if (entity == root) {
            float yawStart = 0.0f, yawNow = 0.0f;
            if (animation->IsCharacterOrientation() && YawAt(track, 0.0f, yawStart) &&
                YawAt(track, frame, yawNow)) {
                // The product below also rotates the translation in row 3, so the position is
                // saved and put back: only the orientation may change.
                const VxVector position(m.m[3][0], m.m[3][1], m.m[3][2]);
                m = m * RotationY(-WrapAngle(yawNow - yawStart));
                m.m[3][0] = position.x;
                m.m[3][1] = position.y;
                m.m[3][2] = position.z;
            }
            // The character already carries the keyed x and z, and keeping them here would count
            // the travel twice. Without a position controller MoveByRoot moved nothing, so the
            // root's own offset is kept.
            if (track->HasPositionController())
                m.m[3][0] = m.m[3][2] = 0.0f;
        }
        entity->SetLocalMatrix(m);
    }
}

void CKCharacter::AlignCharacterWithRootPosition() {
    CKBodyPart *root = GetRootBodyPart();
    if (!root)
        return;
    VxVector r, c;
    root->GetPosition(&r);
    GetPosition(&c);
    // Only x and z are taken from the root; the character keeps its own height.
    c.x = r.x;
    c.z = r.z;
    SetPosition(&c, nullptr, true);
}

// ---- Animation files -----------------------------------------------------------------------

CKERROR CKCharacter::LoadAnimationOnCharacter(CKSTRING fileName, std::vector<CKObject *> *created) {
    if (!fileName || !*fileName)
        return CKERR_INVALIDPARAMETER;
    // One byte over the limit tells a file that is too large without reading it all.
    auto bytes = os::ReadFileHead(os::ResolvePath(fileName), kCompositionMaxBytes + 1);
    if (!bytes) {
        m_Context->OutputToConsoleEx("LoadAnimationOnCharacter: cannot read \"%s\"", fileName);
        return CKERR_INVALIDFILE;
    }
    return LoadAnimationOnCharacter(bytes->data(), bytes->size(), created);
}

CKERROR CKCharacter::LoadAnimationOnCharacter(const void *data, std::size_t size,
                                              std::vector<CKObject *> *created) {
    // Null data is accepted with size 0 and read as an empty text; null with a size is refused
    // before it could be read.
    if (!data && size != 0)
        return CKERR_INVALIDPARAMETER;
    CKLoadOptions options;
    options.character = this;
    options.animationsOnly = true;
    std::vector<CKObject *> loaded;
    std::string error;
    const std::string_view text(static_cast<const char *>(data), data ? size : 0);
    const CKERROR r = CKLoadCompositionText(m_Context, text, options, &loaded, &error);
    if (r != CK_OK) {
        m_Context->OutputToConsoleEx("LoadAnimationOnCharacter: %s", error.c_str());
        return r;
    }
    // Only the keyed animations are attached. AddAnimation refuses one the character already owns,
    // and that result is ignored because nothing is left to do then.
    for (CKObject *o : loaded)
        if (auto *a = CKCast<CKKeyedAnimation>(o, CKCID_KEYEDANIMATION))
            AddAnimation(a);
    // Appended to what the caller's list already holds, with the other loaded objects included; a
    // failed load returns earlier and leaves the list alone.
    if (created)
        created->insert(created->end(), loaded.begin(), loaded.end());
    return CK_OK;
}

// ---- Lifetime and compositions -----------------------------------------------------------------

void CKCharacter::PreDelete() {
    // Body parts and listed animations outlive the character: only their links back to it are cut,
    // and an animation that has since gone to another character keeps its new link.
    for (CK_ID id : m_BodyParts)
        if (auto *p = CKCast<CKBodyPart>(m_Context->GetObject(id), CKCID_BODYPART))
            p->m_Character = 0;
    for (CK_ID id : m_Animations)
        if (auto *a = CKCast<CKAnimation>(m_Context->GetObject(id), CKCID_ANIMATION);
            a && a->GetCharacter() == this)
            a->SetCharacter(nullptr);
    m_Animations.clear();
    m_Active = m_Next = 0;
    // The field is cleared before the warper is destroyed, so the character no longer names it by
    // then. Unlike the listed animations, the warper is private and goes with the character.
    const CK_ID warper = m_Warper;
    m_Warper = 0;
    m_Context->DestroyObject(warper);
    CK3dEntity::PreDelete();
}

bool CKCharacter::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CK3dEntity::LoadData(entry, reader) || !reader.ReadBool(entry, "automatic", m_Automatic))
        return false;
    // References are only checked here, and ResolveData attaches them later. The checked classes
    // are what its static_casts rely on, so a new reference key needs its check here too.
    for (const char *key : {"bodyparts", "animations"}) {
        auto it = entry.find(key);
        if (it == entry.end())
            continue;
        if (!it->is_array())
            return reader.Fail(std::string("\"") + key + "\" must be a list of object ids");
        // The first letter picks the expected class: "bodyparts" must refer to body parts,
        // "animations" to animations.
        for (const auto &r : *it)
            if (!reader.CheckRef(r, key[0] == 'b' ? CKCID_BODYPART : CKCID_ANIMATION, key))
                return false;
    }
    if (auto it = entry.find("root"); it != entry.end() && !reader.CheckRef(*it, CKCID_BODYPART, "root"))
        return false;
    if (auto it = entry.find("floorRef");
        it != entry.end() && !reader.CheckRef(*it, CKCID_3DENTITY, "floorRef"))
        return false;
    return true;
}

void CKCharacter::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CK3dEntity::ResolveData(entry, reader);
    if (auto it = entry.find("bodyparts"); it != entry.end())
        for (const auto &r : *it) // the file gives their parents itself
            if (auto *part = static_cast<CKBodyPart *>(reader.Resolve(r));
                part &&
                std::find(m_BodyParts.begin(), m_BodyParts.end(), part->GetID()) == m_BodyParts.end()) {
                // Written here directly because AddBodyPart would also hang a parentless part
                // under the character. The test above takes over its other job of skipping null
                // and repeated references.
                m_BodyParts.push_back(part->GetID());
                part->m_Character = GetID();
            }
    // AddAnimation itself refuses null and repeated animations; its result is ignored, so such
    // entries are passed over.
    if (auto it = entry.find("animations"); it != entry.end())
        for (const auto &r : *it)
            AddAnimation(static_cast<CKAnimation *>(reader.Resolve(r)));
    if (auto it = entry.find("root"); it != entry.end())
        SetRootBodyPart(static_cast<CKBodyPart *>(reader.Resolve(*it)));
    if (auto it = entry.find("floorRef"); it != entry.end())
        SetFloorReferenceObject(static_cast<CK3dEntity *>(reader.Resolve(*it)));
}

void CKCharacter::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CK3dEntity::SaveData(entry, writer);
    nlohmann::json parts = nlohmann::json::array(), anims = nlohmann::json::array();
    // A part for which the writer gives no reference is left out, so the saved list can be shorter
    // than the character's own.
    for (int i = 0; i < GetBodyPartCount(); ++i)
        if (auto r = writer.Ref(GetBodyPart(i)); !r.is_null())
            parts.push_back(r);
    for (int i = 0; i < GetAnimationCount(); ++i)
        if (auto r = writer.Ref(GetAnimation(i)); !r.is_null())
            anims.push_back(r);
    entry["bodyparts"] = parts;
    entry["animations"] = anims;
    if (auto r = writer.Ref(m_Context->GetObject(m_Root)); !r.is_null())
        entry["root"] = r;
    if (auto r = writer.Ref(m_Context->GetObject(m_FloorReference)); !r.is_null())
        entry["floorRef"] = r;
    // Only the off state is written; a file without the key describes an automatic character.
    if (!m_Automatic)
        entry["automatic"] = false;
}

CK_REGISTER_CLASS(CKCharacter, CKCID_CHARACTER, CKCID_3DENTITY, "Character");
CK_REGISTER_CLASS(CKBodyPart, CKCID_BODYPART, CKCID_3DOBJECT, "Body Part");

// ---- Automatic processing -----------------------------------------------------------------------

namespace {

// Drives the characters after the frame's other processing, in PostProcess, with the last frame's
// time. A character whose automatic processing is off is passed over and moves only when
// ProcessAnimation is called for it.
class CKAnimationManager : public CKBaseManager {
public:
    static constexpr CKGUID kGuid{0x4d4f5256, 0x414e494d};
    explicit CKAnimationManager(CKContext *context) : CKBaseManager(context, kGuid, "Animation Manager") {}

    CKERROR PostProcess() override {
        const float ms = m_Context->GetTimeManager()->GetLastDeltaTime();
        // The ids are copied and looked up one by one, so a character deleted while an earlier one
        // is processed is skipped, not reached through a dangling pointer.
        const std::vector<CK_ID> characters = m_Context->GetObjectsListByClassID(CKCID_CHARACTER);
        for (CK_ID id : characters)
            if (auto *c = CKCast<CKCharacter>(m_Context->GetObject(id), CKCID_CHARACTER);
                c && c->IsAutomaticProcess())
                c->ProcessAnimation(ms);
        return CK_OK;
    }
};

// Built during static initialisation, so the factory is registered without a call from elsewhere;
// it makes a separate manager for the context it is given.
const CKManagerRegistrar g_AnimationManagerRegistrar{
    [](CKContext *context) -> std::unique_ptr<CKBaseManager> {
        return std::make_unique<CKAnimationManager>(context);
    },
    50};

} // namespace
