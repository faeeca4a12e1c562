#pragma once
// The heroine: the player's character. One static object over the character
// class with her own 65 animation slots, random idles by outfit, walks to
// items and into warps (running on a repeated order), keyboard and joystick
// steering, three outfits that are separate engine characters, and her
// gestures of her own: stairs, ladders, the coat and the phone.

#include "plugin/characters/Perso.h"

#include "engine/CKLevel.h"

class CInteractItem;

inline constexpr int kNireliaSlotCount = 65;

// The heroine's own states, above those of every character.
enum NireliaState : int {
    kStateRandomIdle = 1,
    kStateStairUp = 32,
    kStateStairUpFirst = 33,
    kStateStairUpStopRight = 34,
    kStateStairUpStopLeft = 35,
    kStateStairDown = 36,
    kStateStairDownFirst = 37,
    kStateStairDownStopRight = 38,
    kStateStairDownStopLeft = 39,
    kStateLadderUp = 40,
    kStateLadderUpFirst = 41,
    kStateLadderUpStopRight = 42,
    kStateLadderUpStopLeft = 43,
    kStateLadderDown = 44,
    kStateLadderDownFirst = 45,
    kStateLadderDownStopRight = 46,
    kStateLadderDownStopLeft = 47,
    kStateCoatPutIn = 48,
    kStateCoatBringOut = 49,
    kStateCoatReach = 50,
    kStateCoatHandsBack = 51,
    kStateSurprise = 52,
    kStatePhoneTakeOut = 53,
    kStatePhonePutAway = 54,
    kStatePhoneHolding = 55,
    kStatePhoneAtEar = 56,
    kStatePhoneDial = 57,
    kStatePhoneRaise = 58,
    kStatePhoneLower = 59,
};

// The slot of a random idle for a draw r (0 to 32767) by outfit, cold and
// scene number; -1 for an outfit without idles of its own.
int NirelRandomIdleSlot(int outfit, bool cold, int scene, int r);

// What the heroine needs of the screens above the characters: the phone
// panel, the inventory and the main menu. The interface hands it over as the
// library loads; without it no panel shows and no menu is open.
class CHeroineScreens {
public:
    // The panel's put-away start: marks the phone closing, then puts it away.
    virtual void StartPhonePutAway();
    virtual void SetPhonePanelVisible(bool) {}
    virtual void ShowPhonePanel() {}
    // The inventory back to closed, once the phone is in the coat again.
    virtual void CloseInventory() {}
    virtual bool IsMainMenuVisible() const { return false; }

protected:
    constexpr CHeroineScreens() = default;
    ~CHeroineScreens() = default;
};

CHeroineScreens &GetHeroineScreens();
// Null goes back to the screens that show nothing.
void SetHeroineScreens(CHeroineScreens *screens);

class CNirelia : public CPerso {
public:
    CNirelia();
    ~CNirelia() override;

    // ---- Replacements of the character class ----
    bool StateWalkStart() override;
    bool StateWalking() override;
    bool StateRunStart() override;
    bool StateRunning() override;
    bool StateRunStopLeft() override;
    bool StateRunStopRight() override;
    void UpdatePathfinding() override;
    int FindAnimation() override;
    bool ExecuteState() override;
    void SetState(int state) override;
    VxVector GetLookDirection() override;
    void AttachCharacter(CKCharacter *character) override;
    void Process() override;
    void AddToScene() override;
    void InitWalkTuning() override;
    float GetRearProbeOffset() const override;
    float GetFrontProbeOffset() const override;
    // Her own idle: the plain idle, and a random one when the delay runs out.
    virtual bool ExecuteIdleState();

    // ---- Animation table and outfits ----
    void InitAnimationTable();
    void ApplyAnimationSettings();
    void SetOutfitAnimationNames();
    void LoadWalkAnimations();
    void UnloadExtraAnimations();
    void UpdateCurrentNirel();
    void SwapNirelSepiaTexture();
    void AttachPhoneAndCollision();
    void PlaceGlasses();
    void FinishSceneEntry();
    void PreloadFootstepSounds();
    void OnCKReset();
    void ResetIdleDelay();
    bool IsMonk() const;

    // ---- Walks and steering ----
    using CPerso::WalkToDestination;
    void WalkToDestination(CInteractItem *item);
    void WalkToWarp(CInteractItem *item);
    bool IsWalkTarget(const CInteractItem *item) const;
    void UpdateRunOnClick();
    void SetRunning(bool running);
    void SetWalkDirection(float degrees) { m_WalkDirection = degrees; }
    float GetWalkDirection() const { return m_WalkDirection; }
    void UpdateCameraAxes();
    void UpdateSteering();
    const VxVector &GetCameraAxis() const { return m_CameraAxis; }
    // A walk-on warp goes straight to the warp point, not along the grid.
    void SetWarpUsesPath(bool uses) { m_WarpUsesPath = uses; }
    bool GetWarpUsesPath() const { return m_WarpUsesPath; }
    float GetTimeSinceWalkOrder() const { return m_TimeSinceWalkOrder; }
    bool IsRunWanted() const { return m_RunWanted; }
    void Stop(bool restartIdle);
    void ResetLookTarget();

    // ---- Special states ----
    void BeginStairClimb(int steps, bool up, const VxVector &down, const VxVector &upper, bool doStop);
    void ResumeStairClimb(int steps, bool up, const VxVector &down, const VxVector &upper, bool doStop);
    void BeginLadderClimb(int steps, bool up, const VxVector &down, const VxVector &upper, bool doStop);
    void ResumeLadderClimb(int steps, bool up, const VxVector &down, const VxVector &upper, bool doStop);
    void TakeOutPhone();
    void PutAwayPhone();
    void RaisePhoneToEar();
    void EndCall(bool putAway);
    // The phone back in her coat and her plain idle, with no gesture: the
    // scene that held the call is left, and its script would never end it.
    // Nothing when the phone is not out.
    void PutAwayPhoneAtOnce();
    void PlayRingSound();
    // The phone panel is to show once the phone is out; the panel's older
    // name for the same flag is SetUsingPhone.
    void SetOpenPanelAfterTakeOut(bool open) { m_OpenPanelAfterTakeOut = open; }
    void SetUsingPhone(bool open) { SetOpenPanelAfterTakeOut(open); }
    bool GetOpenPanelAfterTakeOut() const { return m_OpenPanelAfterTakeOut; }

    // ---- Read by tests and blocks ----
    float GetIdleDelay() const { return m_IdleDelay; }
    void SetIdleDelay(float ms) { m_IdleDelay = ms; }
    int GetRandomIdleSlot() const { return m_RandomIdleSlot; }
    int GetLastRandomIdleSlot() const { return m_LastRandomIdleSlot; }
    int GetStepsLeft() const { return m_StepsLeft; }
    float GetStepHeightCorrection() const { return m_StepHeightCorrection; }
    int GetStateAfterTakeOut() const { return m_StateAfterTakeOut; }
    CK3dEntity *GetPhone() const { return m_Phone; }
    CK3dEntity *GetHeldObject() const { return m_HeldObject; }
    CKGroup *GetCollisionGroup() const { return m_CollisionGroup; }
    CK3dEntity *GetCollisionTube() const { return m_CollisionTube; }
    bool IsLookingAtTarget() const { return m_LookingAtTarget; }
    bool HasArrivedThroughWarp() const { return m_ReachedWarp; }

private:
    int DrawRandomIdle() const;
    bool IsOneShotWalkStop(int slot) const;
    bool ExecuteSpecialState();
    void BeginClimb(int steps, bool stairs, const VxVector &down, const VxVector &upper, bool doStop,
                    int firstState);
    void StepHeight(bool up);
    void Finish();
    void RunOut();
    void Release();
    // One counted step of a climb loop; true when the climb ran out.
    bool CountStep(bool stairs, bool up, int stopLimit, int stopState);
    bool StateStairFirst(bool up);
    bool StateStairLoop(bool up);
    bool StateStairStop(int slot, bool up);
    bool StateLadderFirst(bool up);
    bool StateLadderLoop(bool up);
    bool StateLadderStop(int slot);
    bool StateCoat(int state);
    bool StatePhone(int state);
    void RequestIfNeeded(int slot);
    bool GestureEnded(int slot);
    void EnterGesture(int state);
    void SteerWithKeyboard();
    void CorrectWalkability();
    void StartRunAfterOrder();
    void DestroyExtraSlots();

    float m_IdleDelay = 0.0f;
    int m_StepsLeft = 0;
    bool m_DoStopAnimation = false;
    float m_StepHeightCorrection = 0.0f;
    CKHandle<CK3dEntity> m_HeldObject;
    int m_StateAfterTakeOut = 0;
    CKHandle<CK3dEntity> m_Phone;
    CKHandle<CKGroup> m_CollisionGroup;
    CKHandle<CK3dEntity> m_CollisionTube;
    CPathFindingNode m_WarpNode{};
    float m_TimeSinceWalkOrder = 0.0f;
    float m_WalkDirection = 0.0f;
    VxVector m_CameraAxis;
    bool m_WarpUsesPath = true;
    bool m_LookingAtTarget = false;
    bool m_OpenPanelAfterTakeOut = false;
    int m_RandomIdleSlot = -1;
    int m_LastRandomIdleSlot = -1;
    int m_WalkTarget = 0; // the target item's serial; 0 for none
};

extern CNirelia g_Nirelia;
