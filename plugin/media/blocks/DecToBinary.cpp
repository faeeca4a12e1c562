// "DecToBinary": fires the flow outputs whose weights are bits of a number.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/LinkWeights.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

#include <algorithm>

namespace {

// Splits an integer into its bits and fires one flow output for each set bit, output 0 being the
// lowest. The number of outputs is up to the user, and the callback has the added ones named
// whenever the block is edited. The behaviour function works by index alone and never looks at
// those names.
constexpr CKGUID kDecToBinaryGuid{0x52ef1ffe, 0x2d6449fc};

} // namespace

int DecToBinaryBehavior(const CKBehaviorContext &behaviorContext);
CKERROR DecToBinaryCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateDecToBinaryProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorDecToBinaryDecl() {
    return MorvaneBlockDeclaration("DecToBinary", "Converts a Decimal number into Binary outputs",
                                   kDecToBinaryGuid, "Morvane/Utils", CKCID_BEOBJECT, CreateDecToBinaryProto);
}

CKERROR CreateDecToBinaryProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("DecToBinary");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("1");
    proto->DeclareInParameter("Value to convert", CKPGUID_INT);
    proto->DeclareLocalParameter("", CKPGUID_INT, "0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_VARIABLEOUTPUTS);
    proto->SetFunction(DecToBinaryBehavior);
    proto->SetBehaviorCallbackFct(DecToBinaryCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int DecToBinaryBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    const int value = InputInt(behavior, 0);
    behavior->ActivateInput(0, false);
    // Outputs beyond kWeightedLinks get no bit and never fire; bits above the last output are
    // dropped.
    const int weighted = std::min(behavior->GetOutputCount(), kWeightedLinks);
    // With value 5 and three outputs, bits 0 and 2 are set, so outputs 0 and 2 fire and output 1
    // stays quiet. With two outputs the same value fires output 0 alone. A value of 0 fires
    // nothing, so the flow ends here.
    for (int i = 0; i < weighted; ++i)
        if (value & (1 << i))
            behavior->ActivateOutput(i);
    return CKBR_OK;
}

CKERROR DecToBinaryCallBack(const CKBehaviorContext &behaviorContext) {
    if (behaviorContext.CallbackMessage == CKM_BEHAVIOREDITED)
        NameAddedLinks(behaviorContext.Behavior, true);
    return CK_OK;
}
