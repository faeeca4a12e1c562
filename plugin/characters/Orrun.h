#pragma once
// The companion creature: an animal that keeps the heroine company. It stands,
// sits or lies, lives an idle life drawn from weighted tables, follows the
// heroine over the scene's grid and steps out of her way, and moves its mouth
// with its bark and pant sounds. At most one exists, in g_Orrun.

#include "plugin/characters/Perso.h"

#include "engine/CKCurve.h"

#include <array>
#include <optional>
#include <span>

inline constexpr int kOrrunSlotCount = 60;

// Postures, with the idle slot each one plays.
enum OrrunPosture : int { kPostureStanding = 0, kPostureSeated = 1, kPostureLying = 2 };

// The companion's own states, past the character's.
enum OrrunState : int {
    kOrrunYawn = 32,
    kOrrunTailLying = 33,
    kOrrunSniffLying = 34,
    kOrrunStretch = 35,
    kOrrunScratch = 36,
    kOrrunBark = 37,
    kOrrunTail = 38,
    kOrrunSniffWalk = 39,
    kOrrunSmellWalk = 40,
    kOrrunScratchSeated = 41,
    kOrrunBarkSeated = 42,
    kOrrunLyingToSeated = 43,
    kOrrunLyingToStanding = 44,
    kOrrunSeatedToStanding = 45,
    kOrrunSeatedToLying = 46,
    kOrrunSit = 47,
    kOrrunLieDown = 48,
    kOrrunPathfind = 49,
    kOrrunWalkStarted = 50,
    kOrrunSniff2 = 51,
    kOrrunSniff3 = 52,
    kOrrunMuzzle = 53,
    kOrrunEars = 54,
};

// Where a walk of its own leads: around the heroine, or a wander from where
// it stands.
enum OrrunWalkMode : int { kWalkAroundHeroine = 0, kWalkWander = 2 };

// Walk sets: the slots its walk states play.
enum OrrunWalkSet : int { kWalkSetWalk = 0, kWalkSetSniff = 1, kWalkSetSmell = 2, kWalkSetRun = 3 };

// What the settings blocks tune; every companion reads the same values.
// Weights are in the order the draws walk them.
struct SOrrunTuning {
    // "Pathfind", "Goto Assis", "Goto Coucher", "Snif", "Sent Marche",
    // "Etire", "Gratte", "Jappe", "Sent2", "Sent3", "Queue".
    std::array<float, 11> standing{0.25f, 0.1f, 0.1f, 0.1f, 0.1f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.1f};
    // "Goto Debout", "Goto Coucher", "Gratte", ears, "Jappe".
    std::array<float, 5> seated{0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
    // "Goto Assis", "Goto Debout", "Baille", sniff, muzzle, "Queue".
    std::array<float, 6> lying{0.2f, 0.2f, 0.15f, 0.15f, 0.15f, 0.15f};
    // Idle delay ranges (ms), by posture: min, max.
    std::array<float, 2> standingDelay{100.0f, 2000.0f};
    std::array<float, 2> seatedDelay{2000.0f, 6000.0f};
    std::array<float, 2> lyingDelay{4000.0f, 8000.0f};
    float farDistance = 6.0f;
    float nearDistance = 1.5f;
    // Stored for the settings block only.
    float refreshRate = 400.0f;
    float stopRatio = 3.0f;
    // Mouth curves, kept as copies: the composition that set them may go.
    std::optional<CK2dCurve> barkCurve;
    float barkLength = 0.0f;
    std::optional<CK2dCurve> pantCurve;
    float pantLength = 0.0f;
};

extern SOrrunTuning g_OrrunTuning;

// A draw between the two bounds, from the game's generator.
float OrrunDelayBetween(const std::array<float, 2> &range);

class COrrun : public CPerso {
public:
    COrrun();
    ~COrrun() override;

    // ---- Replaced operations of the character ----
    bool StateWalkStart() override;
    bool StateWalking() override;
    bool StateWalkStopLeft() override;
    bool StateWalkStopRight() override;
    bool StateTurn180Left() override;
    bool StateTurn180Right() override;
    void PFStateStandingTurningLeft() override;
    void PFStateStandingTurningRight() override;
    void PFStateWalkingClose() override;
    void RotateTowardPath() override;
    void UpdatePathfinding() override;
    int FindAnimation() override;
    void SetupCharacter() override;
    bool ExecuteState() override;
    void SetState(int state) override;
    void PlayCharacterSound(const char *name, float gain, float pitch, float spread) override;
    void AttachCharacter(CKCharacter *character) override;
    void AdvanceAnimation() override;
    void Process() override;
    void AddToScene() override;
    void SetIdleAnimation(int slot) override;
    using CPerso::WalkToDestination;
    void WalkToDestination(const VxVector &point, bool exact) override;
    void WalkToPosition(const VxVector &point) override;
    void WalkingDone() override;

    // ---- What the blocks ask of it ----
    void SetCutsceneMode(bool on);
    bool IsInCutsceneMode() const { return m_CutsceneMode; }
    void Sit();
    void LieDown();
    void StandUp();
    bool IsPathFinding() const { return m_PFState != kPFInactive; }
    void StopPathFinding();
    int GetPosture() const { return m_Posture; }

    // ---- Its own parts ----
    void RegisterAnimations();
    void LoadBaseAnimations();
    void RebuildMeshes();
    void AttachMeshes(const char *bodyPart, std::span<const char *const> meshes);
    void UpdateFacialAnimation();
    // The mouth curve that goes with a sound about to play, by its name.
    void StartMouthFor(const char *sound);

    int GetNewStateDebout();
    int GetNewStateAssis();
    int GetNewStateCoucher();
    int GetWalkSet() const { return m_WalkSet; }
    bool IsOwnWalk() const { return m_OwnWalk; }
    bool IsMakingWay() const { return m_MakeWay; }
    bool IsExternalWalk() const { return m_ExternalWalk; }
    bool IsHeroineBehind() const { return m_HeroineBehind; }
    float GetIdleDelay() const { return m_IdleDelay; }
    int GetLastIdleChoice() const { return m_LastIdleChoice; }
    const VxVector &GetChosenDestination() const { return m_ChosenDestination; }
    bool HasChosenDestination() const { return m_DestinationFound; }
    bool IsFacialAnimationPlaying() const { return m_FacialCurve.has_value(); }

protected:
    // One weighted table: its entries' states, which of them change the
    // posture, and the name its report carries.
    struct DrawEntry {
        int state;
        bool postureChange;
    };
    int DrawState(std::span<const float> weights, std::span<const DrawEntry> entries, const char *name);
    void ExecuteIdleState();
    bool ExecuteCompanionState();
    bool ExecutePostureState();
    void FinishStandingUp();
    void EnterPosture(int posture, int idleSlot);
    void MeasureHeroineDirection();
    void FollowHeroine();
    void StartPathFinding(int mode);
    void ChooseDestination(int mode);
    void CheckDestinationReached();
    void UpdateOwnWalk();
    void StartOwnWalk();
    void CopyWalkSlots();
    // Plays the slot; true once it has finished, or at once without an animation.
    bool PlayOnce(int slot);
    // Plays the slot; once it has finished, the state goes back to idle.
    bool PlayThenIdle(int slot);
    bool HalfTurn(int slot, bool left);
    bool TurnRoundAtOnce(bool left);
    void EndHalfTurn();
    bool IsHeld() const;
    bool IsInAnyCutsceneMode() const;
    float HeroineDistanceTo(const VxVector &point) const;

    float m_IdleDelay = 0.0f;
    bool m_HeroineApproaching = false;
    bool m_PostureJustChanged = false;
    int m_LastIdleChoice = 0;
    // Measured each frame; none while no heroine has been measured.
    std::optional<float> m_HeroineDistance;
    int m_Posture = kPostureStanding;
    int m_PreviousPosture = kPostureStanding;
    bool m_CutsceneMode = false;
    bool m_MakeWay = false;
    bool m_ExternalWalk = false;
    std::optional<CK2dCurve> m_FacialCurve;
    bool m_FacialIsPant = false;
    float m_FacialLength = 0.0f;
    float m_FacialElapsed = 0.0f;
    CKHandle<CKMesh> m_FacialTarget;
    float m_MakeWayTimer = 0.0f;
    bool m_OwnWalk = false;
    bool m_WalkAfterStandUp = false;
    VxVector m_ChosenDestination;
    bool m_DestinationFound = false;
    bool m_HeroineBehind = false;
    VxVector m_Facing{0.0f, 0.0f, -1.0f};
    int m_StandUpMode = kWalkAroundHeroine;
    int m_WalkSet = kWalkSetWalk;
    float m_TurnSpeed = 0.0f;
    // A half turn without its animation has turned the companion round.
    bool m_TurnedRound = false;
    int m_WalkStart = 6, m_WalkLoop = 5, m_WalkStopLeft = 15, m_WalkStopRight = 14;
};

extern COrrun *g_Orrun;
