// "PickRandomAnimation": draws one of its animations, each as likely as its
// chances say; the settings give the number of animations.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

#include "engine/CKContext.h"
#include "os/Random.h"

#include <algorithm>
#include <string>

namespace {

// Draws one animation by weighted chance and puts it on the output parameter. The inputs are pairs
// of a name and a chance, and their number follows a setting. When the setting is edited, the
// callback adds or removes pairs through ResizePairs and stores the new count in a local
// parameter. The behavior reads that count, sums the chances and walks the pairs until the running
// total passes a random number.
constexpr CKGUID kPickRandomAnimationGuid{0x4240648d, 0x5930697e};
constexpr CKDWORD kPickRandomAnimationFlags = 0xc000000;
// The count the pins were last built for. The setting is read through the same calls at index 1,
// and comparing the two tells how many pairs to add or remove.
constexpr int kAnimationsLocal = 0;
constexpr int kCountSetting = 1;

int LocalInt(const CKBehavior *behavior, int index) {
    int value = 0;
    behavior->GetLocalParameterValue(index, &value);
    return value;
}

void SetLocalInt(CKBehavior *behavior, int index, int value) {
    behavior->SetLocalParameterValue(index, &value, sizeof value);
}

// Pins to the count set: new pairs chance 1, removed pairs destroyed.
void ResizePairs(CKBehavior *behavior, int from, int to) {
    // Going from 1 to 3 creates the pairs numbered 2 and 3, each with the name pin before the
    // chance pin, since the behavior relies on that layout.
    for (int k = from + 1; k <= to; ++k) {
        const std::string name = "Animation " + std::to_string(k) + " Name";
        const std::string chances = "Chances Anim " + std::to_string(k);
        behavior->CreateInputParameter(name.c_str(), CKPGUID_STRING);
        const int index = behavior->CreateInputParameter(chances.c_str(), CKPGUID_INT);
        const int one = 1;
        if (CKParameterIn *pin = behavior->GetInputParameter(index))
            pin->SetValue(&one, sizeof one);
    }
    // Going from 3 to 1 removes the last pin four times, two per pair. Working from the end leaves
    // the numbers of the remaining pins unchanged.
    for (int k = from; k > to; --k)
        for (int pin = 0; pin < 2; ++pin)
            if (CKParameterIn *removed =
                    behavior->RemoveInputParameter(behavior->GetInputParameterCount() - 1))
                behavior->GetCKContext()->DestroyObject(removed);
}

} // namespace

int PickRandomAnimationBehavior(const CKBehaviorContext &behaviorContext);
CKERROR PickRandomAnimationCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreatePickRandomAnimationProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorPickRandomAnimationDecl() {
    return MorvaneBlockDeclaration(
        "PickRandomAnimation", "Picks a random animation from the list of animations",
        kPickRandomAnimationGuid, "Morvane/Characters", CKCID_BEOBJECT, CreatePickRandomAnimationProto);
}

CKERROR CreatePickRandomAnimationProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("PickRandomAnimation");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Animation 1 Name", CKPGUID_STRING, "");
    proto->DeclareInParameter("Chances Anim 1", CKPGUID_INT, "1");
    proto->DeclareOutParameter("Animation", CKPGUID_ANIMATION);
    // Starts at 1 to match the single pair declared above.
    proto->DeclareLocalParameter("Animations", CKPGUID_INT, "1");
    proto->DeclareSetting("Number of Animations", CKPGUID_INT, "1");
    proto->SetFlags(0);
    proto->SetBehaviorFlags(kPickRandomAnimationFlags);
    proto->SetFunction(PickRandomAnimationBehavior);
    proto->SetBehaviorCallbackFct(PickRandomAnimationCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int PickRandomAnimationBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    // The count kept may disagree with the pins a composition brought.
    const int n = std::min(LocalInt(behavior, kAnimationsLocal), behavior->GetInputParameterCount() / 2);
    // Pair k, counted from 1, has its name at pin 2k - 2 and its chance at pin 2k - 1. With a
    // stored count of 3 but only four pins, n is 2, so no missing pin is read.
    int sum = 0;
    for (int k = 1; k <= n; ++k) {
        const int chance = InputInt(behavior, 2 * k - 1);
        if (chance <= 0)
            Assert("PickRandomAnimation: Pin %d in script %s should contain at least 1", 2 * k - 1,
                   OwnerScriptName(behavior));
        sum += chance;
    }
    // Also keeps the modulo below from dividing by zero. With no pairs or no chances nothing is
    // drawn, the output parameter is left as it was, and the output still fires.
    if (sum > 0) {
        // With chances 1, 2 and 1 the sum is 4 and r runs from 0 to 3. The totals become 1, 3 and
        // 4, so 0 takes the first pair, 1 and 2 the second, and 3 the third.
        const int r = os::Rand() % sum;
        int total = 0;
        for (int k = 1; k <= n; ++k) {
            total += InputInt(behavior, 2 * k - 1);
            // The first total above r wins. A pair with chance 0 does not raise the total, so it
            // is passed over.
            if (r >= total)
                continue;
            const std::string name = InputText(behavior, 2 * k - 2);
            if (name.empty()) {
                Assert("PickRandomAnimation: Pin %d of script %s is invalid, verify it contains an animation "
                       "name",
                       2 * k - 2, OwnerScriptName(behavior));
                // Leaves without firing the output, unlike a name that matches no animation.
                return kBadParameter;
            }
            CKObject *animation =
                behaviorContext.Context->GetObjectByNameAndParentClass(name, CKCID_ANIMATION);
            if (!animation)
                Assert("PickRandomAnimation: Could not find animation %s", name.c_str());
            // An animation that was not found is reported, yet its null still goes to the output
            // parameter, replacing an earlier draw.
            behavior->SetOutputParameterObject(0, animation);
            break;
        }
    }
    behavior->ActivateOutput(0);
    return kBlockDone;
}

CKERROR PickRandomAnimationCallBack(const CKBehaviorContext &behaviorContext) {
    // The callback is registered for all messages, but only an edited setting can change the
    // number of pairs.
    if (behaviorContext.CallbackMessage != CKM_BEHAVIORSETTINGSEDITED)
        return CK_OK;
    CKBehavior *behavior = behaviorContext.Behavior;
    const int n = LocalInt(behavior, kAnimationsLocal);
    int m = LocalInt(behavior, kCountSetting);
    // A count below 1 is refused: the setting goes back to the stored count, and m equal to n
    // makes the resize below do nothing. With 2 stored and 0 entered, the setting reads 2 again.
    if (m < 1) {
        behaviorContext.Context->OutputToConsoleEx("Cannot set less than 1 animation");
        SetLocalInt(behavior, kCountSetting, n);
        m = n;
    }
    ResizePairs(behavior, n, m);
    // Stored after the resize, which needs the old count as its starting point. The next edit then
    // compares against the pins as they are now.
    SetLocalInt(behavior, kAnimationsLocal, m);
    return CK_OK;
}
