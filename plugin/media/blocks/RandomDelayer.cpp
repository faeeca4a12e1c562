// "Random Delayer": waits a random time between two bounds, then fires.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"
#include "os/Random.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws a random delay when triggered, then counts frame time until the delay has passed and fires
// its output. The behavior function asks to be called again each frame while it waits. Its state
// lives in the block's parameters: the drawn delay in a local one, the time so far in the output
// one.
constexpr CKGUID kRandomDelayerGuid{0x660d7e6e, 0x3da86c67};

enum InParameter { kMinimum, kMaximum };

// A time in whole milliseconds, toward zero; times beyond what an int holds
// are held at its bounds.
int WholeMs(float ms) {
    // NaN would pass through clamp, as its comparisons are false, and converting it to int is
    // undefined.
    if (std::isnan(ms))
        return 0;
    // 2147483520 is the largest float below 2^31; one step up would no longer fit an int.
    return static_cast<int>(std::clamp(ms, -2147483520.0f, 2147483520.0f));
}

float InputTime(const CKBehavior *behavior, int index) {
    float ms = 0.0f;
    behavior->GetInputParameterValue(index, &ms);
    return ms;
}

// lo + rand() mod (hi - lo), in 64 bits so that far-apart bounds cannot
// overflow; equal bounds give lo.
float DrawDelay(int lo, int hi) {
    // Bounds 3000 and 10000 give a span of 7000; a rand of 15000 leaves 1000, so the delay is
    // 4000. The upper bound itself is not drawn.
    const long long span = static_cast<long long>(hi) - lo;
    const long long extra = span > 0 ? os::Rand() % span : 0;
    return static_cast<float>(lo + extra);
}

} // namespace

int RandomDelayerBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateRandomDelayerProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorRandomDelayerDecl() {
    return MorvaneBlockDeclaration(
        "Random Delayer", "Waits for a random time to elapse using internal looping.", kRandomDelayerGuid,
        "Morvane/Utils", CKCID_BEOBJECT, CreateRandomDelayerProto);
}

CKERROR CreateRandomDelayerProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("Random Delayer");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Minimum Time", CKPGUID_TIME, "0m 3s 0ms");
    proto->DeclareInParameter("Maximum Time", CKPGUID_TIME, "0m 10s 0ms");
    proto->DeclareOutParameter("Elapsed Time", CKPGUID_TIME, "0m 0s 0ms");
    proto->DeclareLocalParameter("Random Time", CKPGUID_FLOAT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(RandomDelayerBehavior);
    *prototype = proto;
    return CK_OK;
}

int RandomDelayerBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    float elapsed = 0.0f;
    // A new trigger during a wait draws again and counts from zero, because the old elapsed time
    // is read only in the other branch.
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        const int a = WholeMs(InputTime(behavior, kMinimum));
        const int b = WholeMs(InputTime(behavior, kMaximum));
        // Sorting the two times lets them be given in either order.
        const float delay = DrawDelay(std::min(a, b), std::max(a, b));
        behavior->SetLocalParameterValue(0, &delay, sizeof delay);
    } else {
        behavior->GetOutputParameterValue(0, &elapsed);
    }
    elapsed += behaviorContext.DeltaTime;
    behavior->SetOutputParameterValue(0, &elapsed, sizeof elapsed);
    float delay = 0.0f;
    behavior->GetLocalParameterValue(0, &delay);
    // The triggering frame's own time is already counted, so a delay of zero or less fires at
    // once.
    if (elapsed >= delay) {
        behavior->ActivateOutput(0);
        return CKBR_OK;
    }
    return CKBR_ACTIVATENEXTFRAME;
}
