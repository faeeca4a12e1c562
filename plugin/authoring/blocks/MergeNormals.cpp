// "MergeNormals": welds the normals of its target onto those of a group of 3D
// objects when attached to a script.

#include "plugin/authoring/MergeNormals.h"

#include "plugin/authoring/AuthoringFolders.h"
#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"

namespace {

// Exposes the shared MergeNormals routine as a block that runs once when attached. The callback
// takes the target and the group, passes them on with the threshold, and writes the number of
// merged vertices to the console. No execution function is declared, so activating the block later
// does nothing.
constexpr CKGUID kMergeNormalsGuid{0x1a1b02e6, 0x4dbd39f2};

} // namespace

CKERROR CreateMergeNormalsProto(CKBehaviorPrototype **prototype);
CKERROR MergeNormalsCallBack(const CKBehaviorContext &behaviorContext);

CKObjectDeclaration *FillBehaviorMergeNormalsDecl() {
    CKObjectDeclaration *od =
        MorvaneBlockDeclaration("MergeNormals", "Merge the normal of a 3D Object with a group of 3D object",
                                kMergeNormalsGuid, "Morvane/Utils", CKCID_3DOBJECT, CreateMergeNormalsProto);
    od->SetAuthorGuid(CKGUID(0, 0));
    return od;
}

CKERROR CreateMergeNormalsProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("MergeNormals");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    // The callback reads these by position, group at 0 and threshold at 1, so their order must be
    // kept.
    proto->DeclareInParameter("Group", CKPGUID_GROUP);
    proto->DeclareInParameter("Threshold", CKPGUID_FLOAT, "0.001");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetBehaviorCallbackFct(MergeNormalsCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

CKERROR MergeNormalsCallBack(const CKBehaviorContext &behaviorContext) {
    if (behaviorContext.CallbackMessage != CKM_BEHAVIORATTACH || AuthoringToolsDisabled())
        return CK_OK;
    CKBehavior *behavior = behaviorContext.Behavior;
    // The casts give null for a missing object as well as for one of the wrong type, so a single
    // test covers both before anything is changed.
    auto *target = dynamic_cast<CK3dEntity *>(behavior->GetTarget());
    auto *group = dynamic_cast<CKGroup *>(behavior->GetInputParameterObject(0));
    if (!target || !group)
        return CKBR_OWNERERROR;
    // Set beforehand so that the value is defined even if the parameter read writes nothing.
    float threshold = 0.0f;
    behavior->GetInputParameterValue(1, &threshold);
    const int merged = MergeNormals(target, group, threshold);
    behaviorContext.Context->OutputToConsoleEx(
        "MergeNormals: Merging object '%s' to object(s) in group '%s', %i vertex merged.", target->GetName(),
        group->GetName(), merged);
    return 2;
}
