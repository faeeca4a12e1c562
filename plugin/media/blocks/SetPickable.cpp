// "SetPickable": makes one 3D object the only pickable one of the scene.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"

namespace {

// Clears the pickable flag on the 3D entities of the current scene, then sets it on the chosen
// one. Objects that are not 3D entities are passed over, and entities outside the scene keep their
// flag.
constexpr CKGUID kSetPickableGuid{0x2aec45ab, 0x334b093a};

} // namespace

int SetPickableBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetPickableProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetPickableDecl() {
    return MorvaneBlockDeclaration("SetPickable", "Disable picking for all object except this one",
                                   kSetPickableGuid, "Morvane/Utils", CKCID_BEOBJECT, CreateSetPickableProto);
}

CKERROR CreateSetPickableProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetPickable");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("3D Object", CKPGUID_3DOBJECT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetPickableBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetPickableBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    behavior->ActivateInput(0, false);
    behavior->ActivateOutput(0);
    auto *chosen = CKCast<CK3dEntity>(behavior->GetInputParameterObject(0), CKCID_3DENTITY);
    // Leaving here, before the loop, keeps the present picking state; otherwise an empty parameter
    // would make the whole scene unpickable.
    if (!chosen) {
        Assert("SetPickable: No entity!");
        return CKBR_OK;
    }
    const CKLevel *level = behaviorContext.Context->GetCurrentLevel();
    // The first argument of ModifyMoveableFlags adds flags and the second removes them. The chosen
    // entity loses its flag here too if it is in the scene.
    if (const CKScene *scene = level ? level->GetCurrentScene() : nullptr)
        for (int i = 0; i < scene->GetObjectCount(); ++i)
            if (auto *entity = CKCast<CK3dEntity>(scene->GetObject(i), CKCID_3DENTITY))
                entity->ModifyMoveableFlags(0, VX_MOVEABLE_PICKABLE);
    // Has to follow the loop, which would clear the flag again. It also runs when there is no
    // current scene.
    chosen->ModifyMoveableFlags(VX_MOVEABLE_PICKABLE, 0);
    return CKBR_OK;
}
