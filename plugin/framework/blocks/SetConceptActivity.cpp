// "SetConceptActivity": sets the activity of a dialogue concept.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Gives scripts a way to change a concept's activity in the global tables. One trigger leads to
// one write through g_ArrayManager, followed at once by "Out", so blocks further along the script
// run after the change.
constexpr CKGUID kSetConceptActivityGuid{0x605f7bc4, 0x40fd2fbe};

} // namespace

int SetConceptActivityBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetConceptActivityProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetConceptActivityDecl() {
    return MorvaneBlockDeclaration(
        "SetConceptActivity", "Sets the activity of a concept in the global concept array",
        kSetConceptActivityGuid, "Morvane/Array Management", CKCID_BEOBJECT, CreateSetConceptActivityProto);
}

CKERROR CreateSetConceptActivityProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetConceptActivity");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // The behavior reads these by position, so swapping the two declarations would make it take
    // the number for the name.
    proto->DeclareInParameter("Concept Name", CKPGUID_STRING);
    proto->DeclareInParameter("IsActive", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetConceptActivityBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetConceptActivityBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // A call without a trigger ends here, with no write and no output.
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    const std::string name = InputText(behavior, 0);
    const int value = InputInt(behavior, 1);
    // The local string must outlive this call, as c_str() points into its buffer, which is freed
    // when the function returns.
    g_ArrayManager.SetConceptActivity(name.c_str(), value);
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
