// "IsSceneCloseUp": whether a scene is a close-up.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

constexpr CKGUID kIsSceneCloseUpGuid{0x598a3efc, 0x07f7563e};

} // namespace

int IsSceneCloseUpBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateIsSceneCloseUpProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorIsSceneCloseUpDecl() {
    return MorvaneBlockDeclaration("IsSceneCloseUp", "Returns if the scene is a close up or not",
                                   kIsSceneCloseUpGuid, "Morvane/Array Management", CKCID_BEOBJECT,
                                   CreateIsSceneCloseUpProto);
}

// The pins carry no names at run time as far as IsSceneCloseUpBehavior is concerned: it takes
// parameter 0 as the scene number and output 0 as "True", in the order declared here.
CKERROR CreateIsSceneCloseUpProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("IsSceneCloseUp");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("True");
    proto->DeclareOutput("False");
    proto->DeclareInParameter("Scene No", CKPGUID_INT);
    proto->DeclareOutParameter("Value", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(IsSceneCloseUpBehavior);
    *prototype = proto;
    return CK_OK;
}

int IsSceneCloseUpBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // An inactive input means no lookup, no new "Value" and no output.
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    // The scene number is passed on as entered, without a range check in this block.
    const int value = g_ArrayManager.IsSceneCloseUpInternal(InputInt(behavior, 0));
    OutputInt(behavior, 0, value);
    // Any nonzero value counts as a close-up. A stored 2 is published as 2 and still leaves
    // through "True", so readers of "Value" should test for nonzero instead of comparing with 1.
    behavior->ActivateOutput(value != 0 ? 0 : 1);
    return CKBR_OK;
}
