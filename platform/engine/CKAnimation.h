#pragma once
// Keyed animations (class 18) and their per-entity tracks, object animations
// (class 15). A keyed animation has a length in frames, a current frame and a
// rate; each object animation keys one entity (a body part) with position,
// rotation, scale and scale-axis controllers. Positions and scales are
// interpolated linearly, rotations by slerp; before the first key a track
// holds the first key, after the last key the last one. Playback on a
// character is CKCharacter's (see ANIMATION.md).

#include "engine/CKBeObject.h"
#include "engine/VxMath.h"

#include <vector>

class CK3dEntity;
class CKCharacter;
class CKObjectAnimation;

// Controllers of an object animation.
enum CKANIMATION_CONTROLLER : CKDWORD {
    CKANIMATION_CONTROLLER_POS = 0x1,
    CKANIMATION_CONTROLLER_ROT = 0x2,
    CKANIMATION_CONTROLLER_SCL = 0x4,
    CKANIMATION_CONTROLLER_SCLAXIS = 0x8,
};

// Flags of an animation: with this one, the root's keyed yaw turns the
// character while it plays.
inline constexpr CKDWORD CKANIMATION_CHARACTERORIENTATION = 0x10;

class CKAnimation : public CKBeObject {
public:
    using CKBeObject::CKBeObject;

    // Length in frames; negative or non-finite values give 0.
    float GetLength() const { return m_Length; }
    void SetLength(float frames);
    // The animation's own rate (frames per second), used unless it is linked.
    float GetFrameRate() const { return m_FrameRate; }
    void SetFrameRate(float fps);
    // The rate playback uses: the linked one when linked, else the own one.
    void LinkToFrameRate(bool link, float fps = 30.0f);
    bool IsLinkedToFrameRate() const { return m_Linked; }
    float GetLinkedFrameRate() const { return m_LinkedRate; }
    float GetPlaybackRate() const { return m_Linked ? m_LinkedRate : m_FrameRate; }

    // Current frame, kept within 0..length; NaN gives 0.
    float GetFrame() const { return m_Frame; }
    void SetFrame(float frame);
    // The frame after ms more of playback, not wrapped; the current frame when
    // the rate or the length is 0 or not a number.
    float GetNextFrame(float ms) const;

    // Whether a blended switch may cut it short (else it waits for its end).
    bool CanBeInterrupt() const { return m_CanBeInterrupt; }
    void SetCanBeInterrupt(bool can) { m_CanBeInterrupt = can; }
    CKDWORD GetFlags() const { return m_Flags; }
    void SetFlags(CKDWORD flags) { m_Flags = flags; }
    void SetCharacterOrientation(bool on);
    bool IsCharacterOrientation() const { return (m_Flags & CKANIMATION_CHARACTERORIENTATION) != 0; }

    // The character that plays it; null when none.
    CKCharacter *GetCharacter() const;
    void SetCharacter(CKCharacter *character);

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    float m_Length = 0.0f;
    float m_FrameRate = 30.0f;
    float m_Frame = 0.0f;
    bool m_Linked = false;
    float m_LinkedRate = 30.0f;
    bool m_CanBeInterrupt = true;
    CKDWORD m_Flags = 0;
    CK_ID m_Character = 0;
};

class CKKeyedAnimation : public CKAnimation {
public:
    using CKAnimation::CKAnimation;

    // Object animations, in order. Adding one already here (or null) fails.
    CKERROR AddAnimation(CKObjectAnimation *animation);
    CKERROR RemoveAnimation(CKObjectAnimation *animation);
    int GetAnimationCount() const { return int(m_Animations.size()); }
    CKObjectAnimation *GetAnimation(int index) const;
    // The first object animation that keys this entity; null when none.
    CKObjectAnimation *GetAnimation(const CK3dEntity *entity) const;

    // Object animations belong to their keyed animation and go with it.
    void PreDelete() override;
    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    friend class CKObjectAnimation;
    std::vector<CK_ID> m_Animations;
};

class CKObjectAnimation : public CKObject {
public:
    using CKObject::CKObject;

    // The entity the tracks pose; changing it redirects the whole track.
    CK3dEntity *GetEntity() const;
    void SetEntity(CK3dEntity *entity);
    CKKeyedAnimation *GetParentKeyedAnimation() const;

    bool HasPositionController() const { return m_Position.present; }
    bool HasRotationController() const { return m_Rotation.present; }
    bool HasScaleController() const { return m_Scale.present; }
    bool HasScaleAxisController() const { return m_ScaleAxis.present; }
    // Creates the controllers named (CKANIMATION_CONTROLLER bits) without keys.
    void CreateController(CKDWORD controllers);
    // Removes the controllers named with their keys.
    void DeleteController(CKDWORD controllers);

    // Keys; adding one creates its controller, a key at a frame that has one
    // replaces it. False for a frame or value that is not finite.
    bool AddPositionKey(float frame, const VxVector &position);
    bool AddRotationKey(float frame, const VxQuaternion &rotation);
    bool AddScaleKey(float frame, const VxVector &scale);
    bool AddScaleAxisKey(float frame, const VxQuaternion &axes);
    int GetPositionKeyCount() const { return int(m_Position.keys.size()); }
    int GetRotationKeyCount() const { return int(m_Rotation.keys.size()); }

    // The value of a track at a frame; false (out unchanged) without that
    // controller or without keys.
    bool EvaluatePosition(float frame, VxVector &position) const;
    bool EvaluateRotation(float frame, VxQuaternion &rotation) const;
    bool EvaluateScale(float frame, VxVector &scale) const;
    bool EvaluateScaleAxis(float frame, VxQuaternion &axes) const;
    // The local matrix at a frame: keyed components from the tracks, the
    // others from base.
    VxMatrix EvaluateMatrix(float frame, const VxMatrix &base) const;

    void PreDelete() override;
    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    friend class CKKeyedAnimation;
    template <class T> struct Track {
        struct Key {
            float frame;
            T value;
        };
        bool present = false;
        std::vector<Key> keys;
    };
    template <class T> static bool AddKey(Track<T> &track, float frame, const T &value);

    CK_ID m_Entity = 0;
    CK_ID m_Parent = 0;
    Track<VxVector> m_Position;
    Track<VxQuaternion> m_Rotation;
    Track<VxVector> m_Scale;
    Track<VxQuaternion> m_ScaleAxis;
    CK3dEntity *m_FileEntity = nullptr; // while a composition loads
};

// Decomposes a local matrix into position, unit rotation and per-axis scale.
void CKDecomposeMatrix(const VxMatrix &m, VxVector &position, VxQuaternion &rotation, VxVector &scale);
