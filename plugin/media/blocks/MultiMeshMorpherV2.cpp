// "Multi Mesh Morpher V2": the target's mesh becomes a blend of other meshes,
// vertex by vertex (all share the target's vertex order).

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"

#include <string>
#include <vector>

namespace {

// Rewrites the vertex positions of the target's current mesh as a weighted mix of the meshes given
// as inputs. Inputs come in pairs of mesh and coefficient, and the callback adjusts their number
// when the settings are edited. A run checks the target and the first mesh, blends into a buffer
// with one of two formulas, relative or absolute, then copies the buffer to the mesh and announces
// the change. PairAt is the one place that reads a pair, so both formulas follow the same rules
// for missing or unsuitable inputs.
constexpr CKGUID kMultiMeshMorpherV2Guid{0x64256955, 0x0e0004f2};
constexpr int kNoTarget = 0xA004;
constexpr int kNoMesh = 0xA008;

// Indices of the settings, read as local parameters; they follow the DeclareSetting order.
enum Setting { kMeshCount, kCalculateNormals, kRelative };

bool ReadBool(const CKBehavior *behavior, int local, bool unreadable) {
    CKBOOL value = unreadable ? 1 : 0;
    if (behavior->GetLocalParameterValue(local, &value) != CK_OK)
        return unreadable;
    return value != 0;
}

// Pair k (from 1): its mesh when it has at least count vertices, and its
// coefficient (0 when unreadable).
struct Pair {
    const CKMesh *mesh = nullptr;
    float coefficient = 0.0f;
};

Pair PairAt(const CKBehavior *behavior, int k, int count) {
    Pair p;
    // Pair k sits at inputs 2k - 2 and 2k - 1, so pair 3 uses inputs 4 and 5.
    const auto *mesh = CKCast<CKMesh>(behavior->GetInputParameterObject(2 * k - 2), CKCID_MESH);
    // The callers read count vertices without further checks, so a shorter mesh is left null here.
    // A longer one is accepted and its extra vertices are ignored.
    if (mesh && mesh->GetVertexCount() >= count)
        p.mesh = mesh;
    // A file may give an added coefficient another type: only a float is
    // read into the float.
    const CKParameterIn *coefficient = behavior->GetInputParameter(2 * k - 1);
    if (!coefficient || coefficient->GetGUID() != CKPGUID_FLOAT ||
        behavior->GetInputParameterValue(2 * k - 1, &p.coefficient) != CK_OK)
        p.coefficient = 0.0f;
    return p;
}

VxVector At(const CKMesh *mesh, int i) {
    VxVector v;
    mesh->GetVertexPosition(i, &v);
    return v;
}

// target = neutral + sum of c x (mesh - neutral).
void MorphRelative(const CKBehavior *behavior, const CKMesh *neutral, int pairs, std::vector<VxVector> &out) {
    const int count = static_cast<int>(out.size());
    // The buffer starts as the neutral shape, so with no usable pairs the result is exactly that
    // shape.
    for (int i = 0; i < count; ++i)
        out[std::size_t(i)] = At(neutral, i);
    // Starts at 2 because pair 1 is the neutral mesh, whose coefficient plays no part.
    for (int k = 2; k <= pairs; ++k) {
        const Pair p = PairAt(behavior, k, count);
        if (!p.mesh || p.coefficient == 0.0f)
            continue;
        for (int i = 0; i < count; ++i) {
            // The offset is taken from the neutral mesh and not from the running result, so the
            // order of the pairs does not matter. With neutral x = 1, mesh x = 3 and a coefficient
            // of 0.5, x becomes 1 + 0.5 x 2 = 2.
            const VxVector m = At(p.mesh, i), n = At(neutral, i);
            VxVector &t = out[std::size_t(i)];
            t.x += p.coefficient * (m.x - n.x);
            t.y += p.coefficient * (m.y - n.y);
            t.z += p.coefficient * (m.z - n.z);
        }
    }
}

// target = the sum of (c x w) x mesh, w = 1 / the sum of the coefficients
// (1 when that sum is 0).
void MorphAbsolute(const CKBehavior *behavior, const CKMesh *first, int pairs, std::vector<VxVector> &out) {
    const int count = static_cast<int>(out.size());
    float sum = 1.0f;
    if (behavior->GetInputParameterCount() >= 2) {
        sum = 0.0f;
        for (int k = 1; k <= pairs; ++k)
            sum += PairAt(behavior, k, count).coefficient;
    }
    // Coefficients 1 and 3 give w = 0.25 and weights of 0.25 and 0.75. Coefficients 1 and -1 add
    // up to 0, so they are used unscaled instead of dividing by zero.
    const float w = sum == 0.0f ? 1.0f : 1.0f / sum;
    const float c1 = PairAt(behavior, 1, count).coefficient * w;
    for (int i = 0; i < count; ++i) {
        const VxVector m = At(first, i);
        // The first mesh is assigned and the later ones are added, so this loop has to run before
        // them.
        out[std::size_t(i)] = VxVector(c1 * m.x, c1 * m.y, c1 * m.z);
    }
    for (int k = 2; k <= pairs; ++k) {
        const Pair p = PairAt(behavior, k, count);
        if (!p.mesh || p.coefficient == 0.0f)
            continue;
        const float cw = p.coefficient * w;
        for (int i = 0; i < count; ++i) {
            const VxVector m = At(p.mesh, i);
            VxVector &t = out[std::size_t(i)];
            t.x += cw * m.x;
            t.y += cw * m.y;
            t.z += cw * m.z;
        }
    }
}

// "Mesh Count" pairs of input parameters; "Coef 1" is unused (disabled) and
// input 0 names the neutral shape in relative morphing.
void MatchPairs(CKBehavior *behavior) {
    int wanted = 1;
    behavior->GetLocalParameterValue(kMeshCount, &wanted);
    // At least one pair must remain, since a run always needs the first mesh. The corrected number
    // is written back so that the setting agrees with the inputs.
    if (wanted < 1) {
        wanted = 1;
        behavior->SetLocalParameterValue(kMeshCount, &wanted, sizeof wanted);
    }
    // Numbering goes on after the existing pairs, which keep their values. With 2 inputs and 3
    // wanted pairs, k runs over 2 and 3, leaving 6 inputs.
    for (int k = behavior->GetInputParameterCount() / 2 + 1; k <= wanted; ++k) {
        behavior->CreateInputParameter(("Mesh " + std::to_string(k)).c_str(), CKPGUID_MESH);
        behavior->CreateInputParameter(("Coef " + std::to_string(k)).c_str(), CKPGUID_FLOAT);
    }
    CKContext *context = behavior->GetCKContext();
    // Inputs are taken off the end, so the lower pairs stay as they are. Removal only detaches the
    // parameter, which then has to be destroyed through the context.
    while (behavior->GetInputParameterCount() > 2 * wanted)
        if (CKParameterIn *removed = behavior->RemoveInputParameter(behavior->GetInputParameterCount() - 1))
            context->DestroyObject(removed);
    const bool relative = ReadBool(behavior, kRelative, false);
    if (CKParameterIn *coefficient = behavior->GetInputParameter(1))
        coefficient->Enable(!relative);
    if (CKParameterIn *first = behavior->GetInputParameter(0))
        first->SetName(relative ? "Neutral" : "Mesh 1");
}

} // namespace

int MultiMeshMorpherV2Behavior(const CKBehaviorContext &behaviorContext);
CKERROR MultiMeshMorpherV2CallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateMultiMeshMorpherV2Proto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorMultiMeshMorpherV2Decl() {
    return MorvaneBlockDeclaration(
        "Multi Mesh Morpher V2",
        "Transforms the current mesh so it matches the interpolation of other meshes (ie there vertice)",
        kMultiMeshMorpherV2Guid, "Morvane/FX", CKCID_3DOBJECT, CreateMultiMeshMorpherV2Proto);
}

CKERROR CreateMultiMeshMorpherV2Proto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("Multi Mesh Morpher V2");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Mesh 1", CKPGUID_MESH);
    proto->DeclareInParameter("Coef 1", CKPGUID_FLOAT, "1");
    proto->DeclareSetting("Mesh Count", CKPGUID_INT, "1");
    proto->DeclareSetting("Calculate Normals", CKPGUID_BOOL, "FALSE");
    proto->DeclareSetting("Use Relative Morphing", CKPGUID_BOOL, "FALSE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE | CKBEHAVIOR_VARIABLEPARAMETERINPUTS);
    proto->SetFunction(MultiMeshMorpherV2Behavior);
    proto->SetBehaviorCallbackFct(MultiMeshMorpherV2CallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int MultiMeshMorpherV2Behavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    behavior->ActivateInput(0, false);
    // Fired before the checks, so the flow goes on even when the run returns an error for a
    // missing target or mesh.
    behavior->ActivateOutput(0);
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    if (!target)
        return kNoTarget;
    // The mesh itself is changed, so other entities that use the same mesh are deformed with it.
    CKMesh *mesh = target->GetCurrentMesh();
    const int count = mesh ? mesh->GetVertexCount() : 0;
    // A first mesh shorter than the target would be read past its end: it
    // counts as missing.
    const Pair first = PairAt(behavior, 1, count);
    if (!mesh || !first.mesh)
        return kNoMesh;
    // Counted from the inputs that exist, not from the "Mesh Count" setting.
    const int pairs = behavior->GetInputParameterCount() / 2;
    // The blend goes to a buffer because the target's own mesh may also be one of the sources;
    // writing in place would feed changed vertices into later reads.
    std::vector<VxVector> morphed(static_cast<std::size_t>(count));
    if (ReadBool(behavior, kRelative, false))
        MorphRelative(behavior, first.mesh, pairs, morphed);
    else
        MorphAbsolute(behavior, first.mesh, pairs, morphed);
    for (int i = 0; i < count; ++i)
        mesh->SetVertexPosition(i, morphed[std::size_t(i)]);
    // Must follow the writes, as it tells the mesh that its vertices have moved. Normals are also
    // recalculated when the setting cannot be read.
    mesh->ModifierVertexMove(ReadBool(behavior, kCalculateNormals, true), true);
    return CKBR_OK;
}

CKERROR MultiMeshMorpherV2CallBack(const CKBehaviorContext &behaviorContext) {
    // Settings are the only thing that decides the number and naming of inputs, so other callback
    // messages need no work.
    if (behaviorContext.CallbackMessage == CKM_BEHAVIORSETTINGSEDITED)
        MatchPairs(behaviorContext.Behavior);
    return CK_OK;
}
