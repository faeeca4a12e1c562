// "SmoothAlign": moves and turns the target linearly to a final position and
// orientation over a given time (cut-scenes), one step a frame.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKParameter.h"

#include <algorithm>

namespace {

constexpr CKGUID kSmoothAlignGuid{0x6f2d2c0b, 0x22974418};
constexpr int kEngineError = 0xA008;
// Pi divided by 180, so 90 degrees become about 1.5708 radians. The orientation parameter is given
// in degrees, while FromEulerAngles is handed radians.
constexpr float kDegreesToRadians = 0.017453292f;

// These four enums are slot numbers and follow the order of the Declare calls in
// CreateSmoothAlignProto: the third DeclareInParameter, the time, is kTime with value 2. A slot
// added or moved in one place has to be changed in the other.
enum Input { kIn, kLoopIn };
enum Output { kFinished, kLoopOut };
enum Parameter { kFinalPosition, kFinalOrientation, kTime, kReferential };
enum Local { kCurrentTime, kOriginalPosition, kOriginalOrientation };

struct Goal {
    VxVector position;
    VxQuaternion orientation;
};

// Where the target ends: in the referential's frame when there is one.
Goal FinalPlace(const CKBehavior *behavior) {
    // Worked out anew at each step, so a referential that moves during the run, or a changed
    // parameter, shifts the goal while the target is under way.
    Goal goal;
    VxVector euler;
    behavior->GetInputParameterValue(kFinalPosition, &goal.position);
    behavior->GetInputParameterValue(kFinalOrientation, &euler);
    goal.orientation.FromEulerAngles(euler.x * kDegreesToRadians, euler.y * kDegreesToRadians,
                                     euler.z * kDegreesToRadians);
    if (const auto *referential =
            CKCast<CK3dEntity>(behavior->GetInputParameterObject(kReferential), CKCID_3DENTITY)) {
        // Transform reads this copy and writes goal.position, so the source and the result do not
        // share storage.
        const VxVector local = goal.position;
        referential->Transform(&goal.position, &local);
        VxQuaternion frame;
        referential->GetQuaternion(&frame);
        // The parameter's rotation is relative to the referential; combined with the referential's
        // own it can be compared with the orientation that Start stored.
        goal.orientation = goal.orientation * frame;
    }
    return goal;
}

void Place(CK3dEntity *target, const VxVector &position, const VxQuaternion &orientation) {
    // The null reference means world coordinates, the same frame in which Start reads the original
    // place.
    target->SetPosition(&position, nullptr, false);
    target->SetQuaternion(&orientation, nullptr, false, true);
}

// "In": remembers where the target starts and starts the loop.
int Start(CKBehavior *behavior, CKContext *context) {
    // Switched off before the checks, so a refused start is not tried again until the script
    // triggers it anew.
    behavior->ActivateInput(kIn, false);
    float duration = 0.0f;
    behavior->GetInputParameterValue(kTime, &duration);
    // Zero is accepted: current time and duration are then equal on the first step, which goes
    // straight to the goal without reaching the division by duration.
    if (duration < 0.0f) {
        context->OutputToConsole("The Time parameter cannot be under 0", true);
        return kEngineError;
    }
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    if (!target) {
        Assert("SmoothAlign: No target object!");
        return kEngineError;
    }
    const float zero = 0.0f;
    behavior->SetLocalParameterValue(kCurrentTime, &zero, sizeof zero);
    VxVector position;
    VxQuaternion orientation;
    target->GetPosition(&position);
    target->GetQuaternion(&orientation);
    // The starting place is saved once and later steps interpolate from it. Starting from the
    // target's current place instead would apply each fraction to a distance already shortened.
    behavior->SetLocalParameterValue(kOriginalPosition, &position, sizeof position);
    behavior->SetLocalParameterValue(kOriginalOrientation, &orientation, sizeof orientation);
    // With this input active, SmoothAlignBehavior carries on into the first step within the same
    // call, at time 0.
    behavior->ActivateInput(kLoopIn);
    return CKBR_OK;
}

} // namespace

int SmoothAlignBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSmoothAlignProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSmoothAlignDecl() {
    return MorvaneBlockDeclaration("SmoothAlign", "Aligns an object to an angle and a position smoothly",
                                   kSmoothAlignGuid, "Morvane/Cutscenes", CKCID_3DENTITY,
                                   CreateSmoothAlignProto);
}

CKERROR CreateSmoothAlignProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SmoothAlign");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareInput("Loop In");
    proto->DeclareOutput("Finished");
    proto->DeclareOutput("Loop Out");
    proto->DeclareInParameter("Final Position", CKPGUID_VECTOR);
    proto->DeclareInParameter("Final Orientation (euler)", CKPGUID_VECTOR);
    proto->DeclareInParameter("Time (ms)", CKPGUID_FLOAT);
    proto->DeclareInParameter("Referential", CKPGUID_3DENTITY, "NULL");
    proto->DeclareLocalParameter("Current Time", CKPGUID_FLOAT);
    proto->DeclareLocalParameter("Original Position", CKPGUID_VECTOR);
    proto->DeclareLocalParameter("Original Orientation", CKPGUID_QUATERNION);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SmoothAlignBehavior);
    *prototype = proto;
    return CK_OK;
}

int SmoothAlignBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    float duration = 0.0f, t = 0.0f;
    if (behavior->IsInputActive(kIn)) {
        if (const int refused = Start(behavior, behaviorContext.Context); refused != CKBR_OK)
            return refused;
    } else {
        behavior->GetInputParameterValue(kTime, &duration);
        behavior->GetLocalParameterValue(kCurrentTime, &t);
        // The cap makes the last step land exactly on duration, which the equality test further
        // down depends on: with a Time of 100 and t at 90, a frame of 16 gives 100 and not 106.
        t = std::min(t + behaviorContext.DeltaTime, duration);
        behavior->SetLocalParameterValue(kCurrentTime, &t, sizeof t);
    }
    if (!behavior->IsInputActive(kLoopIn))
        return CKBR_OK;
    // The script links "Loop Out" back here for the next step.
    behavior->ActivateInput(kLoopIn, false);
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    // Neither output is activated, so the loop simply ends when the target has gone.
    if (!target)
        return CKBR_OK;
    // Both values are read again because on the starting call the locals here are still 0: Start
    // keeps its duration to itself.
    behavior->GetInputParameterValue(kTime, &duration);
    behavior->GetLocalParameterValue(kCurrentTime, &t);
    const Goal goal = FinalPlace(behavior);
    // The goal is set directly, without interpolation rounding, and "Loop Out" is switched off so
    // that the script does not come back for another step.
    if (t == duration) {
        Place(target, goal.position, goal.orientation);
        behavior->ActivateOutput(kFinished);
        behavior->ActivateOutput(kLoopOut, false);
        return CKBR_OK;
    }
    // A Time of 1000 with t at 250 gives k = 0.25, so an x going from 10 to 50 becomes 20. A zero
    // duration has already left through the branch above.
    const float k = t / duration;
    VxVector from;
    VxQuaternion turn;
    behavior->GetLocalParameterValue(kOriginalPosition, &from);
    behavior->GetLocalParameterValue(kOriginalOrientation, &turn);
    const VxVector position(from.x + k * (goal.position.x - from.x), from.y + k * (goal.position.y - from.y),
                            from.z + k * (goal.position.z - from.z));
    // The rotation uses the same fraction k as the position, so both arrive together.
    Place(target, position, Slerp(k, turn, goal.orientation));
    behavior->ActivateOutput(kLoopOut);
    return CKBR_OK;
}
