// "FadeObject": fades a 3D object in or out through its materials' alpha.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"

namespace {

constexpr CKGUID kFadeObjectGuid{0x6cfd2fd2, 0x1ed02a69};
// The values are parameter indexes and must follow the order of the DeclareInParameter calls in
// CreateFadeObjectProto.
enum Params { kTime, kFadeIn };

// Calls visit for each material slot of each mesh, skipping null meshes and null materials. An
// object without meshes gives no call at all.
template <class Visit> void ForEachMaterial(CK3dEntity *object, Visit visit) {
    for (int m = 0, meshes = object->GetMeshCount(); m < meshes; ++m) {
        CKMesh *mesh = object->GetMesh(m);
        for (int i = 0, n = mesh ? mesh->GetMaterialCount() : 0; i < n; ++i)
            if (CKMaterial *material = mesh->GetMaterial(i))
                visit(material);
    }
}

// Undoes the blend state StartFade sets: with source factor one and destination factor zero a
// pixel replaces what is behind it, and depth is written again. The diffuse alpha is left to the
// caller.
void MakeOpaque(CKMaterial *material) {
    material->EnableAlphaBlend(false);
    material->EnableZWrite(true);
    material->SetSourceBlend(kBlendOne);
    material->SetDestBlend(kBlendZero);
}

// Puts the materials at the starting alpha and makes the object visible, but does not step the
// fade. It returns kBlockAgain so that the next run, with the input now cleared, takes the first
// step. The two asserts only report; the function carries on after them.
int StartFade(CKBehavior *behavior, CK3dEntity *object) {
    if (object->GetMeshCount() == 0)
        Assert("FadeObject in script '%s', target as no mesh!", OwnerScriptName(behavior));
    for (int m = 0, meshes = object->GetMeshCount(); m < meshes; ++m)
        if (CKMesh *mesh = object->GetMesh(m); mesh && mesh->GetMaterialCount() == 0)
            Assert("FadeObject in script '%s', target mesh as no material!", OwnerScriptName(behavior));
    // A fade in starts from 0 and climbs to 1, a fade out starts from 1 and falls to 0.
    const float alpha = InputBool(behavior, kFadeIn) ? 0.0f : 1.0f;
    ForEachMaterial(object, [&](CKMaterial *material) {
        // Diffuse alpha has no visible effect until blending is on with these two factors. Depth
        // writes go off so that a half-transparent surface does not hide what is drawn behind it
        // later.
        material->EnableAlphaBlend(true);
        material->EnableZWrite(false);
        material->SetSourceBlend(kBlendSrcAlpha);
        material->SetDestBlend(kBlendInvSrcAlpha);
        VxColor diffuse = material->GetDiffuse();
        diffuse.a = alpha;
        material->SetDiffuse(diffuse);
    });
    // Needed for a fade in of a hidden object. It comes after the alpha is set, so the object
    // appears at its starting alpha and not at an older one.
    object->Show(CKSHOW);
    return kBlockAgain;
}

} // namespace

int FadeObjectBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateFadeObjectProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorFadeObjectDecl() {
    return MorvaneBlockDeclaration("FadeObject", "Fades in/out an object in n millis", kFadeObjectGuid,
                                   "Morvane/Cutscenes", CKCID_3DOBJECT, CreateFadeObjectProto);
}

CKERROR CreateFadeObjectProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("FadeObject");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("Start");
    proto->DeclareOutput("Done");
    proto->DeclareInParameter("Time (ms)", CKPGUID_INT);
    proto->DeclareInParameter("Type  TRUE=fade in  FALSE=fade out", CKPGUID_BOOL, "FALSE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    // Lets a script give the block a target of its own, which GetTarget returns in place of the
    // script's owner.
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(FadeObjectBehavior);
    *prototype = proto;
    return CK_OK;
}

// The run with the input active prepares the fade; later runs, kept coming by kBlockAgain, move
// the alpha by one step each. No progress is stored in the block: the current alpha is read back
// from the materials, so other code that changes their diffuse alpha meanwhile shifts the fade.
int FadeObjectBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    auto *object = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        if (!object) {
            Assert("FadeObject : No target!");
            return kNoCharacter;
        }
        return StartFade(behavior, object);
    }
    if (!object)
        return kNoCharacter;
    // Time and direction are read again on each step, so a change takes effect during the fade.
    // With a time of 500 ms and a frame of 20 ms the step is 0.04, which takes about 25 runs; a
    // longer frame gives a larger step, so the duration does not depend on the frame rate.
    const int time = InputInt(behavior, kTime);
    // A fade of no time ends at once.
    const float step = time > 0 ? behaviorContext.DeltaTime / static_cast<float>(time) : 1.0f;
    const bool fadeIn = InputBool(behavior, kFadeIn);
    bool ended = false;
    ForEachMaterial(object, [&](CKMaterial *material) {
        VxColor diffuse = material->GetDiffuse();
        if (fadeIn) {
            diffuse.a += step;
            // The last step can overshoot, for example 0.98 + 0.04 = 1.02, so alpha is clamped to
            // 1 before it is written back.
            if (diffuse.a >= 1.0f) {
                diffuse.a = 1.0f;
                MakeOpaque(material);
                ended = true;
            }
        } else {
            diffuse.a -= step;
            if (diffuse.a <= 0.0f) {
                object->Show(CKHIDE);
                // The object is hidden now, so its materials go back to full alpha and the opaque
                // state. Without this, showing it again later would leave it invisible at alpha 0.
                diffuse.a = 1.0f;
                MakeOpaque(material);
                ended = true;
            }
        }
        material->SetDiffuse(diffuse);
    });
    if (!ended)
        return kBlockAgain;
    behavior->ActivateOutput(0);
    return kBlockDone;
}
