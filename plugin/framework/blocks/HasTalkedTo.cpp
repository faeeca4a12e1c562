// "HasTalkedTo": whether a dialogue was held.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

constexpr CKGUID kHasTalkedToGuid{0x0a205f29, 0x6ee87c12};

} // namespace

int HasTalkedToBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateHasTalkedToProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorHasTalkedToDecl() {
    return MorvaneBlockDeclaration("HasTalkedTo", "Returns if the player has done a specific dialog",
                                   kHasTalkedToGuid, "Morvane/Array Management", CKCID_BEOBJECT,
                                   CreateHasTalkedToProto);
}

// HasTalkedToBehavior uses these pins by index, so output 0 must stay "True" and output 1 "False".
// The function is registered here but runs only when the engine calls the block.
CKERROR CreateHasTalkedToProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("HasTalkedTo");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("True");
    proto->DeclareOutput("False");
    proto->DeclareInParameter("Dialog Name", CKPGUID_STRING);
    proto->DeclareOutParameter("HasTalkedTo", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(HasTalkedToBehavior);
    *prototype = proto;
    return CK_OK;
}

int HasTalkedToBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Without an active input the block neither writes its parameter nor fires an output, so the
    // last published answer stays in place.
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    // The input is consumed before the work, so one activation yields one answer.
    behavior->ActivateInput(0, false);
    const std::string name = InputText(behavior, 0);
    // The dialogue's text id is first turned into an index, which the second lookup then uses. The
    // result is reduced to 1 or 0, so the published integer and the chosen output cannot disagree.
    const int value =
        g_ArrayManager.HasTalkedToInternal(g_ArrayManager.GetIndexFromDialogId(name.c_str())) ? 1 : 0;
    OutputInt(behavior, 0, value);
    // Value 1 selects output 0, "True", and value 0 selects output 1, "False".
    behavior->ActivateOutput(value == 1 ? 0 : 1);
    return CKBR_OK;
}
