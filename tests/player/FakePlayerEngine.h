/*
 * Stands in for the real engine behind the CPlayerEngine interface, without drawing, loading or
 * playing anything. A test fills in a FakeEngineState, hands it to the FakePlayerEngine by
 * reference, and afterwards reads from the same state what the player did. The defaults describe a
 * start-up where everything succeeds, so a test changes just the answer it is about. Methods with
 * a place in the expected order append their name to one shared list, some with their arguments;
 * the remaining ones answer or do nothing without leaving an entry there.
 */
#pragma once
// An engine for the player's tests: answers as the test sets, and records the
// calls that matter to the order of start-up, frames and shut-down.

#include "os/Paths.h"
#include "os/Text.h"
#include "player/PlayerEngine.h"

#include <algorithm>

#include <string>
#include <vector>

struct FakeEngineState {
    // Answers.
    int startUp = 0;
    // Returned for plug-in category 5 alone; the other categories count 0.
    int renderEngines = 1;
    // Zero means success; another value is returned as it is and leaves the context flag false.
    int createContext = 0;
    bool hasDriver = true;
    // One 800x600 mode at 16 bits and one at 32, so a test can drop either to steer the choice of
    // colour depth.
    PlayerDriverDescription driver{"Fake accelerated driver", 0x20, {{800, 600, 16}, {800, 600, 32}}};
    bool soundInitialized = true;
    bool renderContextCreated = true;
    bool bigFileAccepted = true;
    bool hasDirectSound = true;
    int loadComposition = 0;
    bool hasLevel = true;
    bool hasScene = true;
    bool joystickAttached = false;
    std::uint32_t joystickButtons = 0;
    // Waits of zero or less mean that a frame is due. The fake never counts them down, so a
    // positive value holds frames back until the test changes it.
    float renderWait = 0.0f;
    float behaviourWait = 0.0f;
    // A real engine context for the cinematics to draw in (null: none).
    CKContext *realContext = nullptr;
    // State.
    bool context = false;
    bool renderContext = false;
    bool playing = false;
    bool fullScreen = false;
    // Records.
    std::vector<std::string> calls;
    // Each AddPath as it was made, repeats and unknown categories included, unlike the search
    // paths below.
    std::vector<std::pair<int, std::string>> paths;
    // The search paths by category, as the path manager keeps them (no
    // folder twice, letter case aside).
    std::vector<std::string> searchPaths[3];
    std::string parsedFolder;
    std::string loadedFile;
    int processed = 0;
    int rendered = 0;
    std::vector<std::uint32_t> renderFlags; // of every Render, in order

    // Compares whole strings, so calls recorded with arguments need them too:
    // "CreateRenderContext" alone does not match "CreateRenderContext(0,16)".
    int Count(const std::string &call) const {
        int n = 0;
        for (const std::string &c : calls)
            n += c == call ? 1 : 0;
        return n;
    }
};

class FakePlayerEngine : public CPlayerEngine {
public:
    explicit FakePlayerEngine(FakeEngineState &state) : m(state) {}

    int StartUp() override { return Call("StartUp"), m.startUp; }
    bool HasPluginManager() override { return true; }
    void ParsePlugins(const std::string &folder) override { Call("ParsePlugins"), m.parsedFolder = folder; }
    int GetPluginCount(int category) override { return category == 5 ? m.renderEngines : 0; }
    void Shutdown() override { Call("Shutdown"); }

    int CreateContext(os::Window *) override {
        Call("CreateContext");
        m.context = m.createContext == 0;
        return m.createContext;
    }
    // Can be null while HasContext() is true, since a test has to supply the real context itself.
    CKContext *Context() override { return m.context ? m.realContext : nullptr; }
    bool HasContext() override { return m.context; }
    void SetVirtoolsVersion(int, std::uint32_t) override {}
    bool HasRenderManager() override { return m.context; }
    bool HasInputManager() override { return m.context; }
    bool HasTimeManager() override { return m.context; }
    // Points into the test's state, so later changes to the driver show through a pointer already
    // handed out.
    const PlayerDriverDescription *GetDriverDescription(int driver) override {
        return m.hasDriver && driver == 0 ? &m.driver : nullptr;
    }
    void Reset() override { Call("Reset"); }
    // Merely recorded. The render context flag stays set until DestroyRenderContext, whereas the
    // real engine drops its render context here.
    void ClearAll() override { Call("ClearAll"); }
    void CloseContext() override { Call("CloseContext"), m.context = false; }

    bool AddBigFile(const std::string &file) override {
        Call("AddBigFile(" + file + ")");
        return m.bigFileAccepted;
    }
    void AddPath(int category, const std::string &folder) override {
        m.paths.emplace_back(category, folder);
        // The call is already recorded by now; only the search lists, which have three categories,
        // are guarded. Adding "Data" and then "data" to category 0 gives two records but one
        // search path.
        if (category < 0 || category > 2)
            return;
        auto &list = m.searchPaths[category];
        if (std::none_of(list.begin(), list.end(),
                         [&](const std::string &p) { return os::EqualsNoCase(p, folder); }))
            list.push_back(folder);
    }
    int GetPathCount(int category) override {
        // An unknown category counts as empty, which lets GetPathName and RemovePath refuse it
        // with their index check alone, before they touch the array.
        return category >= 0 && category <= 2 ? static_cast<int>(m.searchPaths[category].size()) : 0;
    }
    std::string GetPathName(int category, int index) override {
        if (index < 0 || index >= GetPathCount(category))
            return {};
        return m.searchPaths[category][static_cast<std::size_t>(index)];
    }
    bool RemovePath(int category, int index) override {
        if (index < 0 || index >= GetPathCount(category))
            return false;
        // Later folders move down by one: removing index 0 of three leaves the former second at 0,
        // so a caller that clears a list must not step its index forward.
        m.searchPaths[category].erase(m.searchPaths[category].begin() + index);
        return true;
    }

    bool IsSoundManagerInitialized() override { return m.soundInitialized; }
    bool GetVariableInt(const char *, int &value) override {
        // Written whatever variable is asked for, and even when the result is false.
        value = 1;
        return m.hasDirectSound;
    }

    void SetRenderOption(const char *, int) override {}
    bool CreateRenderContext(os::Window *, int, const os::Rect &, bool fullScreen, int bpp, int, int,
                             int) override {
        // The flag is recorded as a digit, so full screen at 16 bits reads
        // "CreateRenderContext(1,16)".
        Call("CreateRenderContext(" + std::to_string(fullScreen) + "," + std::to_string(bpp) + ")");
        m.renderContext = m.renderContextCreated;
        // A refused render context never leaves the fake in full screen, even if that was asked
        // for.
        m.fullScreen = m.renderContext && fullScreen;
        return m.renderContext;
    }
    bool HasRenderContext() override { return m.renderContext; }
    void DestroyRenderContext() override { Call("DestroyRenderContext"), m.renderContext = false; }
    void SetCurrentRenderOptions(std::uint32_t) override {}
    void SetMipmapLodBias(int, float) override {}
    void ClearRenderContext(std::uint32_t, std::uint32_t) override {}
    void BackToFront(std::uint32_t) override {}
    void Render(std::uint32_t flags) override {
        Call("Render"), ++m.rendered, m.renderFlags.push_back(flags);
    }
    bool IsFullScreen() override { return m.fullScreen; }
    void StopFullScreen() override { Call("StopFullScreen"), m.fullScreen = false; }
    void GoFullScreen(int, int, int bpp, int, int) override {
        Call("GoFullScreen(" + std::to_string(bpp) + ")");
        m.fullScreen = true;
    }

    int LoadComposition(const std::string &file) override {
        Call("LoadComposition");
        // Kept even when the load is set to fail, so a test can check which file was tried.
        // Whether a level and a scene exist is answered separately and does not depend on this
        // result.
        m.loadedFile = file;
        return m.loadComposition;
    }
    bool HasCurrentLevel() override { return m.hasLevel; }
    void AttachRenderContextToLevel() override { Call("AttachRenderContextToLevel"); }
    void LaunchDefaultScene() override { Call("LaunchDefaultScene"); }
    bool HasCurrentScene() override { return m.hasScene; }
    void PrepareSceneBackground() override {}

    void Play() override { Call("Play"), m.playing = true; }
    void Pause() override { Call("Pause"), m.playing = false; }
    bool IsPlaying() override { return m.playing; }
    // Counts whether or not the engine is playing, so a step made during a pause would show up in
    // the tally.
    void Process() override { Call("Process"), ++m.processed; }

    void ChangeLimitOptions(std::uint32_t, std::uint32_t) override { Call("ChangeLimitOptions"); }
    void SetMinimumDeltaTime(float) override {}
    void SetMaximumDeltaTime(float) override {}
    void GetTimeToWaitForLimits(float &render, float &behaviour) override {
        render = m.renderWait;
        behaviour = m.behaviourWait;
    }
    void ResetChronos(bool, bool) override {}

    bool IsJoystickAttached(int joystick) override { return joystick == 0 && m.joystickAttached; }
    // Ignores both the index and whether a joystick is attached; the caller has to ask
    // IsJoystickAttached first.
    std::uint32_t GetJoystickButtons(int) override { return m.joystickButtons; }
    void InputPreProcess() override { Call("InputPreProcess"); }
    void InputPostProcess() override { Call("InputPostProcess"); }
    void InputOnPause() override { Call("InputOnPause"); }

private:
    int Call(std::string name) {
        m.calls.push_back(std::move(name));
        return 0;
    }
    // Owned by the test and must outlive the engine. As PlayerMain takes ownership of the engine,
    // the records have to live outside it to be readable after the run.
    FakeEngineState &m;
};
