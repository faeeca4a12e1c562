// Walking along the grid's paths: the path-walk sub-machine sets movement
// requests that the state machine turns into animations, then slides and
// turns the character onto its goal.

#include "plugin/characters/Perso.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/PersoSupport.h"
#include "plugin/core/EngineUtilities.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Angles here are in radians: 2.2 is about 126 degrees. A destination further round than this is
// met with a half turn, a nearer one with a standing turn to one side.
constexpr float kHalfTurnAngle = 2.2f;
// About 109 degrees. A straight walk whose destination lies further round than this is dropped to
// the inactive state, which then picks a turn.
constexpr float kWalkingTurnLimit = 1.9f;
// Both times are in milliseconds, the unit of PersoFrameTime.
constexpr float kAlignmentTime = 200.0f;
constexpr float kSlideStart = 200.0f;

VxVector Flat(const VxVector &v) {
    return VxVector(v.x, 0.0f, v.z);
}

// Both vectors must have unit length. Rounding can push their dot product just past 1, where acos
// would give NaN, hence the clamp.
float AngleBetween(const VxVector &a, const VxVector &b) {
    return std::acos(std::clamp(DotProduct(a, b), -1.0f, 1.0f));
}

// Both ends of a range belong to it, so {4, 8} covers 4, 5, 6, 7 and 8.
bool IsInAnyState(int state, std::initializer_list<std::pair<int, int>> ranges) {
    for (const auto &[low, high] : ranges)
        if (state >= low && state <= high)
            return true;
    return false;
}

bool IsCloseUpScene() {
    return g_ArrayManager.HasSceneRow(g_SceneNumber) &&
           g_ArrayManager.IsSceneCloseUpInternal(g_SceneNumber) != 0;
}

} // namespace

// ---- Geometry ----------------------------------------------------------------------------------

VxVector CPerso::Facing() const {
    // The character faces along the reference part's right axis, not along its front. Without a
    // part, -Z is used, which is also the facing that ComputeTurnToOrientation gives for zero
    // Euler angles.
    CKBodyPart *part = m_ReferencePart;
    if (!part)
        return VxVector(0.0f, 0.0f, -1.0f);
    VxVector right;
    part->GetOrientation(nullptr, nullptr, &right);
    return Normalize(Flat(right));
}

// The angle is unsigned, from 0 to pi, and the side says which way to turn. The direction need not
// be flat or of unit length. A direction straight ahead or straight behind, where the side's dot
// product is 0, counts as left.
float CPerso::FacingAngleTo(const VxVector &direction, int &side) const {
    const VxVector d = Normalize(Flat(direction));
    CKBodyPart *part = m_ReferencePart;
    if (!part) {
        side = kSideLeft;
        return AngleBetween(VxVector(0.0f, 0.0f, -1.0f), d);
    }
    VxVector back, right;
    part->GetOrientation(&back, nullptr, &right);
    side = DotProduct(d, -Flat(back)) > 0.0f ? kSideRight : kSideLeft;
    return AngleBetween(Normalize(Flat(right)), d);
}

void CPerso::RotateCharacter(float radians) {
    // A positive angle turns the facing (the reference part's +X) toward its
    // +Z, the character's left.
    if (CKCharacter *character = m_Character)
        character->Rotate(&VxVector::axisY(), -radians);
}

void CPerso::ComputeTurnToOrientation(const VxVector &eulerAngles, float &angle, int &side) const {
    VxMatrix goal;
    Vx3DMatrixFromEulerAngles(goal, eulerAngles.x, eulerAngles.y, eulerAngles.z);
    // The facing is the negated third row of the matrix. Zero angles give (0, 0, -1), and a yaw of
    // pi gives +Z.
    const VxVector goalFacing(-goal[2][0], -goal[2][1], -goal[2][2]);
    angle = FacingAngleTo(goalFacing, side);
}

// Refreshes m_Angle, m_Side and the distances that the states decide by, so it has to run before
// them. Distances are squares on the ground plane, so height plays no part. Keeping the previous
// square lets the straight walk see whether the character still gets closer.
void CPerso::MeasureToDestination() {
    // Once arrived, the distance counts as 0 while the angle and side keep their last values. An
    // inactive walk that has not arrived keeps all of its measurements.
    if (m_Arrived || !m_WalkActive) {
        if (m_Arrived)
            m_PreviousSquareDistance = m_SquareDistance = 0.0f;
        return;
    }
    if (m_Destination == VxVector())
        Assert("Wrong Destination");
    const VxVector offset = Flat(m_Destination - GetPosition());
    m_Angle = FacingAngleTo(offset, m_Side);
    m_PreviousSquareDistance = m_SquareDistance;
    m_SquareDistance = offset.SquareMagnitude();
}

// ---- Orders ------------------------------------------------------------------------------------

void CPerso::InitWalkTuning() {
    m_TurnToleranceWalking = 1.3f;
    // 0.3 radians is about 17 degrees; within it the character counts as facing its path and may
    // walk straight.
    m_AlignTolerance = 0.3f;
    m_FinalTurnTolerance = 0.3f;
}

// Clears the order but leaves m_Requests, m_TargetReached and m_ReachedWarp alone; callers deal
// with those themselves.
void CPerso::ResetWalk() {
    m_WalkingToObject = false;
    m_ReferencePoint = VxVector();
    m_NewOrder = false;
    m_WalkActive = false;
    m_RunWanted = false;
    m_WalkingToWarp = false;
    m_WarpItem = false;
    m_ItemAsksFacing = false;
    m_Destination = VxVector();
    m_Path.clear();
    m_GoalOrientation = VxVector();
    m_FinishWhenAligned = false;
    m_Angle = 0.0f;
    m_SquareDistance = 0.0f;
    m_PreviousSquareDistance = 0.0f;
    m_StartDistance = 0.0f;
    m_Side = kSideLeft;
    m_AlignInterpolateTime = 0.0f;
    m_AlignmentRelativeTranslation = VxVector();
    m_AlignmentDone = false;
    m_WalkOnItem = false;
    m_ArrivalRadius = 0.0f;
    m_Arrived = false;
    m_Adjusting = false;
    m_AdjustSlideStarted = false;
    m_AdjustElapsed = 0.0f;
    m_AdjustDuration = 0.0f;
    // A walk that is walking straight goes on smoothly into the next order.
    if (m_PFState != kPFWalkingStraightFar)
        m_PFState = kPFInactive;
}

void CPerso::WalkToPosition(const VxVector &point) {
    WalkToDestination(point, true);
}

void CPerso::WalkToDestination(const VxVector &point, bool exact) {
    // A warp reached counts for the scene change it leads to; a warp item
    // whose script changed no scene must not send her next entry stepping.
    m_ReachedWarp = false;
    if (!g_FloorManager.HasFloors() || !m_Character || !m_ReferencePart)
        return;
    // ResetWalk clears this flag, so it is read first. Nothing below sets it again: the flags of a
    // walk to an object do not survive this call.
    const bool toObject = m_WalkingToObject;
    ResetWalk();
    m_TargetReached = false;
    if (IsNirel())
        exact = toObject;
    // The path is stored goal first, with the next node at the back, so following it means popping
    // from the back.
    m_Path = g_FloorManager.FindPath(*this, point, exact);
    const VxVector position = GetPosition();
    CPathFindingMap *grid = g_FloorManager.GetPathFindingMap();
    CPathFindingNode *hover = grid && GetPlayerControl().IsMouseControl() ? grid->GetHoverNode() : nullptr;
    // Makes an order without a walk: the character counts as arrived and only has to turn toward
    // the node under the mouse. The yaw is shifted by pi because zero yaw faces -Z: a node toward
    // +Z gives atan2 = 0 and a yaw of -pi, which faces +Z.
    auto faceHover = [&] {
        m_Arrived = true;
        const VxVector d = Flat(hover->position - position);
        m_GoalOrientation = VxVector(0.0f, std::atan2(d.x, d.z) - std::numbers::pi_v<float>, 0.0f);
    };
    if (m_Path.empty()) {
        if (hover) {
            faceHover();
            m_WalkActive = true;
        } else {
            WalkingDone();
        }
        return;
    }
    m_WalkActive = true;
    m_NewOrder = true;
    // With a path of goal, B, A and the node under the character, that last node is dropped, A
    // becomes the destination, and goal and B remain. With the goal alone, it becomes the
    // destination and the path is empty.
    const VxVector goal = m_Path.front();
    // The grid gives a straight line as the goal alone: the last node is
    // the one under the character only while another one follows it.
    if (m_Path.size() > 1)
        m_Path.pop_back();
    m_Destination = m_Path.back();
    m_Path.pop_back();
    m_Destination.y += g_FloorManager.GetFloorReferencePosition(*this).y - position.y;
    CancelMoveRequests();
    // Despite its name this is a square, as is m_Distances.start, which it is compared with.
    m_StartDistance = Flat(goal - position).SquareMagnitude();
    // The goal is too near for a walk. With the path cleared, PFStateInactive takes the distance
    // of such an order as 0, so the character turns toward the point and finishes without a step.
    if (m_StartDistance < m_Distances.start) {
        if (hover)
            faceHover();
        else
            m_Path.clear();
    }
}

void CPerso::WalkingDone() {
    CancelMoveRequests();
    m_Requests.run = false;
    ResetWalk();
    // ResetWalk lets a straight walk go on, but here the walk is over, so the state is forced to
    // inactive.
    m_PFState = kPFInactive;
    if (!IsNirel() && !IsOrrun())
        SetCurrentAnimation(m_IdleAnimation);
    m_RunWanted = false;
    if (m_AnimationDebug)
        DebugLog("CPerso::WalkingDone: Perso '%s' is done walking.\n", m_Name.c_str());
}

void CPerso::InvalidatePFState() {
    if (m_Arrived || (m_Angle > kWalkingTurnLimit && m_PFState == kPFWalkingStraightFar))
        m_PFState = kPFInactive;
}

// Only computes m_GoalOrientation and leaves the character as it was: it is turned toward
// m_ReferencePoint, its Euler angles are read, and the saved matrix is put back within the same
// call.
void CPerso::FaceGoalNow() {
    CKCharacter *character = m_Character;
    if (!character)
        return;
    const VxMatrix saved = character->GetWorldMatrix();
    const VxVector direction = Flat(m_ReferencePoint - GetPosition());
    OrientEntityAxisToward(character, direction, 6, 0.0f, VxVector::axisY(), 1.0f, false, false);
    character->GetEulerAngles(&m_GoalOrientation);
    character->SetWorldMatrix(saved);
}

// ---- The follower ------------------------------------------------------------------------------

void CPerso::UpdatePathfinding() {
    // A walk to an object goes on being updated after m_WalkActive is cleared, which the walk-on
    // item in PFStateWalkingClose relies on to finish.
    if (!m_WalkActive && !m_WalkingToObject)
        return;
    if (!m_ReferencePart)
        return;
    MeasureToDestination();
    // The radius is compared with a square, so it must be a squared length too; 0 turns this check
    // off.
    if (m_ArrivalRadius > 0.0f && m_SquareDistance < m_ArrivalRadius) {
        // Nearly on the point, the direction to it means little, so the goal orientation is kept
        // unless the item asks to be faced.
        if (m_SquareDistance > 0.3f || m_ItemAsksFacing)
            FaceGoalNow();
        m_Path.clear();
        m_SquareDistance = 0.0f;
        m_Arrived = true;
    }
    if (m_Arrived || (m_Angle > kWalkingTurnLimit && m_PFState == kPFWalkingStraightFar))
        m_PFState = kPFInactive;
    // The choice is made before the dispatch, so that the chosen state already sets its requests
    // in this frame.
    if (m_PFState == kPFInactive)
        PFStateInactive();
    DispatchPFState();
}

void CPerso::DispatchPFState() {
    switch (m_PFState) {
    case kPFInactive:
        PFStateInactive();
        break;
    case kPFStandingTurningLeft:
        PFStateStandingTurningLeft();
        break;
    case kPFStandingTurningRight:
        PFStateStandingTurningRight();
        break;
    case kPFWalkingStraightFar:
        PFStateWalkingStraightFar();
        break;
    case kPFWalkingClose:
        PFStateWalkingClose();
        break;
    case kPFFinalAlignment:
        PFStateFinalAlignment();
        break;
    case kPFTurning180:
        PFStateTurning180();
        break;
    case kPFAligningInPlace:
        PFStateAligningInPlace();
        break;
    default:
        break;
    }
}

// Chooses the state an order starts or resumes with, from the distance, the angle and what is left
// of the path. The run request is left as it is.
void CPerso::PFStateInactive() {
    m_Requests.halfTurn = m_Requests.walk = m_Requests.turnLeft = m_Requests.turnRight = false;
    // In the other states, such as the adjustment steps 17 to 24, the choice waits. No walk starts
    // in a close-up scene either.
    if (!IsInAnyState(m_State, {{0, 10}, {13, 16}, {25, 31}}) || IsCloseUpScene())
        return;
    const int bySide = m_Side == kSideLeft ? kPFStandingTurningLeft : kPFStandingTurningRight;
    float squareDistance = m_SquareDistance;
    // Everything goes through this branch except the last stretch to an object, or an arrival,
    // that is already near with no nodes left. There only the goal orientation matters, and it is
    // handled below.
    if (squareDistance >= m_Distances.near || !m_Path.empty() || (!m_WalkingToObject && !m_Arrived)) {
        if (!m_WalkingToObject && m_StartDistance < m_Distances.start)
            squareDistance = 0.0f;
        if (squareDistance >= m_Distances.arrival) {
            // With the starting tolerance of 0.3, an angle of 0.2 walks at once, 1.0 turns on the
            // spot to its side, and 2.5 makes a half turn.
            m_PFState = m_Angle <= m_AlignTolerance ? kPFWalkingStraightFar
                        : m_Angle > kHalfTurnAngle  ? kPFTurning180
                                                    : bySide;
        } else if (m_Path.empty() && !m_WalkingToObject) {
            // Nothing is left to walk, so the turning states must end the order once the character
            // is aligned, not start a walk.
            m_FinishWhenAligned = true;
            if (m_Angle <= m_AlignTolerance)
                WalkingDone();
            else
                m_PFState = m_Angle > kHalfTurnAngle ? kPFTurning180 : bySide;
        } else {
            m_PFState = m_Angle <= kHalfTurnAngle ? kPFWalkingClose : kPFTurning180;
        }
        return;
    }
    float turn = 0.0f;
    int side = kSideLeft;
    ComputeTurnToOrientation(m_GoalOrientation, turn, side);
    // With the tolerance of 1.3 from InitWalkTuning, 2.8 decides: a half turn is made only if the
    // goal orientation is more than about 160 degrees away.
    m_PFState = turn <= m_TurnToleranceWalking || turn <= 2.8f ? kPFWalkingClose : kPFTurning180;
}

void CPerso::PFStateStandingTurningLeft() {
    // The fields not named here become false, so an earlier walk or half turn request ends; the
    // run wish is carried over.
    PFStateStandingTurning({.turnLeft = true, .run = m_Requests.run});
}

void CPerso::PFStateStandingTurningRight() {
    PFStateStandingTurning({.turnRight = true, .run = m_Requests.run});
}

// Chooses again on each call, so the side can change or the turn grow into a half turn while the
// character moves. Within the tolerance it ends an order that only needed turning, and otherwise
// goes on walking.
void CPerso::PFStateStandingTurning(const MoveRequests &turn) {
    m_Requests = turn;
    if (m_Angle > m_AlignTolerance) {
        m_PFState = m_Angle > kHalfTurnAngle ? kPFTurning180
                    : m_Side == kSideLeft    ? kPFStandingTurningLeft
                                             : kPFStandingTurningRight;
    } else if (m_FinishWhenAligned) {
        WalkingDone();
    } else {
        m_PFState = m_SquareDistance >= m_Distances.arrival ? kPFWalkingStraightFar : kPFWalkingClose;
    }
}

void CPerso::RotateTowardPath() {
    // Turns by 16 percent of the remaining angle, at most 0.01 radians per millisecond, so it
    // slows toward the end and cannot overshoot. For an angle of 0.5, a 20 ms frame gives
    // min(0.08, 0.2) = 0.08 and a 5 ms frame gives 0.05.
    const float step = std::min(0.16f * m_Angle, PersoFrameTime() * 0.01f);
    RotateCharacter(m_Side == kSideLeft ? step : -step);
}

void CPerso::PFStateWalkingStraightFar() {
    m_Requests = {.walk = true, .run = m_Requests.run};
    RotateTowardPath();
    const bool running = m_State == kStateRunStart || m_State == kStateRunning;
    // Running starts only beyond twice the squared run distance, about 1.4 times the distance
    // itself, but a run under way is kept below that. The gap keeps the gait from flickering at
    // the border.
    const float runLimit = 2.0f * m_Distances.run;
    m_Requests.run = (m_SquareDistance >= runLimit || running) ? m_RunWanted : false;
    if (running) {
        // On the last leg the run is given up early so that she comes in walking. Clearing
        // m_RunWanted keeps it from starting again. Runs to a warp or to a node along the way keep
        // their pace.
        if (!m_WalkingToWarp && m_Path.empty() && m_SquareDistance < runLimit) {
            m_RunWanted = false;
            m_Requests.run = false;
            return;
        }
    } else if (m_SquareDistance < m_Distances.run) {
        // PFStateWalkingClose takes the next node if there is one, so nodes along the way are
        // passed without stopping.
        m_PFState = kPFWalkingClose;
        return;
    }
    if (m_WalkingToWarp && m_Path.empty() && m_WarpItem) {
        if (!IsNirel())
            Assert("CPerso::PFStateWalkingStraightFar: Illegal perso '%s' is walking to a warp!",
                   m_Name.c_str());
        GetPlayerControl().SetActionInProgress(true);
    }
    // A distance that no longer shrinks means the destination has been passed or cannot be got
    // closer to.
    const bool shrinking = m_SquareDistance < m_PreviousSquareDistance;
    // Near the end, a walk-on item or an ordinary object is approached until the distance stops
    // shrinking, while a warp is handed on at once.
    if (m_Path.empty() && m_SquareDistance < m_Distances.near) {
        if ((m_WalkOnItem && !shrinking) ||
            (!m_WalkOnItem && m_WalkingToObject && (m_WalkingToWarp || !shrinking))) {
            m_PFState = kPFWalkingClose;
            return;
        }
    }
    if (m_SquareDistance < m_Distances.arrival) {
        // On the last leg to an object the character keeps walking as long as it still gets
        // closer, even inside the arrival distance.
        if (!(m_WalkingToObject && m_Path.empty() && shrinking))
            m_PFState = kPFWalkingClose;
        return;
    }
    // UpdatePathfinding has already taken out angles above 1.9, so one between the tolerance and
    // that limit gets a turn request on top of the walk request, without stopping.
    if (m_Angle > m_TurnToleranceWalking) {
        if (m_Angle > kHalfTurnAngle) {
            m_PFState = kPFTurning180;
            return;
        }
        (m_Side == kSideLeft ? m_Requests.turnLeft : m_Requests.turnRight) = true;
    }
}

void CPerso::PFStateWalkingClose() {
    m_Requests.halfTurn = m_Requests.walk = m_Requests.turnLeft = m_Requests.turnRight = false;
    // Goes on to the next node within the same frame: the nested update measures against the new
    // destination and may drop to a turn if it lies too far round. Each round takes a node off the
    // path, so the nesting ends.
    if (!m_Path.empty()) {
        m_Destination = m_Path.back();
        m_Path.pop_back();
        m_PFState = kPFWalkingStraightFar;
        UpdatePathfinding();
        return;
    }
    const VxVector position = GetPosition();
    if (!m_WalkingToObject && !m_Arrived) {
        // Here m_GoalOrientation holds a direction, not Euler angles as elsewhere.
        // PFStateAligningInPlace reads it that way, so the two must be changed together.
        m_GoalOrientation = Normalize(Flat(m_Destination - position));
        m_PFState = kPFAligningInPlace;
        return;
    }
    const int bySide = m_Side == kSideLeft ? kPFStandingTurningLeft : kPFStandingTurningRight;
    if (m_WalkingToWarp) {
        // A warp is not stopped at: once roughly facing it, the character walks on and the arrival
        // is flagged on the way. Otherwise it turns first.
        if (m_Angle <= m_TurnToleranceWalking) {
            m_PFState = kPFWalkingStraightFar;
            m_TargetReached = true;
            m_ReachedWarp = true;
        } else {
            m_PFState = m_Angle > kHalfTurnAngle ? kPFTurning180 : bySide;
        }
        return;
    }
    // Must come before the tests of m_State: during an adjustment step it is 17 to 24, which the
    // check for 0 to 3 below would turn away.
    if (m_Adjusting) {
        StepAdjustment();
        return;
    }
    if (IsInAnyState(m_State, {{4, 8}, {11, 16}, {25, 31}}))
        return;
    float turn = 0.0f;
    int side = kSideLeft;
    ComputeTurnToOrientation(m_GoalOrientation, turn, side);
    // Close to the spot, or on a walk-on item, the facing must fit within m_FinalTurnTolerance.
    // Further off 0.8 will do, because the adjustment step still turns the character while it
    // moves.
    const float threshold =
        (m_SquareDistance <= m_Distances.exactArrival || m_WalkOnItem) ? m_FinalTurnTolerance : 0.8f;
    bool &turnRequest = side == kSideLeft ? m_Requests.turnLeft : m_Requests.turnRight;
    if (turn >= threshold) {
        turnRequest = true;
        return;
    }
    if (m_Arrived && !m_WalkingToObject) {
        // With no object to reach, the turn is the whole order, so it goes on to within 0.05
        // radians, about 3 degrees.
        if (turn >= 0.05f)
            turnRequest = true;
        else
            WalkingDone();
        return;
    }
    if (m_State < 0 || m_State > 3)
        return;
    if (m_WalkOnItem) {
        // The item may act from now on. m_Adjusting makes the next call end up in StepAdjustment,
        // which finishes the walk without a step.
        m_TargetReached = true;
        m_Adjusting = true;
        m_WalkActive = false;
        return;
    }
    if (m_SquareDistance <= m_Distances.exactArrival) {
        // Keeps the remaining offset and the present orientation as the starting point of the
        // final blend.
        m_AlignmentRelativeTranslation = Flat(m_Destination - position);
        m_Character->GetQuaternion(&m_StoredOrientation);
        m_AlignInterpolateTime = 0.0f;
        m_PFState = kPFFinalAlignment;
        return;
    }
    ChooseAdjustmentStep();
}

// Picks one of eight directional steps toward the destination and prepares its timing. The turn to
// the goal orientation is measured before the step starts, so that it can be spread over the
// step's length.
void CPerso::ChooseAdjustmentStep() {
    // Sectors of the angle toward the destination, from ahead to behind.
    static constexpr float kBounds[4] = {0.3926991f, 1.1780972f, 1.9634955f, 2.7488937f};
    static constexpr int kLeftStates[5] = {18, 17, 24, 23, 22};
    static constexpr int kRightStates[5] = {18, 19, 20, 21, 22};
    // The bounds lie 45 degrees apart, starting at 22.5. An angle of 1.5 passes the first two and
    // gives sector 2: state 24 on the left, or 20 on the right. Straight ahead and straight behind
    // use the same state for both sides.
    int sector = 0;
    while (sector < 4 && m_Angle >= kBounds[sector])
        ++sector;
    const int state = (m_Side == kSideLeft ? kLeftStates : kRightStates)[sector];
    // States 17 to 24 play slots 25 to 32.
    const int slot = state + 8;
    m_AdjustDuration = GetAnimationDuration(slot);
    m_AdjustElapsed = 0.0f;
    m_AdjustSlideStarted = false;
    ComputeTurnToOrientation(m_GoalOrientation, m_AdjustTurnAngle, m_AdjustTurnSide);
    if (CKCharacter *character = m_Character)
        character->GetQuaternion(&m_StoredOrientation);
    ChangeState(state);
    m_Adjusting = true;
}

void CPerso::StepAdjustment() {
    CKCharacter *character = m_Character;
    if (m_WalkOnItem) {
        WalkingDone();
        return;
    }
    const VxVector position = GetPosition();
    // The step is over, and the final alignment makes up whatever offset it left. A step of zero
    // duration comes here at once.
    if (m_AdjustElapsed >= m_AdjustDuration) {
        m_AlignmentRelativeTranslation = Flat(m_Destination - position);
        character->GetQuaternion(&m_StoredOrientation);
        m_AlignInterpolateTime = 0.0f;
        m_PFState = kPFFinalAlignment;
        return;
    }
    // The last frame counts only the time left: at 790 of 800 ms, a 20 ms frame adds 10.
    const float added = std::min(PersoFrameTime(), m_AdjustDuration - m_AdjustElapsed);
    m_AdjustElapsed += added;
    // A step no longer than the slide's start has no slide to make.
    if (m_AdjustElapsed <= kSlideStart || m_AdjustElapsed >= m_AdjustDuration) {
        // Outside the slide this keeps following the character, so the slide's blend starts from
        // the orientation just before it.
        character->GetQuaternion(&m_StoredOrientation);
    } else {
        if (!m_AdjustSlideStarted) {
            m_AdjustSlideStarted = true;
            m_AdjustStart = position;
            m_AdjustOffset = Flat(m_Destination - position);
        }
        // For a step of 800 ms, 500 ms elapsed gives 300 / 600 = 0.5. The divisor is positive, as
        // the elapsed time lies between the slide's start and the duration. The place is worked
        // out from the slide's fixed start, so errors do not add up from frame to frame.
        const float ratio = (m_AdjustElapsed - kSlideStart) / (m_AdjustDuration - kSlideStart);
        const VxVector placed = m_AdjustStart + m_AdjustOffset * ratio;
        PlaceAt(placed);
        SetAfterMove(placed);
        VxQuaternion goal;
        goal.FromEulerAngles(m_GoalOrientation.x, m_GoalOrientation.y, m_GoalOrientation.z);
        const VxQuaternion blended = Slerp(ratio, m_StoredOrientation, goal);
        character->SetQuaternion(&blended, nullptr, false, true);
    }
    if (m_AdjustDuration > 0.0f) {
        // Each frame gets its share of the turn: 20 ms of an 800 ms step with a turn of 0.6 gives
        // 0.015 radians.
        const float turn = added / m_AdjustDuration * m_AdjustTurnAngle;
        RotateCharacter(m_AdjustTurnSide == kSideRight ? -turn : turn);
    }
    m_PFState = kPFWalkingClose;
}

void CPerso::PFStateFinalAlignment() {
    CKCharacter *character = m_Character;
    m_Requests.halfTurn = m_Requests.walk = m_Requests.turnLeft = m_Requests.turnRight = false;
    const float before = m_AlignInterpolateTime;
    const float deltaTime = PersoFrameTime();
    m_AlignInterpolateTime = std::min(kAlignmentTime, before + deltaTime);
    // The share of the offset that falls in this frame. Frames of 80 ms bring the time to 80, 160
    // and 200, with shares of 0.4, 0.4 and 0.2, so the whole offset is covered exactly once.
    const float translateRatio = (m_AlignInterpolateTime - before) / kAlignmentTime;
    const VxVector position = GetPosition();
    const VxVector translation = m_AlignmentRelativeTranslation * translateRatio;
    const VxVector newPos = position + translation;
    bool refused = false;
    if (newPos.SquareMagnitude() < 1.0f) {
        Assert("Mystic activation bug!! Nirel would teleport to 0,0,0! Dumping details in log..");
        DebugLog("Current Nirel World Pos: %f,%f,%f\n", double(position.x), double(position.y),
                 double(position.z));
        DebugLog("m_AlignmentRelativeTranslation: %f,%f,%f\n", double(m_AlignmentRelativeTranslation.x),
                 double(m_AlignmentRelativeTranslation.y), double(m_AlignmentRelativeTranslation.z));
        DebugLog("translateRatio: %f\n", double(translateRatio));
        DebugLog("deltaTime: %f\n", double(deltaTime));
        DebugLog("m_AlignInterpolateTime: %f\n", double(m_AlignInterpolateTime));
        DebugLog("newPos: %f,%f,%f\n", double(newPos.x), double(newPos.y), double(newPos.z));
        // Floors may span the origin: only a jump is refused.
        refused = translation.SquareMagnitude() > 1.0f;
    }
    if (!refused) {
        PlaceAt(newPos);
        SetAfterMove(newPos);
    }
    VxQuaternion goal;
    goal.FromEulerAngles(m_GoalOrientation.x, m_GoalOrientation.y, m_GoalOrientation.z);
    // Unlike the position, the orientation is blended from its stored start by the total time, not
    // step by step.
    const VxQuaternion blended = Slerp(m_AlignInterpolateTime / kAlignmentTime, m_StoredOrientation, goal);
    character->SetQuaternion(&blended, nullptr, false, true);
    if (m_AlignInterpolateTime < kAlignmentTime)
        return;
    // The first completed call only reports the target as reached. The next one has no time left
    // to add and so does not move the character; it ends the walk. This gives other code a chance
    // to see the arrival while the walk's data still stands.
    if (!m_AlignmentDone) {
        m_AlignmentDone = true;
        m_TargetReached = true;
        return;
    }
    m_WalkingToObject = false;
    WalkingDone();
}

// Asks for the half turn together with its side until the angle drops to 2.2, then leaves the rest
// to a standing turn. If the half turn already brought the character within the tolerance, it
// walks on, finishes or closes in.
void CPerso::PFStateTurning180() {
    m_Requests = {.halfTurn = true, .run = m_Requests.run};
    if (m_Angle > m_AlignTolerance) {
        if (m_Angle > kHalfTurnAngle) {
            (m_Side == kSideLeft ? m_Requests.turnLeft : m_Requests.turnRight) = true;
        } else if (m_Side == kSideLeft) {
            m_PFState = kPFStandingTurningLeft;
            m_Requests.turnLeft = true;
        } else {
            m_PFState = kPFStandingTurningRight;
            m_Requests.turnRight = true;
        }
    } else if (m_SquareDistance >= m_Distances.arrival) {
        m_PFState = kPFWalkingStraightFar;
    } else if (m_FinishWhenAligned) {
        WalkingDone();
    } else {
        m_PFState = kPFWalkingClose;
    }
}

void CPerso::PFStateAligningInPlace() {
    m_Requests.halfTurn = m_Requests.walk = m_Requests.turnLeft = m_Requests.turnRight = false;
    int side = kSideLeft;
    // Reads m_GoalOrientation as a direction, which is how PFStateWalkingClose stored it for this
    // state.
    const float angle = FacingAngleTo(m_GoalOrientation, side);
    const float step = std::min(0.16f * angle, PersoFrameTime() * 0.01f);
    RotateCharacter(side == kSideLeft ? step : -step);
    // Measured again after the turn, and stricter than for walking: with a tolerance of 0.3 it
    // ends at 0.15 radians.
    if (FacingAngleTo(m_GoalOrientation, side) <= m_AlignTolerance * 0.5f)
        WalkingDone();
}
