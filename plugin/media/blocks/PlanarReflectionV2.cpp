// "Planar Reflection V2": turns a 3D object into a mirror. Each time the
// engine draws it, the mirror marks its pixels with the next stencil bit and
// the objects carrying "Reflected Object" are drawn mirrored about its plane,
// only there.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/core/Globals.h"
#include "plugin/media/MirrorManager.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"
#include "engine/CKRenderContext.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Draws a mirror by hooking the engine's rendering of one entity. The block function only
// switches: "On" registers the mirror and installs MirrorRenderCallback, and "Off" or an ending
// message takes both back. The callback does the drawing, in a fixed order: it marks the mirror's
// pixels in the stencil buffer, builds the reflection matrix, draws the chosen entities and their
// children through it, then restores the world matrix and the stencil switch. The block is passed
// to the callback as its argument, so its parameters are read again at each draw. Without a
// stencil buffer, or at detail level 0, the mirror is hidden instead.
constexpr CKGUID kPlanarReflectionV2Guid{0x30133904, 0x265c3681};

enum Input { kOn, kOff };
enum Output { kExitOn, kExitOff };
// Used as positions of the input parameters, so the order must match the prototype.
enum Parameter { kGroups, kPlaneNormal };

void ReportInvalidTarget(const CKBehavior *behavior) {
    const CKBehavior *script = behavior->GetOwnerScript();
    Assert("PlanarReflectionV2 : Invalid Target For Script %s", script ? script->GetName() : "");
}

// The scene's mirror images: "r" or "R" and the first five characters of the
// scene number.
void ShowMirrorImages(CKContext *context, bool show) {
    const CKLevel *level = context->GetCurrentLevel();
    const CKScene *scene = level ? level->GetCurrentScene() : nullptr;
    if (!scene)
        return;
    // Sixteen characters hold any 32-bit number: the longest, -2147483648, takes eleven and the
    // terminating zero.
    char number[16];
    std::snprintf(number, sizeof number, "%i", g_SceneNumber);
    // Longer numbers are cut: scene 123456 looks for "r12345" or "R12345".
    const std::string digits = std::string(number).substr(0, 5);
    for (int i = 0; i < scene->GetObjectCount(); ++i) {
        auto *object = CKCast<CK3dEntity>(scene->GetObject(i), CKCID_3DOBJECT);
        if (!object)
            continue;
        const std::string name = object->GetName();
        // The length is compared first so that only whole names match: in scene 12, "R12" is taken
        // and "R123" is not.
        if (name.size() == digits.size() + 1 && (name[0] == 'r' || name[0] == 'R') &&
            name.substr(1) == digits)
            object->Show(show ? CKSHOW : CKHIDE);
    }
}

CKDWORD ReflectionGroups(const CKRenderObject *object, CKAttributeType type) {
    // The value is a set of bits, one per group, which the caller compares with the mirror's own
    // set.
    const CKParameter *parameter = object->GetAttributeParameter(type);
    // Without its parameter an object is in the first group.
    if (!parameter || parameter->GetDataSize() < static_cast<int>(sizeof(CKDWORD)))
        return 1;
    CKDWORD groups = 0;
    std::memcpy(&groups, parameter->GetReadDataPtr(), sizeof groups);
    return groups;
}

// The mirror's pixels get the next stencil bit; from then on only they are
// drawn.
void MarkMirrorPixels(CKRenderContext *rc, CK3dEntity *mirror) {
    bool clear = false;
    // The call also reports through its second argument whether the stencil buffer must be wiped
    // before the bit is used.
    const int bit = TakeMirrorStencilBit(g_MirrorManager.GetStencilBits(), clear);
    if (clear)
        rc->Clear(CK_RENDER_CLEARSTENCIL, 0);
    // Each mirror works with a single bit: bit 2 gives the mask 4, and the marks in the other bits
    // are preserved.
    const CKDWORD mask = 1u << bit;
    rc->SetState(CKRS_STENCILENABLE, 1);
    // With all reference bits set, the write mask alone decides what is stored: under mask 4, a
    // replace sets bit 2 and nothing else.
    rc->SetState(CKRS_STENCILREF, 255);
    rc->SetState(CKRS_STENCILWRITEMASK, mask);
    rc->SetState(CKRS_STENCILFUNC, static_cast<CKDWORD>(kCompareAlways));
    rc->SetState(CKRS_STENCILFAIL, static_cast<CKDWORD>(kStencilKeep));
    // Where something nearer hides the mirror the depth test fails and the bit is kept as it was,
    // so no reflection appears over that object.
    rc->SetState(CKRS_STENCILZFAIL, static_cast<CKDWORD>(kStencilKeep));
    rc->SetState(CKRS_STENCILPASS, static_cast<CKDWORD>(kStencilReplace));
    // The mirror must not write depth here: mirrored objects lie behind its surface and would fail
    // the depth test against it.
    rc->SetState(CKRS_ZWRITEENABLE, 0);
    mirror->ModifyMoveableFlags(VX_MOVEABLE_STENCILONLY, 0);
    if (CKMesh *mesh = mirror->GetCurrentMesh())
        rc->DrawMesh(mesh, mirror);
    rc->AddUsedStencilBits(mask);
    mirror->ModifyMoveableFlags(0, VX_MOVEABLE_STENCILONLY);
    // From here on drawing no longer changes the marks, or the reflected objects would alter the
    // mask that confines them.
    rc->SetState(CKRS_STENCILPASS, static_cast<CKDWORD>(kStencilKeep));
    rc->SetState(CKRS_STENCILREF, 255);
    // Both sides are masked before the comparison: with mask 4, the reference 255 becomes 4, so
    // only pixels with bit 2 set pass.
    rc->SetState(CKRS_STENCILMASK, mask);
    rc->SetState(CKRS_STENCILFUNC, static_cast<CKDWORD>(kCompareEqual));
    rc->SetState(CKRS_ZWRITEENABLE, 1);
}

// One entity drawn through the reflection, faces culled the other way.
void DrawReflected(CKRenderContext *rc, CK3dEntity *entity, const VxMatrix &reflection) {
    VxMatrix world;
    Vx3DMultiplyMatrix(world, entity->GetWorldMatrix(), reflection);
    rc->SetWorldTransformationMatrix(world);
    // A reflection reverses the winding of the faces, hence the toggled flag. Toggling, rather
    // than setting it, also suits an entity that already carries the flag, and the saved value is
    // put back after drawing.
    const CKDWORD flags = entity->GetMoveableFlags();
    entity->SetMoveableFlags(flags ^ VX_MOVEABLE_INDIRECTMATRIX);
    // The flag keeps the matrix set above. Otherwise Render would replace it with the entity's own
    // and draw it unreflected.
    entity->Render(rc, CKRENDER_DONTSETMATRIX);
    entity->SetMoveableFlags(flags);
}

void DrawReflectedHierarchy(CKRenderContext *rc, CK3dEntity *entity, const VxMatrix &reflection) {
    // A hidden child is not drawn, but its own children are still visited and judged by their own
    // visibility. The same reflection serves every depth because each child supplies its full
    // world matrix.
    for (int i = 0; i < entity->GetChildrenCount(); ++i)
        if (CK3dEntity *child = entity->GetChild(i)) {
            if (child->IsVisible())
                DrawReflected(rc, child, reflection);
            DrawReflectedHierarchy(rc, child, reflection);
        }
}

} // namespace

// Builds the matrix that mirrors world points about the plane through origin with the given
// normal, which need not have unit length. The upper part flips the component along the normal,
// and the fourth row shifts the result by twice the plane's distance d. For a normal of (0,2,0)
// and an origin at height 3, n is (0,1,0) and d is 3, so a point at height 1 goes to -1 + 6 = 5:
// two below becomes two above.
VxMatrix MirrorReflectionMatrix(const VxVector &normal, const VxVector &origin) {
    const VxVector n = Normalize(normal);
    const float d = DotProduct(origin, n);
    VxMatrix r;
    r.SetIdentity();
    r[0][0] = 1.0f - 2.0f * n.x * n.x;
    r[0][1] = -2.0f * n.x * n.y;
    r[0][2] = -2.0f * n.x * n.z;
    r[1][0] = -2.0f * n.x * n.y;
    r[1][1] = 1.0f - 2.0f * n.y * n.y;
    r[1][2] = -2.0f * n.y * n.z;
    r[2][0] = -2.0f * n.x * n.z;
    r[2][1] = -2.0f * n.y * n.z;
    r[2][2] = 1.0f - 2.0f * n.z * n.z;
    r[3][0] = 2.0f * d * n.x;
    r[3][1] = 2.0f * d * n.y;
    r[3][2] = 2.0f * d * n.z;
    return r;
}

bool MirrorRenderCallback(CKRenderContext *rc, CKRenderObject *object, void *argument) {
    auto *mirror = CKCast<CK3dEntity>(object, CKCID_3DENTITY);
    auto *behavior = static_cast<CKBehavior *>(argument);
    if (!rc || !mirror)
        return true;
    // Saved for the end, since each reflected entity replaces the world matrix. The early returns
    // below come before any render state is changed, so they have nothing to restore.
    const VxMatrix saved = rc->GetWorldTransformationMatrix();
    if (!behavior)
        Assert(" Invalid Behavior !");
    const bool stencilWasOn = rc->GetState(CKRS_STENCILENABLE) != 0;
    CKDWORD groups = 1;
    VxVector normal(0.0f, 1.0f, 0.0f);
    // A missing block or an unreadable parameter falls back to the first group and, below, to a
    // normal pointing up.
    if (!behavior || behavior->GetInputParameterValue(kGroups, &groups) != CK_OK)
        groups = 1;
    if (!behavior || behavior->GetInputParameterValue(kPlaneNormal, &normal) != CK_OK)
        normal = VxVector(0.0f, 1.0f, 0.0f);
    const CK3dEntity *viewpoint = rc->GetViewpoint();
    VxVector eye;
    if (!viewpoint)
        return true;
    // The eye is taken in the mirror's own space, where the normal parameter is given as well, so
    // the two can be compared directly.
    viewpoint->GetPosition(&eye, mirror);
    // Seen from behind, nothing is reflected: an eye at (0,-2,0) with the normal (0,1,0) gives -2.
    // An eye exactly in the plane gives 0 and goes on.
    if (DotProduct(eye, normal) < 0.0f)
        return true;

    MarkMirrorPixels(rc, mirror);
    VxVector worldNormal, origin;
    // The reflection is applied to world matrices, so the local normal has to be turned into world
    // space first.
    mirror->TransformVector(&worldNormal, &normal);
    mirror->GetPosition(&origin);
    const VxMatrix reflection = MirrorReflectionMatrix(worldNormal, origin);
    CKContext *context = mirror->GetCKContext();
    const CKAttributeManager *attributes = context->GetAttributeManager();
    const CKAttributeType reflected =
        attributes ? attributes->GetAttributeTypeByName("Reflected Object") : -1;
    // A negative type means that the attribute or its manager is missing. No entities are
    // reflected then, but the steps below still run.
    if (reflected >= 0) {
        const std::vector<CK_ID> holders = attributes->GetAttributeListPtr(reflected);
        for (CK_ID id : holders) {
            auto *entity = CKCast<CK3dEntity>(context->GetObject(id), CKCID_3DENTITY);
            // The mirror is left out, as it would otherwise be drawn inside itself. A hidden
            // holder is skipped together with its children. Groups match if they share a bit: 6
            // and 4 do, 6 and 1 do not.
            if (!entity || entity == mirror || !entity->IsVisible() ||
                !(ReflectionGroups(entity, reflected) & groups))
                continue;
            DrawReflected(rc, entity, reflection);
            DrawReflectedHierarchy(rc, entity, reflection);
        }
    }
    // Splash prints show in mirrors too.
    if (auto *splash = CKCast<CK3dEntity>(
            context->GetObjectByNameAndClass("RenderSplashPrint", CKCID_3DOBJECT), CKCID_3DOBJECT)) {
        // Shown for this one draw and hidden again afterwards, whatever its state was before. The
        // stencil test is still on, so it appears only within the mirror's pixels.
        splash->Show(CKSHOW);
        splash->Render(rc, CKRENDER_DEFAULT);
        splash->Show(CKHIDE);
    }
    // Stencilling is switched off only if it was off on entry, so a caller that was using it finds
    // it still on.
    if (!stencilWasOn)
        rc->SetState(CKRS_STENCILENABLE, 0);
    rc->SetWorldTransformationMatrix(saved);
    return true;
}

int PlanarReflectionV2Behavior(const CKBehaviorContext &behaviorContext);
CKERROR PlanarReflectionV2CallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreatePlanarReflectionV2Proto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorPlanarReflectionV2Decl() {
    return MorvaneBlockDeclaration(
        "Planar Reflection V2", "Creates a reflection on a plane of objects in a group.",
        kPlanarReflectionV2Guid, "Morvane/FX", CKCID_3DENTITY, CreatePlanarReflectionV2Proto);
}

CKERROR CreatePlanarReflectionV2Proto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("Planar Reflection V2");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("On");
    proto->DeclareInput("Off");
    proto->DeclareOutput("Exit On");
    proto->DeclareOutput("Exit Off");
    proto->DeclareInParameter("Reflection Group(s)", CKPGUID_REFLECTIONGROUPS, "1");
    proto->DeclareInParameter("Plane Normal", CKPGUID_VECTOR, "0,1,0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(PlanarReflectionV2Behavior);
    proto->SetBehaviorCallbackFct(PlanarReflectionV2CallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int PlanarReflectionV2Behavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    // Handled before the target is checked, so the mirror is taken off the manager's list even
    // when its target no longer exists.
    if (behavior->IsInputActive(kOff)) {
        behavior->ActivateInput(kOff, false);
        behavior->ActivateOutput(kExitOff);
        if (!target)
            ReportInvalidTarget(behavior);
        g_MirrorManager.RemoveMirror(behavior);
        if (target)
            target->RemoveRenderCallBack();
        return CKBR_OK;
    }
    if (!target) {
        ReportInvalidTarget(behavior);
        // Without a target the block keeps running and reports it each frame, but an "On" that
        // finds none ends it without firing an output.
        if (!behavior->IsInputActive(kOn))
            return CKBR_ACTIVATENEXTFRAME;
        behavior->ActivateInput(kOn, false);
        return CKBR_OK;
    }
    // The reflection is drawn by the render callback, so a frame without a new "On" has nothing to
    // do except keep the block running.
    if (!behavior->IsInputActive(kOn))
        return CKBR_ACTIVATENEXTFRAME;
    behavior->ActivateInput(kOn, false);
    // The fallback hides the mirror along with the scene's mirror images and leaves through "Exit
    // Off". No callback is installed, and the block stops.
    if (!g_MirrorManager.HasStencilBuffer() || g_GameOptions.GetDetailLevel() == 0) {
        behavior->ActivateOutput(kExitOff);
        target->Show(CKHIDE);
        ShowMirrorImages(behaviorContext.Context, false);
        return CKBR_OK;
    }
    target->Show(CKSHOW);
    ShowMirrorImages(behaviorContext.Context, true);
    behavior->ActivateOutput(kExitOn);
    g_MirrorManager.AddMirror(behavior);
    // The block is handed over as a plain pointer, which is why the callback below removes the
    // hook when the block is deleted or detached.
    target->SetRenderCallBack(MirrorRenderCallback, behavior);
    return CKBR_ACTIVATENEXTFRAME;
}

CKERROR PlanarReflectionV2CallBack(const CKBehaviorContext &behaviorContext) {
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORDELETE:
    case CKM_BEHAVIORDETACH:
    case CKM_BEHAVIORRESET:
    case CKM_BEHAVIORNEWSCENE:
    case CKM_BEHAVIORDEACTIVATESCRIPT:
        // These messages also reach blocks that were never switched on. With no mirror registered
        // at all, the target's render callback is left alone.
        if (g_MirrorManager.HasMirrors()) {
            g_MirrorManager.RemoveMirror(behaviorContext.Behavior);
            if (auto *target = CKCast<CK3dEntity>(behaviorContext.Behavior->GetTarget(), CKCID_3DENTITY))
                target->RemoveRenderCallBack();
        }
        break;
    default:
        break;
    }
    return CK_OK;
}
