// "RebootObject": restarts every script of the target from its beginning.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/DebugLog.h"

#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"

namespace {

// Restarts a target object by deactivating it in the current scene and then activating its scripts
// one by one with a reset. The object itself is switched on again last, if it is still inactive.
// Both the scene and the target must exist, otherwise the block reports through Assert and returns
// an error code.
constexpr CKGUID kRebootObjectGuid{0x14703351, 0x07d5733b};
constexpr int kRefused = 0xA004;

} // namespace

int RebootObjectBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateRebootObjectProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorRebootObjectDecl() {
    return MorvaneBlockDeclaration("RebootObject", "Deactivates and activates an object", kRebootObjectGuid,
                                   "Morvane/Gameplay", CKCID_BEOBJECT, CreateRebootObjectProto);
}

CKERROR CreateRebootObjectProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("RebootObject");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    // Lets the block work on an object other than its owner; RebootObjectBehavior takes it from
    // GetTarget.
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(RebootObjectBehavior);
    *prototype = proto;
    return CK_OK;
}

int RebootObjectBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    // Fired before the checks, so the graph goes on even when the reboot is refused.
    behavior->ActivateOutput(0);
    const CKLevel *level = behaviorContext.Context->GetCurrentLevel();
    CKScene *scene = level ? level->GetCurrentScene() : nullptr;
    if (!scene) {
        Assert("RebootObject : The current scene is NULL!");
        return kRefused;
    }
    CKBeObject *target = behavior->GetTarget();
    if (!target) {
        Assert("RebootObject : Target is NULL!");
        return kRefused;
    }
    // Must come before the loop, or it would stop the scripts that were just started.
    scene->DeActivate(target);
    for (int i = 0; i < target->GetScriptCount(); ++i)
        if (CKBehavior *script = target->GetScript(i))
            scene->Activate(script, true);
    // Deactivating the scripts took the object out of the scene's activity:
    // left so, a rebooted light would go dark and an entity vanish.
    if (!scene->IsObjectActive(target))
        scene->Activate(target, false);
    return CKBR_OK;
}
