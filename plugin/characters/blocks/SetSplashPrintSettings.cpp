// "SetSplashPrintSettings": the look of the splash rings that characters
// leave on water.

#include "plugin/characters/FootPrintManager.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKMaterial.h"
#include "engine/CKParameter.h"

#include <array>

namespace {

// Defines a one-shot script block that replaces the look of the splash prints held by
// g_FootPrintManager. The behavior clears the manager, reads color, material, lifespan, offset and
// the two sizes, and hands them over in a single call. The target plays no part: the settings go
// to the one shared manager.
constexpr CKGUID kSetSplashPrintSettingsGuid{0x2f0e05db, 0x58d80652};

// Parameter indices, in the order of the DeclareInParameter calls below.
enum Param { kColor, kMaterial, kLifeSpan, kOffset, kInitialSize, kEndingSize };

// Reads one float and gives 0 when the read leaves the value untouched. There is no fallback
// argument, so the defaults declared in the prototype are not repeated here.
float InputFloat(const CKBehavior *behavior, int index) {
    float value = 0.0f;
    behavior->GetInputParameterValue(index, &value);
    return value;
}

} // namespace

int SetSplashPrintSettingsBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetSplashPrintSettingsProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetSplashPrintSettingsDecl() {
    return MorvaneBlockDeclaration("SetSplashPrintSettings", "Creates single marks on surfaces.",
                                   kSetSplashPrintSettingsGuid, "Morvane/FX", CKCID_BEOBJECT,
                                   CreateSetSplashPrintSettingsProto);
}

CKERROR CreateSetSplashPrintSettingsProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetSplashPrintSettings");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("On");
    proto->DeclareOutput("Exit On");
    proto->DeclareInParameter("Color and Alpha", CKPGUID_COLOR, "255,255,255,255");
    proto->DeclareInParameter("Material", CKPGUID_MATERIAL);
    // Time parameters are held as a float in milliseconds, so this default reaches the behavior as
    // 5000.
    proto->DeclareInParameter("Lifespan", CKPGUID_TIME, "0m 5s 0ms");
    proto->DeclareInParameter("Position Offset", CKPGUID_FLOAT, "0");
    proto->DeclareInParameter("Initial Size", CKPGUID_FLOAT, "0.25");
    proto->DeclareInParameter("Ending Size", CKPGUID_FLOAT, "1.0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetSplashPrintSettingsBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetSplashPrintSettingsBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    behavior->ActivateOutput(0);
    // Clearing comes before the new settings, so marks made under the old look do not carry on
    // with the new one.
    g_FootPrintManager.Clear();
    // The color parameter fills four floats, red, green, blue and alpha, so the array must have
    // room for all of them. It starts at zero, which is what the manager gets if nothing is
    // written.
    std::array<float, 4> color{};
    behavior->GetInputParameterValue(kColor, color.data());
    // The cast gives null when the parameter is empty or holds another kind of object, and that
    // null is passed on to the manager.
    auto *material = CKCast<CKMaterial>(behavior->GetInputParameterObject(kMaterial), CKCID_MATERIAL);
    g_FootPrintManager.SetSplashPrintSettings(
        material, color, InputFloat(behavior, kLifeSpan), InputFloat(behavior, kOffset),
        InputFloat(behavior, kInitialSize), InputFloat(behavior, kEndingSize));
    return CKBR_OK;
}
