#pragma once
// A character of the game bound to an engine character, which the game
// animates itself: a table of animation slots, a state machine that turns
// movement requests into animations, a walk along the path-finding grid's
// paths, sounds and footprints on animation frames, a blinking and speaking
// face, a head that looks around, and blob shadows on the floor.

#include "plugin/characters/AnimationData.h"
#include "plugin/characters/PathFindingMap.h"

#include "engine/CKCharacter.h"
#include "engine/CKDataArray.h"
#include "engine/CKHandle.h"
#include "engine/CKMesh.h"
#include "engine/VxMath.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class CKBehavior;
class CKBodyPart;
struct WaveHandle;
class CMorvaneSound;
class CSpokenLine;

inline constexpr int kPersoSlotCount = 180;
// Slot 179 is never filled.
inline constexpr int kPersoMaxRegisteredSlots = 179;
inline constexpr int kPersoFixedSlotCount = 33;
inline constexpr int kPersoShadowCount = 7;

// Character states.
enum PersoState : int {
    kStateIdle = 0,
    kStateWalkStart = 4,
    kStateWalking = 5,
    kStateWalkStopLeft = 6,
    kStateWalkStopRight = 7,
    kStateWalkStopLong = 8,
    kStateTurnLeft = 9,
    kStateTurnRight = 10,
    kStateTurn180Left = 11,
    kStateTurn180Right = 12,
    kStateRunStart = 13,
    kStateRunning = 14,
    kStateRunStopLeft = 15,
    kStateRunStopRight = 16,
    kStateAdjustForwardLeft = 17,
    kStateAdjustForward = 18,
    kStateAdjustForwardRight = 19,
    kStateAdjustRight = 20,
    kStateAdjustBackRight = 21,
    kStateAdjustBack = 22,
    kStateAdjustBackLeft = 23,
    kStateAdjustLeft = 24,
    kStateWalkStartTurnLeft1 = 25,
    kStateWalkStartTurnRight1 = 26,
    kStateWalkStartTurnLeft2 = 27,
    kStateWalkStartTurnRight2 = 28,
    kStateWalkStartTurnLeft3 = 29,
    kStateWalkStartTurnRight3 = 30,
    kStateWalkStartTurn180 = 31,
};

// Path-walk states.
enum PFStateId : int {
    kPFInactive = -1,
    kPFStandingTurningLeft = 0,
    kPFStandingTurningRight = 1,
    kPFWalkingStraightFar = 2,
    kPFWalkingClose = 3,
    kPFFinalAlignment = 4,
    kPFTurning180 = 5,
    kPFAligningInPlace = 7,
};

// Sides of a turn toward a direction.
inline constexpr int kSideLeft = 1;
inline constexpr int kSideRight = 2;

// The expression of a face.
enum PersoExpression : int { kExpressionNormal = 0, kExpressionAngry, kExpressionSurprised, kExpressionSad };
// Forced blink states.
enum PersoBlinkForce : int { kBlinkAutomatic = 0, kBlinkOpen = 1, kBlinkClosed = 2 };

// The names of the slots that the walk and the state machine play, as the
// SetPathfindAnimations block lists them: its input name, slot and steering.
struct SPathfindSlot {
    const char *input;
    int slot;
    bool steerable;
};
inline constexpr std::array<SPathfindSlot, 16> kPathfindSlots{{
    {"0Marche1", 6, true},
    {"Marche", 5, true},
    {"Marche2 Droit", 14, false},
    {"Marche2 Gauche", 15, false},
    {"Tourne Droit", 18, false},
    {"Tourne Gauche", 17, false},
    {"Tourne180 Droit", 20, false},
    {"Tourne180 Gauche", 19, false},
    {"AjusteAv", 26, false},
    {"AjusteAvD", 27, false},
    {"AjusteD", 28, false},
    {"AjusteArD", 29, false},
    {"AjusteAr", 30, false},
    {"AjusteArG", 31, false},
    {"AjusteG", 32, false},
    {"AjusteAvG", 25, false},
}};

class CPerso {
public:
    CPerso();
    CPerso(const CPerso &) = delete;
    CPerso &operator=(const CPerso &) = delete;

    // ---- Overridable operations, in the order of the original's table ----
    virtual bool StateWalkStart();
    virtual bool StateWalking();
    virtual bool StateWalkStopLeft();
    virtual bool StateWalkStopRight();
    virtual bool StateWalkStopLong();
    virtual bool StateTurnLeft();
    virtual bool StateTurnRight();
    virtual bool StateTurn180Left();
    virtual bool StateTurn180Right();
    virtual bool StateRunStart();
    virtual bool StateRunning();
    virtual bool StateRunStopLeft();
    virtual bool StateRunStopRight();
    virtual bool StateWalkStartTurnLeft1();
    virtual bool StateWalkStartTurnRight1();
    virtual bool StateWalkStartTurnLeft2();
    virtual bool StateWalkStartTurnRight2();
    virtual bool StateWalkStartTurnLeft3();
    virtual bool StateWalkStartTurnRight3();
    virtual bool StateWalkStartTurn180();
    virtual bool StateAdjustForwardLeft();
    virtual bool StateAdjustForward();
    virtual bool StateAdjustForwardRight();
    virtual bool StateAdjustRight();
    virtual bool StateAdjustBackRight();
    virtual bool StateAdjustBack();
    virtual bool StateAdjustBackLeft();
    virtual bool StateAdjustLeft();
    virtual void PFStateStandingTurningLeft();
    virtual void PFStateStandingTurningRight();
    virtual void PFStateWalkingStraightFar();
    virtual void PFStateWalkingClose();
    virtual void RotateTowardPath();
    virtual void UpdatePathfinding();
    virtual int FindAnimation();
    virtual void SetupCharacter();
    virtual bool ExecuteState();
    virtual void SetState(int state);
    virtual void ChangeState(int state);
    virtual void UpdateInPlaceTurn();
    virtual void PlayCharacterSound(const char *name, float gain, float pitch, float spread);
    virtual VxVector GetLookDirection();
    virtual ~CPerso();
    virtual void SetAnimationFrame(int slot, float frame);
    virtual void AttachCharacter(CKCharacter *character);
    virtual void Process();
    virtual void AddToScene();
    virtual void InitWalkTuning();
    virtual void SetIdleAnimation(int slot);
    virtual void SetCurrentAnimation(int slot);
    virtual void WalkToDestination(const VxVector &point, bool exact);
    virtual void WalkToPosition(const VxVector &point);
    virtual void WalkingDone();
    virtual float GetRearProbeOffset() const { return -8.0f; }
    virtual float GetLeftProbeOffset() const { return -8.0f; }
    virtual float GetRightProbeOffset() const { return 8.0f; }
    virtual float GetFrontProbeOffset() const { return 8.0f; }

    // ---- Binding, placement, lookups ----
    void SetCharacterObject(CKCharacter *character);
    CKCharacter *GetCharacter() const { return m_Character; }
    CKBodyPart *GetReferencePart() const { return m_ReferencePart; }
    CKBodyPart *GetHead() const { return m_Head; }
    CK3dEntity *GetFrontOfHead() const { return m_FrontOfHead; }
    const std::string &GetName() const { return m_Name; }
    const std::string &GetAnimationFolder() const { return m_AnimationFolder; }
    bool IsActive() const { return m_Active; }
    void SetActive(bool active);
    void ShowBody(bool show);
    VxVector GetPosition() const;
    void PlaceAt(const VxVector &position);
    void SetPosition(const VxVector &position);
    void SaveLastPosition();
    void RestoreLastPosition();
    const VxVector &GetLastPosition() const { return m_LastPosition; }
    // Euler angles in radians; the scale is kept.
    void SetOrientation(const VxVector &angles);
    bool IsNamed(std::string_view name) const;
    CKBodyPart *FindBodyPart(std::string_view name) const;
    CKBodyPart *FindBodyPartContaining(std::string_view text) const;
    CKMesh *FindMeshContaining(std::string_view text) const;
    void TagCharacterAnimations();
    void SetCharacterMoveableFlag();
    void Reset();
    bool IsOwnedByRegistry() const { return m_OwnedByRegistry; }
    void SetOwnedByRegistry(bool owned) { m_OwnedByRegistry = owned; }
    int GetSubtitleColor() const { return m_SubtitleColor; }
    // The engine character steps its animation by the frame time.
    virtual void AdvanceAnimation();

    // ---- State machine ----
    int GetState() const { return m_State; }
    bool ChooseIdleTransition();
    bool IsAnimationFinished(int slot);
    void CancelMoveRequests();
    struct MoveRequests {
        bool walk = false, turnLeft = false, turnRight = false, halfTurn = false, run = false;
    };
    MoveRequests &Requests() { return m_Requests; }
    const MoveRequests &Requests() const { return m_Requests; }

    // ---- Animation slots ----
    // The slot of that name (registered or updated); -1 when the table is
    // full or the name is missing.
    int RegisterAnimation(const char *name, float frameRate, bool orientation, float warpLength, bool loop);
    int GetAnimationIndex(const char *name) const;
    void LoadAnimationName(const char *name, int slot, bool steerable);
    CKKeyedAnimation *PreloadAnimation(int slot);
    int GetAnimationFrames(int slot);
    CKKeyedAnimation *GetAnimationObject(int slot) const;
    // Milliseconds of the slot's animation, loaded when needed; 0 unbound.
    float GetAnimationDuration(int slot);
    std::string GetCurrentAnimationName() const;
    void RequestAnimation(int slot, bool clearLineFlag);
    void PlayAnimation(int slot, float warpLength);
    void ApplyPendingAnimation();
    bool HasPassedFrame(int slot, float frame) const;
    bool IsFrameInRange(int slot, float low, float high) const;
    bool HasReachedFrame(int slot, float frame) const;
    void ClearAnimationSlots();
    void ActivateAnimationDebug();
    bool IsAnimationDebug() const { return m_AnimationDebug; }
    // Null outside 0..179.
    CAnimationData *GetSlot(int slot);
    const CAnimationData *GetSlot(int slot) const;
    int GetAnimationCount() const { return m_AnimationCount; }
    int GetCurrentAnimation() const { return m_CurrentAnimation; }
    int GetIdleAnimation() const { return m_IdleAnimation; }
    int GetPendingAnimation() const { return m_PendingAnimation; }
    float GetCurrentFrame() const { return m_CurrentFrame; }
    float GetPreviousFrame() const { return m_PreviousFrame; }
    bool IsLineAnimationPlaying() const { return m_LineAnimationPlaying; }
    // The active animation, or the next one while the engine blends.
    CKAnimation *GetPlayingAnimation() const;

    // ---- Walk ----
    void DispatchPFState();
    void PFStateInactive();
    void PFStateFinalAlignment();
    void PFStateTurning180();
    void PFStateAligningInPlace();
    int GetPFState() const { return m_PFState; }
    void SetPFState(int state) { m_PFState = state; }
    void InvalidatePFState();
    void ResetWalk();
    void FaceGoalNow();
    // Angle (0..pi) and side from the character's facing to the goal
    // orientation given as Euler angles.
    void ComputeTurnToOrientation(const VxVector &eulerAngles, float &angle, int &side) const;
    bool IsWalkActive() const { return m_WalkActive; }
    bool IsWalkingToTarget() const { return m_WalkingToObject; }
    bool IsTargetReached() const { return m_TargetReached; }
    void ClearTargetReached() { m_TargetReached = false; }
    const std::vector<VxVector> &GetPath() const { return m_Path; }
    const VxVector &GetDestination() const { return m_Destination; }
    const VxVector &GetGoalOrientation() const { return m_GoalOrientation; }
    void SetGoalOrientation(const VxVector &angles) { m_GoalOrientation = angles; }
    struct WalkDistances {
        float arrival = 0.08f, near = 0.4f, run = 0.4f, exactArrival = 0.01f, start = 0.2f;
    };
    WalkDistances &Distances() { return m_Distances; }
    // The record the grid fills with the exact goal point.
    CPathFindingNode &GetGoalNodeRecord() { return m_GoalNode; }

    // ---- Sounds and footprints ----
    void PlayAnimationSounds();
    void FindAnimationSoundRows(int slot);
    WaveHandle ResolveCharacterSound(const char *name);
    // The name the sound resolves to before loading; empty for none.
    std::string ResolveCharacterSoundName(std::string_view name);
    void AddFootPrint(const char *tag);
    void SetFloorSoundType(int type);
    void SetDefaultFloorSoundType(int type) { m_DefaultFloorType = type; }
    int GetFloorSoundType() const { return m_FloorType; }
    void SetFootPrintsEnabled(bool enabled) { m_FootPrintsEnabled = enabled; }
    void SetFootPrintUVs(float u0, float v0, float u1, float v1);
    void SetFootPrintSlot(int slot) { m_FootPrintSlot = slot; }
    int GetFootPrintSlot() const { return m_FootPrintSlot; }
    bool AreFootPrintsEnabled() const { return m_FootPrintsEnabled; }
    const float *GetFootPrintUVs() const { return m_FootPrintUV; }
    CKDataArray *GetSoundFrameArray() const { return m_SoundFrameArray; }

    // ---- Speech and face ----
    void PlayLine(CSpokenLine *line, bool withAnimation);
    void AbortPlayLine();
    void EndLineAnimation();
    void ApplyLineExpression();
    void UpdateSpeech();
    // The mouth at a loudness of the line's sound (0..1).
    void UpdateMouth(float level);
    void UpdateEyes();
    void UpdateBlink();
    void BlendMeshes(CKBodyPart *part, float weight, CKMesh *a, CKMesh *b);
    void BlendEyeMeshes(CKBodyPart *part, float closure, CKMesh *normal, CKMesh *closed, float weight,
                        CKMesh *open);
    void ResetMouth();
    CSpokenLine *GetLine() const { return m_Line; }
    bool IsSpeaking() const;
    // Before its first line a face holds no shape yet: its mouth rests
    // closed, and readers (an inset that copies it) get the closed shape.
    CKMesh *GetCurrentMouthMesh() const { return m_MouthShape ? m_MouthShape.Get() : m_MouthSilence.Get(); }
    void SetBlinkState(int state) { m_BlinkForce = state; }
    int GetBlinkState() const { return m_BlinkForce; }
    float GetEyeClosure() const { return m_EyeClosure; }
    int GetExpressionAsked() const { return m_ExpressionAsked; }

    // ---- Head and gaze ----
    void BindHeadAnimation(CKKeyedAnimation *animation);
    void UnbindHeadAnimations();
    void SetRotationLayer(float first, float second, float speed);
    void SetHeadControl(bool on) { m_HeadControl = on; }
    bool IsLookingAtCustomPos() const { return m_LookAtCustom; }
    const CKBehavior *GetLookAtOwner() const { return m_LookAtOwner; }
    void StartLookAtCustomPos();
    void SetLookAtCustomPos(const VxVector &point, const CKBehavior *owner);
    void StopLookAtCustomPos();
    void StartRandomLook(int interval, float fov, bool includeHeroine);
    void StopRandomLook() { m_RandomLook = false; }
    bool IsRandomLook() const { return m_RandomLook; }
    VxVector GetAutoLookDirection();
    VxVector GetHeadRestDirection() const;
    VxVector GetRandomLookDirection();
    void ApplyHeadPose();
    void UpdateHead();
    void GetRotationLayer(float &first, float &second) const {
        first = m_LayerCurrent[0];
        second = m_LayerCurrent[1];
    }
    void SetRandomLookLimits(float fov, float vertical) {
        m_GazeFov = fov;
        m_GazeVertical = vertical;
    }
    void SetHeadBlendTime(float ms) { m_HeadBlendTime = ms; }

    // ---- Shadows ----
    void SetupShadows();
    void FindShadowBones();
    void SetForceLQShadow(bool force) { m_ForceLQShadow = force; }
    void UpdateShadows();
    void UpdateShadowBlob(int index, float height, const VxVector &normal, const VxVector &facing);
    CK3dEntity *GetShadow(int index) const;

protected:
    // One blob of UpdateShadows, the character's visibility given.
    void PlaceShadowBlob(int index, float height, bool characterVisible);
    // The slot player's pieces.
    void SyncFrames(CKAnimation *animation);
    void TrackFrame(CKAnimation *animation);
    void ReturnToIdleAfterLine();
    void EndLine();
    // Plays a sound already resolved, on the character.
    void PlayCharacterWave(const WaveHandle &wave, float gain, float pitch, float spread);
    // A standing turn with these requests, left or right alike.
    void PFStateStandingTurning(const MoveRequests &turn);
    // Yaw of the character about the world vertical axis.
    void RotateCharacter(float radians);
    void MeasureToDestination();
    float FacingAngleTo(const VxVector &direction, int &side) const;
    VxVector Facing() const;
    void SetAfterMove(const VxVector &position);
    void ChooseAdjustmentStep();
    void StepAdjustment();
    bool IsNirel() const;
    bool IsOrrun() const;
    bool IsSlotNamed(int slot) const;
    // Whether the slot has an animation to play (found, or named and loadable).
    // A slot without one never reports an end: states waiting for that end
    // treat it as over at once.
    bool HasPlayableAnimation(int slot);
    // Handlers sharing one shape.
    bool OneShot(int slot);
    bool TurnInPlace(int slot, bool left);
    bool HalfTurn(int slot, int fallback);
    bool WalkStartTurn(int slot, int fallback, bool left);

    // Engine objects.
    CKHandle<CKCharacter> m_Character;
    CKHandle<CKBodyPart> m_ReferencePart;
    CKHandle<CKBodyPart> m_Head;
    CKHandle<CKBodyPart> m_LeftHand;
    CKHandle<CKBodyPart> m_RightHand;
    CKHandle<CKBodyPart> m_RightFoot;
    CKHandle<CKBodyPart> m_LeftFoot;
    bool m_Active = false;

    // Speech and face.
    CSpokenLine *m_Line = nullptr;
    CMorvaneSound *m_LineSound = nullptr; // cleared by the sound when deleted
    CKHandle<CKBodyPart> m_MouthBase;
    CKHandle<CKMesh> m_MouthSilence, m_MouthOx, m_MouthRoar, m_MouthNew, m_MouthChurch;
    CKHandle<CKMesh> m_MouthShape;
    bool m_MayChangeShape = false;
    CKHandle<CKBodyPart> m_EyeBase;
    CKHandle<CKBodyPart> m_LeftEye, m_RightEye;
    std::array<CKHandle<CKMesh>, 4> m_EyeOpen;
    std::array<CKHandle<CKMesh>, 4> m_EyeClosed;
    float m_BlinkCountdown = 500.0f;
    int m_BlinkPhase = 0;
    int m_BlinkForce = kBlinkAutomatic;
    float m_EyeClosure = 0.0f;
    float m_BlinkSpeed = 100.0f;
    int m_ExpressionAsked = 0;
    int m_ExpressionShown = 0;
    float m_ExpressionWeight = 1.0f;
    float m_ExpressionTarget = 1.0f;
    int m_LastExpression = -1;
    float m_LastExpressionSum = 0.0f;
    bool m_BlendMismatchReported = false;

    CKHandle<CK3dEntity> m_FrontOfHead;
    float m_PreviousFrame = -1.0f;
    float m_CurrentFrame = 0.0f;
    int m_State = kStateIdle;
    int m_CurrentAnimation = -1;
    int m_IdleAnimation = -1;
    VxVector m_PreviousNormal{0.0f, 1.0f, 0.0f};
    std::string m_Name;
    std::vector<CAnimationData> m_Slots;
    int m_AnimationCount = 0;
    CKHandle<CKDataArray> m_SoundFrameArray;
    std::string m_LastRandomSound;
    int m_LastRandomIndex = 0;

    // Gaze.
    VxVector m_LookAtTarget;
    bool m_LookAtCustom = false;
    const CKBehavior *m_LookAtOwner = nullptr; // compared only, never followed
    float m_LayerCurrent[2] = {0.0f, 0.0f};
    float m_LayerTarget[2] = {0.0f, 0.0f};
    float m_LayerSpeed = 2.0f;
    bool m_RandomLook = false;
    int m_RandomLookInterval = 0;
    float m_RandomLookFov = 0.0f;
    bool m_RandomLookHeroine = false;
    bool m_LookingAtRest = false;
    bool m_FollowingHeroine = false;
    VxVector m_StoredLook;
    float m_NextLookInterval = 0.0f;
    float m_LookElapsed = 0.0f;
    float m_HeadBlendTime = 0.0f;
    bool m_HeadControl = false;

    int m_SubtitleColor = -1;
    int m_PendingAnimation = -1;

    // Footsteps and footprints.
    int m_FloorType = -1;
    int m_DefaultFloorType = -1;
    bool m_LineAnimationPlaying = false;
    bool m_FootPrintsEnabled = true;
    float m_FootPrintUV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    int m_FootPrintSlot = 0;
    bool m_ForceLQShadow = false;
    std::vector<CKHandle<CKBodyPart>> m_LeftPrintTags;
    std::vector<CKHandle<CKBodyPart>> m_RightPrintTags;

    std::string m_AnimationFolder;

    // Walk.
    int m_PFState = kPFInactive;
    bool m_WalkingToObject = false;
    VxVector m_ReferencePoint;
    bool m_NewOrder = false;
    bool m_WalkActive = false;
    bool m_RunWanted = false;
    bool m_WalkingToWarp = false;
    bool m_WarpItem = false; // the walk's target is a warp item
    bool m_ItemAsksFacing = false;
    VxVector m_Destination;
    std::vector<VxVector> m_Path; // goal first, next node last
    VxVector m_GoalOrientation;
    bool m_TargetReached = false;
    bool m_FinishWhenAligned = false;
    float m_Angle = 0.0f;
    float m_SquareDistance = 0.0f;
    float m_PreviousSquareDistance = 0.0f;
    float m_StartDistance = 0.0f;
    int m_Side = kSideLeft;
    float m_TurnToleranceWalking = 1.3f;
    float m_AlignTolerance = 0.3f;
    float m_FinalTurnTolerance = 0.3f;
    MoveRequests m_Requests;
    WalkDistances m_Distances;
    float m_AlignInterpolateTime = 0.0f;
    VxVector m_AlignmentRelativeTranslation;
    VxQuaternion m_StoredOrientation;
    bool m_WalkOnItem = false;
    float m_ArrivalRadius = 0.0f;
    bool m_Arrived = false;
    // The heroine's walk reached its warp. Not a walk field: the walk ends
    // with the scene change the warp starts, and her entry into the next
    // scene still reads it.
    bool m_ReachedWarp = false;
    bool m_Adjusting = false;
    float m_AdjustTurnAngle = 0.0f;
    int m_AdjustTurnSide = kSideLeft;
    VxVector m_AdjustStart;
    VxVector m_AdjustOffset;
    bool m_AdjustSlideStarted = false;
    float m_AdjustElapsed = 0.0f;
    float m_AdjustDuration = 0.0f;
    float m_InPlaceTurnSpeed = 6.0f;
    VxVector m_LastPosition;

    bool m_AlignmentDone = false;
    bool m_AnimationDebug = false;
    bool m_EndReported = false;
    bool m_EndHeld = false;

    std::array<CKHandle<CK3dEntity>, kPersoShadowCount> m_Shadows;
    std::array<CKHandle<CKBodyPart>, kPersoShadowCount> m_ShadowBones;
    std::array<VxVector, kPersoShadowCount> m_ShadowScales;
    VxVector m_ShadowRight, m_ShadowUp, m_ShadowDir; // the floor's axes of this frame
    int m_FrameCounter = 0;
    float m_GazeFov = 2.7f;
    float m_GazeVertical = 0.7f;
    bool m_OwnedByRegistry = true;
    CPathFindingNode m_GoalNode; // only its position is used
};
