// "StartDialog": starts a dialogue through the notepad, holds the game in
// cut-scene mode while it runs, leaves by "Temporary Exit" when the dialogue
// asks for a cinematic (and comes back by "Resume"), and fires "Done" with the
// exit code once the dialogue is over.

#include "plugin/core/PlayerControl.h"
#include "plugin/dialogue/DialogReactor.h"
#include "plugin/interface/NotepadManager.h"
#include "plugin/interface/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKParameter.h"

#include <string>

namespace {

constexpr CKGUID kStartDialogGuid{0x511c4fc9, 0x288400a1};

// Both enums are indices that follow the order of the DeclareInput and DeclareOutput calls in the
// prototype.
enum { kInputStart = 0, kInputResume = 1 };
enum { kOutputDone = 0, kOutputTemporaryExit = 1 };

// A parameter without data gives a null pointer, from which a std::string must not be built; the
// dialogue name is then empty.
std::string DialogName(const CKBehavior *behavior) {
    const auto *text = static_cast<const char *>(behavior->GetInputParameterReadDataPtr(0));
    return text ? std::string(text) : std::string();
}

// Callers fill both outputs before they activate an exit, so the blocks linked behind it read the
// values of this exit. A null cinematic name is written as an empty string, which also wipes the
// name left by an earlier temporary exit.
void SetExit(CKBehavior *behavior, int code, const char *cinematic) {
    behavior->SetOutputParameterValue(0, &code, sizeof code);
    if (CKParameterOut *out = behavior->GetOutputParameter(1))
        out->SetStringValue(cinematic ? cinematic : "");
}

int Start(CKBehavior *behavior) {
    behavior->ActivateInput(kInputStart, false);
    CPlayerControl &control = GetPlayerControl();
    // The mode is kept in a local parameter because the block returns between frames, and each
    // block needs its own copy until its dialogue ends.
    const CKBOOL wasInCutScene = control.IsCutSceneMode() ? 1 : 0;
    behavior->SetLocalParameterValue(0, &wasInCutScene, sizeof wasInCutScene);
    // The old mode has to be saved before this call. In the other order the saved value would be
    // true every time, and the game would stay in cut-scene mode after the dialogue.
    control.SetCutSceneMode(true);
    const std::string name = DialogName(behavior);
    const CKBehavior *script = behavior->GetOwnerScript();
    DebugLog("StartDialog: starting dialog '%s' from script '%s'\n", name.c_str(),
             script ? script->GetName() : "");
    g_NotepadManager.StartDialog(name.c_str());
    // The dialogue is first polled on the next frame, when neither input is active and the
    // behaviour falls through to Wait.
    return CKBR_ACTIVATENEXTFRAME;
}

int Resume(CKBehavior *behavior) {
    if (!g_DialogReactor.IsPaused()) {
        Assert("StartDialog: Trying to UnPause a dialog that is not paused!");
        return CKBR_OK;
    }
    // Once unpaused, the dialogue is polled again from the next frame. The mode saved by Start is
    // not touched, so it still describes the game before the dialogue.
    g_DialogReactor.UnPause();
    behavior->ActivateInput(kInputResume, false);
    return CKBR_ACTIVATENEXTFRAME;
}

// Three cases: a running dialogue asks for another frame, a paused one leaves by Temporary Exit,
// and no current dialogue means it is over and leaves by Done.
int Wait(CKBehavior *behavior) {
    if (g_DialogReactor.GetCurrentDialog()) {
        if (!g_DialogReactor.IsPaused())
            return CKBR_ACTIVATENEXTFRAME;
        // The dialogue asks for a cinematic: the script plays it, then resumes.
        SetExit(behavior, -1,
                g_ArrayManager.GetCinematicIdFromIndex(g_DialogReactor.GetRequestedCinematic()));
        // The exit code is -1 on this path and the second output carries the cinematic's name.
        // Cut-scene mode is deliberately not restored, since the dialogue is only suspended.
        behavior->ActivateOutput(kOutputTemporaryExit);
        // No further frame is requested: the block sleeps until the script triggers Resume.
        return CKBR_OK;
    }
    // Starting from 0 means that an unreadable local parameter takes the game out of cut-scene
    // mode. A dialogue started inside a cut scene reads 1 here and leaves the mode on.
    CKBOOL wasInCutScene = 0;
    behavior->GetLocalParameterValue(0, &wasInCutScene);
    GetPlayerControl().SetCutSceneMode(wasInCutScene != 0);
    // The cinematic the last dialogue asked for, whichever that was.
    SetExit(behavior, g_DialogReactor.GetRequestedCinematic(), "");
    // On this path the exit code is the index of the requested cinematic and the name is empty,
    // the reverse of the temporary exit.
    behavior->ActivateOutput(kOutputDone);
    return CKBR_OK;
}

} // namespace

int StartDialogBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateStartDialogProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorStartDialogDecl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("StartDialog");
    od->SetDescription("Start a Morvane dialog");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kStartDialogGuid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreateStartDialogProto);
    od->SetCompatibleClassId(CKCID_BEOBJECT);
    od->SetCategory("Morvane/Dialog");
    return od;
}

CKERROR CreateStartDialogProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("StartDialog");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("Start");
    proto->DeclareInput("Resume");
    proto->DeclareOutput("Done");
    proto->DeclareOutput("Temporary Exit");
    proto->DeclareInParameter("Dialog Name", CKPGUID_STRING);
    proto->DeclareOutParameter("Exit Code", CKPGUID_INT, "0");
    proto->DeclareOutParameter("Exit (Cinematic Name)", CKPGUID_STRING);
    // Start writes this value and Wait reads it back at the end, both by index 0, so it has to
    // remain the first local parameter.
    proto->DeclareLocalParameter("WasInCSMode", CKPGUID_BOOL);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(StartDialogBehavior);
    *prototype = proto;
    return CK_OK;
}

// Start goes before Resume, and polling happens only when neither is active. A run handles one of
// the three, never two.
int StartDialogBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(kInputStart))
        return Start(behavior);
    if (behavior->IsInputActive(kInputResume))
        return Resume(behavior);
    return Wait(behavior);
}
