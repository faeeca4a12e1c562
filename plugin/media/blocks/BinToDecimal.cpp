// "BinToDecimal": the number whose bits are the active flow inputs.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/LinkWeights.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

#include <algorithm>

namespace {

constexpr CKGUID kBinToDecimalGuid{0x55e01f23, 0x13920699};

} // namespace

int BinToDecimalBehavior(const CKBehaviorContext &behaviorContext);
CKERROR BinToDecimalCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateBinToDecimalProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorBinToDecimalDecl() {
    return MorvaneBlockDeclaration("BinToDecimal", "Converts a Binary inputs into a Decimal number",
                                   kBinToDecimalGuid, "Morvane/Utils", CKCID_BEOBJECT,
                                   CreateBinToDecimalProto);
}

// The order of the declarations fixes the indices used at run time: output 0 is "Out" and output
// parameter 0 is "Value". On failure the caller's pointer is left untouched.
CKERROR CreateBinToDecimalProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("BinToDecimal");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("1");
    proto->DeclareOutput("Out");
    proto->DeclareOutParameter("Value", CKPGUID_INT);
    proto->DeclareLocalParameter("", CKPGUID_INT, "0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    // Lets inputs be added to the block beyond the one declared here; the callback below then
    // names them.
    proto->SetBehaviorFlags(CKBEHAVIOR_VARIABLEINPUTS);
    proto->SetFunction(BinToDecimalBehavior);
    proto->SetBehaviorCallbackFct(BinToDecimalCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

// Input i is worth 1 << i, so inputs 0 and 2 active together give 1 + 4 = 5.
int BinToDecimalBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    int value = 0;
    bool any = false;
    // Inputs past kWeightedLinks have no weight and are ignored, which also bounds the shift
    // below.
    const int weighted = std::min(behavior->GetInputCount(), kWeightedLinks);
    for (int i = 0; i < weighted; ++i)
        if (behavior->IsInputActive(i)) {
            value += 1 << i;
            any = true;
        }
    // Written even when no input is active, so the parameter then reads 0; the flow output fires
    // only if at least one input counted.
    OutputInt(behavior, 0, value);
    if (any)
        behavior->ActivateOutput(0);
    return CKBR_OK;
}

// Links are named when the block has been edited; other messages are accepted without effect.
CKERROR BinToDecimalCallBack(const CKBehaviorContext &behaviorContext) {
    if (behaviorContext.CallbackMessage == CKM_BEHAVIOREDITED)
        NameAddedLinks(behaviorContext.Behavior, false);
    return CK_OK;
}
