#pragma once
// Scene changes: a small phase machine stepped once per frame that fades the
// screen out, switches the scene number, loads the composition holding the
// scene when it is not in the level yet, activates it, sets up every system
// that depends on the scene and fades back in.

#include "engine/CKHandle.h"
#include "engine/CKLevel.h"
#include "plugin/core/RenderFlags.h"

#include <array>
#include <cstdint>

class CKObject;
class CKTexture;

// Scene numbers with a meaning of their own.
inline constexpr int kNoScene = -1;
inline constexpr int kSceneAfterLoadedGame = -2;
inline constexpr int kMainMenuScene = -3;
inline constexpr int kEndCreditsScene = -4;
inline constexpr int kNewGameScene = 21030;

// Scene flags of objects added to the scene being entered.
inline constexpr std::uint32_t kSceneObjectFlags = 0x29;

// "Scene%05i" and "Camera%05i" of a scene number.
std::array<char, 32> SceneObjectName(int scene);
std::array<char, 32> SceneCameraName(int scene);

// The steps of a scene change, one a frame; the warp comes first (inside the
// request or when the fade-out ends) and the last step lasts the fade-in.
enum class SceneChangePhase : int {
    Idle = -1,      // no change runs
    Warped = 0,     // waits for the fade-out, if any
    Loading = 1,    // DoPhase1: loads the scene's composition when needed
    Activating = 2, // activates the heroine in the scene
    Loaded = 3,
    SettingUp = 4, // DoPhase4: camera, interface, characters, fog
    Finishing = 5, // marks the scene visited; the fade-in, if any
};

enum class SceneFadeState : int {
    None = -1,         // the change fades neither out nor in
    FadingOut = 0,     // the warp waits for the fade-out to end
    FadeInPending = 1, // warped behind a black screen; the fade-in follows
    FadingIn = 2,      // the change ends with the fade-in
};

// How a scene change goes; the default is a cut.
struct SceneChangeOptions {
    bool fade = false;      // out, then back in, over black
    bool fadeMusic = false; // the music fades with the screen
    bool reload = false;    // reload the scene's composition even when loaded
    bool restoreCompanion = false;
};

class CSceneManager {
public:
    void Init();
    void Process();
    void OnCKReset();

    void StartSceneChange(int scene, const SceneChangeOptions &options = {});

    bool IsChangingScene() const { return m_Phase != SceneChangePhase::Idle; }
    bool IsLoadingScene() const { return m_Phase != SceneChangePhase::Idle; }
    bool IsSceneLoaded() const {
        return m_Phase == SceneChangePhase::Idle || m_Phase >= SceneChangePhase::Activating;
    }
    bool IsSceneReady() const {
        return m_Phase == SceneChangePhase::Idle || m_Phase > SceneChangePhase::SettingUp;
    }
    // Whether the last change loaded a composition; reading clears it.
    bool IsCMOLoaded();
    const char *GetCMOFromScene(int scene);
    void AddObjectToScene(CKObject *object);
    // Called from inside a composition load (at most every 300 ms): touches
    // only the render context and the loading pictures.
    void UpdateLoadingScreen();

    SceneChangePhase GetPhase() const { return m_Phase; }
    SceneFadeState GetFadeState() const { return m_FadeState; }
    int GetTargetScene() const { return m_TargetScene; }
    CKScene *GetSceneObject() const { return m_SceneObject; }
    bool IsRestoreCompanion() const { return m_RestoreCompanion; }
    int GetLoadingPictureIndex() const { return m_LoadingIndex; }
    bool IsLoadingScreenActive() const { return m_LoadingScreen; }

private:
    void Warp();
    void ReleaseWhatTheSceneHeld();
    void DoPhase1();
    void DoPhase4();
    void ReduceSnowParticles();
    void ApplySceneFog();
    void DrawLoadingPicture(int index);

    SceneChangePhase m_Phase = SceneChangePhase::Idle;
    SceneFadeState m_FadeState = SceneFadeState::None;
    bool m_FadeMusic = false;
    CKHandle<CKLevel> m_Level;
    CKHandle<CKScene> m_SceneObject;
    int m_TargetScene = 0;
    bool m_CMOLoaded = false;
    bool m_Reload = false;
    bool m_RestoreCompanion = false;
    // The four frames of the loading picture ("Menu_Loading0" to 3).
    std::array<std::uint32_t, 4> m_LoadingPictures{};
    int m_LoadingIndex = 0;
    bool m_LoadingScreen = false;
};

extern CSceneManager g_SceneManager;
