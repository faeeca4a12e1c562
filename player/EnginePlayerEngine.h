#pragma once
// The player's engine over platform/engine. Parts of the engine that are not
// there yet (the render manager and its render context, the path and sound
// managers) are stood in for here, headless: one software driver that offers
// 800x600 at 16 and 32 bits, a render context that exists once created, and
// media search paths kept as a list. Each stand-in goes when the engine gains
// the real part.

#include "player/PlayerEngine.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
    bool HasRenderManager() override { return m_Context != nullptr; }
    bool HasInputManager() override;
    bool HasTimeManager() override;
    const PlayerDriverDescription *GetDriverDescription(int driver) override;
    void Reset() override;
    void ClearAll() override;
    void CloseContext() override;

    bool AddBigFile(const std::string &file) override;
    void AddPath(int category, const std::string &folder) override;
    const std::vector<std::pair<int, std::string>> &Paths() const { return m_Paths; }

    bool IsSoundManagerInitialized() override { return m_Context != nullptr; }
    bool GetVariableInt(const char *name, int &value) override;

    void SetRenderOption(const char *name, int value) override;
    bool CreateRenderContext(os::Window *window, int driver, const os::Rect &rect, bool fullScreen, int bpp,
                             int zbpp, int stencilBpp, int refreshRate) override;
    bool HasRenderContext() override { return m_RenderContext; }
    void DestroyRenderContext() override;
    void SetCurrentRenderOptions(std::uint32_t options) override { m_RenderOptions = options; }
    void SetMipmapLodBias(int stage, float bias) override;
    void ClearRenderContext(std::uint32_t flags, std::uint32_t stencil) override;
    void BackToFront(std::uint32_t flags) override;
    void Render(std::uint32_t flags) override;
    bool IsFullScreen() override { return m_RenderContext && m_FullScreen; }
    void StopFullScreen() override { m_FullScreen = false; }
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

    int RenderedFrames() const { return m_Rendered; }

private:
    // Hands the window layer's keys, mouse position and buttons to the input manager.
    void FeedInput();

    CKContext *m_Context = nullptr;
    os::Window *m_Window = nullptr;
    PlayerDriverDescription m_Driver;
    bool m_RenderContext = false;
    bool m_FullScreen = false;
    std::uint32_t m_RenderOptions = 0;
    std::vector<std::pair<int, std::string>> m_Paths;
    std::uint32_t m_LastRenderMs = 0;
    std::uint32_t m_LastProcessMs = 0;
    std::uint32_t m_ProcessDeltaMs = 0;
    int m_Rendered = 0;
};
