// The heroine's walks: to an item and into a warp, running when the order is
// repeated quickly, her walk and run states, steering by keyboard or joystick
// and where she looks meanwhile.

#include "plugin/characters/Nirelia.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/InteractManager.h"
#include "plugin/characters/PersoSupport.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/core/SceneLink.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "engine/CKAll.h"
#include "engine/CKInputManager.h"
#include "engine/CKRenderContext.h"

#include <cmath>
#include <numbers>

namespace {

// Measured against m_TimeSinceWalkOrder: a second order 300 ms after the first makes her run, one
// after 900 ms does not unless a run is already wanted.
constexpr float kRunRepeatMs = 400.0f;
constexpr int kKeyUp = 200;
constexpr int kKeyDown = 208;
// The steering value while no arrow is held.
constexpr float kNoSteering = -1.0f;

// A scene without a row in the table counts as not close-up, and its value is not looked up.
bool IsCloseUp() {
    return g_ArrayManager.HasSceneRow(g_SceneNumber) &&
           g_ArrayManager.IsSceneCloseUpInternal(g_SceneNumber) != 0;
}

bool IsKeyboardControl() {
    return !GetPlayerControl().IsMouseControl();
}

bool KeyDown(int key) {
    return g_InputManager && g_InputManager->IsKeyDown(key);
}

VxVector Flat(const VxVector &v) {
    return VxVector(v.x, 0.0f, v.z);
}

VxVector PositionOf(const CK3dEntity *entity) {
    VxVector position;
    if (entity)
        entity->GetPosition(&position);
    return position;
}

} // namespace

// ---- Orders -----------------------------------------------------------------------------------

void CNirelia::SetRunning(bool running) {
    // Both fields are written together: m_Requests.run is the request the walk and run states
    // read, while m_RunWanted lets later orders keep the run however late they come. As a monk she
    // gets neither.
    const bool allowed = running && !IsMonk();
    m_Requests.run = allowed;
    m_RunWanted = allowed;
}

void CNirelia::UpdateRunOnClick() {
    SetRunning((m_TimeSinceWalkOrder < kRunRepeatMs || m_RunWanted) && !IsMonk());
    m_TimeSinceWalkOrder = 0.0f;
}

void CNirelia::StartRunAfterOrder() {
    if (m_TimeSinceWalkOrder >= kRunRepeatMs && !m_RunWanted)
        SetRunning(false);
    else
        SetRunning(true);
    m_TimeSinceWalkOrder = 0.0f;
}

// The target is remembered by serial, with 0 for none, so no pointer to an earlier item is kept or
// followed here.
bool CNirelia::IsWalkTarget(const CInteractItem *item) const {
    return item && m_WalkTarget != 0 && item->GetSerial() == m_WalkTarget;
}

void CNirelia::WalkToDestination(CInteractItem *item) {
    if (!item)
        return;
    const VxVector itemPosition = PositionOf(item->GetObject());
    // Repeating an order for the same place while she is on her way keeps the path and only
    // decides anew whether she runs. Sameness is judged by the object's position, so an item that
    // has moved since gets a new path.
    if (m_WalkActive && itemPosition == m_ReferencePoint) {
        SetRunning(m_TimeSinceWalkOrder < kRunRepeatMs || m_RunWanted);
        m_TimeSinceWalkOrder = 0.0f;
        return;
    }
    ResetWalk();
    m_ReferencePoint = itemPosition;
    m_WalkTarget = item->GetSerial();
    m_WalkingToObject = true;
    m_WalkActive = true;
    m_TargetReached = false;
    m_GoalOrientation = item->GetWalkOrientation();
    VxVector target = item->GetWalkPosition();
    // For such an item she turns where she stands: her own position becomes the target, so there
    // is no distance to cover.
    if (item->OrientsTowardPosition()) {
        FaceGoalNow();
        target = GetPosition();
        m_ItemAsksFacing = true;
    }
    m_WalkOnItem = item->HasNoAlignment();
    m_ArrivalRadius = item->GetActivationRange();
    // In a close-up there is no walking: the order is marked as reached and arrived at once, and
    // no path is sought.
    if (IsCloseUp()) {
        m_TargetReached = true;
        m_Arrived = true;
        m_WalkActive = false;
        m_NewOrder = true;
        return;
    }
    if (!m_Character)
        return;
    const VxVector position = GetPosition();
    // The path is stored with the goal first and the next node last. From goal, B, A and the node
    // under her, the last is dropped, A becomes the destination, and goal and B remain to be taken
    // from the end.
    m_Path = g_FloorManager.FindPath(*this, target, m_WalkingToObject);
    // The grid's path ends with the node under her while another follows it.
    if (m_Path.size() > 1)
        m_Path.pop_back();
    if (!m_Path.empty()) {
        m_Destination = m_Path.back();
        m_Path.pop_back();
    } else {
        // With no path she heads straight for the target. That is normal when she already stands
        // close to it, so only a flat squared distance of at least m_Distances.near is reported.
        if (m_Distances.near <= Flat(target - position).SquareMagnitude())
            Assert("Path not found to remote object");
        m_Destination = target;
    }
    // Lowers the destination by as much as her floor reference point lies above her position. If
    // the reference is 0.1 higher, the destination drops by 0.1.
    m_Destination.y -= g_FloorManager.GetFloorReferencePosition(*this).y - position.y;
    // The run is decided after the old requests are cancelled, so the cancelling cannot take it
    // away again.
    CancelMoveRequests();
    StartRunAfterOrder();
    m_NewOrder = true;
}

void CNirelia::WalkToWarp(CInteractItem *item) {
    if (!item)
        return;
    ResetWalk();
    m_WalkingToObject = true;
    m_WalkActive = true;
    m_WalkingToWarp = true;
    m_WarpItem = true;
    m_TargetReached = false;
    m_WalkTarget = item->GetSerial();
    CK3dEntity *object = item->GetObject();
    m_ReferencePoint = PositionOf(object);
    VxVector warpPoint = item->GetWalkPosition();
    // For an item that keeps her walking, the goal is a point 1.2 units along the object's
    // negative z axis, turned from the object's space into the world's.
    if (item->KeepsWalking() && object) {
        static const VxVector kWarpPoint(0.0f, 0.0f, -1.2f);
        object->Transform(&warpPoint, &kWarpPoint);
    }
    m_WarpNode.position = warpPoint;
    // The warp point goes in first and is therefore reached last, since nodes are taken from the
    // end. With found nodes goal, B and the one under her, the path becomes warp point, goal, B,
    // and she heads for B first.
    m_Path.assign(1, m_WarpNode.position);
    if (m_WarpUsesPath && m_Character) {
        std::vector<VxVector> nodes = g_FloorManager.FindPath(*this, m_ReferencePoint, true);
        if (nodes.size() > 1)
            nodes.pop_back();
        m_Path.insert(m_Path.end(), nodes.begin(), nodes.end());
    }
    m_Destination = m_Path.back();
    m_Path.pop_back();
    CancelMoveRequests();
    StartRunAfterOrder();
    // Walking straight to the warp point holds for one order only: whatever the flag was, the next
    // warp seeks a path again.
    m_WarpUsesPath = true;
}

// ---- Walk and run states ------------------------------------------------------------------------

bool CNirelia::StateWalkStart() {
    if (IsKeyboardControl()) {
        SetState(kStateWalking);
        return true;
    }
    // Without a start animation there is no frame to wait for. The walk request is set so that
    // StateWalking carries on instead of choosing a stop.
    if (!IsSlotNamed(6)) {
        m_Requests.walk = true;
        SetState(kStateWalking);
        return true;
    }
    if (m_Requests.walk && m_Requests.run) {
        m_Slots[6].SetLoop(true);
        SetState(kStateRunning);
        return true;
    }
    RequestAnimation(6, true);
    // Frame 5 is where the start is decided: a walk request renewed since the last pass leads on
    // to walking, otherwise she stops. On the way to an object she goes to idle rather than into a
    // stop animation.
    if (HasPassedFrame(6, 5.0f)) {
        if (m_Requests.walk) {
            SetState(kStateWalking);
        } else {
            m_Slots[6].SetLoop(true);
            SetState(m_WalkingToObject ? kStateIdle : kStateWalkStopLeft);
        }
        return true;
    }
    // The request is used up on each pass, so whoever wants her to walk has to set it again every
    // frame.
    m_Requests.walk = false;
    return true;
}

bool CNirelia::StateWalking() {
    if (m_Requests.walk) {
        if (m_Requests.run) {
            SetState(kStateRunning);
        } else {
            RequestAnimation(5, true);
            m_Requests.walk = false;
        }
        return true;
    }
    // Here the walk request was not renewed. With the mouse and no object ahead she finishes the
    // stride and stops at frame 5 or 13 with the matching foot; a new order in between cuts the
    // stride short.
    if (m_WalkingToObject || IsKeyboardControl())
        SetState(kStateIdle);
    else if (HasPassedFrame(5, 5.0f))
        SetState(kStateWalkStopRight);
    else if (HasPassedFrame(5, 13.0f))
        SetState(kStateWalkStopLeft);
    else if (m_NewOrder)
        SetState(kStateIdle);
    else
        RequestAnimation(5, true);
    return true;
}

bool CNirelia::StateRunStart() {
    if (IsKeyboardControl()) {
        SetState(kStateRunning);
        return true;
    }
    RequestAnimation(22, true);
    if (IsAnimationFinished(22))
        SetState(m_Requests.walk ? kStateRunning : kStateRunStopRight);
    else
        m_Requests.walk = false;
    return true;
}

bool CNirelia::StateRunning() {
    // The order of these tests matters: renewed requests keep her running, then keyboard control
    // leaves at once, then an item walk slows to walking. Only what is left reaches the stops
    // chosen by frame.
    if (m_Requests.walk && m_Requests.run) {
        RequestAnimation(21, true);
        m_Requests.walk = false;
        return true;
    }
    if (m_Requests.walk && IsKeyboardControl()) {
        SetState(kStateWalking);
        return true;
    }
    if (IsKeyboardControl()) {
        SetState(kStateIdle);
        return true;
    }
    if (m_WalkingToObject && !m_WalkingToWarp) {
        SetState(kStateWalking);
        return true;
    }
    if (m_WalkingToWarp) {
        // If the turn is too sharp to take at a run, she stops first, but only within the two
        // frame windows that fit a foot. Outside them the state stays and the test is repeated on
        // the next pass.
        if (m_Angle > m_TurnToleranceWalking) {
            if (IsFrameInRange(21, 0.0f, 2.0f))
                SetState(kStateRunStopRight);
            else if (IsFrameInRange(21, 6.0f, 8.0f))
                SetState(kStateRunStopLeft);
        } else {
            SetState(kStateWalking);
        }
        return true;
    }
    if (m_NewOrder) {
        SetState(kStateIdle);
        return true;
    }
    if (IsFrameInRange(21, 0.0f, 6.0f)) {
        SetState(kStateRunStopRight);
        return true;
    }
    if (IsFrameInRange(21, 6.0f, 12.0f)) {
        SetState(kStateRunStopLeft);
        return true;
    }
    if (m_Requests.run || !IsKeyboardControl()) {
        RequestAnimation(21, true);
        m_Requests.walk = false;
    } else {
        SetState(kStateWalking);
    }
    return true;
}

bool CNirelia::StateRunStopLeft() {
    RequestAnimation(24, true);
    if (IsAnimationFinished(24))
        SetState(kStateIdle);
    return true;
}

bool CNirelia::StateRunStopRight() {
    RequestAnimation(23, true);
    if (IsAnimationFinished(23))
        SetState(kStateIdle);
    return true;
}

// ---- Steering ---------------------------------------------------------------------------------

void CNirelia::InitWalkTuning() {
    // Angles are in radians: 0.3 is about 17 degrees and 1.3 about 74. Without the mouse the first
    // two tolerances are a full circle, so no angle up to that size exceeds them.
    if (GetPlayerControl().IsMouseControl()) {
        m_TurnToleranceWalking = 1.3f;
        m_AlignTolerance = 0.3f;
        m_FinalTurnTolerance = 0.3f;
    } else {
        m_TurnToleranceWalking = 6.2831855f;
        m_AlignTolerance = 6.2831855f;
        m_FinalTurnTolerance = 0.3f;
    }
}

void CNirelia::CorrectWalkability() {
    CPathFindingMap *grid = g_FloorManager.GetPathFindingMap();
    if (GetPlayerControl().IsCutSceneMode() || IsCloseUp() || !grid)
        return;
    const VxVector position = GetPosition();
    // A walkable position becomes the new last position. Otherwise the move from the last position
    // to the blocked one is handed to the grid, and she is put where it says. The last position
    // must therefore be kept current, which is why the branches of UpdatePathfinding save it.
    if (grid->IsPositionWalkable(position)) {
        SaveLastPosition();
        return;
    }
    m_LastPosition = grid->SteerAlongGrid(m_LastPosition, position);
    RestoreLastPosition();
}

void CNirelia::UpdatePathfinding() {
    if (GetPlayerControl().IsMouseControl()) {
        CPerso::UpdatePathfinding();
        return;
    }
    if (IsCloseUp() || !GetSceneLink().IsSceneReady() || !m_Character)
        return;
    CPlayerControl &control = GetPlayerControl();
    // An ordered walk uses the base path following even without the mouse. Her position is saved
    // so that the next correction starts from here and not from where the walk began.
    if (m_WalkingToObject) {
        CPerso::UpdatePathfinding();
        SaveLastPosition();
        return;
    }
    auto steer = [this] {
        m_Requests.walk = true;
        SetPFState(6);
        UpdateSteering();
        CorrectWalkability();
    };
    if (control.IsJoystickEnabled()) {
        if (control.CanPlayerAct() && m_WalkActive) {
            // The joystick steers whenever a walk is active, whereas the keyboard below also needs
            // the up key held. While the player cannot act, or in a cut scene, her position is
            // saved without correcting it on the grid.
            steer();
        } else if (!control.CanPlayerAct() || control.IsCutSceneMode()) {
            SaveLastPosition();
        } else {
            CorrectWalkability();
            SaveLastPosition();
        }
        return;
    }
    if (control.CanPlayerAct() && m_WalkActive && KeyDown(kKeyUp)) {
        steer();
        return;
    }
    if (!control.CanPlayerAct()) {
        SaveLastPosition();
        return;
    }
    SteerWithKeyboard();
}

void CNirelia::SteerWithKeyboard() {
    // The down key wins over the turn values. Each branch resets the steering value, so one input
    // gives one turn request and is not repeated on the next frame.
    if (KeyDown(kKeyDown)) {
        m_Requests.halfTurn = true;
        m_WalkDirection = kNoSteering;
    } else if (m_WalkDirection > 0.0f) {
        m_Requests.turnLeft = true;
        m_WalkDirection = kNoSteering;
    } else if (m_WalkDirection < 0.0f && m_WalkDirection != kNoSteering) {
        // -1 is written every frame no arrow is held: it steers nowhere.
        m_Requests.turnRight = true;
        m_WalkDirection = kNoSteering;
    }
    UpdateSteering();
    CorrectWalkability();
    SaveLastPosition();
}

void CNirelia::UpdateSteering() {
    CKCharacter *character = m_Character;
    if (!character || m_WalkDirection == kNoSteering || m_CameraAxis == VxVector())
        return;
    if (!GetPlayerControl().IsJoystickEnabled()) {
        // For the keyboard the value is a turning rate: a frame time of 20 with a value of 5 gives
        // 20 * 0.02 * 5 = 2 degrees.
        const float degrees = PersoFrameTime() * 0.02f * m_WalkDirection;
        character->Rotate(&VxVector::axisY(), degrees * std::numbers::pi_v<float> / 180.0f, character);
        return;
    }
    VxMatrix turn;
    // For the joystick the value is an angle in degrees measured from the camera's flattened axis,
    // so the same stick position leads elsewhere once the camera turns.
    Vx3DMatrixFromRotation(turn, VxVector::axisY(), m_WalkDirection * std::numbers::pi_v<float> / 180.0f);
    VxVector direction;
    Vx3DRotateVector(&direction, turn, &m_CameraAxis);
    direction = Flat(direction);
    if (direction.SquareMagnitude() == 0.0f)
        return;
    // The direction is reversed before it is set as her orientation, so her z axis points away
    // from where the stick leads.
    direction = -Normalize(direction);
    VxQuaternion before;
    character->GetQuaternion(&before);
    const VxVector up = VxVector::axisY();
    character->SetOrientation(&direction, &up);
    VxQuaternion after;
    character->GetQuaternion(&after);
    // The wanted orientation is set only to read it as a quaternion; she then gets a blend a
    // quarter of the way to it. With 80 degrees to turn, one call turns her 20 and the next 15 of
    // the remaining 60.
    const VxQuaternion blended = Slerp(0.25f, before, after);
    character->SetQuaternion(&blended);
}

void CNirelia::UpdateCameraAxes() {
    CKRenderContext *render = g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
    CKCamera *camera = render ? render->GetAttachedCamera() : nullptr;
    if (!camera)
        return;
    VxVector direction, up;
    camera->GetOrientation(&direction, &up);
    // Nearly straight down the top of the picture (the camera's up) is the
    // way ahead, nearly straight up its bottom: the way a less steep camera's
    // own direction leads, so the stick keeps its sense at any pitch.
    VxVector axis = direction;
    // A vertical part of 0.9 means the camera looks about 64 degrees above or below the horizon.
    // Flattened, its direction would be short and could swing round with small movements.
    if (direction.y > 0.9f)
        axis = -up;
    else if (direction.y < -0.9f)
        axis = up;
    axis.y = 0.0f;
    // If nothing horizontal is left, the former axis stays, as it does when there is no camera.
    // UpdateSteering refuses a zero axis, so one must not be stored here.
    if (axis.SquareMagnitude() > 0.0f)
        m_CameraAxis = Normalize(axis);
}

// ---- Look -------------------------------------------------------------------------------------

VxVector CNirelia::GetLookDirection() {
    CKBodyPart *head = m_Head;
    VxVector eye;
    if (head)
        head->GetPosition(&eye);
    bool atPoint = false;
    VxVector direction;
    auto toward = [&](const VxVector &point) {
        // A point exactly at her eye gives no direction to normalize, so the head's rest direction
        // stands in. It still counts as looking at a point and keeps the head under control.
        const VxVector offset = point - eye;
        direction = offset.SquareMagnitude() > 0.0f ? Normalize(offset) : GetHeadRestDirection();
        atPoint = true;
    };
    if (GetPlayerControl().CanPlayerAct()) {
        CInteractItem *item = nullptr;
        // The object she walks to comes first, then the best item to look at, then the automatic
        // direction. On the way into a warp she looks at neither.
        if (m_WalkingToObject && !m_WalkingToWarp) {
            toward(m_ReferencePoint);
            m_LookingAtTarget = true;
        } else if (!m_WalkingToWarp && (item = g_InteractManager.GetBestLookItem()) != nullptr) {
            toward(PositionOf(item->GetObject()));
            g_InteractManager.SetCurrentItem(item);
            m_LookingAtTarget = true;
        } else {
            direction = GetAutoLookDirection();
            // In a close-up the current item is left as it is, although there is nothing to look
            // at.
            if (!IsCloseUp())
                g_InteractManager.SetCurrentItem(nullptr);
            m_LookingAtTarget = false;
        }
    } else {
        if (m_LookAtCustom)
            toward(m_LookAtTarget);
        else
            direction = GetAutoLookDirection();
        g_InteractManager.SetCurrentItem(nullptr);
    }
    // Head control is taken at once but given back late: the timer must first reach 1000 without a
    // point to look at and with both layer values at 0. Looking at something again restarts it,
    // and at 1000 it stops, so the release happens once.
    if (atPoint || m_LayerCurrent[0] != 0.0f || m_LayerCurrent[1] != 0.0f) {
        SetHeadControl(true);
        m_HeadBlendTime = 0.0f;
    } else if (m_HeadBlendTime < 1000.0f) {
        m_HeadBlendTime += PersoFrameTime();
        if (m_HeadBlendTime >= 1000.0f) {
            m_HeadBlendTime = 1000.0f;
            SetHeadControl(false);
        }
    }
    return direction;
}
