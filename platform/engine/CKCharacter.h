#pragma once
// Characters (class 40): body parts in a parent chain under the character, a
// root part, a floor reference object and keyed animations played one at a
// time with root motion. The playback model is pinned in ANIMATION.md.

#include "engine/CK3dEntity.h"

#include <cstddef>
#include <string_view>
#include <vector>

class CKAnimation;
class CKCharacter;
class CKKeyedAnimation;

// Transition modes of SetNextActiveAnimation: switch at once, or blend
// through the "Warper" animation (waiting for the end of an active animation
// that cannot be interrupted). Any other mode switches at once.
inline constexpr CKDWORD CK_TRANSITION_SWITCH = 0xC1;
inline constexpr CKDWORD CK_TRANSITION_WARP = 0xD2;

// Moveable flag: the next animation step poses the body parts even when the
// character is hidden (hidden characters are otherwise not posed); the pose
// clears it.
inline constexpr CKDWORD VX_MOVEABLE_REPOSE = 0x20000000;
// Entity flag of a body part (the bit of CK_3DENTITY_DUMMY): no animation
// poses it, so the game can drive it itself.
inline constexpr CKDWORD CK_3DENTITY_NOTANIMATED = 0x00000001;

class CKBodyPart : public CK3dObject {
public:
    using CK3dObject::CK3dObject;
    // The character the part belongs to; null when none.
    CKCharacter *GetCharacter() const;

private:
    friend class CKCharacter;
    CK_ID m_Character = 0;
};

class CKCharacter : public CK3dEntity {
public:
    using CK3dEntity::CK3dEntity;

    // ---- Body parts ----
    // A part without a parent is put under the character.
    CKERROR AddBodyPart(CKBodyPart *part);
    CKERROR RemoveBodyPart(CKBodyPart *part);
    int GetBodyPartCount() const;
    CKBodyPart *GetBodyPart(int index) const;
    CKBodyPart *GetBodyPartByName(std::string_view name) const;
    // The part whose keyed motion moves the character: the one set, else the
    // first part whose parent is the character.
    CKBodyPart *GetRootBodyPart() const;
    void SetRootBodyPart(CKBodyPart *part);
    // The entity the game keeps on the floor; null when none.
    CK3dEntity *GetFloorReferenceObject() const;
    void SetFloorReferenceObject(CK3dEntity *entity);

    // ---- Animations ----
    CKERROR AddAnimation(CKAnimation *animation);
    CKERROR RemoveAnimation(CKAnimation *animation);
    int GetAnimationCount() const;
    CKAnimation *GetAnimation(int index) const;
    CKAnimation *GetActiveAnimation() const;
    CKAnimation *GetNextActiveAnimation() const;
    // Plays the animation from frame 0 at once (null stops playing); an
    // animation not on the character is refused.
    CKERROR SetActiveAnimation(CKAnimation *animation);
    // Queues an animation with a transition mode and a blend length in
    // frames; null clears the queue. An animation not on the character is
    // refused with CKERR_INVALIDPARAMETER.
    CKERROR SetNextActiveAnimation(CKAnimation *animation, CKDWORD transitionMode, float warpLength = 0.0f);
    // The transition animation "Warper"; made on first use, never saved.
    CKKeyedAnimation *GetWarper();

    // The engine steps characters with automatic processing (the default)
    // by the frame time after the behaviours of each frame.
    void SetAutomaticProcess(bool automatic) { m_Automatic = automatic; }
    bool IsAutomaticProcess() const { return m_Automatic; }
    // Advances the active animation by ms, with root motion and switches.
    void ProcessAnimation(float ms);
    // Moves the character under its root part (horizontally), leaving every
    // part where it is in the world.
    void AlignCharacterWithRootPosition();

    // Loads the keyed animations of an animation file (ANIMATION.md) onto
    // the character: all or nothing. created receives the new objects.
    CKERROR LoadAnimationOnCharacter(CKSTRING fileName, std::vector<CKObject *> *created = nullptr);
    CKERROR LoadAnimationOnCharacter(const void *data, std::size_t size,
                                     std::vector<CKObject *> *created = nullptr);

    void PreDelete() override;
    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    CKKeyedAnimation *ActiveKeyed() const;
    CKKeyedAnimation *NextKeyed() const;
    bool OwnsAnimation(const CKAnimation *animation) const;
    void SwitchTo(CKKeyedAnimation *animation);
    void ArmWarper(CKKeyedAnimation *target);
    void BeginWarp(CKKeyedAnimation *target);
    void StartQueued();
    void MoveByRoot(CKKeyedAnimation *animation, float from, float to);
    void Pose(CKKeyedAnimation *animation);

    std::vector<CK_ID> m_BodyParts;
    std::vector<CK_ID> m_Animations;
    CK_ID m_Root = 0;
    CK_ID m_FloorReference = 0;
    CK_ID m_Active = 0;
    CK_ID m_Next = 0;
    CKDWORD m_NextMode = CK_TRANSITION_SWITCH;
    float m_NextWarp = 0.0f;
    CK_ID m_Warper = 0;
    bool m_Automatic = true;
};
