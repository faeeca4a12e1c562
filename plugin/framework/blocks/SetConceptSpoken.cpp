// "SetConceptSpoken": marks a dialogue concept as said.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Records in the global tables that a concept has been said. The trigger supplies only a name;
// there is no value parameter, so this block cannot take the mark back. "Out" fires in the same
// call, after the write.
constexpr CKGUID kSetConceptSpokenGuid{0x73ad3c6d, 0x50652b04};

} // namespace

int SetConceptSpokenBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetConceptSpokenProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetConceptSpokenDecl() {
    return MorvaneBlockDeclaration("SetConceptSpoken", "Set the concept has been said", kSetConceptSpokenGuid,
                                   "Morvane/Array Management", CKCID_BEOBJECT, CreateSetConceptSpokenProto);
}

CKERROR CreateSetConceptSpokenProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetConceptSpoken");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Concept Name", CKPGUID_STRING);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetConceptSpokenBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetConceptSpokenBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    // The trigger is consumed before the work, so one activation gives one mark.
    behavior->ActivateInput(0, false);
    const std::string name = InputText(behavior, 0);
    // Two steps, because the marking method takes an index while scripts know concepts by name.
    // The index is looked up on each trigger and not stored, so it cannot go stale between calls.
    g_ArrayManager.SetConceptHasBeenSaidFromIndex(g_ArrayManager.GetIndexFromConceptId(name.c_str()));
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
