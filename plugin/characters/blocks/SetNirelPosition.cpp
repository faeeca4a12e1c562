// "SetNirelPosition": puts the heroine at a point at once, her walk ended,
// and the pan camera on her.

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "plugin/media/PanManager.h"

namespace {

// Defines a one-shot script block that moves the heroine to a position and leaves her facing as
// she was. When its input is active the behavior fires Out, checks that her character exists, and
// then sets the position, ends her walk and has the pan camera follow her. Compared with
// SetNirelPosAndOrient, it sets no orientation and does not call SaveLastPosition.
constexpr CKGUID kSetNirelPositionGuid{0x1d2424e2, 0x7c527061};

} // namespace

int SetNirelPositionBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetNirelPositionProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetNirelPositionDecl() {
    return MorvaneBlockDeclaration("SetNirelPosition", "Internally processes a position setting of Nirel",
                                   kSetNirelPositionGuid, "Morvane/Nirel", CKCID_BEOBJECT,
                                   CreateSetNirelPositionProto);
}

CKERROR CreateSetNirelPositionProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetNirelPosition");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Position", CKPGUID_VECTOR);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetNirelPositionBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetNirelPositionBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    // Out fires ahead of the check for her character, so a script that runs too early goes on,
    // though the move is skipped and not made up later.
    behavior->ActivateOutput(0);
    // Before the first scene binds her character there is nobody to place.
    if (!g_Nirelia.GetCharacter())
        return kBlockDone;
    g_Nirelia.SetPosition(InputVector(behavior, 0));
    // The walk is ended after the move, so that a walk begun at the old place does not go on from
    // the new one.
    g_Nirelia.WalkingDone();
    g_PanManager.FollowTarget(true);
    return kBlockDone;
}
