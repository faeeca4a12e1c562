// "WaitAnimationStop": asks another script, by message, to play an animation
// on a character and waits for its end, or for a message that stops it.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

#include "engine/CKContext.h"
#include "engine/CKMessageManager.h"
#include "engine/CKTimeManager.h"

namespace {

constexpr CKGUID kWaitAnimationStopGuid{0x192b10bc, 0x4c1f7e16};
// Keeps the messages the target received for the block to read.
constexpr CKDWORD kKeepsTargetMessages = 0x20000;
// These three lists are positions, not names: their order must match the order of the Declare
// calls in CreateWaitAnimationStopProto, or the block would read and raise the wrong slots.
enum Inputs { kBegin, kStopWait };
enum Outputs { kFinished, kNotFinished, kInterrupted };
enum Params { kAnimation, kAnimMessage, kStopMessage, kBlockingMessage };
constexpr int kCurrentStep = 0;

// The target is both receiver and sender. A null manager or target is caught before the call and
// ends in the same Assert as a failed send.
void SendAnimMessage(CKMessageManager *messages, int type, CKBeObject *target) {
    if (!messages || !target || !messages->SendMessageSingle(type, target, target))
        Assert("WaitAnimationStop: Message wasn't send normally");
}

} // namespace

int WaitAnimationStopBehavior(const CKBehaviorContext &behaviorContext);
CKERROR WaitAnimationStopCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateWaitAnimationStopProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorWaitAnimationStopDecl() {
    return MorvaneBlockDeclaration(
        "WaitAnimationStop",
        "Play and wait until this animation is finished on a character, and can stop if a "
        "message occur AND another message is not received",
        kWaitAnimationStopGuid, "Morvane/ZPosthume", CKCID_CHARACTER, CreateWaitAnimationStopProto);
}

CKERROR CreateWaitAnimationStopProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("WaitAnimationStop");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("Begin");
    proto->DeclareInput("Stop wait");
    proto->DeclareOutput("Finished");
    proto->DeclareOutput("Not Finished");
    proto->DeclareOutput("Interrupted");
    proto->DeclareInParameter("Animation", CKPGUID_ANIMATION);
    proto->DeclareInParameter("Anim Message", CKPGUID_MESSAGE);
    proto->DeclareInParameter("Can stop on msg (optional)", CKPGUID_MESSAGE, "");
    proto->DeclareInParameter("If msg not received (optional)", CKPGUID_MESSAGE, "");
    // Holds the animation frame seen on the previous call, because the block function keeps
    // nothing of its own between frames.
    proto->DeclareLocalParameter("CurrentStep", CKPGUID_FLOAT, "0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE | kKeepsTargetMessages);
    proto->SetFunction(WaitAnimationStopBehavior);
    proto->SetBehaviorCallbackFct(WaitAnimationStopCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

// Begin sends the request and starts the wait; each later call, kept coming by kBlockAgain, first
// looks for an interruption, then for the end of the animation, and otherwise asks again. Stop
// wait is tested before everything else and ends the block without raising an output.
int WaitAnimationStopBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(kStopWait)) {
        behavior->ActivateInput(kStopWait, false);
        return kBlockDone;
    }
    auto *character = CKCast<CKCharacter>(behavior->GetTarget(), CKCID_CHARACTER);
    auto *animation = CKCast<CKAnimation>(behavior->GetInputParameterObject(kAnimation), CKCID_ANIMATION);
    const int message = InputInt(behavior, kAnimMessage);
    if (!character)
        Assert("WaitAnimationStop: No character!");
    if (!animation)
        Assert("WaitAnimationStop: No anim!");
    if (message < 0)
        Assert("WaitAnimationStop: No message!");
    // Without a character there is nothing to play or to wait for.
    if (!character)
        return kBlockDone;
    CKMessageManager *messages = behaviorContext.Context->GetMessageManager();
    if (behavior->IsInputActive(kBegin)) {
        behavior->ActivateInput(kBegin, false);
        SendAnimMessage(messages, message, character);
        // A frame left over from an earlier run would look like a jump backwards: with 40 still
        // stored, a new run at frame 1 would count as finished at once.
        const float zero = 0.0f;
        behavior->SetLocalParameterValue(kCurrentStep, &zero, sizeof zero);
        behavior->ActivateOutput(kNotFinished);
        return kBlockAgain;
    }
    const int stopMessage = InputInt(behavior, kStopMessage);
    // A value of -1 means that no stop message is set, and the wait then ends only through the
    // animation or Stop wait.
    if (stopMessage != -1) {
        const int blocking = InputInt(behavior, kBlockingMessage);
        if (blocking == -1)
            Assert("WaitAnimationStop: Missing message parameter");
        // The stop message interrupts only when the blocking one has not been received too: with
        // both present the wait goes on. With blocking at -1 the stop message alone is enough.
        if (messages && messages->HasReceived(character, stopMessage) &&
            !(blocking != -1 && messages->HasReceived(character, blocking))) {
            behavior->ActivateOutput(kInterrupted);
            return kBlockDone;
        }
    }
    CKAnimation *active = character->GetActiveAnimation();
    // With no active animation, or one named "Warper", nothing is measured and the stored frame
    // stays as it is; the request is simply sent again below.
    if (active && std::string_view(active->GetName()) != "Warper") {
        if (active == animation) {
            float step = 0.0f;
            behavior->GetLocalParameterValue(kCurrentStep, &step);
            const float next =
                active->GetNextFrame(behaviorContext.Context->GetTimeManager()->GetLastDeltaTime());
            const float frame = active->GetFrame();
            // Two signs of the end. A frame lower than the stored one means that the animation
            // started over, such as 27 followed by 2. Otherwise the coming frame must pass the
            // length less one: at length 30, 29.5 finishes and 29 does not.
            if (frame < step || active->GetLength() - 1.0f < next) {
                behavior->ActivateOutput(kFinished);
                return kBlockDone;
            }
            // Stored only while the requested animation is active, so frames of another animation
            // never enter the comparison.
            behavior->SetLocalParameterValue(kCurrentStep, &frame, sizeof frame);
        } else {
            behaviorContext.Context->OutputToConsoleEx(
                "WaitAnimationStop: wrong anim on character. Ignoring.");
        }
    }
    // The request is repeated on each waiting frame, also while another animation is active.
    SendAnimMessage(messages, message, character);
    behavior->ActivateOutput(kNotFinished);
    return kBlockAgain;
}

CKERROR WaitAnimationStopCallBack(const CKBehaviorContext &behaviorContext) {
    CKBeObject *target = behaviorContext.Behavior->GetTarget();
    if (!target)
        return kNoCharacter;
    // The prototype registers this callback for all behavior events, so those that do not concern
    // message reception fall through to CK_OK.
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
