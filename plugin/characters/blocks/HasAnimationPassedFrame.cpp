// "HasAnimationPassedFrame": run every frame, tells whether a character's
// animation reached a frame since the last run (or ended on the way).

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

#include "os/Text.h"

namespace {

constexpr CKGUID kHasAnimationPassedFrameGuid{0x6a7508f4, 0x74452439};
enum Outputs { kTrue, kFalse };
// Parameter and output numbers follow the order of the declarations in the prototype.
enum Params { kName, kFrame };
constexpr int kHasStarted = 0;

// Writes a full int because the engine's BOOL parameter is int-sized; passing the one-byte C++
// bool would give the wrong size. The run function reads it back into an int for the same reason.
void SetStarted(CKBehavior *behavior, bool started) {
    const int flag = started ? 1 : 0;
    behavior->SetLocalParameterValue(kHasStarted, &flag, sizeof flag);
}

// The slot of that name the character plays now, else the first of that
// name: several slots may name one animation (a walk's start and loop), and
// only the one played is loaded.
int SlotPlaying(const CPerso &perso, const std::string &name) {
    // The playing slot is tried first, with case ignored. If slots 4 and 5 both name the same walk
    // and 5 is playing, the result is 5, whereas a search by name alone would stop at 4 and
    // measure a slot that is not running.
    const int current = perso.GetCurrentAnimation();
    if (current != -1 && os::EqualsNoCase(perso.GetCurrentAnimationName(), name))
        return current;
    return perso.GetAnimationIndex(name.c_str());
}

} // namespace

int HasAnimationPassedFrameBehavior(const CKBehaviorContext &behaviorContext);
CKERROR HasAnimationPassedFrameCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateHasAnimationPassedFrameProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorHasAnimationPassedFrameDecl() {
    return MorvaneBlockDeclaration("HasAnimationPassedFrame",
                                   "Checks if an animation has passed a specific frame",
                                   kHasAnimationPassedFrameGuid, "Morvane/Cutscenes", CKCID_CHARACTER,
                                   CreateHasAnimationPassedFrameProto);
}

CKERROR CreateHasAnimationPassedFrameProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("HasAnimationPassedFrame");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("True");
    proto->DeclareOutput("False");
    proto->DeclareInParameter("Animation Name", CKPGUID_STRING, "");
    proto->DeclareInParameter("Frame", CKPGUID_INT, "0");
    proto->DeclareLocalParameter("HasAnimationStarted", CKPGUID_BOOL, "0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(HasAnimationPassedFrameBehavior);
    // The callback is registered for all behavior messages and picks out the ones it needs itself.
    proto->SetBehaviorCallbackFct(HasAnimationPassedFrameCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

// The answer rests on two things: whether the slot has reached the frame, and a stored flag that
// the animation was seen playing. The flag covers an animation that stops or is replaced between
// two runs, before the frame was seen. The target and its CPerso are looked up before the input is
// tested, so a bad target is reported even in a run without input.
int HasAnimationPassedFrameBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKBeObject *target = behavior->GetTarget();
    if (!target) {
        Assert("HasAnimationPassedFrame: No character!");
        return kNoCharacter;
    }
    CPerso *perso = g_PersoManager.FindPersoNamed(target->GetName());
    if (!perso) {
        Assert(
            "HasAnimationPassedFrame : Couldn't find CPerso named (%s).. Does the perso have a PersoManager?",
            target->GetName());
        return kNoCharacter;
    }
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    const std::string name = InputText(behavior, kName);
    const int frame = InputInt(behavior, kFrame);
    const int slot = SlotPlaying(*perso, name);
    const int frames = perso->GetAnimationFrames(slot);
    // An animation not loaded yet has no length to measure the frame by.
    const bool measured = slot == -1 || perso->GetAnimationObject(slot);
    // An unknown slot counts as measured, so the report is not held back for a name that matches
    // nothing. It does not stop the test.
    if (measured && frame > frames)
        Assert("HasAnimationPassedFrame: in script %s, the specified frame (%d) is over the number of frames "
               "of %s "
               "(%d)",
               OwnerScriptName(behavior), frame, name.c_str(), frames);
    // Frames of 0 or less are reported too, and the run then carries on with the value as given.
    if (frame <= 0)
        Assert("HasAnimationPassedFrame: in script %s, the specified frame (%d) is invalid, please choose a "
               "frame over 0",
               OwnerScriptName(behavior), frame);
    // The flag is raised before the tests below read it, and only while this slot is the one
    // playing. A run that finds another animation leaves the flag as it was, which is how the end
    // is noticed.
    const bool current = slot != -1 && slot == perso->GetCurrentAnimation();
    if (current)
        SetStarted(behavior, true);
    behavior->ActivateInput(0, false);
    int started = 0;
    behavior->GetLocalParameterValue(kHasStarted, &started);
    // An unknown slot has no frames to reach.
    if (slot != -1 && perso->HasReachedFrame(slot, static_cast<float>(frame))) {
        // Example with frame 30: a run that finds the animation at 12 sets the flag and fires
        // False; a later run that finds it at 31 fires True and clears the flag. If the animation
        // still plays in the run after that, the flag is raised again.
        behavior->ActivateOutput(kTrue);
        SetStarted(behavior, false);
    } else if (started && !current) {
        // The animation was seen playing and no longer is, so it counts as past the frame. With
        // frame 30, last seen at 28 and then replaced, the script gets True here and does not wait
        // for a frame that will not come.
        behavior->ActivateOutput(kTrue);
        SetStarted(behavior, false);
    } else {
        // Reached while the animation plays short of the frame, and also before it was ever seen
        // playing, so False does not mean that it has started.
        behavior->ActivateOutput(kFalse);
    }
    return kBlockDone;
}

// Clears the flag when the behavior is reset or its script is deactivated. A flag left at 1 would
// make the first run of the next start fire True at once if the animation was not playing yet.
CKERROR HasAnimationPassedFrameCallBack(const CKBehaviorContext &behaviorContext) {
    if (behaviorContext.CallbackMessage == CKM_BEHAVIORRESET ||
        behaviorContext.CallbackMessage == CKM_BEHAVIORDEACTIVATESCRIPT)
        SetStarted(behaviorContext.Behavior, false);
    return CK_OK;
}
