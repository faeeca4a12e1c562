/*
 * Carries a scene change from the request to a playable scene, one step for each Process call that
 * finds no fade running. StartSceneChange notes the target and either starts a fade-out or calls
 * Warp at once; Warp lets go of the old scene, DoPhase1 finds or loads the new one, and DoPhase4
 * attaches its camera. m_Phase holds the step to run next, m_FadeState what the screen still owes.
 * g_DynamicArray ties the steps together: a load fills it, DoPhase4 looks there for the camera,
 * and a later Warp destroys what it lists unless the target is already in the level.
 */
#include "plugin/framework/SceneManager.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/FootPrintManager.h"
#include "plugin/characters/InteractManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/PathFindingMap.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/core/EngineUtilities.h"
#include "plugin/core/Globals.h"
#include "plugin/core/SceneLink.h"
#include "plugin/core/ScreenServices.h"
#include "plugin/dialogue/DialogReactor.h"
#include "plugin/framework/DynamicLoad.h"
#include "plugin/framework/PathManager.h"
#include "plugin/framework/PreloadManager.h"
#include "plugin/framework/RenderCallbacks.h"
#include "plugin/framework/SaveGameManager.h"
#include "plugin/framework/UserInputManager.h"
#include "plugin/interface/CellphoneManager.h"
#include "plugin/interface/FadeManager.h"
#include "plugin/interface/InGameMenuManager.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/MainMenuManager.h"
#include "plugin/interface/NotepadManager.h"
#include "plugin/interface/ScreenQuad.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/media/MultiPanEffectManager.h"
#include "plugin/media/PanManager.h"
#include "plugin/media/TextureLoader.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include "engine/CK3dEntity.h"
#include "engine/CKBehavior.h"
#include "engine/CKCharacter.h"
#include "engine/CKContext.h"
#include "engine/CKDataArray.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"
#include "engine/CKRenderContext.h"
#include "engine/CKTexture.h"
#include "os/Clock.h"
#include "os/Text.h"
#include "shared/Screen.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

CSceneManager g_SceneManager;

namespace {

// What the parts below the framework see of the scene manager.
class CSceneManagerLink final : public CSceneLink {
public:
    bool IsChangingScene() const override { return g_SceneManager.IsChangingScene(); }
    bool IsSceneReady() const override { return g_SceneManager.IsSceneReady(); }
    void AddObjectToScene(CKObject *object) override { g_SceneManager.AddObjectToScene(object); }
    void UpdateLoadingScreen() override { g_SceneManager.UpdateLoadingScreen(); }
};

// SetSceneLink is given the address of this object, so it has static storage and is not made on
// the spot.
CSceneManagerLink g_SceneManagerLink;

// Handed over as the library loads, when the scene manager itself is made:
// every program that links the framework, booted or not, has its scenes.
[[maybe_unused]] const bool g_SceneLinkHandedOver = (SetSceneLink(&g_SceneManagerLink), true);

// What the screens below the framework ask of it.
class CFrameworkScreenServices final : public CScreenServices {
public:
    // The leading :: is needed: without it the name would find this method itself, and the call
    // would recurse without end.
    CMorvaneFont *GetDefaultFont() override { return ::GetDefaultFont(); }
    void SetVolumeLabel(const char *label) override { g_PathManager.SetVolumeLabel(label); }
    void SetCurrentFile(const char *path) override { g_PathManager.SetCurrentFile(path); }
    bool IsCurrentFileAvailable() override { return g_PathManager.IsCurrentFileAvailable(); }
    void StartSceneChange(int scene, bool fade, bool fadeMusic, bool reload, bool restoreCompanion) override {
        g_SceneManager.StartSceneChange(
            scene,
            {.fade = fade, .fadeMusic = fadeMusic, .reload = reload, .restoreCompanion = restoreCompanion});
    }
    void SetMouseControl(bool mouseControl) override { g_UserInputManager.SetMouseControl(mouseControl); }
};

CFrameworkScreenServices g_FrameworkScreenServices;
// The comma expression makes the call part of a constant's initialiser, so it runs during static
// initialisation; the value true is only there to have something to store.
[[maybe_unused]] const bool g_ScreenServicesHandedOver =
    (SetScreenServices(&g_FrameworkScreenServices), true);

} // namespace

namespace {

// The loading picture in the lower right corner of the 800 x 600 screen.
constexpr int kLoadingLeft = 740;
constexpr int kLoadingTop = 541;
// The picture ends 10 pixels short of both screen edges: 740 + 50 = 790 of 800 across, 541 + 49 =
// 590 of 600 down.
constexpr int kLoadingWidth = 50;
constexpr int kLoadingHeight = 49;

// Clear and present flags of the render context's Clear.
constexpr CKDWORD kClearBackBuffer = 0x20;

constexpr float kFadeOutMs = 300.0f;
constexpr float kFadeInMs = 500.0f;

// Null when there is no engine context, so callers test the result before drawing or changing
// options.
CKRenderContext *RenderContext() {
    return g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
}

// Compares whole names and returns the first match; a null level simply has no scenes, which lets
// Warp and DoPhase1 pass m_Level unchecked.
CKScene *FindLevelScene(CKLevel *level, std::string_view name) {
    if (!level) {
        return nullptr;
    }
    for (int i = 0; i < level->GetSceneCount(); ++i) {
        if (CKScene *scene = level->GetScene(i); scene && scene->Name() == name) {
            return scene;
        }
    }
    return nullptr;
}

// The engine lookup is by exact class here, so both camera classes are tried, plain cameras first.
// g_NemoContext must not be null; the callers in this file check it beforehand.
CKCamera *FindCameraByName(std::string_view name) {
    for (CK_CLASSID cid : {CKCID_CAMERA, CKCID_TARGETCAMERA}) {
        if (CKObject *object = g_NemoContext->GetObjectByNameAndClass(name, cid)) {
            return static_cast<CKCamera *>(object);
        }
    }
    return nullptr;
}

// Looks only at the direct children of the graph; a behavior nested deeper is not found.
bool HasSubBehaviorNamed(const CKBehavior *graph, std::string_view name) {
    for (int i = 0; i < graph->GetSubBehaviorCount(); ++i) {
        if (CKBehavior *sub = graph->GetSubBehavior(i); sub && sub->Name() == name) {
            return true;
        }
    }
    return false;
}

// A null parameter is skipped, so the result of a parameter lookup can be passed straight in.
void SetIntValue(CKParameter *parameter, int value) {
    if (parameter) {
        parameter->SetValue(&value, sizeof value);
    }
}

} // namespace

// The number is padded to five characters, and a minus sign counts as one of them: 7 gives
// "Scene00007", 21030 gives "Scene21030" and -3 gives "Scene-0003". Any int fits in the 32
// characters with its terminator.
std::array<char, 32> SceneObjectName(int scene) {
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "Scene%05i", scene);
    return name;
}

std::array<char, 32> SceneCameraName(int scene) {
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "Camera%05i", scene);
    return name;
}

// Keeps object ids and not pointers, so a picture destroyed later is looked up in vain instead of
// being used after its end. A picture that fails to load leaves id 0.
void CSceneManager::Init() {
    for (int i = 0; i < 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Menu_Loading%i", i);
        CKTexture *picture = TextureLoader(name, false);
        m_LoadingPictures[static_cast<std::size_t>(i)] = picture ? picture->GetID() : 0;
    }
    m_LoadingIndex = 0;
    m_LoadingScreen = false;
}

// Drops a running change on the spot: no later step runs and no fade-in is started. The pictures
// stay empty until Init loads them again.
void CSceneManager::OnCKReset() {
    m_Phase = SceneChangePhase::Idle;
    m_FadeState = SceneFadeState::None;
    if (CKRenderContext *rc = RenderContext()) {
        rc->SetCurrentRenderOptions(kRenderOptionsReset);
    }
    // The engine reset disposes of the pictures and of the loaded scenes.
    m_LoadingPictures.fill(0);
    m_LoadingScreen = false;
    m_Level = nullptr;
    m_SceneObject = nullptr;
}

// Asking again for the scene already being entered is ignored, so a script may repeat its request
// every frame. A different target replaces the running change, whatever step that one had reached,
// after an assert message.
void CSceneManager::StartSceneChange(int scene, const SceneChangeOptions &options) {
    if (IsChangingScene()) {
        if (m_TargetScene == scene) {
            return;
        }
        Assert("CSceneManager::StartSceneChange: error: previous loading wasn't finished");
    }
    // A change cut short may have left the screen black or on its way there:
    // the new one starts from scratch but still has to bring the picture back.
    const bool screenLeftDark = IsChangingScene() && (m_FadeState == SceneFadeState::FadingOut ||
                                                      m_FadeState == SceneFadeState::FadeInPending);
    m_FadeState = SceneFadeState::None;
    m_Level = g_NemoContext ? g_NemoContext->GetCurrentLevel() : nullptr;
    m_SceneObject = nullptr;
    m_TargetScene = scene;
    m_Reload = options.reload;
    m_RestoreCompanion = options.restoreCompanion;
    m_Phase = SceneChangePhase::Warped;
    // Only a screen that is not black yet needs the fade-out, and then Warp is left to Process.
    // With a black screen the warp happens inside this call and only the fade-in remains.
    if (options.fade && !g_FadeManager.IsBlack()) {
        g_FadeManager.FadeOut(kFadeOutMs);
        m_FadeState = SceneFadeState::FadingOut;
        m_FadeMusic = options.fadeMusic;
        g_FadeManager.SetFadeMusic(options.fadeMusic);
        return;
    }
    if (options.fade) {
        m_FadeMusic = options.fadeMusic;
    }
    // A plain cut that interrupts a darkened change still gets a fade-in. In that case m_FadeMusic
    // keeps the value of the interrupted change, since only a fading request writes it.
    if (options.fade || screenLeftDark) {
        m_FadeState = SceneFadeState::FadeInPending;
    }
    Warp();
}

// Leaves the old scene and switches the scene number. The level scene becomes the active one in
// between, until DoPhase1 names the new scene.
void CSceneManager::Warp() {
    m_Phase = SceneChangePhase::Warped;
    g_MainMenuManager.Show(false);
    // First: closing a close-up puts the play render options back, which
    // the warp's own must follow.
    ReleaseWhatTheSceneHeld();
    // The old number must be saved before the next line overwrites it.
    g_LastSceneNumber = g_SceneNumber;
    g_SceneNumber = m_TargetScene;
    DebugLog("  Warping from %i to %i", g_LastSceneNumber, g_SceneNumber);
    // Scenes with a negative number force the branch below that destroys the loaded composition,
    // even if a scene object of that name exists.
    if (m_TargetScene < 0) {
        m_Reload = true;
    }
    if (CKRenderContext *rc = RenderContext()) {
        rc->AttachViewpointToCamera(nullptr);
        rc->SetCurrentRenderOptions(kRenderOptionsWarp);
    }
    if (m_Level) {
        m_Level->SetNextActiveScene(m_Level->GetLevelScene(), CK_SCENEOBJECTACTIVITY_DONOTHING,
                                    CK_SCENEOBJECTRESET_DONOTHING);
    }
    m_SceneObject = FindLevelScene(m_Level, SceneObjectName(m_TargetScene).data());
    // With the target already in the level and no reload asked for, the loaded objects stay and
    // DoPhase1 has nothing to load. Otherwise everything in g_DynamicArray goes: positional sounds
    // and extra animations are dropped before the objects are destroyed, and the list is emptied
    // so that the next load starts with a fresh one. m_SceneObject is cleared because the scene it
    // names may have been among them.
    if (!m_SceneObject || m_Reload) {
        g_SoundManager.RemovePositionalSounds();
        g_Nirelia.UnloadExtraAnimations();
        if (g_NemoContext) {
            g_NemoContext->DestroyObjects(g_DynamicArray);
        }
        g_DynamicArray.clear();
        g_SoundManager.DestroyUnusedWaveSounds();
        m_SceneObject = nullptr;
    }
    g_Nirelia.WalkingDone();
    CKScene *levelScene = m_Level ? m_Level->GetLevelScene() : nullptr;
    // The heroine rests while the level scene stands in; the Activating step wakes her in the new
    // scene.
    if (levelScene && g_Nirelia.GetCharacter()) {
        levelScene->DeActivate(g_Nirelia.GetCharacter());
    }
    g_SoundManager.AfterSceneChange();
}

// The scripts of the scene being left stop here, so nothing of theirs would
// ever close a panel they opened or end a cut-scene they started: the player
// would arrive with no way to act. A dialogue whose own line asked for the
// change goes on in the next scene and keeps what it holds.
void CSceneManager::ReleaseWhatTheSceneHeld() {
    const bool notepadOpen = g_NotepadManager.IsVisible();
    // An open notepad overrules the dialogue: both are closed just below, so the phone and the
    // cut-scene mode are released as well.
    const bool dialogueGoesOn = g_DialogReactor.GetCurrentDialog() && !notepadOpen;
    if (notepadOpen) {
        g_NotepadManager.Show(false);
        g_DialogReactor.EndDialog();
    }
    if (g_CellphoneManager.IsPanelVisible())
        g_CellphoneManager.Hide();
    // The call's script stays behind: she would keep the phone at her ear.
    if (!dialogueGoesOn)
        g_Nirelia.PutAwayPhoneAtOnce();
    // Closing the close-up first gives its hold on the back button back, so
    // the count and the button go together.
    if (g_InventoryManager.GetState() == kInventoryCloseUp)
        g_InventoryManager.CloseItemCloseUp();
    g_InventoryManager.DestroyBackButton();
    if (!dialogueGoesOn && g_UserInputManager.IsCutSceneMode())
        g_UserInputManager.SetCutSceneMode(false);
}

// Runs at most one step per call. A change without a fade goes Warped, Loading, Activating,
// Loaded, SettingUp, Finishing, Idle over six calls; each fade adds the calls it takes to finish.
void CSceneManager::Process() {
    if (m_Phase == SceneChangePhase::Idle) {
        return;
    }
    g_FadeManager.Update();
    // Holds every step back while a fade runs, so the old scene is not torn down in view and the
    // change does not end before the picture is fully back.
    if (!g_FadeManager.IsFinished()) {
        return;
    }
    // Warp leaves the phase at Warped, which the end of this call moves to Loading, so the load
    // itself begins one call after the screen went black.
    if (m_FadeState == SceneFadeState::FadingOut) {
        m_FadeState = SceneFadeState::FadeInPending;
        Warp();
    } else if (m_FadeState == SceneFadeState::FadingIn) {
        // The end of the fade-in ends the change. Returning here keeps the Finishing step from
        // running twice.
        m_Phase = SceneChangePhase::Idle;
        m_FadeState = SceneFadeState::None;
        return;
    }
    switch (m_Phase) {
    case SceneChangePhase::Loading:
        DoPhase1();
        break;
    case SceneChangePhase::Activating:
        DebugLog(".");
        if (g_SceneNumber != 3) {
            SetAlphaTexturesVideoFormat("AlphaTextures");
            // DoPhase1 left her deactivated in this scene. Both tests matter, since the main menu
            // and end credits get here without a scene object.
            if (m_SceneObject && g_Nirelia.GetCharacter()) {
                m_SceneObject->Activate(g_Nirelia.GetCharacter(), false);
            }
        }
        break;
    case SceneChangePhase::Loaded:
        DebugLog(".Ok\n");
        break;
    case SceneChangePhase::SettingUp:
        DoPhase4();
        break;
    case SceneChangePhase::Finishing:
        // Negative numbers are menu-like places, not scenes the player can have visited.
        if (g_SceneNumber >= 0) {
            g_ArrayManager.SetSceneVisitedInternal(g_SceneNumber);
        }
        break;
    default:
        break;
    }
    // Tested after the switch and not inside it, because DoPhase1 can jump straight to Finishing
    // when a load fails; the fade-in then starts in the same call and the screen does not stay
    // black.
    if (m_Phase == SceneChangePhase::Finishing) {
        if (m_FadeState == SceneFadeState::FadeInPending) {
            m_FadeState = SceneFadeState::FadingIn;
            g_FadeManager.FadeIn(kFadeInMs);
            g_FadeManager.SetFadeMusic(m_FadeMusic);
        } else {
            m_Phase = SceneChangePhase::Idle;
        }
        // Reached once per change, after DoPhase4 has attached the camera on which screen
        // coordinates depend.
        if (CPathFindingMap *grid = g_FloorManager.GetPathFindingMap()) {
            grid->ComputeGridScreenCoordinates();
        }
    } else {
        // Relies on the phases from Warped to Finishing having consecutive values, for example
        // Warped (0) + 1 = Loading. A new phase must keep that run unbroken.
        m_Phase = static_cast<SceneChangePhase>(static_cast<int>(m_Phase) + 1);
    }
}

// Empties the managers that hold things of the old scene, makes sure m_SceneObject names the new
// one, loading its composition if needed, and then fills that scene with the heroine and the
// sounds.
void CSceneManager::DoPhase1() {
    DebugLog(".");
    g_FloorManager.ClearFloors();
    g_InteractManager.ClearItems();
    g_MultiPanEffectManager.Clear();
    if (g_LowMemory || g_SceneNumber <= kMainMenuScene) {
        g_PreloadManager.Flush();
    }
    // The main menu and the end credits have no composition to load and leave m_SceneObject null.
    if (g_SceneNumber <= kMainMenuScene || !g_NemoContext) {
        return;
    }
    const auto sceneName = SceneObjectName(g_SceneNumber);
    // Warp has already destroyed the loaded composition, so a scene still found here belongs to
    // the level itself. It cannot be loaded afresh and is used as it stands.
    if (m_Reload) {
        m_Reload = false;
        if (CKScene *scene = FindLevelScene(m_Level, sceneName.data())) {
            m_SceneObject = scene;
            Assert("CSceneManager: Warning: the scene %i is merged in this CMO:\nNewGame and LoadGame won't "
                   "reset I.C.!",
                   g_SceneNumber);
        }
    }
    if (!m_SceneObject) {
        const std::uint32_t start = os::GetTickCount();
        m_LoadingIndex = 0;
        // Opens the gate for UpdateLoadingScreen, which is called back from inside LoadDynamic. It
        // has to be closed again on both ways out of the load.
        m_LoadingScreen = true;
        if (CKRenderContext *rc = RenderContext()) {
            rc->Clear(kClearBackBuffer);
            rc->BackToFront();
            rc->Clear(kClearBackBuffer);
        }
        const char *cmo = g_ArrayManager.GetCMOScene(g_SceneNumber);
        // A scene without an entry may give null, from which a std::string must not be built.
        const std::string composition = cmo ? cmo : "";
        if (!LoadDynamic(composition.c_str(), g_DynamicArray)) {
            m_LoadingScreen = false;
            char line[128];
            std::snprintf(line, sizeof line,
                          "CSceneManager::DoPhase1: can't find the CMO containing the scene %i",
                          g_SceneNumber);
            g_NemoContext->OutputToConsole(line, true);
            if (CKRenderContext *rc = RenderContext()) {
                // Warp detached the viewpoint, so a failed load needs some camera again before the
                // render flags are restored.
                rc->AttachViewpointToCamera(FindCameraByName("Perspective View"));
            }
            RestoreRenderFlags();
            m_Phase = SceneChangePhase::Finishing;
            return;
        }
        m_LoadingScreen = false;
        DebugLog("Loaded '%s', Time: %i.", composition.c_str(), static_cast<int>(os::GetTickCount() - start));
        // Searches only what this load brought in, so an object of the same name elsewhere in the
        // engine is not taken. The class is compared too, because names are not unique across
        // classes.
        for (CK_ID id : g_DynamicArray) {
            CKObject *object = g_NemoContext->GetObject(id);
            if (object && object->GetClassID() == CKCID_SCENE && object->Name() == sceneName.data()) {
                m_SceneObject = static_cast<CKScene *>(object);
                break;
            }
        }
        if (!m_SceneObject) {
            char line[128];
            std::snprintf(line, sizeof line, "GotoScene: Can't find the scene '%i' in this level",
                          g_SceneNumber);
            g_NemoContext->OutputToConsole(line, true);
            Assert("%s", line);
            m_Phase = SceneChangePhase::SettingUp;
            return;
        }
        // Scripts that switch whole groups of scenes stay off until asked for.
        for (CKObject *object : g_NemoContext->GetObjectListByType(CKCID_BEHAVIOR, false)) {
            auto *script = static_cast<CKBehavior *>(object);
            if (script->IsScript() && HasSubBehaviorNamed(script, "MegaScriptManager")) {
                SetScriptActiveInAllScenes(script, false);
            }
        }
        ReduceSnowParticles();
        // Set only when a composition was loaded and held the scene; it stays set until
        // IsCMOLoaded reads it.
        m_CMOLoaded = true;
    }
    if (m_Level) {
        m_Level->SetNextActiveScene(m_SceneObject, CK_SCENEOBJECTACTIVITY_SCENEDEFAULT,
                                    CK_SCENEOBJECTRESET_SCENEDEFAULT);
    }
    // From here on m_SceneObject is not null. A pending saved game is applied before the heroine
    // is updated and placed, so those steps work on the loaded state.
    if (g_SaveGameManager.IsLoadedGamePending()) {
        g_SaveGameManager.ApplyLoadedGame();
    }
    g_Nirelia.UpdateCurrentNirel();
    g_Nirelia.SwapNirelSepiaTexture();
    // Close-ups do not show the heroine. Elsewhere she is added but kept inactive until the
    // Activating step.
    if (g_ArrayManager.IsSceneCloseUpInternal(g_SceneNumber) != 1) {
        g_Nirelia.AddToScene();
        if (g_Nirelia.GetCharacter()) {
            m_SceneObject->DeActivate(g_Nirelia.GetCharacter());
        }
    }
    // Loops over a copy of the id list, so nothing that happens to the engine's own list while
    // objects are added can disturb the loop.
    for (CK_ID id : std::vector<CK_ID>(g_NemoContext->GetObjectsListByClassID(CKCID_WAVESOUND))) {
        AddObjectToScene(g_NemoContext->GetObject(id));
    }
    g_MultiPanEffectManager.InitScene();
}

// Thins out snow for players on the lowest detail level, and only in scenes 10000 to 19999. It
// runs after a load, not when the scene was already in the level.
void CSceneManager::ReduceSnowParticles() {
    if (!g_IsInPlayerMode || g_GameOptions.GetDetailLevel() != 0 || g_SceneNumber < 10000 ||
        g_SceneNumber > 19999) {
        return;
    }
    for (CKObject *object : g_NemoContext->GetObjectListByType(CKCID_BEHAVIOR, false)) {
        auto *behavior = static_cast<CKBehavior *>(object);
        // A behavior counts if its own name holds one of the two spellings, matched with case, and
        // its owner script's name holds "snowcone" or "snow cone" in any case.
        const std::string &name = behavior->Name();
        if (name.find("ParticleSystem") == std::string::npos &&
            name.find("Particle System") == std::string::npos) {
            continue;
        }
        CKBehavior *script = behavior->GetOwnerScript();
        if (!script) {
            continue;
        }
        const std::string owner = os::ToLower(script->Name());
        if (owner.find("snowcone") == std::string::npos && owner.find("snow cone") == std::string::npos) {
            continue;
        }
        SetIntValue(behavior->GetLocalParameter(3), 1);
        if (CKParameterIn *in = behavior->GetInputParameter(10)) {
            // An input that is linked takes its value from its source, so the zero must be written
            // there; writing to the input itself would have no effect.
            SetIntValue(in->GetRealSource() ? in->GetRealSource() : in, 0);
        }
    }
}

// Needs m_SceneObject and g_DynamicArray as DoPhase1 left them.
void CSceneManager::DoPhase4() {
    if (g_SceneNumber > 0) {
        g_FloorManager.ReInitFloors();
    }
    // All negative scenes share the main menu's camera, "Camera-0003".
    const auto cameraName = SceneCameraName(g_SceneNumber < 0 ? kMainMenuScene : g_SceneNumber);
    const std::string_view name = cameraName.data();
    CKCamera *camera = nullptr;
    // The loaded composition is searched first, so its camera wins over one of the same name
    // elsewhere; the engine-wide lookup below is the fallback. A camera outside the scene only
    // raises an assert and is still used.
    for (CK_ID id : g_DynamicArray) {
        CKObject *object = g_NemoContext ? g_NemoContext->GetObject(id) : nullptr;
        if (object && (object->GetClassID() == CKCID_CAMERA || object->GetClassID() == CKCID_TARGETCAMERA) &&
            object->Name() == name) {
            camera = static_cast<CKCamera *>(object);
            break;
        }
    }
    if (camera) {
        if (!m_SceneObject || !m_SceneObject->IsObjectHere(camera)) {
            Assert("CSceneManager: Problem: the camera '%s' is not present in this scene", cameraName.data());
        }
    } else {
        camera = g_NemoContext ? FindCameraByName(name) : nullptr;
        if (!camera) {
            char line[128];
            std::snprintf(line, sizeof line, "GotoScene: Can't find camera named '%s'", cameraName.data());
            if (g_NemoContext) {
                g_NemoContext->OutputToConsole(line);
            }
            Assert("%s", line);
            return;
        }
        if (g_SceneNumber > 0 && (!m_SceneObject || !m_SceneObject->IsObjectHere(camera))) {
            Assert("CSceneManager: Problem: the camera '%s' is not present in this scene", cameraName.data());
        }
    }
    // Ends the options Warp set for the change, before the camera is attached and its projection
    // computed.
    RestoreRenderFlags();
    camera->SetAspectRatio(kScreenWidth, kScreenHeight);
    if (CKRenderContext *rc = RenderContext()) {
        rc->AttachViewpointToCamera(camera);
        rc->UpdateProjection();
        rc->PrepareCameras();
    }
    g_InterfaceManager.CenterVirtualCursor();
    g_InterfaceManager.SetMenuMode(false);
    g_UserInputManager.OnSceneEntered();
    g_InteractManager.ResetSceneStartDelay();
    g_FootPrintManager.ResetForScene();
    g_Nirelia.SetCharacterMoveableFlag();
    g_PersoManager.SetCharactersMoveableFlag();
    g_Nirelia.FinishSceneEntry();
    if (g_SceneNumber > 0) {
        g_PanManager.FollowTarget(true);
    }
    ApplySceneFog();
}

// Looks the scene up in the first column of FogArray; the next columns hold start, end, red, green
// and blue.
void CSceneManager::ApplySceneFog() {
    CKRenderContext *rc = RenderContext();
    auto *fog = g_NemoContext
                    ? CKCast<CKDataArray>(g_NemoContext->GetObjectByNameAndClass("FogArray", CKCID_DATAARRAY),
                                          CKCID_DATAARRAY)
                    : nullptr;
    int row = -1;
    if (fog) {
        AddObjectToScene(fog);
        fog->Sort(0, true);
        for (int i = 0; i < fog->GetRowCount(); ++i) {
            int scene = 0;
            if (fog->GetElementValue(i, 0, &scene) && scene == g_SceneNumber) {
                row = i;
                break;
            }
        }
    }
    // The render context draws fog while its fog render state is on: the
    // mode alone does not switch it.
    if (row < 0) {
        // Fog must be switched off explicitly, since the render context would otherwise keep the
        // fog of the scene before.
        if (rc) {
            rc->SetFogMode(kFogNone);
            rc->SetState(CKRS_FOGENABLE, 0);
        }
        return;
    }
    int start = 0, end = 0, red = 0, green = 0, blue = 0;
    fog->GetElementValue(row, 1, &start);
    fog->GetElementValue(row, 2, &end);
    fog->GetElementValue(row, 3, &red);
    fog->GetElementValue(row, 4, &green);
    fog->GetElementValue(row, 5, &blue);
    // Distances are stored in tenths: 250 in the table means 25.0.
    const float fogStart = static_cast<float>(start) * 0.1f;
    const float fogEnd = static_cast<float>(end) * 0.1f;
    // Packs the parts as 0xRRGGBB: 255, 128, 0 gives 16711680 + 32768 + 0 = 0xFF8000. Each part
    // must be 0 to 255, or it spills into its neighbour.
    const auto colour = static_cast<CKDWORD>(red * 65536 + green * 256 + blue);
    if (rc) {
        rc->SetFogMode(kFogLinear);
        rc->SetState(CKRS_FOGENABLE, 1);
        rc->SetFogStart(fogStart);
        rc->SetFogEnd(fogEnd);
        rc->SetFogColor(colour);
    }
    if (CKLevel *level = g_NemoContext->GetCurrentLevel()) {
        if (CKScene *scene = level->GetCurrentScene()) {
            // The scene gets the same values as the render context, so the two agree.
            scene->SetFog(3, fogStart, fogEnd, colour);
        }
    }
}

bool CSceneManager::IsCMOLoaded() {
    const bool loaded = m_CMOLoaded;
    m_CMOLoaded = false;
    return loaded;
}

const char *CSceneManager::GetCMOFromScene(int scene) {
    return g_ArrayManager.GetCMOScene(scene);
}

// Does nothing until the new scene is known. An object's scripts carry scene flags of their own,
// so each script is given them besides the object.
void CSceneManager::AddObjectToScene(CKObject *object) {
    if (!object || !m_SceneObject) {
        return;
    }
    m_SceneObject->AddObjectToScene(object, true);
    m_SceneObject->SetObjectFlags(object, kSceneObjectFlags);
    if (auto *be = CKCast<CKBeObject>(object, CKCID_BEOBJECT)) {
        for (int i = 0; i < be->GetScriptCount(); ++i) {
            m_SceneObject->SetObjectFlags(be->GetScript(i), kSceneObjectFlags);
        }
    }
}

// The index must be 0 to 3. A picture that is gone or was never loaded is left out without an
// error.
void CSceneManager::DrawLoadingPicture(int index) {
    auto *picture =
        g_NemoContext
            ? CKCast<CKTexture>(g_NemoContext->GetObject(m_LoadingPictures[static_cast<std::size_t>(index)]),
                                CKCID_TEXTURE)
            : nullptr;
    if (picture) {
        DrawScreenPoly(kLoadingLeft, kLoadingTop, kLoadingLeft + kLoadingWidth, kLoadingTop + kLoadingHeight,
                       0.0f, 1.0f, 0.0f, 1.0f, 0xFFFFFFFFu, picture, true);
    }
}

// Draws one frame of the animation and presents it itself, since the normal frame loop stands
// still during a load. The index moves on before drawing, so the pictures come in the order 1, 2,
// 3, 0.
void CSceneManager::UpdateLoadingScreen() {
    if (!m_LoadingScreen || !IsChangingScene()) {
        return;
    }
    m_LoadingIndex = (m_LoadingIndex + 1) % 4;
    CKRenderContext *rc = RenderContext();
    if (!rc) {
        return;
    }
    rc->Clear(kClearBackBuffer);
    DrawLoadingPicture(m_LoadingIndex);
    rc->BackToFront();
}
