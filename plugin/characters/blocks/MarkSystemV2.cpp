// "Mark System V2": switches the foot, splash and snow marks on and off. The
// marks are drawn by the render callbacks of three objects of the composition,
// "RenderFootPrint", "RenderSplashPrint" and "RenderSnowPrint".

#include "plugin/characters/FootPrintManager.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"
#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKContext.h"
#include "engine/CKMaterial.h"
#include "engine/CKParameter.h"

#include <algorithm>
#include <array>

namespace {

// Runs the marks through one shared g_FootPrintManager and three named scene objects. The engine
// callback creates the mark systems on attach or load, detaches the render callbacks, sets the
// pool size, and destroys the systems on detach or delete. "On" hands the manager its colour,
// times and material and hooks the render callbacks to the objects; from then on the block runs
// each frame to refresh the offset, until "Off" ends it.
constexpr CKGUID kMarkSystemV2Guid{0x76e0713f, 0x1c466c4e};

// Indices of the input parameters, in the order the prototype declares them: "Color and Alpha" is
// 0, "Position Offset" is 4. Insert a parameter in both places or the reads shift.
enum Param { kColor, kMaterial, kLifeSpan, kFadingTime, kOffset };
// Index among the local parameters, where the setting lives; it is counted apart from the inputs
// above, so 0 here does not clash with kColor.
constexpr int kMaximumMarks = 0;

struct PrintObject {
    const char *name;
    CK_RENDEROBJECT_CALLBACK render;
    bool transparent;
};
// Each name is looked up in the composition and must match the object's name there. Only the foot
// prints are flagged as transparent.
constexpr std::array<PrintObject, 3> kPrintObjects{{
    {"RenderFootPrint", RenderFootPrint, true},
    {"RenderSplashPrint", RenderSplashPrint, false},
    {"RenderSnowPrint", RenderSnowPrint, false},
}};

// Null when there is no context, no such object, or the object is not a 3D entity; callers test
// for it.
CK3dEntity *FindPrintObject(const CKBehavior *behavior, const char *name) {
    CKContext *context = behavior->GetCKContext();
    return context ? CKCast<CK3dEntity>(context->GetObjectByNameAndParentClass(name, CKCID_3DENTITY),
                                        CKCID_3DENTITY)
                   : nullptr;
}

// The value starts at 0, so an input that yields nothing reads as 0.
float InputFloat(const CKBehavior *behavior, int index) {
    float value = 0.0f;
    behavior->GetInputParameterValue(index, &value);
    return value;
}

// Reports a missing object once per "On": the block runs every frame after it.
void SwitchOn(CKBehavior *behavior) {
    behavior->ActivateInput(0, false);
    behavior->ActivateOutput(0);
    // Marks left from an earlier "On" are dropped before the new colour, times and material are
    // set.
    g_FootPrintManager.Clear();
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
    behavior->GetInputParameterValue(kColor, color.data());
    g_FootPrintManager.SetColor(color[0], color[1], color[2], color[3]);
    g_FootPrintManager.SetFadinTime(InputFloat(behavior, kFadingTime));
    g_FootPrintManager.SetLifeSpan(InputFloat(behavior, kLifeSpan));
    g_FootPrintManager.SetMaterial(
        CKCast<CKMaterial>(behavior->GetInputParameterObject(kMaterial), CKCID_MATERIAL));
    for (const PrintObject &print : kPrintObjects) {
        CK3dEntity *object = FindPrintObject(behavior, print.name);
        if (!object) {
            Assert("Mark System V2: Cannot find object '%s'!", print.name);
            // One missing object does not keep the others from being hooked up.
            continue;
        }
        object->SetRenderAsTransparent(print.transparent);
        // The behavior is passed along as the callback's argument.
        object->SetRenderCallBack(print.render, behavior);
        object->ModifyMoveableFlags(VX_MOVEABLE_RENDERFIRST, 0);
    }
}

void RemoveRenderCallBack(const CKBehavior *behavior, const char *name) {
    if (CK3dEntity *object = FindPrintObject(behavior, name))
        object->RemoveRenderCallBack();
}

// The most marks a pool can draw: four corners each, addressed by 16-bit
// vertex indices. A composition asking for more would also have the pools
// claim memory without end.
constexpr int kMostMarks = 65536 / 4;

void UpdateMaximum(const CKBehavior *behavior) {
    // Seeded with the manager's present maximum, which stands if the read below writes nothing.
    int count = g_FootPrintManager.GetMaxPrints();
    behavior->GetLocalParameterValue(kMaximumMarks, &count);
    // 65536 / 4 gives a limit of 16384: a setting of 20000 is reported and cut to 16384, -5 is
    // raised to 0, and the default 200 passes unchanged.
    if (count < 0 || count > kMostMarks) {
        Assert("Mark System V2: 'Maximum Marks' must be between 0 and %d, not %d", kMostMarks, count);
        count = std::clamp(count, 0, kMostMarks);
    }
    g_FootPrintManager.UpdateNumberOfFootPrint(count);
}

} // namespace

int MarkSystemV2Behavior(const CKBehaviorContext &behaviorContext);
CKERROR MarkSystemV2CallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateMarkSystemV2Proto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorMarkSystemV2Decl() {
    return MorvaneBlockDeclaration("Mark System V2", "Creates single marks on surfaces.", kMarkSystemV2Guid,
                                   "Morvane/FX", CKCID_BEOBJECT, CreateMarkSystemV2Proto);
}

CKERROR CreateMarkSystemV2Proto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("Mark System V2");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("On");
    proto->DeclareInput("Off");
    proto->DeclareOutput("Exit On");
    proto->DeclareOutput("Exit Off");
    proto->DeclareInParameter("Color and Alpha", CKPGUID_COLOR, "255,255,255,255");
    proto->DeclareInParameter("Material", CKPGUID_MATERIAL);
    proto->DeclareInParameter("Lifespan", CKPGUID_TIME, "0m 5s 0ms");
    proto->DeclareInParameter("Fading Time", CKPGUID_TIME, "0m 1s 0ms");
    proto->DeclareInParameter("Position Offset", CKPGUID_FLOAT, "0");
    proto->DeclareSetting("Maximum Marks", CKPGUID_INT, "200");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(MarkSystemV2Behavior);
    proto->SetBehaviorCallbackFct(MarkSystemV2CallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int MarkSystemV2Behavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // When both inputs are active "On" wins, and "Off" is not cleared in that run.
    if (behavior->IsInputActive(0)) {
        SwitchOn(behavior);
    } else if (behavior->IsInputActive(1)) {
        behavior->ActivateInput(1, false);
        behavior->ActivateOutput(1);
        // Only the foot prints stop: splashes and snow keep their callbacks.
        RemoveRenderCallBack(behavior, "RenderFootPrint");
        return CKBR_OK;
    }
    // Reached on the "On" frame too. The offset is read again each frame, so a script can change
    // it while the marks are on; colour, material and times are read only at "On".
    g_FootPrintManager.SetOffset(InputFloat(behavior, kOffset));
    return CKBR_ACTIVATENEXTFRAME;
}

CKERROR MarkSystemV2CallBack(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORATTACH:
    case CKM_BEHAVIORLOAD:
        // Attach and load go through all three steps in order: create the systems, clear and
        // unhook as for a reset, then size the pools. The systems must exist before UpdateMaximum
        // sizes them.
        g_FootPrintManager.CreateSystems(behavior);
        [[fallthrough]];
    case CKM_BEHAVIORRESET:
        // A reset leaves the marks off until the next "On". The foot marks are cleared only when
        // their object is found.
        if (CK3dEntity *foot = FindPrintObject(behavior, "RenderFootPrint")) {
            g_FootPrintManager.Clear();
            foot->RemoveRenderCallBack();
        }
        RemoveRenderCallBack(behavior, "RenderSplashPrint");
        RemoveRenderCallBack(behavior, "RenderSnowPrint");
        [[fallthrough]];
    case CKM_BEHAVIORSETTINGSEDITED:
        UpdateMaximum(behavior);
        break;
    case CKM_BEHAVIORDELETE:
    case CKM_BEHAVIORDETACH:
        g_FootPrintManager.DestroySystems();
        break;
    default:
        break;
    }
    return CK_OK;
}
