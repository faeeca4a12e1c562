// "MegaScriptActiver": switches a multi-scene script on or off in every scene
// of the level; "Out" fires once the script is no longer running.

#include "plugin/framework/DynamicLoad.h"
#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Drives one script across all scenes and reports when it has stopped. The first call applies the
// requested state through SetScriptActiveInAllScenes; later calls, one per frame, poll the script
// and fire "Out" when it is inactive. The block keeps no state of its own: the cleared input tells
// the starting call from the polling ones.
constexpr CKGUID kMegaScriptActiverGuid{0x5f1913f5, 0x6e5d5ed5};

// Parameter 0 is read afresh on each call, so the polling follows whatever script the parameter
// holds at that moment.
CKBehavior *Script(const CKBehavior *behavior) {
    return CKCast<CKBehavior>(behavior->GetInputParameterObject(0), CKCID_BEHAVIOR);
}

} // namespace

int MegaScriptActiverBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateMegaScriptActiverProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorMegaScriptActiverDecl() {
    return MorvaneBlockDeclaration("MegaScriptActiver", "Activate or deactivate a script in ALL scene",
                                   kMegaScriptActiverGuid, "Morvane/Cutscenes", CKCID_BEOBJECT,
                                   CreateMegaScriptActiverProto);
}

CKERROR CreateMegaScriptActiverProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("MegaScriptActiver");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Script", CKPGUID_SCRIPT);
    proto->DeclareInParameter("Active / Deactivate", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(MegaScriptActiverBehavior);
    *prototype = proto;
    return CK_OK;
}

int MegaScriptActiverBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        SetScriptActiveInAllScenes(Script(behavior), InputInt(behavior, 1) != 0);
        // Polling starts a frame later, even when deactivating, so "Out" does not fire in the
        // frame of the trigger.
        return CKBR_ACTIVATENEXTFRAME;
    }
    // A null script counts as finished, so an empty parameter lets "Out" fire on the first poll
    // instead of waiting forever.
    if (CKBehavior *script = Script(behavior); script && script->IsActive())
        return CKBR_ACTIVATENEXTFRAME;
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
