// "ObjectCleaner": converts one imported object and its activation frame from
// centimetres to engine units, normalises its materials and hands the frame's
// orientation to the script.

#include "plugin/authoring/AuthoringFolders.h"
#include "plugin/authoring/MaterialCleanUp.h"
#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"
#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"
#include "engine/VxMath.h"

namespace {

// Performs the conversion in one activation of the block. The target is moved and scaled first;
// then the optional frame gives up its orientation and is destroyed, the outputs are written, and
// the target's meshes are cleaned. Out fires only after this whole sequence; a missing target or
// disabled tools end the run without it.
constexpr CKGUID kObjectCleanerGuid{0x570b657a, 0x5467538a};
constexpr float kUnit = 0.01f;
constexpr float kDegreesPerRadian = 57.295776f;

// Scales the distance from the world origin, not the size: (250, 0, -40) becomes (2.5, 0, -0.4).
// The null reference makes the write use world coordinates, matching the read.
void ScaleWorldPosition(CK3dEntity *entity) {
    VxVector position;
    entity->GetPosition(&position);
    position.x *= kUnit;
    position.y *= kUnit;
    position.z *= kUnit;
    entity->SetPosition(&position, nullptr, false);
}

} // namespace

CKERROR CreateObjectCleanerProto(CKBehaviorPrototype **prototype);
int ObjectCleanerBehavior(const CKBehaviorContext &behaviorContext);

CKObjectDeclaration *FillBehaviorObjectCleanerDecl() {
    return MorvaneBlockDeclaration(
        "ObjectCleaner",
        "Translate an object and its frame according to the distance between 2 reference "
        "cameras and cleans the mat/mesh/text",
        kObjectCleanerGuid, "Morvane/Base", CKCID_3DENTITY, CreateObjectCleanerProto);
}

CKERROR CreateObjectCleanerProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ObjectCleaner");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Position frame", CKPGUID_3DENTITY);
    proto->DeclareOutParameter("Activation position", CKPGUID_VECTOR);
    proto->DeclareOutParameter("Activation orientation", CKPGUID_VECTOR);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(ObjectCleanerBehavior);
    *prototype = proto;
    return CK_OK;
}

void CleanObjectMaterials(CKMesh *mesh) {
    NormaliseMeshMaterials(mesh, false, "ObjectCleaner: NULL Material detected");
}

int ObjectCleanerBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKContext *context = behaviorContext.Context;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    // Consumed before the early exits, so that the input does not stay active after a run that
    // does nothing.
    behavior->ActivateInput(0, false);
    if (AuthoringToolsDisabled())
        return CKBR_OK;
    auto *target = dynamic_cast<CK3dEntity *>(behavior->GetTarget());
    if (!target) {
        Assert("ObjectCleaner: No object to clean!");
        return CKBR_PARAMETERERROR;
    }
    auto *frame = dynamic_cast<CK3dEntity *>(behavior->GetInputParameterObject(0));
    // A missing frame is not fatal: the orientation output stays at zero and the object is still
    // cleaned.
    if (!frame)
        context->OutputToConsole("ObjectCleaner: No activation frame", true);
    ScaleWorldPosition(target);
    const VxVector size(kUnit, kUnit, kUnit);
    target->SetScale(&size, false, true);
    VxVector orientation(0.0f, 0.0f, 0.0f);
    if (frame) {
        ScaleWorldPosition(frame);
        // The angles come out in radians and are converted for the script: 1.5708 becomes about
        // 90. They must be read before the frame is destroyed below.
        Vx3DMatrixToEulerAngles(frame->GetLocalMatrix(), &orientation.x, &orientation.y, &orientation.z);
        orientation.x *= kDegreesPerRadian;
        orientation.y *= kDegreesPerRadian;
        orientation.z *= kDegreesPerRadian;
        context->DestroyObject(frame);
    }
    const VxVector position(0.0f, 0.0f, 0.0f);
    behavior->SetOutputParameterValue(0, &position, sizeof position);
    behavior->SetOutputParameterValue(1, &orientation, sizeof orientation);
    for (int i = 0; i < target->GetMeshCount(); ++i)
        if (CKMesh *mesh = target->GetMesh(i)) {
            // Goes from the last channel down, so that a removal does not shift those still to be
            // visited.
            for (int channel = mesh->GetChannelCount() - 1; channel >= 0; --channel)
                mesh->RemoveChannel(channel);
            CleanObjectMaterials(mesh);
        }
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
