// "CharacterCurveFollowV4": a registered character walks a curve with a start
// animation, a walk loop and a stop animation. On "In" it plans how many loop
// cycles fit so that the stop ends at the curve's end, and spreads what is
// left over the walk as a small slide of its own; each "Loop In" steps the
// animations, the slide and the turn along the curve.

#include "plugin/characters/CurveFollowing.h"
#include "plugin/characters/PersoSupport.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Walks a registered character along a curve with three kinds of animation, planned once and then
// stepped. Start measures how far the animations travel, picks the stop and the number of loops
// that come closest to the curve's length, and saves the plan in local parameters. Step reads them
// back on every "Loop In": StepAnimations moves the state machine on, then a small slide spreads
// the leftover distance, and the character is turned to the curve. A total time of zero marks a
// walk without a plan, which ends by distance instead.
constexpr CKGUID kCharacterCurveFollowV4Guid{0x252857bd, 0x71890811};
// The engine maker's curve blocks are declared so.
constexpr CKDWORD kCurveFollowFlags = CKBEHAVIOR_TARGETABLE | 0x00010000;
// Animations are registered at this rate, and the same figure turns frames into seconds: 45 frames
// last 3 seconds.
constexpr float kFps = 15.0f;
// The starting value for the best leftover, large so that a real candidate beats it. It is stored
// as the adjustment when no stop is chosen, but the total time is then zero and Step never applies
// it.
constexpr float kNoPlan = 99999.0f;
enum Inputs { kIn, kLoopIn };
enum Outputs { kOut, kLoopOut };
// Indexes of the input parameters; the order has to follow the DeclareInParameter calls in the
// prototype.
enum Params {
    kCurve,
    kDirection,
    kStartPosition,
    kStartAnim,
    kLoopAnim,
    kStopGName,
    kFrameG,
    kStopDName,
    kFrameD
};
// Indexes of the local parameters. A new entry needs a matching DeclareLocalParameter at the same
// place, or later values are read from the wrong slot.
enum Locals {
    kState,
    kStopStyle,
    kTravelled,
    kTotalTime,
    kAdjustment,
    kStopFrame,
    kLengthBeforeStop,
    kStartIndex,
    kLoopIndex,
    kStopIndex,
    kLoopsRemaining,
    kPosition,
    kHasCountedLastFrame,
};
// The states run in this order and do not go back; a walk without a start animation begins at
// kLooping, and one without a stop stays there.
enum States { kStarting, kLooping, kLastLoop, kStopping };
enum StopStyles { kNoStop, kStopOnG, kStopOnD };

// A failed read gives 0, which stands for kStarting as a state and kNoStop as a stop style.
int LocalInt(const CKBehavior *behavior, int index) {
    int value = 0;
    behavior->GetLocalParameterValue(index, &value);
    return value;
}

float LocalFloat(const CKBehavior *behavior, int index) {
    float value = 0.0f;
    behavior->GetLocalParameterValue(index, &value);
    return value;
}

// The argument's type picks the overload, and the raw bytes are stored. A float local must be
// given a float: an int 1 would be read back as a number close to zero.
void SetLocal(CKBehavior *behavior, int index, int value) {
    behavior->SetLocalParameterValue(index, &value, sizeof value);
}

void SetLocal(CKBehavior *behavior, int index, float value) {
    behavior->SetLocalParameterValue(index, &value, sizeof value);
}

// One animation of the walk: its slot (-1 without) and engine animation.
struct WalkAnimation {
    int slot = -1;
    CKKeyedAnimation *animation = nullptr;
    // A missing animation counts as zero frames, so the planned time can be summed without checks.
    float Frames() const { return animation ? animation->GetLength() : 0.0f; }
};

// An empty name or a refused registration leaves the animation null. Callers test the animation,
// not the slot, because preloading can also yield none for a valid slot.
WalkAnimation Prepare(CPerso &perso, const std::string &name) {
    WalkAnimation walk;
    if (name.empty())
        return walk;
    walk.slot = perso.RegisterAnimation(name.c_str(), kFps, true, 0.0f, true);
    if (walk.slot >= 0)
        walk.animation = perso.PreloadAnimation(walk.slot);
    return walk;
}

struct Plan {
    int style = kNoStop;
    int loops = 0;
    // The distance left over, with its sign: positive when the animations fall short of the
    // curve's end, negative when they would overshoot it.
    float best = kNoPlan;
};

// The stop whose loops leave the least distance over; a tie keeps stop G.
void ConsiderStop(Plan &plan, int style, float rest, float loopTravel) {
    // The test below is written as a negation so that a quotient that is not a number is turned
    // away too, before the cast to int.
    const float whole = std::trunc(rest / loopTravel);
    // Beyond any real walk the count means nothing.
    if (!(std::fabs(whole) < 1e6f))
        return;
    const int first = std::abs(static_cast<int>(whole));
    // The whole count and the next one up are both tried, since overshooting a little can be
    // closer. With rest 7.5 and a loop of 2, three loops leave 1.5 and four leave -0.5, so four
    // are kept.
    for (int loops : {first, first + 1}) {
        const float r = rest - static_cast<float>(loops) * loopTravel;
        // The comparison is strict, so at equal distance the smaller count stays: rest 7 with a
        // loop of 2 leaves 1 or -1, and three loops are kept.
        if (std::fabs(r) < std::fabs(plan.best)) {
            plan.best = r;
            plan.loops = loops;
            plan.style = style;
        }
    }
}

// Plans the walk and starts its first animation. The loop animation is the only one required;
// start and both stops may be absent. The character is not moved onto the curve: travel is counted
// from where it stands.
int Start(CKBehavior *behavior, CPerso &perso, CKCharacter &character, const CKCurve &curve) {
    behavior->ActivateInput(kIn, false);
    behavior->ActivateOutput(kLoopOut);
    const WalkAnimation start = Prepare(perso, InputText(behavior, kStartAnim));
    const WalkAnimation loop = Prepare(perso, InputText(behavior, kLoopAnim));
    const WalkAnimation stopG = Prepare(perso, InputText(behavior, kStopGName));
    const WalkAnimation stopD = Prepare(perso, InputText(behavior, kStopDName));
    const int frameG = InputInt(behavior, kFrameG);
    const int frameD = InputInt(behavior, kFrameD);
    // Begins as the start animation's time, or zero without one; the loops and the stop are added
    // once the plan is known.
    float seconds = start.Frames() / kFps;
    if (!loop.animation) {
        Assert("CharacterCurveFollowV4 : Must specify a loop anim in script %s", OwnerScriptName(behavior));
        return kNoCharacter;
    }
    VxVector scale(1.0f, 1.0f, 1.0f);
    character.GetScale(&scale, true);
    const VxVector axis = InputVector(behavior, kDirection);
    // The length of the direction axis after scaling, which turns an animation's travel into
    // distance covered. With axis (0, 0, -1) and scale (1, 1, 2) it is 2, so a loop that travels
    // 1.5 covers 3.
    const float k =
        std::sqrt((scale.x * axis.x) * (scale.x * axis.x) + (scale.y * axis.y) * (scale.y * axis.y) +
                  (scale.z * axis.z) * (scale.z * axis.z));
    const float length = curve.GetLength();
    auto travel = [&](const WalkAnimation &walk) {
        return walk.animation ? GetAnimationTravelDistance(character, *walk.animation) * k : 0.0f;
    };
    const float startTravel = travel(start);
    const float loopTravel = travel(loop);
    if (start.animation) {
        perso.SetCurrentAnimation(start.slot);
    } else {
        // Without a start the walk begins with its loop.
        perso.SetCurrentAnimation(loop.slot);
    }
    perso.ApplyPendingAnimation();

    // No plan where nothing can be divided: a loop that does not move, a
    // curve of no length, a scale that flattens an axis.
    Plan plan;
    const bool measurable = loopTravel > 0.0f && length > 0.0f && scale.x != 0.0f && scale.y != 0.0f &&
                            scale.z != 0.0f && std::isfinite(loopTravel) && std::isfinite(length);
    if (measurable) {
        // What the whole loops must cover is the curve minus the start, the stop and the part of
        // one more loop played up to the stop frame. For a length of 20, a stop of 2, a start of
        // 1.5 and a part of 1, the rest is 15.5; loops of 3 then give five loops and 0.5 left
        // over.
        if (stopG.animation)
            ConsiderStop(plan, kStopOnG,
                         length - travel(stopG) - startTravel -
                             k * GetRootTravelToFrame(character, *loop.animation, static_cast<float>(frameG)),
                         loopTravel);
        if (stopD.animation)
            ConsiderStop(plan, kStopOnD,
                         length - travel(stopD) - startTravel -
                             k * GetRootTravelToFrame(character, *loop.animation, static_cast<float>(frameD)),
                         loopTravel);
    }
    if (plan.style == kNoStop) {
        // Zero is the mark of a walk without a plan: Step then skips the slide and ends the walk
        // by distance.
        seconds = 0.0f;
    } else {
        // Both stops count their own animation in the planned time.
        const WalkAnimation &stop = plan.style == kStopOnG ? stopG : stopD;
        const int frame = plan.style == kStopOnG ? frameG : frameD;
        // These three are written only with a plan. Without one they keep older values, which is
        // harmless because StepAnimations does not read them while the style is kNoStop.
        SetLocal(behavior, kStopFrame, frame);
        SetLocal(behavior, kStopIndex, stop.slot);
        SetLocal(behavior, kLoopsRemaining, plan.loops);
        // With a start of 15 frames, five loops of 30, a stop of 30 and a stop frame of 15, this
        // adds 195 / 15 = 13 seconds to the start's 1, giving 14.
        seconds +=
            (stop.Frames() + loop.Frames() * static_cast<float>(plan.loops) + static_cast<float>(frame)) /
            kFps;
    }
    SetLocal(behavior, kStartIndex, start.slot);
    SetLocal(behavior, kLoopIndex, loop.slot);
    SetLocal(behavior, kState, start.animation ? int{kStarting} : int{kLooping});
    SetLocal(behavior, kStopStyle, plan.style);
    SetLocal(behavior, kTravelled, 0.0f);
    SetLocal(behavior, kAdjustment, plan.best);
    SetLocal(behavior, kHasCountedLastFrame, 0);
    VxVector position;
    character.GetPosition(&position);
    behavior->SetLocalParameterValue(kPosition, &position, sizeof position);
    // Kept in milliseconds, because Step divides the frame time by it.
    SetLocal(behavior, kTotalTime, seconds * 1000.0f);
    return kBlockDone;
}

void PlayNow(CPerso &perso, int slot) {
    perso.SetCurrentAnimation(slot);
    perso.ApplyPendingAnimation();
}

// Steps the start, loop and stop animations; true once the stop has ended.
bool StepAnimations(CKBehavior *behavior, CPerso &perso) {
    const int loop = LocalInt(behavior, kLoopIndex);
    // At most one change of state happens per call, so a newly started animation is first tested
    // on the next "Loop In".
    switch (LocalInt(behavior, kState)) {
    case kStarting:
        if (perso.IsAnimationFinished(LocalInt(behavior, kStartIndex))) {
            SetLocal(behavior, kState, int{kLooping});
            PlayNow(perso, loop);
            SetLocal(behavior, kHasCountedLastFrame, 0);
        }
        return false;
    case kLooping: {
        // With no stop to reach, the loop simply goes on until Step finds the curve walked.
        if (LocalInt(behavior, kStopStyle) == kNoStop)
            return false;
        const bool finished = perso.IsAnimationFinished(loop);
        // The flag makes each loop end count once even if it is reported on several calls. With
        // two loops remaining, the first finished call leaves one and sets the flag; further
        // finished calls change nothing, and the flag clears once the loop is seen running again.
        if (LocalInt(behavior, kHasCountedLastFrame)) {
            if (!finished)
                SetLocal(behavior, kHasCountedLastFrame, 0);
        } else if (finished) {
            // A count below 1 (planned so, or saved so) ends with this loop,
            // and counting it down could run past the smallest int.
            const int remaining = std::max(LocalInt(behavior, kLoopsRemaining), 1) - 1;
            SetLocal(behavior, kLoopsRemaining, remaining);
            SetLocal(behavior, kHasCountedLastFrame, 1);
            // A plan of no loops stops at the first loop's end.
            if (remaining <= 0)
                SetLocal(behavior, kState, int{kLastLoop});
        }
        return false;
    }
    case kLastLoop:
        // The planned loops are over and one more is under way; it is cut at the stop frame, the
        // part already taken off the rest in Start.
        if (perso.HasPassedFrame(loop, static_cast<float>(LocalInt(behavior, kStopFrame)))) {
            SetLocal(behavior, kState, int{kStopping});
            PlayNow(perso, LocalInt(behavior, kStopIndex));
        }
        return false;
    // This is kStopping. The stop plays to its end, then slot -1 is set and the walk is reported
    // done.
    default:
        if (!perso.IsAnimationFinished(LocalInt(behavior, kStopIndex)))
            return false;
        PlayNow(perso, -1);
        return true;
    }
}

// The order matters: animations first, then the slide, then the measuring, so that the slide
// counts as travelled distance before the turn is worked out.
void Step(CKBehavior *behavior, CPerso &perso, CKCharacter &character, const CKCurve &curve) {
    behavior->ActivateInput(kLoopIn, false);
    const bool done = StepAnimations(behavior, perso);
    const float totalTime = LocalFloat(behavior, kTotalTime);
    const VxVector axis = InputVector(behavior, kDirection);
    if (totalTime != 0.0f) {
        VxVector scale(1.0f, 1.0f, 1.0f);
        character.GetScale(&scale, true);
        // This frame's share of the leftover. With 20 ms, a leftover of 0.5 and a total of 14000
        // ms it is about 0.0007, and over the whole time the shares add up to 0.5. A negative
        // leftover slides the character backwards.
        const float a = PersoFrameTime() * LocalFloat(behavior, kAdjustment) / totalTime;
        if (scale.x != 0.0f && scale.y != 0.0f && scale.z != 0.0f) {
            // The offset is given relative to the character itself, whose scale would stretch it,
            // so each component is divided by the scale first. The test above keeps a zero scale
            // from being divided by.
            const VxVector slide(a * axis.x / scale.x, a * axis.y / scale.y, a * axis.z / scale.z);
            character.SetPosition(&slide, &character);
        }
    }
    VxVector last;
    behavior->GetLocalParameterValue(kPosition, &last);
    float travelled = LocalFloat(behavior, kTravelled);
    AddGroundTravel(character, last, travelled);
    behavior->SetLocalParameterValue(kPosition, &last, sizeof last);
    SetLocal(behavior, kTravelled, travelled);
    const float length = curve.GetLength();
    // Past the curve's end the character keeps its last heading. The test also prevents a division
    // by a zero length.
    if (travelled < length)
        OrientAlongCurve(character, CurveDirection(curve, travelled / length), VxVector(0.0f, 1.0f, 0.0f),
                         axis);
    // Distance ends the walk only without a plan; with one, the end of the stop animation decides,
    // even if the length has already been passed.
    const bool walked = totalTime == 0.0f && !(travelled <= length);
    behavior->ActivateOutput(done || walked ? kOut : kLoopOut);
}

} // namespace

int CharacterCurveFollowV4Behavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateCharacterCurveFollowV4Proto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorCharacterCurveFollowV4Decl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("CharacterCurveFollowV4");
    od->SetDescription("Makes a character follow a 3D Curve with a start and stop anim.");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kCharacterCurveFollowV4Guid);
    od->SetAuthorGuid(CKGUID{0, 0});
    od->SetAuthorName("Virtools");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreateCharacterCurveFollowV4Proto);
    od->SetCompatibleClassId(CKCID_CHARACTER);
    od->SetCategory("Morvane/Cutscenes");
    return od;
}

CKERROR CreateCharacterCurveFollowV4Proto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("CharacterCurveFollowV4");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareInput("Loop In");
    proto->DeclareOutput("Out");
    proto->DeclareOutput("Loop Out");
    proto->DeclareInParameter("Curve To Follow", CKPGUID_CURVE);
    proto->DeclareInParameter("Character Direction", CKPGUID_VECTOR, "0,0,-1");
    proto->DeclareInParameter("Start Position", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Start Animation", CKPGUID_STRING);
    proto->DeclareInParameter("Loop Animation", CKPGUID_STRING);
    proto->DeclareInParameter("Stop G", CKPGUID_STRING);
    proto->DeclareInParameter("Frame G", CKPGUID_INT);
    proto->DeclareInParameter("Stop D", CKPGUID_STRING);
    proto->DeclareInParameter("Frame D", CKPGUID_INT);
    proto->DeclareOutParameter("Current Percentage", CKPGUID_PERCENTAGE, "0");
    // The declarations from here on follow the Locals enum one for one.
    proto->DeclareLocalParameter("State", CKPGUID_INT);
    proto->DeclareLocalParameter("StopStyle", CKPGUID_INT);
    proto->DeclareLocalParameter("Distance Traveled", CKPGUID_FLOAT);
    proto->DeclareLocalParameter("Total Time", CKPGUID_FLOAT);
    proto->DeclareLocalParameter("Adjustment", CKPGUID_FLOAT);
    proto->DeclareLocalParameter("Frame At Which Stop Looping", CKPGUID_INT);
    proto->DeclareLocalParameter("Length Before Stop", CKPGUID_FLOAT);
    proto->DeclareLocalParameter("StartAnim Index", CKPGUID_INT);
    proto->DeclareLocalParameter("LoopAnim Index", CKPGUID_INT);
    proto->DeclareLocalParameter("StopAnim Index", CKPGUID_INT);
    proto->DeclareLocalParameter("LoopsRemaining", CKPGUID_INT);
    proto->DeclareLocalParameter("Position", CKPGUID_VECTOR);
    proto->DeclareLocalParameter("HasCountedLastFrame", CKPGUID_BOOL);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(kCurveFollowFlags);
    proto->SetFunction(CharacterCurveFollowV4Behavior);
    *prototype = proto;
    return CK_OK;
}

int CharacterCurveFollowV4Behavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    auto *character = CKCast<CKCharacter>(behavior->GetTarget(), CKCID_CHARACTER);
    if (!character) {
        Assert("CharacterCurveFollowV4 : No character!");
        return kNoCharacter;
    }
    // The registry is asked whether it knows the character before the lookup, so a missing one is
    // reported here with this block's own message.
    CPerso *perso =
        g_PersoManager.HasPersoCharacter(character) ? g_PersoManager.FindPersoCharacter(character) : nullptr;
    if (!perso) {
        Assert("CharacterCurveFollowV4 : Could not locate perso named %s!", character->GetName());
        return kNoCharacter;
    }
    // The curve is needed on every call, active input or not; losing it during the walk ends the
    // call with an owner error and no output.
    auto *curve = CKCast<CKCurve>(behavior->GetInputParameterObject(kCurve), CKCID_CURVE);
    if (!curve) {
        Assert("CharacterCurveFollowV4 : Must specify a curve to follow in script %s",
               OwnerScriptName(behavior));
        return kNoCharacter;
    }
    // When both inputs are active the plan is made first, and "Loop In" stays active because Start
    // consumes only "In".
    if (behavior->IsInputActive(kIn))
        return Start(behavior, *perso, *character, *curve);
    if (behavior->IsInputActive(kLoopIn))
        Step(behavior, *perso, *character, *curve);
    return kBlockDone;
}
