/*
 * Stores keyframe tracks, samples them into local matrices, and reads and writes them as JSON. A
 * keyed animation holds length, rate, current frame and a list of track IDs; a track holds keys
 * sorted by frame and the ID of the entity it poses. GetNextFrame and EvaluateMatrix only return
 * results, so the caller has to store the frame and put the matrix on the entity. Keyed animation
 * and track refer to each other by ID, and both sides must change together. Loading takes two
 * steps: LoadData checks and reads the fields, then ResolveData makes the links between objects.
 */
#include "engine/CKAnimation.h"

#include "engine/CK3dEntity.h"
#include "engine/CKCharacter.h"
#include "engine/CKClass.h"
#include "engine/CKComposition.h"
#include "engine/CKContext.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

bool Finite(const VxVector &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const VxQuaternion &q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

VxVector Lerp(const VxVector &a, const VxVector &b, float t) {
    return a + (b - a) * t;
}

VxQuaternion Unit(VxQuaternion q) {
    q.Normalize();
    return q;
}

// The two Interpolate overloads let Sample serve both kinds of track: the key's value type picks
// slerp or the linear blend. The slerp result is normalised again so rounding can't leave a
// rotation off unit length.
VxQuaternion Interpolate(const VxQuaternion &a, const VxQuaternion &b, float t) {
    return Unit(Slerp(t, a, b));
}

VxVector Interpolate(const VxVector &a, const VxVector &b, float t) {
    return Lerp(a, b, t);
}

// The value of sorted keys at a frame; keys have distinct frames, so no
// segment has a zero span.
template <class Key> auto Sample(const std::vector<Key> &keys, float frame) {
    // Callers must rule out an empty list first, since front() is read at once. A NaN or infinite
    // frame gives the first key, even for plus infinity.
    if (frame <= keys.front().frame || !std::isfinite(frame))
        return keys.front().value;
    if (frame >= keys.back().frame)
        return keys.back().value;
    // upper_bound finds the first key strictly after the frame. The two returns above guarantee
    // that such a key exists and that another stands before it, so hi - 1 is valid. With keys at
    // 0, 10 and 20, frame 15 gives lo = 10, hi = 20 and t = 0.5; frame 10 gives the same pair with
    // t = 0.
    auto hi =
        std::upper_bound(keys.begin(), keys.end(), frame, [](float f, const Key &k) { return f < k.frame; });
    auto lo = hi - 1;
    const float t = (frame - lo->frame) / (hi->frame - lo->frame);
    return Interpolate(lo->value, hi->value, t);
}

VxVector Row(const VxMatrix &m, int r) {
    return {m.m[r][0], m.m[r][1], m.m[r][2]};
}

} // namespace

// Reads row 3 as the position and the lengths of rows 0 to 2 as the scale. Lengths are never
// negative, so the sign of a mirrored axis does not appear in the scale.
void CKDecomposeMatrix(const VxMatrix &m, VxVector &position, VxQuaternion &rotation, VxVector &scale) {
    position = Row(m, 3);
    scale = VxVector(Row(m, 0).Magnitude(), Row(m, 1).Magnitude(), Row(m, 2).Magnitude());
    rotation.FromMatrix(m, false);
    rotation.Normalize();
}

// ---- CKAnimation -----------------------------------------------------------------

void CKAnimation::SetLength(float frames) {
    m_Length = std::isfinite(frames) && frames > 0.0f ? frames : 0.0f;
    // Clamps the current frame again, since the length may have shrunk: at frame 70, a cut from
    // 100 to 40 moves it to 40.
    SetFrame(m_Frame);
}

// A rate that is negative, NaN or infinite becomes 0, and GetNextFrame then stays on the current
// frame.
void CKAnimation::SetFrameRate(float fps) {
    m_FrameRate = std::isfinite(fps) && fps > 0.0f ? fps : 0.0f;
}

// The own rate is left alone, so unlinking brings it back into use. Unlinking ignores fps and
// keeps the last linked rate stored.
void CKAnimation::LinkToFrameRate(bool link, float fps) {
    m_Linked = link;
    if (link)
        m_LinkedRate = std::isfinite(fps) && fps > 0.0f ? fps : 0.0f;
}

void CKAnimation::SetFrame(float frame) {
    // SetLength keeps m_Length at 0 or more, so the clamp bounds are in order. Non-finite frames
    // are caught first because clamp would pass NaN through.
    m_Frame = std::isfinite(frame) ? std::clamp(frame, 0.0f, m_Length) : 0.0f;
}

float CKAnimation::GetNextFrame(float ms) const {
    const float rate = GetPlaybackRate();
    // Written as negated comparisons so that a NaN would also end here.
    if (!(rate > 0.0f) || !(m_Length > 0.0f) || !std::isfinite(ms))
        return m_Frame;
    // Milliseconds times frames per second, over 1000: at 30 fps, 20 ms adds 0.6 frames. The sum
    // may pass the length, or fall below 0 for negative ms; SetFrame would clamp it, so a looping
    // caller must wrap it first.
    return m_Frame + ms * rate / 1000.0f;
}

void CKAnimation::SetCharacterOrientation(bool on) {
    m_Flags =
        on ? (m_Flags | CKANIMATION_CHARACTERORIENTATION) : (m_Flags & ~CKANIMATION_CHARACTERORIENTATION);
}

CKCharacter *CKAnimation::GetCharacter() const {
    return CKCast<CKCharacter>(m_Context->GetObject(m_Character), CKCID_CHARACTER);
}

// Sets this side of the link only; the character's own list of animations is not touched.
void CKAnimation::SetCharacter(CKCharacter *character) {
    m_Character = character ? character->GetID() : 0;
}

bool CKAnimation::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    // SaveData leaves out frame, flags and interruptible when they have these same values, so the
    // two methods must keep them in step.
    float length = 0.0f, fps = 30.0f, frame = 0.0f;
    int flags = 0;
    bool interruptible = true;
    if (!CKBeObject::LoadData(entry, reader) || !reader.ReadFloat(entry, "length", length) ||
        !reader.ReadFloat(entry, "fps", fps) || !reader.ReadFloat(entry, "frame", frame) ||
        !reader.ReadInt(entry, "flags", flags) || !reader.ReadBool(entry, "interruptible", interruptible))
        return false;
    // The setters would quietly turn a negative length or rate into 0; a file with such values is
    // refused instead.
    if (length < 0.0f || fps <= 0.0f)
        return reader.Fail("an animation needs a length of 0 or more and a frame rate above 0");
    // The length must come before the frame. SetFrame clamps to the length, and with it still at 0
    // every loaded frame would become 0.
    SetLength(length);
    SetFrameRate(fps);
    SetFrame(frame);
    m_Flags = CKDWORD(flags);
    m_CanBeInterrupt = interruptible;
    // The presence of this field is itself the link state: absent or null leaves the animation on
    // its own rate.
    if (auto it = entry.find("linkedFps"); it != entry.end() && !it->is_null()) {
        float linked = 0.0f;
        if (!reader.ReadFloat(entry, "linkedFps", linked))
            return false;
        LinkToFrameRate(true, linked);
    }
    return true;
}

void CKAnimation::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CKBeObject::SaveData(entry, writer);
    entry["length"] = m_Length;
    entry["fps"] = m_FrameRate;
    if (m_Frame != 0.0f)
        entry["frame"] = m_Frame;
    if (m_Flags)
        entry["flags"] = m_Flags;
    if (!m_CanBeInterrupt)
        entry["interruptible"] = false;
    if (m_Linked)
        entry["linkedFps"] = m_LinkedRate;
}

// ---- CKKeyedAnimation ---------------------------------------------------------------

CKERROR CKKeyedAnimation::AddAnimation(CKObjectAnimation *animation) {
    // A track has at most one parent, so one held by another keyed animation is refused too; it
    // must be removed there first.
    if (!animation || animation->m_Parent != 0)
        return CKERR_INVALIDPARAMETER;
    m_Animations.push_back(animation->GetID());
    animation->m_Parent = GetID();
    return CK_OK;
}

CKERROR CKKeyedAnimation::RemoveAnimation(CKObjectAnimation *animation) {
    if (!animation || animation->m_Parent != GetID())
        return CKERR_INVALIDPARAMETER;
    // The track is only detached, not destroyed. With its parent back at 0 it can be added to
    // another keyed animation.
    std::erase(m_Animations, animation->GetID());
    animation->m_Parent = 0;
    return CK_OK;
}

CKObjectAnimation *CKKeyedAnimation::GetAnimation(int index) const {
    if (index < 0 || std::size_t(index) >= m_Animations.size())
        return nullptr;
    return CKCast<CKObjectAnimation>(m_Context->GetObject(m_Animations[std::size_t(index)]),
                                     CKCID_OBJECTANIMATION);
}

CKObjectAnimation *CKKeyedAnimation::GetAnimation(const CK3dEntity *entity) const {
    if (!entity)
        return nullptr;
    // A linear search in list order; IDs that no longer give an object animation are skipped.
    for (int i = 0; i < GetAnimationCount(); ++i)
        if (CKObjectAnimation *a = GetAnimation(i); a && a->m_Entity == entity->GetID())
            return a;
    return nullptr;
}

void CKKeyedAnimation::PreDelete() {
    CKAnimation::PreDelete();
    if (CKCharacter *c = GetCharacter())
        c->RemoveAnimation(this);
    // Works on a copy because the member list is emptied before the tracks are destroyed.
    const std::vector<CK_ID> owned = m_Animations;
    for (CK_ID id : owned)
        if (auto *a = CKCast<CKObjectAnimation>(m_Context->GetObject(id), CKCID_OBJECTANIMATION))
            a->m_Parent = 0;
    m_Animations.clear();
    m_Context->DestroyObjects(owned);
}

bool CKKeyedAnimation::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CKAnimation::LoadData(entry, reader))
        return false;
    auto it = entry.find("tracks");
    if (it == entry.end())
        return true;
    if (!it->is_array())
        return reader.Fail("\"tracks\" must be a list of object animation ids");
    // References are only checked here; ResolveData adds the tracks. Its static_cast relies on
    // this class check.
    for (const auto &r : *it)
        if (!reader.CheckRef(r, CKCID_OBJECTANIMATION, "tracks"))
            return false;
    return true;
}

void CKKeyedAnimation::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKAnimation::ResolveData(entry, reader);
    if (auto it = entry.find("tracks"); it != entry.end())
        for (const auto &r : *it)
            AddAnimation(static_cast<CKObjectAnimation *>(reader.Resolve(r)));
}

void CKKeyedAnimation::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CKAnimation::SaveData(entry, writer);
    // List order is kept, and tracks the writer gives no reference for are left out.
    nlohmann::json tracks = nlohmann::json::array();
    for (int i = 0; i < GetAnimationCount(); ++i)
        if (auto r = writer.Ref(GetAnimation(i)); !r.is_null())
            tracks.push_back(r);
    entry["tracks"] = tracks;
}

// ---- CKObjectAnimation ----------------------------------------------------------------

CK3dEntity *CKObjectAnimation::GetEntity() const {
    return CKCast<CK3dEntity>(m_Context->GetObject(m_Entity), CKCID_3DENTITY);
}

void CKObjectAnimation::SetEntity(CK3dEntity *entity) {
    m_Entity = entity ? entity->GetID() : 0;
}

CKKeyedAnimation *CKObjectAnimation::GetParentKeyedAnimation() const {
    return CKCast<CKKeyedAnimation>(m_Context->GetObject(m_Parent), CKCID_KEYEDANIMATION);
}

void CKObjectAnimation::CreateController(CKDWORD controllers) {
    // Or-ing means an existing controller keeps its keys. A controller created here has none yet,
    // so its Evaluate method returns false until a key is added.
    m_Position.present |= (controllers & CKANIMATION_CONTROLLER_POS) != 0;
    m_Rotation.present |= (controllers & CKANIMATION_CONTROLLER_ROT) != 0;
    m_Scale.present |= (controllers & CKANIMATION_CONTROLLER_SCL) != 0;
    m_ScaleAxis.present |= (controllers & CKANIMATION_CONTROLLER_SCLAXIS) != 0;
}

void CKObjectAnimation::DeleteController(CKDWORD controllers) {
    auto drop = [](auto &track) {
        track.present = false;
        track.keys.clear();
    };
    if (controllers & CKANIMATION_CONTROLLER_POS)
        drop(m_Position);
    if (controllers & CKANIMATION_CONTROLLER_ROT)
        drop(m_Rotation);
    if (controllers & CKANIMATION_CONTROLLER_SCL)
        drop(m_Scale);
    if (controllers & CKANIMATION_CONTROLLER_SCLAXIS)
        drop(m_ScaleAxis);
}

template <class T> bool CKObjectAnimation::AddKey(Track<T> &track, float frame, const T &value) {
    // Checked before the track is touched, so a refused key does not create a controller either.
    if (!std::isfinite(frame) || !Finite(value))
        return false;
    track.present = true;
    // lower_bound finds the first key at or after the frame, which keeps the keys sorted and their
    // frames distinct, as Sample needs. With keys at 0 and 10, a key at 5 goes in before 10, while
    // one at 10 replaces the value there.
    auto pos = std::lower_bound(track.keys.begin(), track.keys.end(), frame,
                                [](const typename Track<T>::Key &k, float f) { return k.frame < f; });
    if (pos != track.keys.end() && pos->frame == frame)
        pos->value = value;
    else
        track.keys.insert(pos, {frame, value});
    return true;
}

bool CKObjectAnimation::AddPositionKey(float frame, const VxVector &position) {
    return AddKey(m_Position, frame, position);
}

bool CKObjectAnimation::AddRotationKey(float frame, const VxQuaternion &rotation) {
    // The raw quaternion is tested before it is normalised, and AddKey tests the unit result
    // again.
    return Finite(rotation) && AddKey(m_Rotation, frame, Unit(rotation));
}

bool CKObjectAnimation::AddScaleKey(float frame, const VxVector &scale) {
    return AddKey(m_Scale, frame, scale);
}

bool CKObjectAnimation::AddScaleAxisKey(float frame, const VxQuaternion &axes) {
    return Finite(axes) && AddKey(m_ScaleAxis, frame, Unit(axes));
}

bool CKObjectAnimation::EvaluatePosition(float frame, VxVector &position) const {
    // Present and empty are separate states, and Sample can't take an empty list. Returning false
    // leaves the caller's value as it was, which EvaluateMatrix uses to fall back on base.
    if (!m_Position.present || m_Position.keys.empty())
        return false;
    position = Sample(m_Position.keys, frame);
    return true;
}

bool CKObjectAnimation::EvaluateRotation(float frame, VxQuaternion &rotation) const {
    if (!m_Rotation.present || m_Rotation.keys.empty())
        return false;
    rotation = Sample(m_Rotation.keys, frame);
    return true;
}

bool CKObjectAnimation::EvaluateScale(float frame, VxVector &scale) const {
    if (!m_Scale.present || m_Scale.keys.empty())
        return false;
    scale = Sample(m_Scale.keys, frame);
    return true;
}

bool CKObjectAnimation::EvaluateScaleAxis(float frame, VxQuaternion &axes) const {
    if (!m_ScaleAxis.present || m_ScaleAxis.keys.empty())
        return false;
    axes = Sample(m_ScaleAxis.keys, frame);
    return true;
}

VxMatrix CKObjectAnimation::EvaluateMatrix(float frame, const VxMatrix &base) const {
    VxVector position, scale;
    VxQuaternion rotation, axes;
    // Fills all three parts from base first; the calls below overwrite just those that have keys.
    CKDecomposeMatrix(base, position, rotation, scale);
    EvaluatePosition(frame, position);
    EvaluateRotation(frame, rotation);
    EvaluateScale(frame, scale);
    // Scale along the scale axes: into their frame, scale, back, then rotate.
    VxMatrix m;
    m.m[0][0] = scale.x;
    m.m[1][1] = scale.y;
    m.m[2][2] = scale.z;
    // The decomposition gives no scale axes, so axes holds a usable value only when this returns
    // true. Otherwise the scale runs along the entity's own X, Y and Z.
    if (EvaluateScaleAxis(frame, axes)) {
        VxMatrix to, back;
        axes.ToMatrix(to);
        Vx3DTransposeMatrix(back, to);
        // Translation sits in row 3, so vectors are rows and the leftmost matrix acts first. The
        // transpose undoes the rotation because the axes are a unit quaternion. With axes turned
        // 90 degrees about Z and a scale of (2, 1, 1), the stretch falls on Y instead of X.
        m = back * m * to;
    }
    VxMatrix r;
    rotation.ToMatrix(r);
    // Scaling before rotating makes each row a rotation axis times its scale when there are no
    // scale axes, the layout CKDecomposeMatrix reads back.
    m = m * r;
    // Written after the products, so neither rotation nor scale affects the position.
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    return m;
}

void CKObjectAnimation::PreDelete() {
    CKObject::PreDelete();
    // Takes the track out of its parent's list, so the parent keeps no ID of a deleted object.
    if (CKKeyedAnimation *k = GetParentKeyedAnimation())
        std::erase(k->m_Animations, GetID());
    m_Parent = 0;
}

namespace {

// The order is shared with widths and the branches in LoadData, and index t must match controller
// bit 1 << t. Any change has to be made in all of them.
const char *const kTrackNames[] = {"position", "rotation", "scale", "scaleAxis"};

// A track is a list of keys, each [frame, values...] with `width` values.
bool ReadKeys(const nlohmann::json &entry, const char *key, int width, CKCompositionReader &reader,
              std::vector<std::vector<float>> &out) {
    auto it = entry.find(key);
    // An absent track succeeds with no keys, just as an empty list does; the caller tells the two
    // apart with contains.
    if (it == entry.end())
        return true;
    const std::string bad =
        std::string("\"") + key + "\" must be a list of [frame, " + std::to_string(width) + " numbers] keys";
    if (!it->is_array())
        return reader.Fail(bad);
    for (const auto &k : *it) {
        // The frame counts as one element, so a position key such as [10, 1, 2, 3] has 4 for a
        // width of 3.
        if (!k.is_array() || int(k.size()) != width + 1)
            return reader.Fail(bad);
        std::vector<float> values;
        for (const auto &v : k) {
            float number = 0.0f;
            if (!CKCompositionReader::AsFiniteFloat(v, number))
                return reader.Fail(bad);
            values.push_back(number);
        }
        out.push_back(std::move(values));
    }
    return true;
}

} // namespace

bool CKObjectAnimation::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CKObject::LoadData(entry, reader))
        return false;
    if (auto it = entry.find("entity"); it != entry.end()) {
        if (!reader.CheckRef(*it, CKCID_3DENTITY, "entity"))
            return false;
        // Kept as a pointer until ResolveData turns it into an ID.
        m_FileEntity = static_cast<CK3dEntity *>(reader.Resolve(*it));
    }
    // Animation files name the body part; the character they are loaded on
    // gives it (none there: the track keys nothing).
    std::string part;
    if (!reader.ReadString(entry, "part", part))
        return false;
    // When both fields are given and the reader has a character, the part replaces the entity read
    // above.
    if (!part.empty())
        if (CKCharacter *c = reader.GetCharacter())
            m_FileEntity = c->GetBodyPartByName(part);
    // Values per key after the frame: three for a vector, four for a quaternion.
    const int widths[] = {3, 4, 3, 4};
    for (int t = 0; t < 4; ++t) {
        std::vector<std::vector<float>> keys;
        if (!ReadKeys(entry, kTrackNames[t], widths[t], reader, keys))
            return false;
        // An empty list goes on to create a controller without keys, while a missing field creates
        // none.
        if (!entry.contains(kTrackNames[t]))
            continue;
        // Index 0 gives the position bit 0x1, and index 3 gives the scale-axis bit 0x8.
        CreateController(CKDWORD(1) << t);
        for (const auto &k : keys) {
            bool ok = true;
            if (t == 0)
                ok = AddPositionKey(k[0], {k[1], k[2], k[3]});
            else if (t == 1)
                ok = AddRotationKey(k[0], {k[1], k[2], k[3], k[4]});
            else if (t == 2)
                ok = AddScaleKey(k[0], {k[1], k[2], k[3]});
            else
                ok = AddScaleAxisKey(k[0], {k[1], k[2], k[3], k[4]});
            if (!ok)
                return reader.Fail(std::string("a key of \"") + kTrackNames[t] + "\" is not a finite value");
        }
    }
    return true;
}

void CKObjectAnimation::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKObject::ResolveData(entry, reader);
    // With neither field in the entry the pointer is null, and the track is left without an
    // entity.
    SetEntity(m_FileEntity);
    m_FileEntity = nullptr;
}

void CKObjectAnimation::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CKObject::SaveData(entry, writer);
    if (CK3dEntity *e = GetEntity()) {
        // An entity the writer gives no reference for is saved by name, which LoadData looks up
        // among the body parts of the reader's character.
        if (auto r = writer.Ref(e); !r.is_null())
            entry["entity"] = r;
        else
            entry["part"] = e->Name();
    }
    auto save3 = [&](const char *key, const Track<VxVector> &track) {
        // Tests the controller, not the keys: a controller without keys is written as an empty
        // list, so loading creates it again.
        if (!track.present)
            return;
        nlohmann::json keys = nlohmann::json::array();
        for (const auto &k : track.keys)
            keys.push_back({k.frame, k.value.x, k.value.y, k.value.z});
        entry[key] = keys;
    };
    auto save4 = [&](const char *key, const Track<VxQuaternion> &track) {
        if (!track.present)
            return;
        nlohmann::json keys = nlohmann::json::array();
        // The frame comes first and w last, the order LoadData hands to the quaternion.
        for (const auto &k : track.keys)
            keys.push_back({k.frame, k.value.x, k.value.y, k.value.z, k.value.w});
        entry[key] = keys;
    };
    save3("position", m_Position);
    save4("rotation", m_Rotation);
    save3("scale", m_Scale);
    save4("scaleAxis", m_ScaleAxis);
}

CK_REGISTER_ABSTRACT_CLASS(Animation, CKCID_ANIMATION, CKCID_SCENEOBJECT, "Animation");
CK_REGISTER_CLASS(CKKeyedAnimation, CKCID_KEYEDANIMATION, CKCID_ANIMATION, "Keyed Animation");
CK_REGISTER_CLASS(CKObjectAnimation, CKCID_OBJECTANIMATION, CKCID_SCENEOBJECT, "Object Animation");
