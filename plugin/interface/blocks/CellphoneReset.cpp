// "CellphoneReset": gives the keypad back to the player after a call.

#include "plugin/interface/CellphoneManager.h"
#include "plugin/interface/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"

namespace {

// Has the cellphone manager show its panel again and fires "Out", both in the run that sees the
// input active. The block holds no state of its own; what changes lies in the shared manager. The
// declaration gives the engine the prototype function, and the prototype gives it the run
// function.
constexpr CKGUID kCellphoneResetGuid{0x45df6e54, 0x38b26878};

} // namespace

int CellphoneResetBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateCellphoneResetProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorCellphoneResetDecl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("CellphoneReset");
    od->SetDescription("Resets the cellphone to allow the user to reuse it");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kCellphoneResetGuid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreateCellphoneResetProto);
    od->SetCompatibleClassId(CKCID_BEOBJECT);
    od->SetCategory("Morvane/Dialog");
    return od;
}

CKERROR CreateCellphoneResetProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("CellphoneReset");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(CellphoneResetBehavior);
    *prototype = proto;
    return CK_OK;
}

int CellphoneResetBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        // Cleared by hand, so a later run without a new activation does nothing.
        behavior->ActivateInput(0, false);
        // This only marks the output. ShowPanel still runs before the function returns, so before
        // a linked block can act on "Out".
        behavior->ActivateOutput(0);
        g_CellphoneManager.ShowPanel();
    }
    return CKBR_OK;
}
