// "SetUV": the texture coordinates of one vertex of the target's mesh.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"

namespace {

// Writes one vertex's texture coordinates into the current mesh of the target and tells the mesh
// that they moved. The behaviour checks target, mesh and vertex index before it changes anything;
// a failed check returns early with the pins untouched. As the mesh itself is edited, other
// entities that use it show the change too.
constexpr CKGUID kSetUVGuid{0x10af533c, 0x5b4e073e};
constexpr int kRefused = 0xA004;

} // namespace

int SetUVBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetUVProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetUVDecl() {
    return MorvaneBlockDeclaration("SetUV", "Allows to manually set UVs of a specified vertex", kSetUVGuid,
                                   "Morvane/FX", CKCID_3DOBJECT, CreateSetUVProto);
}

CKERROR CreateSetUVProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetUV");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Vertex Number", CKPGUID_INT, "0");
    proto->DeclareInParameter("UV", CKPGUID_2DVECTOR, "1,1");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetUVBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetUVBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    CKMesh *mesh = target ? target->GetCurrentMesh() : nullptr;
    if (!mesh)
        return kRefused;
    const int vertex = InputInt(behavior, 0);
    // Indices run from 0 to the count less one: with 4 vertices, 3 is accepted and 4 is refused.
    // An empty mesh refuses them all.
    if (vertex < 0 || vertex >= mesh->GetVertexCount()) {
        Assert("SetUV : The specified vertex should be less than the vertex count");
        return kRefused;
    }
    Vx2DVector uv;
    // Unreadable coordinates fall back to the texture's origin, not to the "1,1" default of the
    // prototype.
    if (behavior->GetInputParameterValue(1, &uv) != CK_OK)
        uv = Vx2DVector(0.0f, 0.0f);
    // The mesh is notified only when the coordinate was accepted.
    if (mesh->SetVertexTexCoord(vertex, uv.x, uv.y))
        mesh->ModifierUVMove();
    behavior->ActivateInput(0, false);
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
