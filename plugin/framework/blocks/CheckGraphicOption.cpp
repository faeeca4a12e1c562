// "CheckGraphicOption": the graphic detail chosen in the options.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "shared/GameOptions.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Registers a block that branches a script on the detail level held in g_GameOptions. It has no
// parameters: the result is solely which output fires, exactly one for each run. The behaviour
// adapts to the number of outputs the instance carries, not to the number the prototype declares
// now.
constexpr CKGUID kCheckGraphicOptionGuid{0x3bc57be6, 0x382f5701};

} // namespace

int CheckGraphicOptionBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateCheckGraphicOptionProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorCheckGraphicOptionDecl() {
    return MorvaneBlockDeclaration(
        "CheckGraphicOption", "Check if the graphic detail are set to (HIGH/MEDIUM) or (LOW)",
        kCheckGraphicOptionGuid, "Morvane/Game system", CKCID_BEOBJECT, CreateCheckGraphicOptionProto);
}

CKERROR CreateCheckGraphicOptionProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("CheckGraphicOption");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("High");
    proto->DeclareOutput("Medium");
    proto->DeclareOutput("Low");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(CheckGraphicOptionBehavior);
    *prototype = proto;
    return CK_OK;
}

int CheckGraphicOptionBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    // Level 0 is the lowest detail, while the outputs count from High at 0. With three outputs,
    // level 0 fires output 2, level 1 fires output 1 and any other level fires output 0. With two
    // outputs Low sits at index 1, so level 0 fires 1 and level 1 joins the higher ones on 0.
    const int detail = g_GameOptions.GetDetailLevel();
    // Instances saved before "Medium" existed have two outputs: high, low.
    if (behavior->GetOutputCount() < 3)
        behavior->ActivateOutput(detail == 0 ? 1 : 0);
    else
        behavior->ActivateOutput(detail == 0 ? 2 : detail == 1 ? 1 : 0);
    return CKBR_OK;
}
