#pragma once
// The player's engine over platform/engine. The engine's driver descriptions
// carry no capability flags or display-mode list: its one driver, the software
// frame buffer, is read as accelerated and offering 800x600 at 16 and 32 bits.
// Finished frames go to the window's back end.

#include "engine/CKTypes.h"
#include "player/PlayerEngine.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CKRenderContext;
class CKRenderManager;

// Where the chronometer of frames goes once a frame came at nowUs: frames keep
// to their schedule, the next due one frame after this one was due rather than
// after it came, so that a late wake-up does not lengthen every frame; a frame
// more than a whole frame late starts the schedule anew from now.
std::uint64_t NextFrameChrono(std::uint64_t chronoUs, std::uint64_t nowUs, std::uint64_t frameUs);

class CEnginePlayerEngine : public CPlayerEngine {
public:
    CEnginePlayerEngine();
    ~CEnginePlayerEngine() override;

    int StartUp() override;
    bool HasPluginManager() override;
    void ParsePlugins(const std::string &folder) override;
    int GetPluginCount(int category) override;
    void Shutdown() override;

    int CreateContext(os::Window *window) override;
    CKContext *Context() override { return m_Context; }
    bool HasContext() override { return m_Context != nullptr; }
    void SetVirtoolsVersion(int type, std::uint32_t version) override;
    bool HasRenderManager() override;
    bool HasInputManager() override;
    bool HasTimeManager() override;
    const PlayerDriverDescription *GetDriverDescription(int driver) override;
    void Reset() override;
    void ClearAll() override;
    void CloseContext() override;

    bool AddBigFile(const std::string &file) override;
    void AddPath(int category, const std::string &folder) override;
    int GetPathCount(int category) override;
    std::string GetPathName(int category, int index) override;
    bool RemovePath(int category, int index) override;

    bool IsSoundManagerInitialized() override;
    bool GetVariableInt(const char *name, int &value) override;

    void SetRenderOption(const char *name, int value) override;
    bool CreateRenderContext(os::Window *window, int driver, const os::Rect &rect, bool fullScreen, int bpp,
                             int zbpp, int stencilBpp, int refreshRate) override;
    bool HasRenderContext() override { return RenderContext() != nullptr; }
    void DestroyRenderContext() override;
    void SetCurrentRenderOptions(std::uint32_t options) override;
    void SetMipmapLodBias(int stage, float bias) override;
    void ClearRenderContext(std::uint32_t flags, std::uint32_t stencil) override;
    void BackToFront(std::uint32_t flags) override;
    void Render(std::uint32_t flags) override;
    bool IsFullScreen() override;
    void StopFullScreen() override;
    void GoFullScreen(int width, int height, int bpp, int driver, int refreshRate) override;

    int LoadComposition(const std::string &file) override;
    bool HasCurrentLevel() override;
    void AttachRenderContextToLevel() override;
    void LaunchDefaultScene() override;
    bool HasCurrentScene() override;
    void PrepareSceneBackground() override;

    void Play() override;
    void Pause() override;
    bool IsPlaying() override;
    void Process() override;

    void ChangeLimitOptions(std::uint32_t frameRate, std::uint32_t behaviourRate) override;
    void SetMinimumDeltaTime(float ms) override;
    void SetMaximumDeltaTime(float ms) override;
    void GetTimeToWaitForLimits(float &render, float &behaviour) override;
    void ResetChronos(bool render, bool behaviour) override;

    bool IsJoystickAttached(int joystick) override;
    std::uint32_t GetJoystickButtons(int joystick) override;
    void InputPreProcess() override;
    void InputPostProcess() override;
    void InputOnPause() override;

private:
    CKRenderManager *RenderManager() const;
    void OpenSoundDevice();
    CKRenderContext *RenderContext() const;
    // Hands the window layer's keys, mouse position and buttons to the input
    // manager. The game looks at a key once a frame, so a frame gets one
    // change of each key at most: a tap between two frames shows as a press
    // in one frame and a release in the next, and a double click as two.
    void FeedInput();
    // The key's or button's oldest change not yet handed over, else its state now.
    bool NextState(int index, bool now);

    CKContext *m_Context = nullptr;
    PlayerDriverDescription m_Driver;
    CK_ID m_RenderContextId = 0;
    // When the last render and behaviour step were due, on the clock in
    // microseconds; and when the last behaviour step came, for its frame time.
    std::uint64_t m_RenderChronoUs = 0;
    std::uint64_t m_ProcessChronoUs = 0;
    std::uint64_t m_LastProcessUs = 0;
    float m_ProcessDeltaMs = 0.0f;
    // Changes the game has not seen yet, oldest first: the engine's key
    // numbers, then the mouse buttons from kWaitingButtons on.
    static constexpr int kWaitingButtons = 256;
    std::array<std::vector<bool>, kWaitingButtons + 3> m_Waiting;
};
