// "Object Renamer": names an object, its first mesh, that mesh's first
// material and its first script after one base name when attached.

#include "plugin/authoring/AuthoringFolders.h"
#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"

#include <string>

namespace {

// The whole job is done in the callback, which acts on the attach message only; no execution
// function is set on the prototype. The declaration points to the prototype factory, and that
// installs the callback. On attach the renames go from the target to its mesh, material and
// script, and a script without sub-behaviors is destroyed at the end.
constexpr CKGUID kObjectRenamerGuid{0x67b27bac, 0x3b0068ee};
constexpr std::size_t kNameMax = 127;

} // namespace

CKERROR CreateObjectRenamerProto(CKBehaviorPrototype **prototype);
CKERROR ObjectRenamerCallBack(const CKBehaviorContext &behaviorContext);

CKObjectDeclaration *FillBehaviorObjectRenamerDecl() {
    return MorvaneBlockDeclaration("Object Renamer", "Renames an object and its mesh/material/script",
                                   kObjectRenamerGuid, "Morvane/Utils", CKCID_3DENTITY,
                                   CreateObjectRenamerProto);
}

CKERROR CreateObjectRenamerProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ObjectRenamer");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInParameter("Name", CKPGUID_STRING);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorCallbackFct(ObjectRenamerCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

CKERROR ObjectRenamerCallBack(const CKBehaviorContext &behaviorContext) {
    if (behaviorContext.CallbackMessage != CKM_BEHAVIORATTACH || AuthoringToolsDisabled())
        return CK_OK;
    CKBehavior *behavior = behaviorContext.Behavior;
    // The cut to 127 characters comes before the prefixes and the suffix are added, so a mesh name
    // can reach 132 characters. A shorter name passes unchanged.
    const std::string name = InputText(behavior, 0).substr(0, kNameMax);
    CKBeObject *target = behavior->GetTarget();
    if (!target)
        return 2;
    // A target that is not a 3D entity leaves mesh null; the target and its script are still
    // renamed.
    auto *entity = dynamic_cast<CK3dEntity *>(target);
    CKMesh *mesh = entity ? entity->GetMesh(0) : nullptr;
    CKBehavior *firstScript = target->GetScript(0);
    // The id, not the pointer, is carried across the renames and looked up again below; 0 stands
    // for no script.
    const CK_ID script = firstScript ? firstScript->GetID() : 0;
    target->SetName(name);
    if (mesh) {
        mesh->SetName("Mesh " + name);
        if (CKMaterial *material = mesh->GetMaterial(0))
            material->SetName("Mat " + name);
    }
    if (auto *first = static_cast<CKBehavior *>(behaviorContext.Context->GetObject(script))) {
        first->SetName(name + " Script");
        if (first->GetSubBehaviorCount() == 0)
            behaviorContext.Context->DestroyObject(first);
    }
    return 2;
}
