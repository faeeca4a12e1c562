#pragma once
// The player application: start-up, the window and its procedure, one frame
// of the main loop, and the shut-down in its destructor. One object for the
// whole run, owned by the entry point (PlayerMain.h).

#include "os/Mutex.h"
#include "os/Window.h"
#include "player/BinkManager.h"
#include "player/GameDll.h"
#include "player/PlayerEngine.h"
#include "player/PlayerStringTable.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

class VxBigFile;

// The player's fixed values.
inline constexpr const char *kPlayerDllPath = "Dlls/Morvane.DLL";
inline constexpr const char *kPlayerAppName = "Morvane 2";
inline constexpr int kPlayerIconId = 101;
inline constexpr const char *kLanguagePrefix = "";
inline constexpr const char *kIntroCinematic = "Intro_quarnell.bik";
inline constexpr const char *kPreIntroCinematic = "CI_PreIntro.bik";
inline constexpr std::size_t kDebugLogKeptBytes = 200000;

// Results of DoProcess.
inline constexpr int kProcessGoOn = 0;
inline constexpr int kProcessQuit = -1;
inline constexpr int kProcessQuitToWebPage = -2;

// Cuts a log file to its last keepBytes bytes, in place, so that a handle that
// appends to it goes on writing at the new end. A file that cannot be read
// whole is left as it is.
void TrimDebugLog(const std::filesystem::path &file, std::size_t keepBytes);

class CCKApplication {
public:
    // Loads the plug-in from libraryPath, relative to the program's folder
    // (exeFolder, the folder of the running program when empty), which becomes
    // the current folder first.
    CCKApplication(const char *libraryPath, const char *appName, int v1, int v2, int v3, int v4, int iconId,
                   std::unique_ptr<CPlayerEngine> engine, const std::filesystem::path &exeFolder = {});
    ~CCKApplication();
    CCKApplication(const CCKApplication &) = delete;
    CCKApplication &operator=(const CCKApplication &) = delete;

    // The whole start-up; false on any fatal step.
    bool InitApplication(std::string commandLine);
    // One pass of the main loop: kProcessGoOn, kProcessQuit or kProcessQuitToWebPage.
    int DoProcess();

    static std::intptr_t MainWindowProc(os::Window *window, std::uint32_t message, std::uintptr_t wParam,
                                        std::intptr_t lParam);
    std::intptr_t WindowProc(os::Window *window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam);
    void OnActivateApp(bool active);

    void LoadRenderParams();
    void InitStringTable();
    std::string_view GetString(std::string_view id) const;
    bool CreateRenderContext();
    bool LoadCmo(const std::string &name);
    void PlayCinematic(std::string_view name, float gain);
    void PlayPreIntro();
    // Builds "Data\\DemoRes.mvn" (textures and sounds) and "Data\\Demo.mvn"
    // (videos and animations) from the loose media and ends the program: exit
    // code 0, or 1 when a file could not be saved (the old one is kept).
    [[noreturn]] void BuildBigFiles();
    // The build itself, without the end; false when a file could not be saved.
    bool WriteBigFiles();
    // Appends the files of the folder whose lower-cased names contain the
    // extension, under those names; counter counts the files appended.
    void PreparePath(VxBigFile &bigFile, const std::string &folder, int &counter, const char *extension,
                     bool recursive);
    void PrepareCategoryPaths(VxBigFile &bigFile, int category, int &counter, const char *extension);
    void PrepareAnimationPack(VxBigFile &bigFile, int &counter, int pack);

    // Whether start-up stopped because another copy runs.
    bool IsAlreadyRunning() const { return m_AlreadyRunning; }
    // A line for the log about the window back end, written once the window exists.
    void SetWindowNote(std::string_view note) { m_WindowNote = std::string(note); }
    bool IsActive() const { return m_Active; }
    bool IsUserPaused() const { return m_UserPause; }
    bool IsNotPlaying() const { return m_NotPlaying; }
    bool IsFullScreen() const { return m_FullScreen; }
    bool BuildsBigFiles() const { return m_BuildBigFiles; }
    int BitDepth() const { return m_BitDepth; }
    const std::string &ExeFolder() const { return m_ExeFolder; }
    const std::string &CompositionName() const { return m_CompositionName; }
    const std::string &DataRoot() const { return m_DataRoot; }
    std::uint32_t AutoPlayMessage() const { return m_AutoPlayMessage; }
    os::Window *MainWindow() const { return m_MainWindow.get(); }
    CPlayerEngine &Engine() { return *m_Engine; }
    CGameDll &Dll() { return *m_GameDll; }
    CBinkManager &BinkManager() { return m_BinkManager; }

private:
    void ErrorBox(const char *textId, const char *captionId, bool warning = false);
    void CloseContextAfterFailure();
    void SetFrameRateLimits();
    void RegisterMediaFolders();
    void PreparePathWithin(VxBigFile &bigFile, const std::string &folder, int &counter, const char *extension,
                           bool recursive, std::set<std::filesystem::path> &visited);
    void IntroChain();
    void StepCinematic();
    void SkipCinematic();

    // Destroyed last: a cinematic is closed after the plug-in is freed.
    CBinkManager m_BinkManager;
    std::unique_ptr<CPlayerEngine> m_Engine;
    std::unique_ptr<CGameDll> m_GameDll;

    std::unique_ptr<os::Window> m_MainWindow;
    std::string m_ExeFolder; // ends with "\"
    int m_Width = 0;
    int m_Height = 0;
    int m_BitDepth = 0;
    int m_Driver = -1;
    bool m_FullScreen = false;
    bool m_NotPlaying = false;
    bool m_Active = true;
    bool m_PauseKeyLatch = false;
    bool m_UserPause = false;
    std::string m_CompositionName;
    std::string m_DataRoot;
    std::string m_AppName;
    std::string m_WindowNote; // why the window is not the wanted one, logged once it exists
    int m_Version[4] = {};
    int m_IconId = 0;
    std::uint32_t m_AutoPlayMessage = 0;
    int m_WindowX = 0;
    int m_WindowY = 0;
    CPlayerStringTable m_StringTable;
    os::NamedMutex m_InstanceMutex;
    os::NamedMutex m_AutoPlayMutex;
    bool m_BuildBigFiles = false;
    bool m_AlreadyRunning = false;
};
