// "SetHeadControl": a registered character's head turns toward what it looks
// at, or only follows its animations.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Defines a one-shot script block that switches a character's head control on or off. The
// prototype creator binds the behavior function, which finds the CPerso of the target, warns if a
// custom look-at is under way, and then hands over the flag. Out fires in each run that had the
// input active, whether or not a character was found.
constexpr CKGUID kSetHeadControlGuid{0x745c2d54, 0x425e660a};

} // namespace

int SetHeadControlBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetHeadControlProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetHeadControlDecl() {
    return MorvaneBlockDeclaration("SetHeadControl", "Turn On or Off the head orientation calculation",
                                   kSetHeadControlGuid, "Morvane/Characters", CKCID_CHARACTER,
                                   CreateSetHeadControlProto);
}

CKERROR CreateSetHeadControlProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetHeadControl");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Turn On?", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetHeadControlBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetHeadControlBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    behavior->ActivateOutput(0);
    CPerso *perso = PersoOfTarget(behavior);
    if (!perso)
        return kBlockDone;
    // The message is a warning and not a refusal: the flag is still applied below while the
    // character looks at a custom position.
    if (perso->IsLookingAtCustomPos()) {
        const CKBehavior *parent = behavior->GetParent();
        // The parent script can be null, and a null pointer must not reach a %s, so an empty
        // string takes its place.
        Assert("Warning: the perso '%s', bloc SetHeadControl in script '%s' is looking at a custom pos!",
               perso->GetName().c_str(), parent ? parent->GetName() : "");
    }
    // The fallback of true matches the "TRUE" declared for the parameter; change the two together.
    perso->SetHeadControl(InputBool(behavior, 0, true));
    return kBlockDone;
}
