// "MessageRepeater": sends a message to an object every frame from "On" to
// "Off".

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKMessageManager.h"
#include "engine/CKParameter.h"

namespace {

// Sends one message per frame to a chosen object by asking to be run again after each send. No
// state is kept: being active is the state, and "Off" ends it by returning without that request.
// Type and destination are read anew in every run, so a change to either takes effect while
// repeating.
constexpr CKGUID kMessageRepeaterGuid{0x3de94591, 0x12f9142b};

enum Input { kOn, kOff };

} // namespace

int MessageRepeaterBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateMessageRepeaterProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorMessageRepeaterDecl() {
    return MorvaneBlockDeclaration("MessageRepeater", "Repeats a message", kMessageRepeaterGuid,
                                   "Morvane/Utils", CKCID_BEOBJECT, CreateMessageRepeaterProto);
}

CKERROR CreateMessageRepeaterProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("MessageRepeater");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("On");
    proto->DeclareInput("Off");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Message", CKPGUID_MESSAGE);
    proto->DeclareInParameter("Dest", CKPGUID_OBJECT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(MessageRepeaterBehavior);
    *prototype = proto;
    return CK_OK;
}

int MessageRepeaterBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    int type = -1;
    if (behavior->GetInputParameterValue(0, &type) != CK_OK)
        type = -1;
    auto *destination = CKCast<CKBeObject>(behavior->GetInputParameterObject(1), CKCID_BEOBJECT);
    // "Out" fires once, when repeating begins, and not with each message.
    if (behavior->IsInputActive(kOn)) {
        behavior->ActivateInput(kOn, false);
        behavior->ActivateOutput(0);
    }
    // "Off" is tested before sending, so its frame sends nothing. If "On" comes in the same frame,
    // "Out" still fires but the block stops.
    if (behavior->IsInputActive(kOff)) {
        behavior->ActivateInput(kOff, false);
        return CKBR_OK;
    }
    if (CKMessageManager *messages = behaviorContext.Context->GetMessageManager())
        messages->SendMessageSingle(type, destination, nullptr);
    // Returned even when there is no message manager, so the block stays active and tries again
    // next frame.
    return CKBR_ACTIVATENEXTFRAME;
}
