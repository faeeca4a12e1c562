// "HasVisitedScene": whether a scene was visited.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

constexpr CKGUID kHasVisitedSceneGuid{0x20db573c, 0x08de05ac};

} // namespace

int HasVisitedSceneBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateHasVisitedSceneProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorHasVisitedSceneDecl() {
    return MorvaneBlockDeclaration("HasVisitedScene", "Returns if the scene has been visited already or not",
                                   kHasVisitedSceneGuid, "Morvane/Array Management", CKCID_BEOBJECT,
                                   CreateHasVisitedSceneProto);
}

// The scene is named by number here, not by text, so the input parameter is an integer.
// HasVisitedSceneBehavior relies on the order of the outputs, 0 for "True" and 1 for "False".
CKERROR CreateHasVisitedSceneProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("HasVisitedScene");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("True");
    proto->DeclareOutput("False");
    proto->DeclareInParameter("Scene No", CKPGUID_INT);
    proto->DeclareOutParameter("Value", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(HasVisitedSceneBehavior);
    *prototype = proto;
    return CK_OK;
}

int HasVisitedSceneBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Nothing is looked up unless the block was triggered, and the previous "Value" remains
    // readable until then.
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    const int scene = InputInt(behavior, 0);
    // The visited flag comes back as an integer so that values outside 0 and 1 can still be
    // noticed below.
    const int value = g_ArrayManager.IsSceneVisitedInternal(scene);
    // The raw value is published before it is judged, so an odd one such as 3 reaches the
    // composition unchanged.
    OutputInt(behavior, 0, value);
    if (value == 1) {
        behavior->ActivateOutput(0);
    } else {
        // Zero is the ordinary "not visited" answer and passes quietly. Other values than 0 and 1
        // are reported with the scene number and then take the "False" output as well.
        if (value != 0)
            Assert("HasVisitedScene: array value for HasVisited scene %d is not 0 or 1!", scene);
        behavior->ActivateOutput(1);
    }
    return CKBR_OK;
}
