// "GetCurrentMeshOnPerso": the mouth shape a registered character shows.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

constexpr CKGUID kGetCurrentMeshOnPersoGuid{0x3a7445b6, 0x7bf260a9};

} // namespace

int GetCurrentMeshOnPersoBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateGetCurrentMeshOnPersoProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorGetCurrentMeshOnPersoDecl() {
    return MorvaneBlockDeclaration("GetCurrentMeshOnPerso", "Get the mesh used by the talking animation",
                                   kGetCurrentMeshOnPersoGuid, "Morvane/Characters", CKCID_CHARACTER,
                                   CreateGetCurrentMeshOnPersoProto);
}

CKERROR CreateGetCurrentMeshOnPersoProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("GetCurrentMeshOnPerso");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareOutParameter("Mouth mesh", CKPGUID_MESH);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(GetCurrentMeshOnPersoBehavior);
    *prototype = proto;
    return CK_OK;
}

// Finds the registered character, then writes its mouth mesh and fires Out on each path, failures
// included. The input only decides whether a failed lookup is reported: with it active, a missing
// target and an unregistered one give different asserts.
int GetCurrentMeshOnPersoBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Stays null when the target is missing, which the output step below relies on.
    CPerso *perso = nullptr;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        CKBeObject *target = behavior->GetTarget();
        if (!target)
            Assert(" no target character was found.");
        else if (!(perso = PersoOfTarget(behavior)))
            Assert("The perso manager have not find the nemoCharacter");
    } else {
        // A run without an active input looks the character up silently, so a failure here raises
        // no assert in this function.
        perso = PersoOfTarget(behavior);
    }
    // Without a registered character the output is set to null and does not keep the last mesh.
    // Scripts must therefore expect a null mesh after Out.
    behavior->SetOutputParameterObject(0, perso ? perso->GetCurrentMouthMesh() : nullptr);
    behavior->ActivateOutput(0);
    return kBlockDone;
}
