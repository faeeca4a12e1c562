// "IsConceptActive": whether a dialogue concept is active.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

constexpr CKGUID kIsConceptActiveGuid{0x5ce17e28, 0x09960e87};

} // namespace

int IsConceptActiveBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateIsConceptActiveProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorIsConceptActiveDecl() {
    return MorvaneBlockDeclaration("IsConceptActive", "Returns if concept is currently activated or not",
                                   kIsConceptActiveGuid, "Morvane/Array Management", CKCID_BEOBJECT,
                                   CreateIsConceptActiveProto);
}

// IsConceptActiveBehavior reads input parameter 0 as the concept's name and writes output
// parameter 0, so these positions must not move. The caller has to check the return code, since
// *prototype is set only on success.
CKERROR CreateIsConceptActiveProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("IsConceptActive");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("True");
    proto->DeclareOutput("False");
    proto->DeclareInParameter("Concept name", CKPGUID_STRING);
    proto->DeclareOutParameter("Value", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(IsConceptActiveBehavior);
    *prototype = proto;
    return CK_OK;
}

int IsConceptActiveBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // An untriggered call returns early and keeps the last published value.
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    const std::string name = InputText(behavior, 0);
    // The lookup goes straight from the text id to the state, with no separate index step, and may
    // return something other than 0 or 1.
    const int value = g_ArrayManager.IsConceptActive(name.c_str());
    // Published unfiltered and ahead of the check, so the composition sees the same number that
    // the message below complains about.
    OutputInt(behavior, 0, value);
    if (value == 1) {
        behavior->ActivateOutput(0);
    } else {
        // An unexpected value such as 2 is reported with the concept's id and then treated as
        // inactive, while 0 goes to "False" without a message.
        if (value != 0)
            Assert("IsConceptActive: array value for concept id %s is not 0 or 1!", name.c_str());
        behavior->ActivateOutput(1);
    }
    return CKBR_OK;
}
