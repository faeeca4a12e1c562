// "DebugCleaner": runs the composition clean-ups when attached to a script.

#include "plugin/authoring/AuthoringFolders.h"
#include "plugin/authoring/CompositionCleanUp.h"
#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"

#include "engine/CKAll.h"

namespace {

// Offers a block that does its work in the callback, at the moment it is attached, and declares no
// execution function. Particle systems are fixed first, then useless object animations are
// destroyed, both working from the callback's context.
constexpr CKGUID kDebugCleanerGuid{0x499d2ee2, 0x4e843cb5};

} // namespace

CKERROR CreateDebugCleanerProto(CKBehaviorPrototype **prototype);
CKERROR DebugCleanerCallBack(const CKBehaviorContext &behaviorContext);

CKObjectDeclaration *FillBehaviorDebugCleanerDecl() {
    return MorvaneBlockDeclaration("DebugCleaner", "Debug cleaner", kDebugCleanerGuid, "Morvane/Utils",
                                   CKCID_BEOBJECT, CreateDebugCleanerProto);
}

CKERROR CreateDebugCleanerProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("DebugCleaner");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorCallbackFct(DebugCleanerCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

CKERROR DebugCleanerCallBack(const CKBehaviorContext &behaviorContext) {
    // The prototype subscribes to all behaviour messages, so the others must be let through here.
    // Otherwise the clean-ups would run again on each of them.
    if (behaviorContext.CallbackMessage != CKM_BEHAVIORATTACH || AuthoringToolsDisabled())
        return CK_OK;
    FixParticleSystems(behaviorContext);
    DestroyUselessObjectAnimations(behaviorContext);
    return 2;
}
