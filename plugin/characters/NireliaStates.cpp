// The heroine's own gestures, states 32 to 59: stairs and ladders climbed a
// counted number of steps, the coat she takes an object out of or puts it
// back into, a surprise, and the phone she holds, raises and lowers.

#include "plugin/characters/Nirelia.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/core/PlayerControl.h"
#include "shared/DebugLog.h"

#include "engine/CKAll.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The rise of one step that the stair animations carry themselves.
constexpr float kStairRise = 0.16772909f;

void SetActionInProgress(bool busy) {
    GetPlayerControl().SetActionInProgress(busy);
}

bool IsActionInProgress() {
    return GetPlayerControl().IsActionInProgress();
}

bool IsNamedPhone(const CK3dEntity *entity) {
    return entity && entity->GetName() && std::strcmp(entity->GetName(), "cellulaire") == 0;
}

} // namespace

// ---- Entry points -------------------------------------------------------------------------------

void CNirelia::BeginClimb(int steps, bool stairs, const VxVector &down, const VxVector &upper, bool doStop,
                          int firstState) {
    // Without a step to share the rise between, a stair with heights has no
    // step height: she does not start (its block goes on at once).
    if (stairs && steps <= 0 && (upper.y != 0.0f || down.y != 0.0f))
        return;
    // The stair animations already carry 0.16772909 per step, so only the rest of the real rise is
    // shared out. A rise of 2.0 over 10 steps leaves (2.0 - 1.6772909) / 10, about 0.032 a step; a
    // flight flatter than the animations gives a negative value. Ladders keep 0.
    float correction = 0.0f;
    if (stairs && (upper.y != 0.0f || down.y != 0.0f))
        correction = (upper.y - down.y - static_cast<float>(steps) * kStairRise) / static_cast<float>(steps);
    // Heights that are no numbers would carry her off the floor for good.
    if (!std::isfinite(correction)) {
        Assert("CNirelia::BeginClimb: The activation heights give no step height");
        return;
    }
    // Keeping her on the floor would work against the climb, so it is switched off until Finish or
    // RunOut switches it on again. The refusals above return before this line and leave the
    // setting as it was.
    g_FloorManager.SetKeepOnFloor(this, false);
    // Every count below 1 climbs alike; held at 0 so that counting down
    // never runs past the smallest int.
    m_StepsLeft = std::max(steps, 0);
    m_DoStopAnimation = doStop;
    const int first = stairs ? 34 : 42;
    // Of the eight slots only the first and the fifth repeat: 34 and 38 for stairs, 42 and 46 for
    // ladders, which the loop states play. Writing false to the others matters too, since
    // StateLadderFirst can leave slot 43 or 47 looping.
    for (int slot = first; slot <= first + 7; ++slot)
        m_Slots[static_cast<std::size_t>(slot)].SetLoop(slot == first || slot == first + 4);
    m_StepHeightCorrection = correction;
    m_WalkingToObject = false;
    SetActionInProgress(true);
    ChangeState(firstState);
}

// With a stop animation the entry, the loop and the stop share the count. For 3 steps the entry
// adds one height and leaves 2, the first foot in the loop adds one and leaves 1, and the stop
// adds the third.
void CNirelia::BeginStairClimb(int steps, bool up, const VxVector &down, const VxVector &upper, bool doStop) {
    if (steps < 2)
        Assert("CNirelia::BeginStairClimb: Must climb 2 or more steps");
    BeginClimb(steps, true, down, upper, doStop, up ? kStateStairUpFirst : kStateStairDownFirst);
}

void CNirelia::ResumeStairClimb(int steps, bool up, const VxVector &down, const VxVector &upper,
                                bool doStop) {
    if (steps <= 0)
        Assert("CNirelia::ResumeStairClimb: Must climb 1 or more steps");
    // One last step with a stop goes straight to the stop state, which adds that step's height
    // itself. In the other cases the climb resumes in the loop, without the entry animation.
    const bool last = steps == 1 && doStop;
    const int state = up ? (last ? kStateStairUpStopRight : kStateStairUp)
                         : (last ? kStateStairDownStopRight : kStateStairDown);
    BeginClimb(steps, true, down, upper, doStop, state);
}

void CNirelia::BeginLadderClimb(int steps, bool up, const VxVector &down, const VxVector &upper,
                                bool doStop) {
    if (steps < 2)
        Assert("CNirelia::BeginLadderClimb: Must climb 2 or more steps");
    // Ladder stops begin with 2 steps left, not 1. For 5 steps with a stop the entry leaves 4, the
    // first hand in the loop leaves 3, and the second hand leaves 2 and picks the stop.
    BeginClimb(steps, false, down, upper, doStop, up ? kStateLadderUpFirst : kStateLadderDownFirst);
}

void CNirelia::ResumeLadderClimb(int steps, bool up, const VxVector &down, const VxVector &upper,
                                 bool doStop) {
    if (steps < 3)
        Assert("CNirelia::ResumeLadderClimb: Must climb 3 or more steps");
    // The limit is 3 because that is also the largest count at which StateLadderFirst turns to a
    // stop instead of the loop.
    const bool last = steps == 3 && doStop;
    const int state = up ? (last ? kStateLadderUpStopRight : kStateLadderUp)
                         : (last ? kStateLadderDownStopRight : kStateLadderDown);
    BeginClimb(steps, false, down, upper, doStop, state);
}

void CNirelia::EnterGesture(int state) {
    // Before her first scene she has no body to gesture with: the state
    // waits for her first frame.
    if (m_Character)
        ChangeState(state);
    else
        SetState(state);
}

void CNirelia::TakeOutPhone() {
    EnterGesture(kStatePhoneTakeOut);
}

void CNirelia::PutAwayPhone() {
    // StatePhoneRaise ends in the idle state with the phone still at her ear, so idle counts as
    // raised here. She lowers the phone first, and m_StateAfterTakeOut tells StatePhone to go on
    // to putting it away instead of holding it.
    if (m_State == kStateIdle || m_State == kStatePhoneAtEar) {
        m_StateAfterTakeOut = kStatePhonePutAway;
        EnterGesture(kStatePhoneLower);
    } else {
        EnterGesture(kStatePhonePutAway);
    }
}

void CNirelia::RaisePhoneToEar() {
    // The dial state reads this when its animation ends: kStatePhoneRaise takes her on to the ear,
    // while any other value leaves her holding the phone.
    m_StateAfterTakeOut = kStatePhoneRaise;
    EnterGesture(kStatePhoneDial);
}

void CNirelia::EndCall(bool putAway) {
    if (putAway)
        GetHeroineScreens().StartPhonePutAway();
    else
        EnterGesture(kStatePhoneLower);
}

void CNirelia::PutAwayPhoneAtOnce() {
    constexpr int kPhoneAtEarSlot = 55;
    // The range test relies on the phone states being numbered without a foreign state between
    // take-out and lower. The state alone is not enough: during the coat gestures the held phone
    // gives it away, and after a raise only the idle animation in slot 55 does.
    const bool gesture = m_State >= kStatePhoneTakeOut && m_State <= kStatePhoneLower;
    const CK3dEntity *held = m_HeldObject;
    if (!gesture && !IsNamedPhone(held) && m_IdleAnimation != kPhoneAtEarSlot)
        return;
    if (CK3dEntity *phone = m_Phone)
        phone->Show(CKHIDE);
    m_HeldObject.Clear();
    // As when her hands come back from the coat.
    if (m_OpenPanelAfterTakeOut) {
        m_OpenPanelAfterTakeOut = false;
        GetHeroineScreens().CloseInventory();
    }
    GetPlayerControl().SetPhoneClosing(false);
    m_WalkingToObject = false;
    SetActionInProgress(false);
    // Slot 55 left as the idle animation would keep the phone pose while she idles, and would make
    // the test at the top pass again on the next call.
    SetIdleAnimation(0);
    SetState(kStateIdle);
    PlayAnimation(0, 0.0f);
}

// ---- Shared pieces ------------------------------------------------------------------------------

void CNirelia::RequestIfNeeded(int slot) {
    // The request is skipped while the slot's animation is already the active one. If the
    // character or the animation is missing it is still made, so RequestAnimation gets to deal
    // with that case.
    CKCharacter *character = m_Character;
    CKKeyedAnimation *animation = GetAnimationObject(slot);
    if (!animation || !character || character->GetActiveAnimation() != animation)
        RequestAnimation(slot, true);
}

// A gesture whose slot has no animation (unnamed, or its file missing)
// never reports an end: it would hold her, and the action-in-progress flag
// with her, for good. Such a gesture is over at once.
bool CNirelia::GestureEnded(int slot) {
    return !HasPlayableAnimation(slot) || IsAnimationFinished(slot);
}

// The correction is always measured from the lower to the upper height, so going down subtracts
// it. With 0.03 a step, three steps down lower her by 0.09 beyond what the animations do.
void CNirelia::StepHeight(bool up) {
    if (m_StepHeightCorrection == 0.0f)
        return;
    VxVector position = GetPosition();
    position.y += up ? m_StepHeightCorrection : -m_StepHeightCorrection;
    PlaceAt(position);
}

// Ends a climb that played its stop animation. Unlike RunOut it also sets m_CurrentAnimation to
// -1, so the stop's slot is no longer recorded as the current one.
void CNirelia::Finish() {
    g_FloorManager.SetKeepOnFloor(this, true);
    m_WalkingToObject = false;
    SetActionInProgress(false);
    m_CurrentAnimation = -1;
    SetState(kStateIdle);
}

void CNirelia::RunOut() {
    g_FloorManager.SetKeepOnFloor(this, true);
    m_WalkingToObject = false;
    SetActionInProgress(false);
    SetState(kStateIdle);
}

// Without a stop animation the player gets control back as soon as the count reaches 0, one count
// before RunOut ends the climb. The flag test keeps later calls from clearing m_WalkingToObject
// again.
void CNirelia::Release() {
    if (m_StepsLeft < 1 && IsActionInProgress()) {
        m_WalkingToObject = false;
        SetActionInProgress(false);
    }
}

// Returns true only when the climb has run out and the caller must leave at once. Choosing a stop
// state also returns false, so callers that go on have to compare m_State themselves. For stairs
// the height is added before either decision, so the counted step keeps its share.
bool CNirelia::CountStep(bool stairs, bool up, int stopLimit, int stopState) {
    --m_StepsLeft;
    if (stairs)
        StepHeight(up);
    if (!m_DoStopAnimation) {
        Release();
        if (m_StepsLeft < 0) {
            RunOut();
            return true;
        }
    } else if (m_StepsLeft <= stopLimit) {
        SetState(stopState);
    }
    return false;
}

// ---- Dispatch -----------------------------------------------------------------------------------

bool CNirelia::ExecuteSpecialState() {
    // States not listed here fall through to StatePhone, and those it does not know either go on
    // to CPerso::ExecuteState. A new gesture state therefore needs its own case, or it is treated
    // as a base state.
    switch (m_State) {
    case kStateStairUp:
        return StateStairLoop(true);
    case kStateStairUpFirst:
        return StateStairFirst(true);
    case kStateStairUpStopRight:
        return StateStairStop(36, true);
    case kStateStairUpStopLeft:
        return StateStairStop(37, true);
    case kStateStairDown:
        return StateStairLoop(false);
    case kStateStairDownFirst:
        return StateStairFirst(false);
    case kStateStairDownStopRight:
        return StateStairStop(40, false);
    case kStateStairDownStopLeft:
        return StateStairStop(41, false);
    case kStateLadderUp:
        return StateLadderLoop(true);
    case kStateLadderUpFirst:
        return StateLadderFirst(true);
    case kStateLadderUpStopRight:
        return StateLadderStop(44);
    case kStateLadderUpStopLeft:
        return StateLadderStop(45);
    case kStateLadderDown:
        return StateLadderLoop(false);
    case kStateLadderDownFirst:
        return StateLadderFirst(false);
    case kStateLadderDownStopRight:
        return StateLadderStop(48);
    case kStateLadderDownStopLeft:
        return StateLadderStop(49);
    case kStateCoatPutIn:
    case kStateCoatBringOut:
    case kStateCoatReach:
    case kStateCoatHandsBack:
    case kStateSurprise:
        return StateCoat(m_State);
    default:
        return StatePhone(m_State);
    }
}

// ---- Stairs -------------------------------------------------------------------------------------

bool CNirelia::StateStairFirst(bool up) {
    const int slot = up ? 35 : 39;
    RequestIfNeeded(slot);
    if (!IsAnimationFinished(slot))
        return true;
    const int stop = up ? kStateStairUpStopRight : kStateStairDownStopRight;
    const int loop = up ? kStateStairUp : kStateStairDown;
    // With 2 steps left the entry takes one and the stop takes the other, so the loop is skipped.
    // Each of the two adds its own height.
    if (m_DoStopAnimation && m_StepsLeft <= 2) {
        --m_StepsLeft;
        StepHeight(up);
        SetState(stop);
        return true;
    }
    --m_StepsLeft;
    // Running out comes before StepHeight, so a climb begun with 0 steps goes to -1 here and ends
    // without being moved.
    if (!m_DoStopAnimation) {
        Release();
        if (m_StepsLeft < 0) {
            RunOut();
            return true;
        }
    }
    StepHeight(up);
    SetState(loop);
    return true;
}

bool CNirelia::StateStairLoop(bool up) {
    const int slot = up ? 34 : 38;
    const float firstFoot = up ? 7.0f : 6.0f;
    const float secondFoot = up ? 13.0f : 14.0f;
    const int firstStop = up ? kStateStairUpStopLeft : kStateStairDownStopLeft;
    const int secondStop = up ? kStateStairUpStopRight : kStateStairDownStopRight;
    // Each cycle of the loop counts two steps, one per foot, and the foot that brings the count to
    // 1 decides which stop animation follows.
    if (HasPassedFrame(slot, firstFoot) && CountStep(true, up, 1, firstStop))
        return true;
    // The first foot may just have chosen a stop. Going on would request the loop animation over
    // it and could count a step too many at the second foot.
    if (m_State != (up ? kStateStairUp : kStateStairDown))
        return true;
    RequestAnimation(slot, true);
    if (HasPassedFrame(slot, secondFoot))
        CountStep(true, up, 1, secondStop);
    return true;
}

bool CNirelia::StateStairStop(int slot, bool up) {
    RequestIfNeeded(slot);
    if (IsAnimationFinished(slot)) {
        // The last height is added before Finish, while keeping on the floor is still switched
        // off.
        StepHeight(up);
        Finish();
    }
    return true;
}

// ---- Ladders ------------------------------------------------------------------------------------

bool CNirelia::StateLadderFirst(bool up) {
    const int slot = up ? 43 : 47;
    const float hold = up ? 26.0f : 54.5f;
    const int stop = up ? kStateLadderUpStopRight : kStateLadderDownStopRight;
    const int loop = up ? kStateLadderUp : kStateLadderDown;
    // At this frame a climb without a stop holds in the entry slot: it is set to loop and the
    // player gets control back. With a stop and at most 3 steps left she leaves for the stop here,
    // without waiting for the animation's end.
    if (HasPassedFrame(slot, hold)) {
        if (!m_DoStopAnimation) {
            m_Slots[static_cast<std::size_t>(slot)].SetLoop(true);
            m_WalkingToObject = false;
            SetActionInProgress(false);
            return true;
        }
        if (m_StepsLeft <= 3) {
            --m_StepsLeft;
            SetState(stop);
            return true;
        }
    }
    RequestIfNeeded(slot);
    if (!IsAnimationFinished(slot))
        return true;
    --m_StepsLeft;
    if (!m_DoStopAnimation) {
        Release();
        if (m_StepsLeft < 0) {
            RunOut();
            return true;
        }
    }
    SetState(loop);
    return true;
}

bool CNirelia::StateLadderLoop(bool up) {
    const int slot = up ? 42 : 46;
    const float firstHand = up ? 12.0f : 15.0f;
    const float secondHand = up ? 24.0f : 30.0f;
    // Going down, the first hand leads to the right stop and the second to the left, the reverse
    // of going up. The frame marks differ as well, so the two directions cannot share one table.
    const int firstStop = up ? kStateLadderUpStopLeft : kStateLadderDownStopRight;
    const int secondStop = up ? kStateLadderUpStopRight : kStateLadderDownStopLeft;
    const int state = m_State;
    if (HasPassedFrame(slot, firstHand) && CountStep(false, up, 2, firstStop))
        return true;
    if (m_State == state && HasPassedFrame(slot, secondHand) && CountStep(false, up, 2, secondStop))
        return true;
    // Once a stop state has been chosen the loop animation must not be requested again, hence the
    // comparison with the state saved on entry.
    if (m_State == state)
        RequestAnimation(slot, true);
    return true;
}

// No height is added here, unlike on stairs, because BeginClimb leaves the correction at 0 for
// ladders.
bool CNirelia::StateLadderStop(int slot) {
    RequestIfNeeded(slot);
    if (IsAnimationFinished(slot))
        Finish();
    return true;
}

// ---- Coat and surprise ----------------------------------------------------------------------

bool CNirelia::StateCoat(int state) {
    CK3dEntity *held = m_HeldObject;
    switch (state) {
    case kStateCoatPutIn:
        RequestAnimation(50, true);
        if (GestureEnded(50)) {
            // Other objects are detached from her, keeping their place in the world, while the
            // phone keeps its parent. m_HeldObject stays set because the hands-back state still
            // has to tell whether it was the phone.
            if (held && !IsNamedPhone(held))
                held->SetParent(nullptr, true);
            if (held)
                held->Show(CKHIDE);
            SetState(kStateCoatHandsBack);
        }
        return true;
    case kStateCoatBringOut:
        if (HasPassedFrame(51, 1.0f) && held)
            held->Show(CKSHOW);
        RequestAnimation(51, true);
        if (GestureEnded(51)) {
            // m_OpenPanelAfterTakeOut is read but not cleared: it stays set while she holds the
            // phone, so that putting it away closes the inventory.
            if (IsNamedPhone(held) && m_OpenPanelAfterTakeOut)
                GetHeroineScreens().SetPhonePanelVisible(true);
            SetState(m_StateAfterTakeOut);
        }
        return true;
    case kStateCoatReach:
        RequestAnimation(52, true);
        if (GestureEnded(52))
            SetState(kStateCoatBringOut);
        return true;
    case kStateCoatHandsBack:
        RequestAnimation(53, true);
        if (GestureEnded(53)) {
            if (IsNamedPhone(held) && m_OpenPanelAfterTakeOut) {
                m_OpenPanelAfterTakeOut = false;
                GetHeroineScreens().CloseInventory();
            }
            // The phone is back in her coat: no longer being put away, so
            // the open inventory darkens the scene again.
            if (IsNamedPhone(held))
                GetPlayerControl().SetPhoneClosing(false);
            m_HeldObject.Clear();
            m_WalkingToObject = false;
            SetActionInProgress(false);
            SetState(kStateIdle);
        }
        return true;
    default: // the surprise
        RequestAnimation(33, true);
        if (GestureEnded(33))
            SetState(kStateIdle);
        return true;
    }
}

// ---- Phone ------------------------------------------------------------------------------------

bool CNirelia::StatePhone(int state) {
    // This runs ahead of the switch, so it also applies to states that are handed on to CPerso.
    m_WalkingToObject = false;
    switch (state) {
    case kStatePhoneTakeOut:
    case kStatePhonePutAway:
        // Both gestures go through the coat states, which work on m_HeldObject. Taking out runs
        // reach, bring out, holding; putting away runs put in, hands back, idle. Without a phone
        // the gesture ends at once, and the closing flag is dropped as well when she was putting
        // it away.
        m_HeldObject = m_Phone.Get();
        if (!m_Phone) {
            SetActionInProgress(false);
            if (state == kStatePhonePutAway)
                GetPlayerControl().SetPhoneClosing(false);
            SetState(kStateIdle);
            return true;
        }
        SetActionInProgress(true);
        if (state == kStatePhoneTakeOut) {
            m_StateAfterTakeOut = kStatePhoneHolding;
            SetState(kStateCoatReach);
        } else {
            SetIdleAnimation(0);
            SetState(kStateCoatPutIn);
        }
        return true;
    case kStatePhoneHolding:
    case kStatePhoneAtEar:
        // Holding the phone or having it at her ear is a resting pose, so the player may act
        // during it. This also releases the flag that the take-out, dial and lower gestures leave
        // set.
        SetActionInProgress(false);
        RequestAnimation(state == kStatePhoneHolding ? 54 : 55, true);
        return true;
    case kStatePhoneDial:
        SetActionInProgress(true);
        RequestIfNeeded(56);
        if (GestureEnded(56))
            SetState(m_StateAfterTakeOut == kStatePhoneRaise ? kStatePhoneRaise : kStatePhoneHolding);
        return true;
    case kStatePhoneRaise:
        SetActionInProgress(true);
        RequestIfNeeded(57);
        if (GestureEnded(57)) {
            SetActionInProgress(false);
            // She returns to the idle state, but with slot 55 as her idle animation, so the phone
            // stays at her ear. Running the base state now handles idle in this same frame instead
            // of one frame later.
            SetIdleAnimation(55);
            m_CurrentAnimation = -1;
            SetState(kStateIdle);
            CPerso::ExecuteState();
        }
        return true;
    case kStatePhoneLower:
        SetActionInProgress(true);
        RequestIfNeeded(58);
        if (GestureEnded(58)) {
            // Only PutAwayPhone leaves this value, and the action flag then stays set until her
            // hands are back from the coat. Otherwise she ends up holding the phone with its panel
            // shown, and the idle animation returns to slot 0.
            if (m_StateAfterTakeOut == kStatePhonePutAway) {
                SetState(kStatePhonePutAway);
            } else {
                SetState(kStatePhoneHolding);
                GetHeroineScreens().ShowPhonePanel();
                SetIdleAnimation(0);
            }
        }
        return true;
    default:
        return CPerso::ExecuteState();
    }
}
