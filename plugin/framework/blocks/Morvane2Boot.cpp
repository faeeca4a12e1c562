// "Morvane2 Boot": the block of the base composition that boots the game, pumps
// it every frame and answers the engine's messages for it.

#include "plugin/core/EngineUtilities.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/Boot.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/media/MultiPanEffectManager.h"
#include "plugin/tables/ArrayManager.h"

#include "plugin/media/FogExclusion.h"

#include "engine/CKAll.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"
#include "shared/DebugLog.h"

namespace {

// Connects the engine to the game's boot code. "Start" clears leftovers, runs MorvaneBootInit and
// then MorvaneBootProcess, which runs again every frame because the block keeps rescheduling
// itself. Beside that path, the callback turns engine messages into work on the shared globals:
// attach and load set up the context and the fog attribute, pause and resume drive sound,
// interface and panning, reset goes to MorvaneBootReset, and pre-save drops data that should not
// be saved.
constexpr CKGUID kMorvane2BootGuid{0x6595163d, 0x604170c4};

// The pointers and requests a composition may have left behind; Start, attach
// and detach forget them so that a later Start does not depend on an earlier run.
void ForgetPreviousRun() {
    g_ArrayManager.ResetArrayPointers();
    // -1 stands for no scene, since the number of the last run would otherwise survive in the
    // global.
    g_SceneNumber = -1;
    g_BinkRequested = BinkRequest::None;
    g_BinkName.clear();
    ClearCachedEnginePointers();
}

// Loaded animations are destroyed on every save, but the global arrays are cleared only if no
// SceneBoot block is found. The early return in the loop is what preserves the arrays.
void OnPreSave(CKContext *context) {
    DestroyLoadedAnimations(context);
    for (CKObject *object : context->GetObjectListByType(CKCID_BEHAVIOR, false)) {
        auto *behavior = static_cast<CKBehavior *>(object);
        // A SceneBoot without an owner does not count. The match is by exact name, so a renamed
        // SceneBoot block would no longer keep the arrays from being cleared.
        if (behavior->GetOwner() && behavior->Name() == "SceneBoot")
            return;
    }
    DebugLog("OnPreSave: SceneBoot was not detected, clearing all global array.\n");
    g_ArrayManager.ClearArrays();
}

// Runs for both a fresh attach and a load, so it must work when the attribute types already exist
// as well as when they do not.
void OnAttachOrLoad(CKBehavior *behavior, CKContext *context) {
    behavior->SetPriority(1000);
    g_ArrayManager.ResetArrayPointers();
    g_SceneNumber = -1;
    g_BinkRequested = BinkRequest::None;
    g_BinkName.clear();
    ClearCachedEnginePointers();
    g_ArrayManager.ResetArrayPointers();

    // Stored after the resets above, so that nothing those clear can wipe the new values.
    g_NemoContext = context;
    g_AttributeManager = context->GetAttributeManager();
    CKAttributeManager *attributes = g_AttributeManager;
    // The new type has to be registered before the migration, which needs its identifier to move
    // objects over from the old "ExcludeFromFog" name.
    const CKAttributeType type =
        attributes->RegisterNewAttributeType("ExcludeFromFog2", CKPGUID_NONE, CKCID_RENDEROBJECT, 0x20);
    MigrateAttribute("ExcludeFromFog", type);
    attributes->AddCategory("Morvane");
    attributes->SetAttributeCategory(type, "Morvane");
    attributes->SetAttributeCallbackFunction(type, ExcludeFromFog2AttributeCallback, nullptr);
    MakePlainEntitiesFrames();
}

// The globals are forgotten first, whatever the outcome of the check. The warning is for the
// editor only: it appears when the block is removed without a completed reset, and player mode
// skips it.
void OnDetach() {
    ForgetPreviousRun();
    if (!g_ResetDone && !g_IsInPlayerMode)
        Assert("WARNING!! You forgot to RESET before deleting the script with MorvaneBoot!!\nFrom now on, "
               "everything will crash!\nYou must quit Nemo and restart to clean your mess!");
}

// Each step is traced before it runs, so the last trace line names the step that was under way if
// one fails. OnResume mirrors the first three steps in the same order.
void OnPause(CKContext *context) {
    TraceBootStep("CMorvaneSoundManager::PauseAll");
    g_SoundManager.PauseAll();
    TraceBootStep("CInterfaceManager::EnablePausableGroups(false)");
    g_InterfaceManager.EnablePausableGroups(false);
    TraceBootStep("CMultiPanEffectManager::OnPause");
    g_MultiPanEffectManager.OnPause();
    // Outside player mode the point meshes keep their vertices, so the frozen particles stay
    // visible in the editor.
    if (!g_IsInPlayerMode)
        return;
    // The particle systems refill their point meshes every frame they run:
    // emptied here, the particles frozen by the pause are not drawn over it.
    for (CKObject *object : context->GetObjectListByType(CKCID_MESH, true))
        if (object->Name() == "Point Mesh")
            static_cast<CKMesh *>(object)->SetVertexCount(0);
}

// Nothing restores the point meshes emptied by OnPause: the particle systems fill them again once
// they run.
void OnResume() {
    TraceBootStep("CMorvaneSoundManager::ResumeAll");
    g_SoundManager.ResumeAll();
    TraceBootStep("CInterfaceManager::EnablePausableGroups(true)");
    g_InterfaceManager.EnablePausableGroups(true);
    TraceBootStep("CMultiPanEffectManager::OnResume");
    g_MultiPanEffectManager.OnResume();
}

} // namespace

int Morvane2BootBehavior(const CKBehaviorContext &behaviorContext);
int Morvane2BootCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateMorvane2BootProto(CKBehaviorPrototype **prototype);

// Fills in the declaration field by field, where the other blocks here go through
// MorvaneBlockDeclaration. The creation function is only registered at this point; the engine
// calls it when it needs the prototype.
CKObjectDeclaration *FillBehaviorMorvane2BootDecl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("Morvane2 Boot");
    od->SetDescription("Morvane2 Boot Block");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kMorvane2BootGuid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreateMorvane2BootProto);
    od->SetCompatibleClassId(CKCID_BEOBJECT);
    od->SetCategory("Morvane/Game system");
    return od;
}

CKERROR CreateMorvane2BootProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("Morvane2 Boot");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("Start");
    proto->DeclareOutput("Ok");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(Morvane2BootBehavior);
    proto->SetBehaviorCallbackFct(Morvane2BootCallBack, CKCB_BEHAVIORALL, nullptr);
    *prototype = proto;
    return CK_OK;
}

int Morvane2BootBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        ForgetPreviousRun();
        // Must follow ForgetPreviousRun, which clears cached engine pointers, and precede
        // MorvaneBootInit, so that the start-up code finds the current context.
        g_NemoContext = behaviorContext.Context;
        g_SceneNumber = -1;
        MorvaneBootInit();
        behavior->ActivateOutput(0);
    }
    // Also reached in the frame of "Start", so the first processing step follows the
    // initialization without a frame's delay.
    MorvaneBootProcess();
    // Asking for the next frame unconditionally is what keeps the game running; returning CKBR_OK
    // would stop the pump after one step.
    return CKBR_ACTIVATENEXTFRAME;
}

// Messages arrive outside the per-frame function, so these handlers can run before "Start" ever
// has and must not rely on MorvaneBootInit.
int Morvane2BootCallBack(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKContext *context = behaviorContext.Context;
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORPRESAVE:
        OnPreSave(context);
        break;
    case CKM_BEHAVIORATTACH:
    case CKM_BEHAVIORLOAD:
        OnAttachOrLoad(behavior, context);
        break;
    case CKM_BEHAVIORDETACH:
        OnDetach();
        break;
    case CKM_BEHAVIORPAUSE:
        OnPause(context);
        break;
    case CKM_BEHAVIORRESUME:
        OnResume();
        break;
    case CKM_BEHAVIORRESET:
        MorvaneBootReset();
        break;
    default:
        break;
    }
    return CKBR_OK;
}
