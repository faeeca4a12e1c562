// "ActivateSoundDebug": switches the log of every sound started.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/media/MorvaneSoundManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Registers a block with two inputs and no outputs that writes the global g_SoundDebug flag. The
// declaration hands the engine the prototype creator, the prototype hands it the behaviour
// function, and that function runs when an input is triggered. The flag is not kept per instance,
// so placed copies of the block all switch the same one, and it stays set after the block has
// finished.
constexpr CKGUID kActivateSoundDebugGuid{0x36727019, 0x3c917baf};

} // namespace

int ActivateSoundDebugBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateActivateSoundDebugProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorActivateSoundDebugDecl() {
    return MorvaneBlockDeclaration(
        "ActivateSoundDebug", "Turn On animation debug information report in debug.log",
        kActivateSoundDebugGuid, "Morvane/Sound", CKCID_BEOBJECT, CreateActivateSoundDebugProto);
}

CKERROR CreateActivateSoundDebugProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ActivateSoundDebug");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("On");
    proto->DeclareInput("Off");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(ActivateSoundDebugBehavior);
    *prototype = proto;
    return CK_OK;
}

int ActivateSoundDebugBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        g_SoundDebug = true;
    }
    // Tested after On and not as its else: with both inputs active in one call the flag goes true,
    // then false, so Off wins.
    if (behavior->IsInputActive(1)) {
        behavior->ActivateInput(1, false);
        g_SoundDebug = false;
    }
    return CKBR_OK;
}
