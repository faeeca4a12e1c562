// "ForceCharacterUpdate": a hidden character is posed by its next animation
// step all the same.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"

namespace {

constexpr CKGUID kForceCharacterUpdateGuid{0x00230653, 0x60eb428e};

} // namespace

int ForceCharacterUpdateBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateForceCharacterUpdateProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorForceCharacterUpdateDecl() {
    return MorvaneBlockDeclaration(
        "ForceCharacterUpdate", "Force a hiden character to update its animation now",
        kForceCharacterUpdateGuid, "Morvane/Characters", CKCID_CHARACTER, CreateForceCharacterUpdateProto);
}

// On failure *prototype is left unwritten, so the caller must go by the returned code.
CKERROR CreateForceCharacterUpdateProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ForceCharacterUpdate");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(ForceCharacterUpdateBehavior);
    *prototype = proto;
    return CK_OK;
}

// Only raises a flag on the target and processes no animation itself, so the pose does not change
// during this call. One activation raises the flag once; a script that needs it on several frames
// must activate the block again.
int ForceCharacterUpdateBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    // The cast asks for a 3D entity, wider than the character class the block is declared for,
    // because the flag belongs to the entity. A null result skips the flag, yet Out still fires.
    if (auto *character = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY))
        character->ModifyMoveableFlags(VX_MOVEABLE_REPOSE, 0);
    behavior->ActivateOutput(0);
    return kBlockDone;
}
