// The character's state machine: each state asks for an animation slot and
// moves on when its animation ends or the movement requests change.

#include "plugin/characters/Perso.h"

#include "plugin/characters/PersoSupport.h"
#include "plugin/core/PlayerControl.h"
#include "shared/DebugLog.h"

#include <numbers>

// Only records the state; its handler runs at the next ExecuteState. Use ChangeState when it must
// act at once.
void CPerso::SetState(int state) {
    m_State = state;
}

void CPerso::ChangeState(int state) {
    // The new handler runs inside this call and may itself change state again, as the fallbacks
    // for unnamed slots do. Callers should therefore return right after it.
    SetState(state);
    ExecuteState();
}

// Runs the handler of the current state. True means that a handler ran or a request started a
// movement; false means that the character rests, in which case the idle part below chooses what
// to play.
bool CPerso::ExecuteState() {
    switch (m_State) {
    case kStateIdle:
        break;
    case kStateWalkStart:
        return StateWalkStart();
    case kStateWalking:
        return StateWalking();
    case kStateWalkStopLeft:
        return StateWalkStopLeft();
    case kStateWalkStopRight:
        return StateWalkStopRight();
    case kStateWalkStopLong:
        return StateWalkStopLong();
    case kStateTurnLeft:
        return StateTurnLeft();
    case kStateTurnRight:
        return StateTurnRight();
    case kStateTurn180Left:
        return StateTurn180Left();
    case kStateTurn180Right:
        return StateTurn180Right();
    case kStateRunStart:
        return StateRunStart();
    case kStateRunning:
        return StateRunning();
    case kStateRunStopLeft:
        return StateRunStopLeft();
    case kStateRunStopRight:
        return StateRunStopRight();
    case kStateAdjustForwardLeft:
        return StateAdjustForwardLeft();
    case kStateAdjustForward:
        return StateAdjustForward();
    case kStateAdjustForwardRight:
        return StateAdjustForwardRight();
    case kStateAdjustRight:
        return StateAdjustRight();
    case kStateAdjustBackRight:
        return StateAdjustBackRight();
    case kStateAdjustBack:
        return StateAdjustBack();
    case kStateAdjustBackLeft:
        return StateAdjustBackLeft();
    case kStateAdjustLeft:
        return StateAdjustLeft();
    case kStateWalkStartTurnLeft1:
        return StateWalkStartTurnLeft1();
    case kStateWalkStartTurnRight1:
        return StateWalkStartTurnRight1();
    case kStateWalkStartTurnLeft2:
        return StateWalkStartTurnLeft2();
    case kStateWalkStartTurnRight2:
        return StateWalkStartTurnRight2();
    case kStateWalkStartTurnLeft3:
        return StateWalkStartTurnLeft3();
    case kStateWalkStartTurnRight3:
        return StateWalkStartTurnRight3();
    case kStateWalkStartTurn180:
        return StateWalkStartTurn180();
    default:
        Assert("CPerso::ExecuteState: Perso '%s' is in an unknowm state (%i)", m_Name.c_str(), m_State);
        break;
    }
    if (ChooseIdleTransition())
        return true;
    // Without a current animation (-1) the idle one is used.
    const int slot = m_CurrentAnimation != -1 ? m_CurrentAnimation : m_IdleAnimation;
    const CAnimationData *data = GetSlot(slot);
    if (!data)
        return false;
    CKCharacter *character = m_Character;
    CKKeyedAnimation *animation = data->GetAnimation();
    // A one-shot animation that is already active is not asked for again, so it can stay at its
    // end.
    if (!data->m_Loop && animation && character && character->GetActiveAnimation() == animation)
        return false;
    m_PendingAnimation = slot;
    return false;
}

// A walk comes before a half turn, and a half turn before a plain turn. When both sides are
// requested, the left one is taken.
bool CPerso::ChooseIdleTransition() {
    if (m_Requests.walk)
        ChangeState(m_Requests.run ? kStateRunStart : kStateWalkStart);
    else if (m_Requests.halfTurn)
        ChangeState(m_Requests.turnLeft ? kStateTurn180Left : kStateTurn180Right);
    else if (m_Requests.turnLeft)
        ChangeState(kStateTurnLeft);
    else if (m_Requests.turnRight)
        ChangeState(kStateTurnRight);
    else
        return false;
    return true;
}

bool CPerso::IsAnimationFinished(int slot) {
    const CAnimationData *data = GetSlot(slot);
    CKKeyedAnimation *animation = data ? data->GetAnimation() : nullptr;
    CKCharacter *character = m_Character;
    // Another animation is active, so the end flags are cleared and the slot can report an end the
    // next time it plays.
    if (!animation || !character || character->GetActiveAnimation() != animation) {
        m_EndReported = m_EndHeld = false;
        return false;
    }
    // The end is reported a fifteenth of a second early: at 30 frames per second that is two
    // frames, so an animation of length 40 counts as finished from frame 38.
    if (animation->GetFrame() >= animation->GetLength() - animation->GetLinkedFrameRate() * (1.0f / 15.0f)) {
        // While the end is held, the slot answers no, even though the frame is past the threshold.
        if (m_EndHeld)
            return false;
        m_EndReported = true;
        return true;
    }
    m_EndReported = m_EndHeld = false;
    return false;
}

void CPerso::CancelMoveRequests() {
    m_Requests.walk = m_Requests.halfTurn = m_Requests.turnLeft = m_Requests.turnRight = false;
    // These are the walk start and the two short walk stops. With looping off they can run to
    // their end instead of starting over. The run request is left alone, as the states read it
    // only together with walk.
    m_Slots[6].SetLoop(false);
    m_Slots[14].SetLoop(false);
    m_Slots[15].SetLoop(false);
}

void CPerso::UpdateInPlaceTurn() {
    const CAnimationData *data = GetSlot(m_CurrentAnimation);
    if (!data || !data->m_Steerable || !(m_Requests.turnLeft || m_Requests.turnRight))
        return;
    // The speed is in degrees per thirtieth of a second: at a speed of 2, a frame of 33.3 ms turns
    // the character by about 2 degrees, here in radians.
    const float step = PersoFrameTime() * 30.0f * m_InPlaceTurnSpeed * std::numbers::pi_v<float> / 180000.0f;
    // Right wins if both sides are requested. Only the request acted on is cleared, so the turn
    // goes on only while it is renewed.
    if (m_Requests.turnRight) {
        RotateCharacter(-step);
        m_Requests.turnRight = false;
    } else {
        RotateCharacter(step);
        m_Requests.turnLeft = false;
    }
}

// ---- Handlers ----------------------------------------------------------------------------------

bool CPerso::OneShot(int slot) {
    RequestAnimation(slot, true);
    // A slot with no animation (unnamed, or its file missing) never reports
    // an end: the state would hold the character for good, deaf to every
    // later walk order. Its walk goes on to the alignment without it.
    if (!HasPlayableAnimation(slot) || IsAnimationFinished(slot))
        SetState(kStateIdle);
    return true;
}

bool CPerso::StateWalkStart() {
    if (!IsSlotNamed(6)) {
        // Goes straight to walking while the request is still set. Clearing it first would make
        // StateWalking drop to idle.
        if (m_Requests.walk)
            ChangeState(kStateWalking);
    } else {
        CKCharacter *character = m_Character;
        CKKeyedAnimation *animation = GetAnimationObject(6);
        // Asked for only while it is not the active animation, so a start under way is not
        // requested again.
        if (!animation || !character || character->GetActiveAnimation() != animation)
            RequestAnimation(6, true);
        if (IsAnimationFinished(6))
            SetState(kStateWalking);
    }
    // Each request is good for one step: whoever wants the walk to go on must set it again before
    // the next one.
    m_Requests.walk = false;
    return true;
}

bool CPerso::StateWalking() {
    if (m_Requests.walk && m_Requests.run) {
        // With mouse control the run goes through its start animation; otherwise it begins
        // directly.
        ChangeState(GetPlayerControl().IsMouseControl() ? kStateRunStart : kStateRunning);
        return true;
    }
    // A pending half turn also keeps the walk going, even without a new walk request.
    if (m_Requests.walk || m_Requests.halfTurn) {
        RequestAnimation(5, true);
        m_Requests.walk = false;
        return true;
    }
    SetState(kStateIdle);
    return true;
}

bool CPerso::StateWalkStopLeft() {
    return OneShot(15);
}

bool CPerso::StateWalkStopRight() {
    return OneShot(14);
}

bool CPerso::StateWalkStopLong() {
    return OneShot(16);
}

// Keeps turning while the matching request is renewed and no walk is asked for. Otherwise it goes
// idle, and the next ExecuteState starts whatever is wanted then.
bool CPerso::TurnInPlace(int slot, bool left) {
    if (!IsSlotNamed(slot)) {
        // Without an animation the state is left only for a walk; a turn request stays set for
        // other code such as UpdateInPlaceTurn.
        if (m_Requests.walk)
            ChangeState(kStateWalkStart);
        return true;
    }
    RequestAnimation(slot, true);
    bool &request = left ? m_Requests.turnLeft : m_Requests.turnRight;
    if (request && !m_Requests.walk)
        request = false;
    else
        SetState(kStateIdle);
    return true;
}

bool CPerso::StateTurnLeft() {
    return TurnInPlace(17, true);
}

bool CPerso::StateTurnRight() {
    return TurnInPlace(18, false);
}

bool CPerso::HalfTurn(int slot, int fallback) {
    if (!IsSlotNamed(slot)) {
        // Falls back to the plain turn on the same side.
        ChangeState(fallback);
        return true;
    }
    RequestAnimation(slot, true);
    if (IsAnimationFinished(slot)) {
        // Cleared before going idle, or ChooseIdleTransition would start the same half turn again.
        m_Requests.halfTurn = false;
        SetState(kStateIdle);
    }
    return true;
}

bool CPerso::StateTurn180Left() {
    return HalfTurn(19, kStateTurnLeft);
}

bool CPerso::StateTurn180Right() {
    return HalfTurn(20, kStateTurnRight);
}

bool CPerso::StateRunStart() {
    RequestAnimation(22, true);
    // On the last frame the walk request is deliberately left set: StateRunning needs walk and run
    // together, or it goes idle.
    if (IsAnimationFinished(22))
        SetState(kStateRunning);
    else
        m_Requests.walk = false;
    return true;
}

bool CPerso::StateRunning() {
    if (m_Requests.walk && m_Requests.run) {
        RequestAnimation(21, true);
        m_Requests.walk = false;
    } else {
        // If only the run request was dropped, walk is still set and the idle state turns it into
        // a walk start.
        SetState(kStateIdle);
    }
    return true;
}

bool CPerso::StateRunStopLeft() {
    return OneShot(24);
}

bool CPerso::StateRunStopRight() {
    return OneShot(23);
}

bool CPerso::StateAdjustForwardLeft() {
    // The eight adjustment slots, 25 to 32, go clockwise from forward left to left.
    return OneShot(25);
}

bool CPerso::StateAdjustForward() {
    return OneShot(26);
}

bool CPerso::StateAdjustForwardRight() {
    return OneShot(27);
}

bool CPerso::StateAdjustRight() {
    return OneShot(28);
}

bool CPerso::StateAdjustBackRight() {
    return OneShot(29);
}

bool CPerso::StateAdjustBack() {
    return OneShot(30);
}

bool CPerso::StateAdjustBackLeft() {
    return OneShot(31);
}

bool CPerso::StateAdjustLeft() {
    return OneShot(32);
}

// Starts a walk with a turn built in. An unnamed slot passes to a smaller turn: for the left side
// slot 12 falls back to 10, then 8, then the plain walk start. Each hop needs a walk request,
// without which the state waits.
bool CPerso::WalkStartTurn(int slot, int fallback, bool left) {
    if (!IsSlotNamed(slot)) {
        if (m_Requests.walk)
            ChangeState(fallback);
        return true;
    }
    // A run request gives up the turning start at once.
    if (m_Requests.walk && m_Requests.run) {
        ChangeState(kStateRunStart);
        return true;
    }
    RequestAnimation(slot, true);
    if (IsAnimationFinished(slot)) {
        (left ? m_Requests.turnLeft : m_Requests.turnRight) = false;
        // The walk request is not consumed in this state, so StateWalking can still find it on the
        // next step.
        SetState(kStateWalking);
    }
    return true;
}

bool CPerso::StateWalkStartTurnLeft1() {
    // Left turns use the even slots 8, 10 and 12, right turns the odd ones 7, 9 and 11.
    return WalkStartTurn(8, kStateWalkStart, true);
}

bool CPerso::StateWalkStartTurnRight1() {
    return WalkStartTurn(7, kStateWalkStart, false);
}

bool CPerso::StateWalkStartTurnLeft2() {
    return WalkStartTurn(10, kStateWalkStartTurnLeft1, true);
}

bool CPerso::StateWalkStartTurnRight2() {
    return WalkStartTurn(9, kStateWalkStartTurnRight1, false);
}

bool CPerso::StateWalkStartTurnLeft3() {
    return WalkStartTurn(12, kStateWalkStartTurnLeft2, true);
}

bool CPerso::StateWalkStartTurnRight3() {
    return WalkStartTurn(11, kStateWalkStartTurnRight2, false);
}

bool CPerso::StateWalkStartTurn180() {
    if (!IsSlotNamed(13)) {
        // Any half turn not marked as left goes to the right.
        ChangeState(m_Requests.turnLeft ? kStateTurn180Left : kStateTurn180Right);
        return true;
    }
    RequestAnimation(13, true);
    if (IsAnimationFinished(13)) {
        m_Requests.halfTurn = false;
        // If the walk request is gone by the end of the turn, the character makes a left stop
        // instead of taking a step.
        SetState(m_Requests.walk ? kStateWalking : kStateWalkStopLeft);
    }
    return true;
}
