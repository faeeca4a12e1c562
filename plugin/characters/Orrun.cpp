// The companion's life: postures, idle choices drawn from weighted tables,
// following the heroine and stepping out of her way, its cutscene mode.

#include "plugin/characters/Orrun.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/PersoSupport.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/core/SceneLink.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "os/Random.h"

#include <cmath>

// Runs a companion character from frame to frame. Process measures where the heroine is, lets
// FollowHeroine start a walk, and only then runs the base character's frame. ExecuteState splits
// the work between cutscenes, idle life, one-shot actions and posture changes. An idle delay
// counts down to a weighted draw that depends on the posture. A walk first needs a goal from
// ChooseDestination; a seated or lying companion stands up before leaving, and m_DestinationFound
// and m_WalkAfterStandUp carry the request across that change. WalkingDone clears the walk flags
// that FollowHeroine and ExecuteState test.
SOrrunTuning g_OrrunTuning;
COrrun *g_Orrun = nullptr;

namespace {

// Own walks end this close to their goal or to the heroine.
constexpr float kStopDistance = 2.7f;
// Depth of the random walk from the heroine's node.
constexpr int kStepsAroundHeroine = 4;
// Counted down by PersoFrameTime like the idle delays, so in milliseconds: three seconds between
// two steps out of the heroine's way.
constexpr float kMakeWayDelay = 3000.0f;
constexpr float kMakeWayStep = 5.0f;
// Rounding can leave a draw a hair above the last weight although the weights add up to 1;
// DrawState reports the settings only beyond this margin.
constexpr float kDrawTolerance = 1.1920929e-07f;
// A table whose every hit is refused would draw forever.
constexpr int kMaxDraws = 32;

// A draw from 0 to 1, as the game's generator gives them.
float Random01() {
    // A generator value of 32767 gives exactly 1, so a draw can equal the sum of all weights;
    // DrawState therefore stops at its last entry instead of running past it.
    return static_cast<float>(os::Rand()) / 32767.0f;
}

// Drops the height, so directions are compared on the ground and a slope or a raised head does not
// tilt them.
VxVector Flat(const VxVector &v) {
    return VxVector(v.x, 0.0f, v.z);
}

// The row is checked first: a scene without one counts as not close-up, and its flag is not asked
// for.
bool IsCloseUpScene() {
    return g_ArrayManager.HasSceneRow(g_SceneNumber) &&
           g_ArrayManager.IsSceneCloseUpInternal(g_SceneNumber) == 1;
}

CKCharacter *HeroineCharacter() {
    return g_Nirelia.GetCharacter();
}

} // namespace

// For the seated range 2000 to 6000, a draw of 0.25 gives 2000 + 0.25 * 4000 = 3000.
// ChooseDestination uses it for walk lengths too.
float OrrunDelayBetween(const std::array<float, 2> &range) {
    return range[0] + Random01() * (range[1] - range[0]);
}

// The first companion takes g_Orrun. One built while another holds it leaves the pointer alone,
// and the destructor clears it only for the holder.
COrrun::COrrun() {
    if (!g_Orrun)
        g_Orrun = this;
}

COrrun::~COrrun() {
    if (g_Orrun == this)
        g_Orrun = nullptr;
}

// ---- Per frame ---------------------------------------------------------------------------------

bool COrrun::IsHeld() const {
    // While this is true both Process and AdvanceAnimation do nothing, so the idle delay and the
    // walk timer stand still as well. The null test has to come before the visibility test.
    CKCharacter *character = m_Character;
    return !character || !character->IsVisible() || IsCloseUpScene();
}

// Either the companion's own flag or the player's cutscene mode is enough, so turning one off does
// not end the mode while the other is on.
bool COrrun::IsInAnyCutsceneMode() const {
    return m_CutsceneMode || GetPlayerControl().IsCutSceneMode();
}

void COrrun::AdvanceAnimation() {
    if (!IsHeld())
        CPerso::AdvanceAnimation();
}

void COrrun::Process() {
    if (IsHeld())
        return;
    // During a scene change nothing is measured and no walk is started from here; the last heroine
    // distance stays as it was.
    if (GetSceneLink().IsChangingScene()) {
        CPerso::Process();
        return;
    }
    CKCharacter *heroine = HeroineCharacter();
    if (heroine && heroine != m_Character.Get()) {
        const float d = HeroineDistanceTo(GetPosition());
        // Needs last frame's distance, so it must be worked out before the new one is stored. From
        // 1.8 to 1.4 with the heroine walking counts as approaching; the first measured frame
        // never does.
        m_HeroineApproaching = m_HeroineDistance && d < *m_HeroineDistance && g_Nirelia.IsWalkActive();
        m_HeroineDistance = d;
    } else {
        // A heroine who is not there is not close either: no walk ends for her.
        m_HeroineApproaching = false;
        m_HeroineDistance.reset();
    }
    // Must come before FollowHeroine and the base frame: a walk started or updated there reads
    // m_Facing and m_HeroineBehind, which would otherwise be a frame old.
    MeasureHeroineDirection();
    FollowHeroine();
    CPerso::Process();
    UpdateFacialAnimation();
}

// Height counts in this distance, unlike in the directions below. Process asks for it only once it
// has a heroine other than the companion itself.
float COrrun::HeroineDistanceTo(const VxVector &point) const {
    VxVector heroine;
    if (CKCharacter *character = HeroineCharacter())
        character->GetPosition(&heroine);
    return (heroine - point).Magnitude();
}

// Takes the facing from the body towards the head, flattened to the ground, and calls the heroine
// behind when she lies more than a quarter turn from it. Facing (0, 0, -1) with her at offset (0,
// 0, 2) gives a dot product of -1, so behind; exactly sideways gives 0 and counts as in front.
void COrrun::MeasureHeroineDirection() {
    const VxVector position = GetPosition();
    VxVector toHead;
    if (CKBodyPart *head = m_Head) {
        VxVector headPosition;
        head->GetPosition(&headPosition);
        toHead = Flat(headPosition - position);
    }
    // A head right above the body gives no direction: the body's own facing does.
    m_Facing = toHead.SquareMagnitude() > 1e-12f ? Normalize(toHead) : Facing();
    m_HeroineBehind = false;
    if (CKCharacter *heroine = HeroineCharacter(); heroine && heroine != m_Character.Get()) {
        VxVector where;
        heroine->GetPosition(&where);
        const VxVector toHeroine = Flat(where - position);
        // A heroine on the very same spot has no direction to normalize, so she keeps the "not
        // behind" set above.
        if (toHeroine.SquareMagnitude() > 1e-12f)
            m_HeroineBehind = DotProduct(m_Facing, Normalize(toHeroine)) < 0.0f;
    }
}

void COrrun::FollowHeroine() {
    // Until the heroine is bound to a character there is nobody to follow.
    if (!HeroineCharacter() || HeroineCharacter() == m_Character.Get() || !m_HeroineDistance)
        return;
    // A walk already under way, a cutscene or a scene without a grid rules out a new one.
    // m_OwnWalk also covers the time when a drawn walk is still looking for a goal.
    if (m_PFState != kPFInactive || IsInAnyCutsceneMode() || !g_FloorManager.GetPathFindingMap() || m_OwnWalk)
        return;
    const float distance = *m_HeroineDistance;
    // Slots 0 to 2 are the idle poses of the three postures, so a bark or a stretch is played out
    // before the companion runs after her. The walk set is chosen before the call, because the
    // walk copies its slots from it on starting.
    if (distance > g_OrrunTuning.farDistance && m_CurrentAnimation >= 0 && m_CurrentAnimation <= 3) {
        m_WalkSet = kWalkSetRun;
        StartPathFinding(kWalkAroundHeroine);
    } else if (distance < g_OrrunTuning.nearDistance && m_HeroineApproaching) {
        // Kept through the walk: with it set, UpdateOwnWalk steps back from a heroine in front
        // instead of ending the walk, and CheckDestinationReached picks a further goal on arrival.
        m_MakeWay = true;
        m_WalkSet = kWalkSetWalk;
        StartPathFinding(kWalkWander);
    }
}

// ---- States ------------------------------------------------------------------------------------

void COrrun::SetState(int state) {
    CPerso::SetState(state);
    // A half turn done at once belongs to the state that did it.
    m_TurnedRound = false;
    // Every state change draws a new idle delay for the current posture, so a caller that changes
    // the posture has to set it before calling SetState, as EnterPosture does.
    switch (m_Posture) {
    case kPostureSeated:
        m_IdleDelay = OrrunDelayBetween(g_OrrunTuning.seatedDelay);
        break;
    case kPostureLying:
        m_IdleDelay = OrrunDelayBetween(g_OrrunTuning.lyingDelay);
        break;
    default:
        m_IdleDelay = OrrunDelayBetween(g_OrrunTuning.standingDelay);
        break;
    }
}

// Returns whether the state was handled. Cutscenes are tested first, so no idle draw takes place
// in them: ExecuteIdleState is reached only past that branch.
bool COrrun::ExecuteState() {
    if (IsInAnyCutsceneMode()) {
        // A walk ordered through WalkToPosition goes on during a cutscene; other walks are stopped
        // further down.
        if (m_ExternalWalk)
            return CPerso::ExecuteState();
        if (m_State >= 0 && m_State <= 3) {
            if (m_State != kStateIdle)
                SetState(kStateIdle);
            return CPerso::ExecuteState();
        }
        // Posture changes are allowed to finish, so Sit, LieDown and StandUp work in a cutscene
        // too.
        if (m_State >= kOrrunLyingToSeated && m_State <= kOrrunLieDown)
            return ExecutePostureState();
        StopPathFinding();
        return CPerso::ExecuteState();
    }
    if (m_State == kStateIdle) {
        ExecuteIdleState();
        return true;
    }
    if (m_State >= kOrrunYawn && m_State <= kOrrunEars)
        return ExecuteCompanionState();
    // Looks at the heroine before the base state runs, so a walk that has come up to her ends in
    // this frame.
    if (m_OwnWalk)
        UpdateOwnWalk();
    return CPerso::ExecuteState();
}

// A slot without an animation (its file missing) never reports an end: the
// state would hold the companion for good, deaf to its idle life and to the
// heroine. Such a state is over at once.
bool COrrun::PlayOnce(int slot) {
    // Called on each frame of the state: it asks for the slot again and reports true on the frame
    // the animation ends.
    if (!HasPlayableAnimation(slot))
        return true;
    RequestAnimation(slot, true);
    return IsAnimationFinished(slot);
}

bool COrrun::PlayThenIdle(int slot) {
    if (PlayOnce(slot))
        SetState(kStateIdle);
    return true;
}

bool COrrun::ExecuteCompanionState() {
    switch (m_State) {
    case kOrrunYawn:
        return PlayThenIdle(33);
    case kOrrunTailLying:
        return PlayThenIdle(50);
    case kOrrunSniffLying:
        return PlayThenIdle(55);
    case kOrrunStretch:
        return PlayThenIdle(34);
    case kOrrunScratch:
        return PlayThenIdle(35);
    case kOrrunBark:
        return PlayThenIdle(36);
    case kOrrunTail:
        return PlayThenIdle(37);
    case kOrrunSniffWalk:
        // The set goes in before StartPathFinding, which copies its slots when the walk starts. If
        // no goal is found while standing, the state stays and the next frame tries again.
        m_WalkSet = kWalkSetSniff;
        StartPathFinding(kWalkAroundHeroine);
        return true;
    case kOrrunSmellWalk:
        m_WalkSet = kWalkSetSmell;
        StartPathFinding(kWalkAroundHeroine);
        return true;
    case kOrrunScratchSeated:
        return PlayThenIdle(48);
    case kOrrunBarkSeated:
        return PlayThenIdle(49);
    case kOrrunPathfind:
        // Set before a goal exists, so FollowHeroine keeps out while this state is still
        // searching. The walk set was put to plain walk by DrawState.
        m_OwnWalk = true;
        StartPathFinding(kWalkAroundHeroine);
        return true;
    case kOrrunWalkStarted:
        // StartOwnWalk leaves this state behind for a single pass. Back in idle, ExecuteIdleState
        // hands an active path on to the base character.
        SetState(kStateIdle);
        return CPerso::ExecuteState();
    case kOrrunSniff2:
    case kOrrunSniff3:
        if (PlayOnce(m_State == kOrrunSniff2 ? 56 : 57)) {
            m_Posture = kPostureStanding;
            SetIdleAnimation(0);
            SetState(kStateIdle);
        }
        return true;
    case kOrrunMuzzle:
        return PlayThenIdle(58);
    case kOrrunEars:
        return PlayThenIdle(59);
    default:
        return ExecutePostureState();
    }
}

// The posture goes first because SetState draws the delay from it. Marking the idle slot as
// current at once lets FollowHeroine pass its test for slots 0 to 3 without waiting for the
// animation to change.
void COrrun::EnterPosture(int posture, int idleSlot) {
    m_Posture = posture;
    SetIdleAnimation(idleSlot);
    m_CurrentAnimation = idleSlot;
    SetState(kStateIdle);
}

bool COrrun::ExecutePostureState() {
    static constexpr struct {
        int state, slot;
    } kSlots[] = {{kOrrunLyingToSeated, 54},
                  {kOrrunLyingToStanding, 53},
                  {kOrrunSeatedToStanding, 51},
                  {kOrrunSeatedToLying, 52},
                  {kOrrunSit, 46},
                  {kOrrunLieDown, 47}};
    int slot = -1;
    for (const auto &entry : kSlots)
        if (entry.state == m_State)
            slot = entry.slot;
    if (slot < 0)
        return false;
    const bool standingUp = m_State == kOrrunLyingToStanding || m_State == kOrrunSeatedToStanding;
    // The search for a goal is repeated on each frame of standing up, in the mode StartPathFinding
    // stored, so a failed first try can still succeed before the animation ends.
    if (standingUp && m_WalkAfterStandUp && !m_DestinationFound)
        ChooseDestination(m_StandUpMode);
    if (!PlayOnce(slot))
        return true;
    switch (m_State) {
    case kOrrunLyingToSeated:
    case kOrrunSit:
        EnterPosture(kPostureSeated, 2);
        break;
    case kOrrunSeatedToLying:
    case kOrrunLieDown:
        EnterPosture(kPostureLying, 1);
        break;
    default:
        FinishStandingUp();
        break;
    }
    return true;
}

void COrrun::FinishStandingUp() {
    m_Posture = kPostureStanding;
    SetIdleAnimation(0);
    // A walk asked for while lying or seated starts now, when it found a goal.
    if (m_WalkAfterStandUp && m_DestinationFound) {
        StartOwnWalk();
        return;
    }
    // No goal turned up while the companion was standing up, so the request is dropped and it
    // simply stands idle.
    m_WalkAfterStandUp = false;
    m_CurrentAnimation = 0;
    SetState(kStateIdle);
}

void COrrun::ExecuteIdleState() {
    m_IdleDelay -= PersoFrameTime();
    // With a path active the idle life waits and the base character walks. Slot 15, the left stop
    // of the plain walk, is the exception: while it is current, the idle part below runs.
    if (m_PFState != kPFInactive && m_CurrentAnimation != 15) {
        if (m_OwnWalk)
            CheckDestinationReached();
        CPerso::ExecuteState();
        return;
    }
    if (m_IdleDelay <= 0.0f) {
        int state = kStateIdle;
        switch (m_Posture) {
        case kPostureSeated:
            state = GetNewStateAssis();
            break;
        case kPostureLying:
            state = GetNewStateCoucher();
            break;
        default:
            state = GetNewStateDebout();
            break;
        }
        // Remembered so that the next draw refuses the same action. When DrawState gives up and
        // returns idle, that is remembered instead and the earlier action may come again.
        m_LastIdleChoice = state;
        // Idle again: the delay restarts without running idle twice.
        if (state == kStateIdle)
            SetState(kStateIdle);
        else
            ChangeState(state);
    }
    RequestAnimation(m_IdleAnimation, true);
}

// ---- Weighted draws ----------------------------------------------------------------------------

int COrrun::DrawState(std::span<const float> weights, std::span<const DrawEntry> entries, const char *name) {
    // Weights and entries must run in the same order and have the same length, and there must be
    // at least one entry, or this index wraps round.
    const std::size_t last = entries.size() - 1;
    for (int attempt = 0; attempt < kMaxDraws; ++attempt) {
        float r = Random01();
        std::size_t hit = 0;
        // Each weight is a slice of the range 0 to 1. With the default standing weights, 0.40
        // loses 0.25 and then 0.1, and the remaining 0.05 is below the third weight of 0.1: the
        // third entry, lying down, is hit.
        while (hit < last && !(r < weights[hit])) {
            r -= weights[hit];
            ++hit;
        }
        // Weights adding up to only 0.9 leave a draw of 0.95 beyond the last slice. That is
        // reported, and the last entry is taken all the same.
        if (hit == last && r >= weights[last] + kDrawTolerance)
            Assert("%s - The settings doesn't add up to 1", name);
        const DrawEntry &entry = entries[hit];
        if (entry.postureChange) {
            // Two posture changes never follow each other directly: after sitting down, another
            // action has to be chosen before the companion may stand up or lie down. Refused hits
            // are drawn again.
            if (m_PostureJustChanged)
                continue;
            m_PostureJustChanged = true;
            m_PreviousPosture = m_Posture;
            return entry.state;
        }
        if (entry.state == m_LastIdleChoice)
            continue;
        m_PostureJustChanged = false;
        if (entry.state == kOrrunPathfind)
            m_WalkSet = kWalkSetWalk;
        return entry.state;
    }
    Assert("%s - No acceptable state in %i draws, staying idle", name, kMaxDraws);
    return kStateIdle;
}

int COrrun::GetNewStateDebout() {
    // The order is that of SOrrunTuning::standing; moving an entry without its weight would give
    // it another action's chance.
    static constexpr DrawEntry kEntries[] = {
        {kOrrunPathfind, false},  {kOrrunSit, true},      {kOrrunLieDown, true},  {kOrrunSniffWalk, false},
        {kOrrunSmellWalk, false}, {kOrrunStretch, false}, {kOrrunScratch, false}, {kOrrunBark, false},
        {kOrrunSniff2, false},    {kOrrunSniff3, false},  {kOrrunTail, false}};
    return DrawState(g_OrrunTuning.standing, kEntries, "COrrun::GetNewStateDebout");
}

int COrrun::GetNewStateAssis() {
    static constexpr DrawEntry kEntries[] = {{kOrrunSeatedToStanding, true},
                                             {kOrrunSeatedToLying, true},
                                             {kOrrunScratchSeated, false},
                                             {kOrrunEars, false},
                                             {kOrrunBarkSeated, false}};
    return DrawState(g_OrrunTuning.seated, kEntries, "COrrun::GetNewStateAssis");
}

int COrrun::GetNewStateCoucher() {
    static constexpr DrawEntry kEntries[] = {{kOrrunLyingToSeated, true}, {kOrrunLyingToStanding, true},
                                             {kOrrunYawn, false},         {kOrrunSniffLying, false},
                                             {kOrrunMuzzle, false},       {kOrrunTailLying, false}};
    return DrawState(g_OrrunTuning.lying, kEntries, "COrrun::GetNewStateCoucher");
}

// ---- Postures and cutscenes --------------------------------------------------------------------

void COrrun::SetIdleAnimation(int slot) {
    // Slot and posture numbers differ: slot 1 is lying, which is posture 2, and slot 2 is seated,
    // which is posture 1. Another slot changes the idle animation and leaves the posture alone.
    if (slot == 0)
        m_Posture = kPostureStanding;
    else if (slot == 1)
        m_Posture = kPostureLying;
    else if (slot == 2)
        m_Posture = kPostureSeated;
    CPerso::SetIdleAnimation(slot);
}

void COrrun::SetCutsceneMode(bool on) {
    if (on) {
        SetState(kStateIdle);
        m_PFState = kPFInactive;
        // Must come before the request below, since it sets the current animation to -1. Switching
        // the mode off does none of this and only clears the flag.
        WalkingDone();
        // Indexed by posture, hence 0, 2, 1. A posture outside the range falls back to the
        // standing pose.
        static constexpr int kIdleSlots[] = {0, 2, 1};
        RequestAnimation(kIdleSlots[m_Posture >= 0 && m_Posture <= 2 ? m_Posture : 0], true);
    }
    m_CutsceneMode = on;
}

// Starts the change that fits the present posture and does nothing when already seated; the
// posture itself changes only when the animation ends. LieDown and StandUp work alike.
void COrrun::Sit() {
    if (m_Posture == kPostureStanding)
        ChangeState(kOrrunSit);
    else if (m_Posture == kPostureLying)
        ChangeState(kOrrunLyingToSeated);
}

void COrrun::LieDown() {
    if (m_Posture == kPostureStanding)
        ChangeState(kOrrunLieDown);
    else if (m_Posture == kPostureSeated)
        ChangeState(kOrrunSeatedToLying);
}

void COrrun::StandUp() {
    if (m_Posture == kPostureSeated)
        ChangeState(kOrrunSeatedToStanding);
    else if (m_Posture == kPostureLying)
        ChangeState(kOrrunLyingToStanding);
}

// ---- Walks of its own --------------------------------------------------------------------------

void COrrun::CopyWalkSlots() {
    // One row per walk set, as start, loop, left stop, right stop. A running set (3) gives 22, 21,
    // 24, 23. Changing m_WalkSet has no effect on the animations until this is called.
    static constexpr std::array<std::array<int, 4>, 4> kSets{{
        {6, 5, 15, 14},
        {38, 39, 41, 40},
        {42, 43, 45, 44},
        {22, 21, 24, 23},
    }};
    const auto &set = kSets[static_cast<std::size_t>(m_WalkSet >= 0 && m_WalkSet <= 3 ? m_WalkSet : 0)];
    m_WalkStart = set[0];
    m_WalkLoop = set[1];
    m_WalkStopLeft = set[2];
    m_WalkStopRight = set[3];
}

void COrrun::StartOwnWalk() {
    m_OwnWalk = true;
    CopyWalkSlots();
    WalkToDestination(m_ChosenDestination, true);
    // WalkToDestination has just restarted the make-way timer, so this does not step back at once.
    // A walk that is not making way does end here if the heroine is already close in front.
    UpdateOwnWalk();
    SetState(kOrrunWalkStarted);
    // The goal is used up, so the next StartPathFinding chooses a new one; m_ChosenDestination
    // keeps its value for the arrival check.
    m_DestinationFound = false;
    m_WalkAfterStandUp = false;
}

void COrrun::StartPathFinding(int mode) {
    if (!m_DestinationFound)
        ChooseDestination(mode);
    switch (m_Posture) {
    case kPostureSeated:
    case kPostureLying:
        // The walk cannot start from this posture. The mode is kept for further searches while
        // standing up, and FinishStandingUp starts the walk.
        m_StandUpMode = mode;
        SetState(m_Posture == kPostureSeated ? kOrrunSeatedToStanding : kOrrunLyingToStanding);
        m_WalkAfterStandUp = true;
        break;
    default:
        // Without a goal the walking states ask again next time.
        if (m_DestinationFound)
            StartOwnWalk();
        break;
    }
}

void COrrun::ChooseDestination(int mode) {
    VxVector centre;
    int depth = kStepsAroundHeroine;
    if (mode == kWalkWander) {
        // A plain walk wanders 15 to 30 units, the other sets 2 to 6.
        const std::array<float, 2> range =
            m_WalkSet == kWalkSetWalk ? std::array{15.0f, 30.0f} : std::array{2.0f, 6.0f};
        const float length = OrrunDelayBetween(range);
        float cell = g_ArrayManager.GetSceneNodeSize(g_SceneNumber);
        // A cell that is no size (or no number) would make the walk endless.
        if (!(cell >= 0.01f) || !std::isfinite(cell))
            cell = 0.2f;
        // The length becomes a number of grid steps: 20 units with cells of 0.5 make 40.
        depth = static_cast<int>(length / cell);
        centre = GetPosition();
    } else {
        CKCharacter *heroine = HeroineCharacter();
        if (!heroine) {
            m_DestinationFound = false;
            return;
        }
        heroine->GetPosition(&centre);
    }
    CPathFindingMap *grid = g_FloorManager.GetPathFindingMap();
    // Without a grid there is no goal. Callers must read m_DestinationFound before using the
    // point.
    m_DestinationFound = grid && grid->GetRandomDestination(centre, depth, m_ChosenDestination);
}

void COrrun::CheckDestinationReached() {
    if (m_WalkAfterStandUp) {
        CopyWalkSlots();
        WalkToDestination(m_ChosenDestination, true);
        UpdateOwnWalk();
        m_WalkAfterStandUp = false;
    }
    // Near enough counts as arrived: any distance under 2.7, height included.
    if ((m_ChosenDestination - GetPosition()).Magnitude() >= kStopDistance)
        return;
    if (!m_MakeWay) {
        m_OwnWalk = false;
        StopPathFinding();
        m_PFState = kPFInactive;
    } else {
        ChooseDestination(kWalkWander);
    }
}

void COrrun::UpdateOwnWalk() {
    m_MakeWayTimer -= PersoFrameTime();
    // Until measured the heroine's distance is unknown, not close: a walk
    // started before the first frame, or without a heroine, goes on.
    if (!m_HeroineDistance || *m_HeroineDistance > kStopDistance || m_HeroineBehind)
        return;
    // The heroine is within 2.7 and in front. When making way, a new step is taken only after the
    // timer has run out; otherwise reaching her ends the walk.
    if (m_MakeWay) {
        if (m_MakeWayTimer > 0.0f)
            return;
        m_MakeWayTimer = kMakeWayDelay;
        // A point straight behind, away from where it looks: at the origin facing (0, 0, -1) this
        // is (0, 0, 5).
        const VxVector away = GetPosition() - m_Facing * kMakeWayStep;
        CopyWalkSlots();
        WalkToDestination(away, false);
    } else {
        StopPathFinding();
    }
}

void COrrun::StopPathFinding() {
    // Resets the walk set but not the copied slots, so the stops requested below still belong to
    // the walk being ended.
    WalkingDone();
    switch (m_State) {
    case kStateWalkStart:
        RequestAnimation(-1, true);
        SetState(kStateIdle);
        break;
    case kStateWalking:
        // The loop is left only on frame 5 or frame 0, each with its own stop. Between them the
        // state stays walking, and StateWalking tests the same two frames.
        if (HasPassedFrame(m_WalkLoop, 5.0f))
            RequestAnimation(m_WalkStopLeft, true);
        else if (HasPassedFrame(m_WalkLoop, 0.0f))
            RequestAnimation(m_WalkStopRight, true);
        break;
    case kStateWalkStopLeft:
    case kStateWalkStopRight:
        if (IsAnimationFinished(m_State == kStateWalkStopLeft ? m_WalkStopLeft : m_WalkStopRight))
            SetState(kStateIdle);
        break;
    default:
        RequestAnimation(m_IdleAnimation, true);
        PlayAnimation(m_IdleAnimation, 6.0f);
        SetState(kStateIdle);
        break;
    }
}

void COrrun::WalkingDone() {
    m_MakeWay = false;
    m_ExternalWalk = false;
    m_OwnWalk = false;
    m_TurnSpeed = 0.0f;
    CPerso::WalkingDone();
    m_WalkSet = kWalkSetWalk;
    m_PFState = kPFInactive;
    // No slot is current now, so FollowHeroine starts no run until an animation from 0 to 3 is
    // current again.
    m_CurrentAnimation = -1;
}

void COrrun::WalkToDestination(const VxVector &point, bool exact) {
    // Each new goal gives the companion the full delay before it may step back from the heroine.
    m_MakeWayTimer = kMakeWayDelay;
    CPerso::WalkToDestination(point, exact);
}

void COrrun::WalkToPosition(const VxVector &point) {
    // Marks the walk as ordered from outside, which lets it go on in a cutscene. It also counts as
    // an own walk, so FollowHeroine does not start another over it.
    m_ExternalWalk = true;
    m_DestinationFound = true;
    m_ChosenDestination = point;
    m_OwnWalk = true;
    CopyWalkSlots();
    WalkToDestination(point, true);
    UpdateOwnWalk();
}
