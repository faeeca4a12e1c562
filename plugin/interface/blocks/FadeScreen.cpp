// "FadeScreen": the screen fade run from a scene script, in or out over a
// given time, in a given colour, the music following when asked; "Out" fires
// once the fade has finished.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/core/SceneLink.h"
#include "plugin/interface/FadeManager.h"
#include "plugin/interface/blocks/Blocks.h"
#include "shared/DebugLog.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKParameter.h"
#include "engine/VxColor.h"

namespace {

// Hands the block's fade settings to the shared fade manager and then updates that manager each
// frame until it reports the end. While a scene change runs, the input stays active and the start
// is put off; once it is cleared, later frames skip the start and only update. The fade lives in
// the manager and not in the block, so two of these blocks running together would work on the same
// fade.
constexpr CKGUID kFadeScreenGuid{0x62530d91, 0x0762258a};

// These are the parameter indices, so their order must match the DeclareInParameter calls in the
// prototype.
enum Param { kFadeInParam, kSpeedParam, kMusicParam, kColorParam };

// Old instances lack the last parameters: no music, opaque black.
void StartFade(const CKBehavior *behavior) {
    CKBOOL fadeIn = 0;
    behavior->GetInputParameterValue(kFadeInParam, &fadeIn);
    float milliseconds = 0.0f;
    behavior->GetInputParameterValue(kSpeedParam, &milliseconds);
    CKBOOL fadeMusic = 0;
    behavior->GetInputParameterValue(kMusicParam, &fadeMusic);
    // This default serves only where the parameter is absent. A new instance carries the
    // prototype's "0,0,0,0", whose last component is 0 and not 1.
    VxColor color(0.0f, 0.0f, 0.0f, 1.0f);
    behavior->GetInputParameterValue(kColorParam, &color);

    if (fadeIn)
        g_FadeManager.FadeIn(milliseconds);
    else
        g_FadeManager.FadeOut(milliseconds);
    g_FadeManager.SetColor(color);
    // FALSE makes no call, so the music setting stays as FadeIn or FadeOut left it.
    if (fadeMusic)
        g_FadeManager.SetFadeMusic(true);
}

} // namespace

int FadeScreenBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateFadeScreenProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorFadeScreenDecl() {
    return MorvaneBlockDeclaration("FadeScreen", "Fade to screen in or out", kFadeScreenGuid, "Morvane/FX",
                                   CKCID_BEOBJECT, CreateFadeScreenProto);
}

CKERROR CreateFadeScreenProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("FadeScreen");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Fade: in=TRUE  out=FALSE", CKPGUID_BOOL, "FALSE");
    // Handed to the fade manager as milliseconds: 300 asks for 0.3 seconds, and a larger number
    // gives a slower fade.
    proto->DeclareInParameter("Fade speed", CKPGUID_FLOAT, "300");
    proto->DeclareInParameter("Also fade music?", CKPGUID_BOOL, "FALSE");
    proto->DeclareInParameter("Fade color", CKPGUID_COLOR, "0,0,0,0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(FadeScreenBehavior);
    *prototype = proto;
    return CK_OK;
}

int FadeScreenBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        // The scene change runs its own fade: this one waits for it.
        if (GetSceneLink().IsChangingScene())
            return CKBR_ACTIVATENEXTFRAME;
        if (!GetPlayerControl().IsCutSceneMode()) {
            const CKBehavior *script = behavior->GetOwnerScript();
            Assert("FadeScreen launched in script %s and we're not in Cutscene Mode!",
                   script ? script->GetName() : "");
        }
        behavior->ActivateInput(0, false);
        StartFade(behavior);
    }
    // The starting frame reaches this too, so a fade that is finished at once fires "Out" in the
    // same run.
    g_FadeManager.Update();
    if (!g_FadeManager.IsFinished())
        return CKBR_ACTIVATENEXTFRAME;
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
