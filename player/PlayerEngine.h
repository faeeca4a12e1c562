#pragma once
// What the player asks of the 3D engine, in one narrow interface: start-up and
// shut-down, the plug-in manager, the context and its render context, the
// composition, the time manager's pacing, and the input manager's per-frame
// steps. The program runs it over platform/engine (EnginePlayerEngine.h);
// tests give it a stand-in that records the calls, so that the order and
// conditions of start-up, the main loop and shut-down can be checked without
// a render device.

#include "os/Window.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CKContext;

struct PlayerDisplayMode {
    int width = 0;
    int height = 0;
    int bpp = 0;
};

struct PlayerDriverDescription {
    std::string description;
    std::uint32_t capsFlags = 0; // 0x20 or 0x40: hardware-accelerated
    std::vector<PlayerDisplayMode> modes;
};

// Engine results the player tells apart.
inline constexpr int kPlayerEngineOk = 0;
inline constexpr int kPlayerEngineNoRenderEngine = -29;

// Plug-in categories and search-path categories.
inline constexpr int kRenderEnginePluginCategory = 5;
inline constexpr int kBitmapPathCategory = 0;
inline constexpr int kSoundPathCategory = 2;

// Render flags of the player's render calls.
inline constexpr std::uint32_t kClearBackBuffer = 0x20;
inline constexpr std::uint32_t kPresentBackBuffer = 0x80;

class CPlayerEngine {
public:
    virtual ~CPlayerEngine() = default;

    // ---- Engine ----
    virtual int StartUp() = 0;
    virtual bool HasPluginManager() = 0;
    virtual void ParsePlugins(const std::string &folder) = 0;
    virtual int GetPluginCount(int category) = 0;
    virtual void Shutdown() = 0;

    // ---- Context ----
    // Creates the context for the window; 0 or an engine error code.
    virtual int CreateContext(os::Window *window) = 0;
    virtual CKContext *Context() = 0;
    virtual bool HasContext() = 0;
    virtual void SetVirtoolsVersion(int type, std::uint32_t version) = 0;
    virtual bool HasRenderManager() = 0;
    virtual bool HasInputManager() = 0;
    virtual bool HasTimeManager() = 0;
    // Null when the driver does not exist.
    virtual const PlayerDriverDescription *GetDriverDescription(int driver) = 0;
    virtual void Reset() = 0;
    virtual void ClearAll() = 0;
    virtual void CloseContext() = 0;

    // ---- Media paths ----
    virtual bool AddBigFile(const std::string &file) = 0;
    virtual void AddPath(int category, const std::string &folder) = 0;
    virtual int GetPathCount(int category) = 0;
    // "" out of range.
    virtual std::string GetPathName(int category, int index) = 0;
    virtual bool RemovePath(int category, int index) = 0;

    // ---- Sound ----
    virtual bool IsSoundManagerInitialized() = 0;

    // ---- Variables ----
    // Reads an integer engine variable; false when there is none.
    virtual bool GetVariableInt(const char *name, int &value) = 0;

    // ---- Render context ----
    virtual void SetRenderOption(const char *name, int value) = 0;
    virtual bool CreateRenderContext(os::Window *window, int driver, const os::Rect &rect, bool fullScreen,
                                     int bpp, int zbpp, int stencilBpp, int refreshRate) = 0;
    virtual bool HasRenderContext() = 0;
    virtual void DestroyRenderContext() = 0;
    virtual void SetCurrentRenderOptions(std::uint32_t options) = 0;
    virtual void SetMipmapLodBias(int stage, float bias) = 0;
    virtual void ClearRenderContext(std::uint32_t flags, std::uint32_t stencil) = 0;
    virtual void BackToFront(std::uint32_t flags) = 0;
    virtual void Render(std::uint32_t flags) = 0;
    virtual bool IsFullScreen() = 0;
    virtual void StopFullScreen() = 0;
    virtual void GoFullScreen(int width, int height, int bpp, int driver, int refreshRate) = 0;

    // ---- Composition, level and scene ----
    // Loads the file into the context; 0 or an engine error code.
    virtual int LoadComposition(const std::string &file) = 0;
    virtual bool HasCurrentLevel() = 0;
    // Takes the level's render contexts away and makes the player's the main one.
    virtual void AttachRenderContextToLevel() = 0;
    virtual void LaunchDefaultScene() = 0;
    virtual bool HasCurrentScene() = 0;
    // Black background and the scene's environment settings applied.
    virtual void PrepareSceneBackground() = 0;

    // ---- Play state ----
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual bool IsPlaying() = 0;
    virtual void Process() = 0;

    // ---- Time manager ----
    virtual void ChangeLimitOptions(std::uint32_t frameRate, std::uint32_t behaviourRate) = 0;
    virtual void SetMinimumDeltaTime(float ms) = 0;
    virtual void SetMaximumDeltaTime(float ms) = 0;
    // How long to wait before the next render and the next behaviour step (ms).
    virtual void GetTimeToWaitForLimits(float &render, float &behaviour) = 0;
    virtual void ResetChronos(bool render, bool behaviour) = 0;

    // ---- Input manager ----
    virtual bool IsJoystickAttached(int joystick) = 0;
    virtual std::uint32_t GetJoystickButtons(int joystick) = 0;
    virtual void InputPreProcess() = 0;
    virtual void InputPostProcess() = 0;
    virtual void InputOnPause() = 0;
};
