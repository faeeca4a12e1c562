/*
 * Brings the game's global managers up, steps them once a frame and takes them down again. The
 * boot settles the working folder and fetches the engine's managers first, because later steps
 * rely on them, then sets up each game manager in a fixed order. The pump runs the managers in
 * sequence and leaves some out while no game is running. The reset clears the managers, then
 * closes the data file, removes the render callbacks and closes the log. Boot and reset work on
 * the context in g_NemoContext, which must be set beforehand.
 */
#include "plugin/framework/Boot.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/InteractManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/core/EngineReset.h"
#include "plugin/core/EngineUtilities.h"
#include "plugin/core/Globals.h"
#include "plugin/dialogue/DialogReactor.h"
#include "plugin/framework/BootSetup.h"
#include "plugin/framework/InterfaceSubTitleCanvas.h"
#include "plugin/framework/PreloadManager.h"
#include "plugin/framework/RenderCallbacks.h"
#include "plugin/framework/SaveGameManager.h"
#include "plugin/framework/SceneManager.h"
#include "plugin/framework/UserInputManager.h"
#include "plugin/interface/CellphoneManager.h"
#include "plugin/interface/FadeManager.h"
#include "plugin/interface/InGameMenuManager.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/MainMenuManager.h"
#include "plugin/interface/NotepadManager.h"
#include "plugin/media/BinkManager.h"
#include "plugin/media/MirrorManager.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/media/MultiPanEffectManager.h"
#include "plugin/media/PanManager.h"
#include "plugin/media/WaterEffect.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/GameOptions.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKInputManager.h"
#include "engine/CKLevel.h"
#include "engine/CKMessageManager.h"
#include "engine/CKRenderContext.h"
#include "engine/CKSoundManager.h"
#include "engine/CKTimeManager.h"
#include "engine/CKVariableManager.h"
#include "os/System.h"
#include "shared/DebugLog.h"
#include "shared/Screen.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace {

BootTrace g_BootTrace;

// Runs one step of the boot, the pump or the reset, so that tests can follow
// the order of the steps that write nothing to the log.
template <class Step> void Run(std::string_view name, Step &&step) {
    // The name goes out before the step runs, so a step that fails half-way is still the last name
    // in the trace.
    TraceBootStep(name);
    step();
}

// The tables announce an item just gained; the inventory shows it.
void ShowNewItemInInventory(const char *name) {
    g_InventoryManager.ShowNewItem(name);
}

// A second Start without a reset must not leave the callbacks installed twice
// (every frame's interface would run and draw twice): they are removed first.
void InstallRenderCallbacks(CKContext *context) {
    CKRenderContext *renderContext = context->GetPlayerRenderContext();
    if (!renderContext)
        return;
    // Removal has to give the same function and argument, here null, that the callback was added
    // with.
    renderContext->RemovePostSpriteRenderCallBack(MorvanePostSpriteCallback, nullptr);
    renderContext->RemovePreRenderCallBack(MorvanePreRenderCallback, nullptr);
    // False marks the callback as not temporary, so it stays for the following frames until it is
    // removed.
    renderContext->AddPostSpriteRenderCallBack(MorvanePostSpriteCallback, nullptr, false);
    renderContext->AddPreRenderCallBack(MorvanePreRenderCallback, nullptr, false);
}

// A reset can come before any Start, when the editor has no player render
// context yet.
void RemoveRenderCallbacks(CKContext *context) {
    CKRenderContext *renderContext = context->GetPlayerRenderContext();
    if (!renderContext)
        return;
    renderContext->RemovePostSpriteRenderCallBack(MorvanePostSpriteCallback, nullptr);
    renderContext->RemovePreRenderCallBack(MorvanePreRenderCallback, nullptr);
}

// The pointers are borrowed from the engine, which owns its managers. One that the engine does not
// have leaves null in its global, so code using these must allow for null.
void CacheEngineManagers(CKContext *context) {
    g_InputManager = static_cast<CKInputManager *>(context->GetManagerByGuid(INPUT_MANAGER_GUID));
    g_CKFloorManager = context->GetManagerByGuid(FLOOR_MANAGER_GUID);
    g_CKSoundManager = static_cast<CKSoundManager *>(context->GetManagerByGuid(SOUND_MANAGER_GUID));
    g_AttributeManager = static_cast<CKAttributeManager *>(context->GetManagerByGuid(ATTRIBUTE_MANAGER_GUID));
    g_MessageManager = static_cast<CKMessageManager *>(context->GetManagerByGuid(MESSAGE_MANAGER_GUID));
    g_RenderManager = context->GetRenderManager();
    if (g_AttributeManager)
        g_AttributeManager->AddCategory("Morvane");
}

// Asks for the level's own scene to become active without touching the activity or state of its
// objects. With no level, g_LevelScene becomes null, so no pointer from an earlier level lingers.
void PrepareLevel(CKContext *context) {
    CKLevel *level = context->GetCurrentLevel();
    CKScene *levelScene = level ? level->GetLevelScene() : nullptr;
    if (level && level->GetCurrentScene() != levelScene)
        level->SetNextActiveScene(levelScene, CK_SCENEOBJECTACTIVITY_DONOTHING,
                                  CK_SCENEOBJECTRESET_DONOTHING);
    g_LevelScene = levelScene;
    g_LastSceneNumber = -1;
}

} // namespace

void SetBootTrace(BootTrace trace) {
    g_BootTrace = std::move(trace);
}

// The test is needed because calling an empty std::function throws. Giving SetBootTrace an empty
// trace turns tracing off.
void TraceBootStep(std::string_view step) {
    if (g_BootTrace)
        g_BootTrace(step);
}

void MorvaneBootInit() {
    CKContext *context = g_NemoContext;

    // Comes before everything else because the data paths are relative to the working folder.
    SetWorkingFolder();
    OpenDebugLog();
    // Without a context only the folder and the log are set up: no manager is touched and
    // g_ResetDone keeps its value.
    if (!context)
        return;

    CacheEngineManagers(context);

    if (g_IsInPlayerMode)
        OpenBigFile("Data\\Demo.mvn", g_GameBigFile);
    // OpenBigFile returns no result, so success is read from the pointer it fills. A player
    // without the file ends up in development mode, and so does the editor.
    if (g_IsInPlayerMode && g_GameBigFile) {
        DebugLog("Using Bigfile:");
        DebugLog(" Demo detected.\n");
        g_BigFileMode = kBigFileGame;
    } else {
        DebugLog("No BigFile detected. This is a development version.\n");
        g_BigFileMode = kBigFileDevelopment;
    }

    DebugLog("MorvaneBootInit: Preload\n");
    // Shifting by 20 divides by 1048576 and drops the rest: 536870912 bytes give 512, and one byte
    // less gives 511.
    const std::uint64_t megabytes = os::PhysicalMemoryBytes() >> 20;
    g_LowMemory = IsLowMemoryMachine(megabytes);
    DebugLog(g_LowMemory ? "Low memory machine detected: " : "High memory machine detected: ");
    // The format takes an int, so the 64-bit count is capped at INT_MAX before the cast; 8192
    // passes unchanged.
    DebugLog("%i MB of physical RAM\n", static_cast<int>(std::min<std::uint64_t>(megabytes, INT_MAX)));
    // The size is 10 on either kind of machine; g_LowMemory does not alter it.
    Run("CPreloadManager::SetCacheSize", [] { g_PreloadManager.SetCacheSize(10); });

    DebugLog("MorvaneBootInit: Mirror Manager\n");
    Run("CMirrorManager::Init", [] { g_MirrorManager.Init(); });

    DebugLog("MorvaneBootInit: Floor\n");
    Run("CFloorManager::BootInit", [] { g_FloorManager.BootInit(); });

    DebugLog("MorvaneBootInit: Array\n");
    Run("CArrayManager::Init", [] { g_ArrayManager.Init(); });
    g_ArrayManager.SetItemNotice(ShowNewItemInInventory);

    DebugLog("MorvaneBootInit: Perso Manager\n");
    Run("CPersoManager::BootInit", [] { g_PersoManager.BootInit(); });
    // g_Nirelia starts with no character attached and joins the perso manager only after her
    // animation table is set up.
    Run("CNirelia::AttachCharacter", [] { g_Nirelia.AttachCharacter(nullptr); });
    Run("CNirelia::InitAnimationTable", [] { g_Nirelia.InitAnimationTable(); });
    Run("CPersoManager::AddPerso", [] { g_PersoManager.AddPerso(&g_Nirelia); });

    DebugLog("MorvaneBootInit: Option\n");
    Run("CGameOptions::Load", [] { g_GameOptions.Load(); });
    // Needs the options loaded just above: control type 0 turns mouse control off, any other value
    // turns it on.
    Run("CUserInputManager::SetMouseControl",
        [] { g_UserInputManager.SetMouseControl(g_GameOptions.GetControlType() != 0); });

    DebugLog("MorvaneBootInit: g_SoundManager\n");
    Run("CMorvaneSoundManager::Init", [] { g_SoundManager.Init(); });

    DebugLog("MorvaneBootInit: g_InterfaceManager\n");
    Run("CInterfaceManager::Init", [] { g_InterfaceManager.Init(); });
    Run("InitInterfaceResources", [] { InitInterfaceResources(); });
    // Waits until the interface and its resources are set up, since the callbacks run and draw the
    // interface.
    InstallRenderCallbacks(context);

    DebugLog("MorvaneBootInit: g_InteractManager\n");
    Run("CInteractManager::BootInit", [] { g_InteractManager.BootInit(); });
    Run("CInventoryManager::Init", [] { g_InventoryManager.Init(); });
    Run("CNotepadManager::Init", [] { g_NotepadManager.Init(); });
    Run("CCellphoneManager::Init", [] { g_CellphoneManager.Init(); });
    Run("CSceneManager::Init", [] { g_SceneManager.Init(); });
    Run("CSaveGameManager::Init", [] { g_SaveGameManager.Init(); });
    Run("CFadeManager::Init", [] { g_FadeManager.Init(); });

    DebugLog("MorvaneBootInit: Set stuff\n");
    PrepareLevel(context);
    SetAlphaTexturesVideoFormat("BaseAlphaTextures");
    RemoveHeroineCopies();
    if (CKVariableManager *variables = context->GetVariableManager())
        variables->SetValue("CK2_3D/DisableAnimationSorting", 1);
    if (CKTimeManager *time = context->GetTimeManager()) {
        // Frame time is held between 1 and 66 milliseconds. A frame of 200 counts as 66, so after
        // a long load the game slows for a moment and does not leap ahead; a frame of 0.2 counts
        // as 1.
        time->SetMinimumDeltaTime(1.0f);
        time->SetMaximumDeltaTime(66.0f);
    }

    DebugLog("MorvaneBootInit: Done\n");
    g_ResetDone = false;
    if (CKRenderContext *renderContext = context->GetPlayerRenderContext())
        renderContext->SetViewRect(
            VxRect(0.0f, 0.0f, static_cast<float>(kScreenWidth), static_cast<float>(kScreenHeight)));

    // With the use-current option an entity of this name that already exists is taken over, so a
    // second boot does not add another.
    g_WorldReferential =
        CKCast<CK3dEntity>(context->CreateObject(CKCID_3DENTITY, "WorldReferential",
                                                 CK_OBJECTCREATION_USECURRENT | CK_OBJECTCREATION_DYNAMIC),
                           CKCID_3DENTITY);
    if (g_WorldReferential)
        g_WorldReferential->SetFlags(g_WorldReferential->GetFlags() | CK_3DENTITY_FRAME);
}

void MorvaneBootProcess() {
    // A pending request halts the whole pump, the Bink manager's own step included, so it has to
    // be cleared from outside this function before the game moves again.
    if (g_BinkRequested != BinkRequest::None)
        return;
    Run("CSceneManager::Process", [] { g_SceneManager.Process(); });
    Run("CUserInputManager::Process", [] { g_UserInputManager.Process(); });
    Run("CMorvaneSoundManager::Process", [] { g_SoundManager.Process(); });
    Run("CPersoManager::Process", [] { g_PersoManager.Process(); });
    Run("CInteractManager::Process", [] { g_InteractManager.Process(); });
    // Input is handled in two parts: the first runs before the characters and interactions are
    // stepped, this one after them, so it works with their state of the same frame.
    Run("CUserInputManager::ProcessActivation", [] { g_UserInputManager.ProcessActivation(); });
    Run("CPanManager::Process", [] { g_PanManager.Process(); });
    Run("CMultiPanEffectManager::Process", [] { g_MultiPanEffectManager.Process(); });
    Run("BinkManager::Process", [] { g_BinkManager.Process(); });
    Run("CMainMenuManager::Process", [] { g_MainMenuManager.Process(); });
    // Read after the menu's step, so a change made to g_InGame by a step above counts in the same
    // frame. At 0 the dialogue, inventory, notepad and phone are not stepped.
    if (g_InGame == 0)
        return;
    Run("CDialogReactor::Process", [] { g_DialogReactor.Process(); });
    Run("CInventoryManager::Process", [] { g_InventoryManager.Process(); });
    Run("CNotepadManager::Process", [] { g_NotepadManager.Process(); });
    Run("CCellphoneManager::Process", [] { g_CellphoneManager.Process(); });
}

void MorvaneBootReset() {
    // Set before the context is tested, so the flag goes up even when nothing else is reset.
    g_ResetDone = true;
    if (!g_NemoContext)
        return;
    // Lives to the end of the function and so spans every step below, the closing of the log
    // included.
    const CEngineResetScope resetting;

    DebugLog("-- g_DynamicArray.Clear()\n");
    g_DynamicArray.clear();
    // Clearing alone keeps the array's memory; this asks for it to be given back.
    g_DynamicArray.shrink_to_fit();
    DebugLog("-- g_SceneManager.OnCKReset()\n");
    g_SceneManager.OnCKReset();
    DebugLog("-- g_SoundManager.OnCKReset()\n");
    g_SoundManager.OnCKReset();
    DebugLog("-- g_InventoryManager.OnCKReset()\n");
    g_InventoryManager.OnCKReset();
    DebugLog("-- g_NotepadManager.OnCKReset()\n");
    g_NotepadManager.OnCKReset();
    DebugLog("-- g_CellphoneManager.OnCKReset()\n");
    g_CellphoneManager.OnCKReset();
    DebugLog("-- g_InGameMenuManager.OnCKReset()\n");
    g_InGameMenuManager.OnCKReset();
    DebugLog("-- g_InteractManager.OnCKReset()\n");
    g_InteractManager.OnCKReset();
    DebugLog("-- g_FloorManager.OnCKReset()\n");
    g_FloorManager.OnCKReset();
    DebugLog("-- g_Nirelia.OnCKReset()\n");
    g_Nirelia.OnCKReset();
    DebugLog("-- g_UserInputManager.OnCKReset()\n");
    g_UserInputManager.OnCKReset();
    DebugLog("-- g_PersoManager.OnCKReset()\n");
    g_PersoManager.OnCKReset();
    DebugLog("-- g_DialogReactor.CKReset()\n");
    g_DialogReactor.CKReset();
    DebugLog("-- g_PanManager.OnCKReset()\n");
    g_PanManager.OnCKReset();
    DebugLog("-- g_MainMenuManager.OnCKReset()\n");
    g_MainMenuManager.OnCKReset();
    DebugLog("-- g_InterfaceManager.OnCKReset()\n");
    g_InterfaceManager.OnCKReset();
    // The subtitle strips kept between frames go with the interface's fonts.
    g_InterfaceSubTitleCanvas.Reset();
    DebugLog("-- g_BinkManager.OnCKReset()\n");
    g_BinkManager.OnCKReset();
    Run("CFadeManager::Reset", [] { g_FadeManager.Reset(); });
    Run("CSaveGameManager::OnCKReset", [] { g_SaveGameManager.OnCKReset(); });
    Run("CPreloadManager::OnCKReset", [] { g_PreloadManager.OnCKReset(); });
    Run("WaterEffect::Clear", [] { g_WaterEffect.Clear(); });
    DebugLog("-- g_MultiPanEffectManager.OnCKReset()\n");
    g_MultiPanEffectManager.OnCKReset();

    // Follows the managers' resets, so one that still needs the file while letting go finds it
    // open.
    CloseBigFile(g_GameBigFile);
    RemoveRenderCallbacks(g_NemoContext);
    // Comes last because the steps above write to the log.
    CloseDebugLog();
}

void RemoveHeroineCopies() {
    CKContext *context = g_NemoContext;
    CKLevel *level = context ? context->GetCurrentLevel() : nullptr;
    if (!level)
        return;
    for (CKObject *object : context->GetObjectListByType(CKCID_CHARACTER, true)) {
        // The match is on the start of the name and minds case: Nirelia and Nirel_2 are taken,
        // nirelia is not.
        if (!object->Name().starts_with("Nirel"))
            continue;
        for (int i = 0; i < level->GetSceneCount(); ++i) {
            CKScene *scene = level->GetScene(i);
            // The character leaves the scene but is not destroyed, so it stays in the context.
            // Scenes without a name are passed over and keep it.
            if (scene && !scene->Name().empty())
                scene->RemoveObjectFromScene(object, true);
        }
    }
}

void MakePlainEntitiesFrames() {
    CKContext *context = g_NemoContext;
    if (!context)
        return;
    // The list holds objects whose class is exactly the 3D entity, so derived ones such as
    // characters and cameras keep their flags. An id that gives no entity is skipped. The flag is
    // or-ed in, so the others survive and a second call changes nothing.
    for (CK_ID id : context->GetObjectsListByClassID(CKCID_3DENTITY))
        if (auto *entity = CKCast<CK3dEntity>(context->GetObject(id), CKCID_3DENTITY))
            entity->SetFlags(entity->GetFlags() | CK_3DENTITY_FRAME);
}
