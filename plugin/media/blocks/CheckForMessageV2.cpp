// "CheckForMessageV2": did the target receive a message of a type last frame?

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKMessageManager.h"
#include "engine/CKParameter.h"

namespace {

// Tells through one of two flow outputs whether the block's target has received a message of the
// chosen type. The callback makes the target keep its messages on attach or load and ends that on
// detach. The behaviour function then merely asks the message manager about the target, so its
// answer rests on the callback having prepared that target first. Each run is a single question:
// it fires one output and does not ask for another frame.
constexpr CKGUID kCheckForMessageV2Guid{0x0de8534f, 0x18211ded};
// Besides working on its target, the block makes it keep its messages.
constexpr CKDWORD kKeepsTargetMessages = 0x20000;
constexpr int kNoTarget = 0xA004;

// These are output indices, so their order has to follow the DeclareOutput calls in the prototype.
enum Output { kNoMessage, kMessageArrived };

} // namespace

int CheckForMessageV2Behavior(const CKBehaviorContext &behaviorContext);
CKERROR CheckForMessageV2CallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateCheckForMessageV2Proto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorCheckForMessageV2Decl() {
    return MorvaneBlockDeclaration("CheckForMessageV2", "Targetable version of Check For Message.",
                                   kCheckForMessageV2Guid, "Morvane/Utils", CKCID_BEOBJECT,
                                   CreateCheckForMessageV2Proto);
}

CKERROR CreateCheckForMessageV2Proto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("CheckForMessageV2");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("No Message");
    proto->DeclareOutput("Message Arrived");
    proto->DeclareInParameter("Message", CKPGUID_MESSAGE, "OnClick");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE | kKeepsTargetMessages);
    proto->SetFunction(CheckForMessageV2Behavior);
    proto->SetBehaviorCallbackFct(CheckForMessageV2CallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int CheckForMessageV2Behavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    behavior->ActivateInput(0, false);
    int type = -1;
    // A message type that cannot be read becomes -1, whatever the failed call left in the
    // variable.
    if (behavior->GetInputParameterValue(0, &type) != CK_OK)
        type = -1;
    const CKMessageManager *messages = behaviorContext.Context->GetMessageManager();
    const CKBeObject *target = behavior->GetTarget();
    // The tests run left to right, so a missing target or manager is never used and simply ends in
    // "No Message".
    const bool arrived = target && messages && messages->HasReceived(target, type);
    behavior->ActivateOutput(arrived ? kMessageArrived : kNoMessage);
    return CKBR_OK;
}

CKERROR CheckForMessageV2CallBack(const CKBehaviorContext &behaviorContext) {
    CKBeObject *target = behaviorContext.Behavior->GetTarget();
    // The test comes before the switch, so without a target any callback message returns
    // kNoTarget, even one the switch would ignore.
    if (!target)
        return kNoTarget;
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORATTACH:
    case CKM_BEHAVIORLOAD:
        target->WaitForMessages(true);
        break;
    case CKM_BEHAVIORDETACH:
        target->WaitForMessages(false);
        break;
    default:
        break;
    }
    return CK_OK;
}
