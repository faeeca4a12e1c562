/*
 * Runs the player from start-up to shut-down: it opens the window, starts the engine and the
 * plug-in, loads the composition, then does one frame per call. The constructor loads the plug-in,
 * InitApplication must succeed before DoProcess is called, and the destructor also cleans up after
 * a start-up that stopped halfway. Window messages reach the same object through the window's user
 * data and change the flags that DoProcess reads, chiefly m_Active. Cinematics take precedence
 * over the scene: while one plays, DoProcess returns before the engine processes or renders. The
 * plug-in asks for pauses, cinematics and the end of the program through request values that are
 * polled on each active frame.
 */
#include "player/CKApplication.h"

#include "video/Bink.h"

#include "os/Clock.h"
#include "os/MessageBox.h"
#include "os/Paths.h"
#include "os/System.h"
#include "os/Text.h"
#include "player/BigFileBuilder.h"
#include "player/PlayerSettings.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"
#include "shared/Screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char *kInstanceMutexName = "Morvane Instance";
constexpr const char *kAutoPlayMutexName = "MutexPourEviterDeuxInstancesAutoPlayMultiProjetQuarnell";
constexpr const char *kAutoPlayMessageName = "QueryCancelAutoPlay";
constexpr const char *kMediaBigFile = "Data\\DemoRes.mvn";
// Either bit is enough for a driver to be accepted: capsFlags of 0x40 gives 0x40 and passes, 0x10
// gives 0 and is refused.
constexpr std::uint32_t kHardwareCaps = 0x20 | 0x40;
constexpr std::uint32_t kJoystickPauseButton = 0x100;
// Frames synchronised to the display, behaviours to the frames.
constexpr std::uint32_t kFramesSyncedToDisplay = 0x10;
constexpr std::uint32_t kBehavioursSyncedToFrames = 0x01;
constexpr std::size_t kUserNameMax = 63;

// The text from ctime ends with a line break of its own, so whatever a log format puts after it
// starts on a new line. The fallback keeps that break.
std::string Now() {
    std::time_t now = std::time(nullptr);
    const char *text = std::ctime(&now);
    return text != nullptr ? text : "\n";
}

} // namespace

// With 250000 bytes and keepBytes at 200000, the read starts at offset 50000 and the last 200000
// bytes are written back. A log of 150000 bytes is already short enough and is not rewritten.
void TrimDebugLog(const fs::path &file, std::size_t keepBytes) {
    // The "r+" mode does not create a file, so a log that does not exist yet stays absent and the
    // function simply returns.
    std::FILE *log = std::fopen(file.c_str(), "r+b");
    if (log == nullptr)
        return;
    if (std::fseek(log, 0, SEEK_END) != 0) {
        std::fclose(log);
        return;
    }
    long size = std::ftell(log);
    if (size < 0) {
        std::fclose(log);
        return;
    }
    std::size_t kept = std::min(static_cast<std::size_t>(size), keepBytes);
    std::vector<char> bytes(kept);
    bool whole = std::fseek(log, size - static_cast<long>(kept), SEEK_SET) == 0 &&
                 std::fread(bytes.data(), 1, kept, log) == kept;
    std::fclose(log);
    // The file is reopened with truncation below, so this test must come first: after a short read
    // the old contents are still on disk and stay there.
    if (!whole || kept == static_cast<std::size_t>(size))
        return;
    // Cut in place: the log's own appending handle keeps writing at the new end.
    log = std::fopen(file.c_str(), "w+b");
    if (log == nullptr)
        return;
    std::fwrite(bytes.data(), 1, kept, log);
    std::fclose(log);
}

CCKApplication::CCKApplication(const char *libraryPath, const char *appName, int v1, int v2, int v3, int v4,
                               int iconId, std::unique_ptr<CPlayerEngine> engine, const fs::path &exeFolder)
    : m_Engine(std::move(engine)), m_AppName(appName != nullptr ? appName : ""), m_Version{v1, v2, v3, v4},
      m_IconId(iconId) {
    // The program's folder becomes the current one before the plug-in is
    // loaded from it, so that the player finds its own copy wherever it was
    // started from.
    fs::path folder = exeFolder.empty() ? os::ExecutablePath().parent_path() : exeFolder;
    std::error_code ec;
    // The error_code form does not throw. If the folder cannot be entered, construction goes on,
    // and the plug-in loader is still given the folder explicitly.
    fs::current_path(folder, ec);
    m_ExeFolder = folder.string();
    // Later code appends names directly, as in m_ExeFolder + "Dlls", so the separator has to be
    // there: "C:\Game" becomes "C:\Game\", while "C:/Game/" is left alone.
    if (m_ExeFolder.empty() || (m_ExeFolder.back() != '\\' && m_ExeFolder.back() != '/'))
        m_ExeFolder += '\\';
    m_GameDll = std::make_unique<CGameDll>(libraryPath, folder);
    m_GameDll->SetIsInPlayerMode(kLanguagePrefix, v1, v2, v3, v4);
}

// The order matters: the engine lets go of its render context before the window it was created on
// is destroyed, the last log line is written before the log closes, and the plug-in goes after all
// of them. Members that start-up never reached still hold their defaults.
CCKApplication::~CCKApplication() {
    if (m_Engine->HasContext()) {
        DebugLog("Shutting down CCKApplication.\n");
        m_BinkManager.CloseBink();
        if (m_Engine->HasCurrentScene()) {
            // Clears, presents and clears again, so that neither the picture on show nor the back
            // buffer keeps the last frame of the scene.
            m_Engine->PrepareSceneBackground();
            m_Engine->ClearRenderContext(kClearBackBuffer, 0);
            m_Engine->BackToFront(kPresentBackBuffer);
            m_Engine->ClearRenderContext(kClearBackBuffer, 0);
        }
        m_Engine->Reset();
        m_Engine->ClearAll();
        m_Engine->DestroyRenderContext();
        m_Engine->CloseContext();
        m_Engine->Shutdown();
        DebugLog("CCKApplication destroyed.\n");
    }
    m_MainWindow.reset();
    m_StringTable.Free();
    m_InstanceMutex.Close();
    m_AutoPlayMutex.Close();
    DebugLog("----- Stopping %s version %i.%i.%i.%i, %s\n", m_AppName.c_str(), m_Version[0], m_Version[1],
             m_Version[2], m_Version[3], Now().c_str());
    CloseDebugLog();
    m_GameDll.reset();
}

// Both ids are looked up in the string table, so InitStringTable must have run before the first
// failure that is reported this way.
void CCKApplication::ErrorBox(const char *textId, const char *captionId, bool warning) {
    std::string text(GetString(textId));
    std::string caption(GetString(captionId));
    os::ShowMessage(text, caption, warning ? os::MessageIcon::Warning : os::MessageIcon::Error,
                    os::MessageButtons::Ok);
}

void CCKApplication::CloseContextAfterFailure() {
    m_Engine->CloseContext();
}

// Steps run in order of dependence, and the first fatal one returns false, leaving the clean-up to
// the destructor. Some failures only raise an Assert and let start-up go on. A cinematic that does
// not load is not fatal.
bool CCKApplication::InitApplication(std::string commandLine) {
    // The instance is checked before the log is trimmed: a second copy must not
    // rewrite the log of the copy that runs.
    m_InstanceMutex = os::NamedMutex::Create(kInstanceMutexName);
    m_AlreadyRunning = m_InstanceMutex.AlreadyExisted();
    if (!m_AlreadyRunning)
        TrimDebugLog(os::ResolvePath("debug.log"), kDebugLogKeptBytes);

    // Cuts the name to 63 characters at most; shorter names are unchanged.
    std::string user = os::UserName().substr(0, kUserNameMax);
    DebugLog("\n----- Starting %s version %i.%i.%i.%i, %s Current user: %s\n", m_AppName.c_str(),
             m_Version[0], m_Version[1], m_Version[2], m_Version[3], Now().c_str(), user.c_str());

    if (m_AlreadyRunning) {
        DebugLog("Morvane is already running: Can't run another instance.\n");
        return false;
    }

    m_AutoPlayMutex = os::NamedMutex::Create(kAutoPlayMutexName);
    if (m_AutoPlayMutex.AlreadyExisted())
        m_AutoPlayMutex = os::NamedMutex::Open(kAutoPlayMutexName);

    InitStringTable();
    // A result of 0 is tolerated: WindowProc checks for it before comparing, so message number 0
    // is not taken for the AutoPlay query.
    m_AutoPlayMessage = os::RegisterWindowMessage(kAutoPlayMessageName);

    const std::string className = m_AppName + "MainWindowClass";
    if (!os::RegisterWindowClass(className, &CCKApplication::MainWindowProc))
        Assert("CCKApplication::InitApplication : RegisterClassEx() call failed");

    const os::SystemVersion version = os::GetSystemVersion();
    const char *platform = version.platformId == 0   ? "Windows 3.1"
                           : version.platformId == 1 ? "Windows 95 or Windows 98"
                           : version.platformId == 2 ? "Windows NT/2000/XP"
                                                     : "Unknown";
    DebugLog("Operation System is: '%s' version %i.%i build %i\n", platform, version.major, version.minor,
             version.build & 0xFFFF);
    if (!version.servicePack.empty())
        DebugLog("Using service pack '%s'\n", version.servicePack.c_str());

    // Has to come before the window is created, since it supplies the full-screen flag and the
    // size. The bit depth it sets is provisional and is replaced once the driver's modes are
    // known.
    LoadRenderParams();

    if (m_FullScreen) {
        DebugLog("Creating full-screen application\n");
        m_MainWindow =
            os::CreateWindow(className, m_AppName, os::WindowStyle::Popup, 0, 0, m_Width, m_Height, this);
    } else {
        DebugLog("Creating windowed application\n");
        // Created with no size, then given a frame large enough for the client area to measure
        // m_Width by m_Height. If the borders and caption add 6 by 25 pixels, a client area of
        // 800x600 needs a frame of 806x625.
        m_MainWindow = os::CreateWindow(className, m_AppName, os::WindowStyle::Captioned, 0, 0, 0, 0, this);
        if (m_MainWindow) {
            os::Rect frame = os::AdjustWindowRect({0, 0, m_Width, m_Height}, os::WindowStyle::Captioned);
            m_MainWindow->SetFrame({0, 0, frame.Width(), frame.Height()});
        }
    }
    m_WindowX = 0;
    m_WindowY = 0;
    if (!m_MainWindow) {
        DebugLog("Window creation failed\n");
        return false;
    }
    if (!m_WindowNote.empty())
        DebugLog("%s\n", m_WindowNote.c_str());

    if (m_Engine->StartUp() != kPlayerEngineOk) {
        DebugLog("CKStartUp() failed.\n");
        return false;
    }
    DebugLog("CKEngine Started\n");
    if (!m_Engine->HasPluginManager())
        Assert("CCKApplication::InitApplication : CKGetPluginManager() failed");
    DebugLog("Parsing DLL path\n");
    // Plug-ins are parsed before the context is created, because the render engine is itself one
    // of them; with none found there is nothing to create a context with.
    m_Engine->ParsePlugins(m_ExeFolder + "Dlls");

    if (m_Engine->GetPluginCount(kRenderEnginePluginCategory) == 0) {
        DebugLog("No valid render engine were found. Aborting.\n");
        ErrorBox("RenderError", "RenderCaption");
        return false;
    }

    // Lower-casing lets "-BF" match as well. The search covers the whole line, so the switch may
    // stand at any position.
    commandLine = os::ToLower(commandLine);
    if (commandLine.find("-bf") != std::string::npos || commandLine.find("/bf") != std::string::npos)
        m_BuildBigFiles = true;

    DebugLog("Creating CKContext.\n");
    // Only the lack of a render engine gets its own message box; other errors end start-up without
    // one.
    int created = m_Engine->CreateContext(m_MainWindow.get());
    if (created == kPlayerEngineNoRenderEngine) {
        ErrorBox("RenderError", "RenderCaption");
        return false;
    }
    if (created != kPlayerEngineOk)
        return false;

    m_Engine->SetVirtoolsVersion(0, 0x2000007);
    if (!m_Engine->HasRenderManager())
        Assert("CCKApplication::InitApplication : m_TheContext->GetRenderManager() call failed");
    m_Driver = 0;

    const PlayerDriverDescription *driver = m_Engine->GetDriverDescription(m_Driver);
    if (driver == nullptr) {
        ErrorBox("RenderError", "RenderCaption");
        CloseContextAfterFailure();
        return false;
    }
    DebugLog("Selected render driver description is: '%s'\n", driver->description.c_str());

    if ((driver->capsFlags & kHardwareCaps) == 0) {
        DebugLog("This render driver is not hardware-accelerated. Aborting.\n");
        ErrorBox("RenderNo3D", "RenderCaption");
        CloseContextAfterFailure();
        return false;
    }

    // One mode with the exact screen size and 32 bits is enough. A driver offering that size in 16
    // bits only, or 32 bits only at other sizes, falls back to 16.
    bool has32 = std::any_of(driver->modes.begin(), driver->modes.end(), [](const PlayerDisplayMode &mode) {
        return mode.width == kScreenWidth && mode.height == kScreenHeight && mode.bpp == 32;
    });
    if (has32) {
        m_BitDepth = 32;
        DebugLog("32-bit rendering detected.\n");
    } else {
        m_BitDepth = 16;
        DebugLog("16-bit rendering detected. (must be a Voodoo card)\n");
    }

    {
        // Loads the saved options first and changes just the bit depth, so that saving does not
        // overwrite the player's other settings with defaults.
        CGameOptions options;
        options.Load();
        options.SetBitDepth(m_BitDepth);
        options.Save();
    }

    // Does not return: with the switch given, the program ends here, before the media big file is
    // registered with the engine.
    if (m_BuildBigFiles)
        BuildBigFiles();

    RegisterMediaFolders();

    DebugLog("Testing sound hardware...\n");
    if (!m_Engine->IsSoundManagerInitialized()) {
        DebugLog(
            "Error: Sound manager is not initialized. Is there a sound card or is another application is "
            "using the sound system?\n");
        ErrorBox("Sound_NotAvail", "RenderCaption");
        return false;
    }

    m_MainWindow->Show();
    m_MainWindow->Update();
    m_GameDll->SetHasFocus(true);

    // The cinematic manager gets the plug-in and the string table before its subtitles are
    // initialised.
    m_BinkManager.SetDll(m_GameDll.get());
    m_BinkManager.SetStartUpStrings(&m_StringTable);
    m_BinkManager.InitSubTitles();

    if (!CreateRenderContext())
        return false;

    // The plug-in receives the context only now, when the render context exists too.
    m_GameDll->CKContextCreate(m_Engine->Context(), m_MainWindow.get());

    if (m_FullScreen)
        os::ShowCursor(false);

    // Cinematics play their sound through the engine's sound output.
    int directSound = 0;
    // The engine variable is an int, so it is made unsigned before it is widened. A value with the
    // top bit set, such as 0x80000000, would otherwise be sign-extended to 0xFFFFFFFF80000000
    // where pointers have 64 bits.
    if (m_Engine->GetVariableInt("Morvane/DirectSound", directSound))
        BinkSetSoundSystem(BinkOpenDirectSound,
                           static_cast<std::uintptr_t>(static_cast<unsigned>(directSound)));
    else
        Assert("Warning: Old Dx7SoundManager detected. All bink will have no sound.");

    DebugLog("Loading the .Cmo\n");
    if (!LoadCmo(m_CompositionName)) {
        DebugLog("Failed to load the .cmo file (%s)\n", m_CompositionName.c_str());
        return false;
    }

    SetFrameRateLimits();
    m_Engine->Play();

    std::string language(GetString("ID_Language"));
    DebugLog("Using data file language: '%s'\n", language.c_str());

    g_GameOptions.Load();
    m_BinkManager.SetContext(m_Engine.get());
    // The first frame is stepped at once, without waiting for the main loop. If the intro cannot
    // be loaded, the chain moves on to the pre-intro.
    if (m_BinkManager.LoadBink(kIntroCinematic, 1.0f))
        StepCinematic();
    else
        IntroChain();

    DebugLog(".Cmo loaded\n");
    return true;
}

void CCKApplication::RegisterMediaFolders() {
    // The media big file is looked for under its own name, and the loose
    // folders serve whenever it cannot be used.
    fs::path bigFile = os::ResolvePath(kMediaBigFile);
    std::error_code ec;
    // The check uses the resolved path, while the engine is given the name as written. The loose
    // folders are added only if the file is absent or the engine refuses it.
    if (fs::is_regular_file(bigFile, ec) && m_Engine->AddBigFile(kMediaBigFile))
        return;
    // The folder names are joined without a separator, so m_DataRoot has to end with one.
    RecurseAddPath(*m_Engine, kBitmapPathCategory, m_DataRoot + "Textures\\");
    RecurseAddPath(*m_Engine, kSoundPathCategory, m_DataRoot + "Sounds\\");
}

void CCKApplication::SetFrameRateLimits() {
    m_Engine->ChangeLimitOptions(kFramesSyncedToDisplay, kBehavioursSyncedToFrames);
    m_Engine->SetMinimumDeltaTime(1.0f);
    // Limits are in milliseconds: 66 ms corresponds to about 15 frames per second, which bounds
    // the time step after a long stall.
    m_Engine->SetMaximumDeltaTime(66.0f);
}

void CCKApplication::LoadRenderParams() {
    // The leading :: selects the free function; without it, the member of the same name would hide
    // it.
    PlayerRenderParams params = ::LoadRenderParams(m_ExeFolder, g_GameOptions);
    m_FullScreen = params.fullScreen;
    m_CompositionName = params.composition;
    m_DataRoot = params.dataRoot;
    m_BitDepth = params.bitDepth;
    m_Width = params.width;
    m_Height = params.height;
}

void CCKApplication::InitStringTable() {
    m_StringTable.Init(kLanguagePrefix);
}

std::string_view CCKApplication::GetString(std::string_view id) const {
    return m_StringTable.GetString(id);
}

// Relies on m_Driver and m_BitDepth, so it must follow the driver checks in InitApplication.
// Success is judged by whether the engine has a render context afterwards, not by a return value.
bool CCKApplication::CreateRenderContext() {
    m_Engine->SetRenderOption("Antialias", g_GameOptions.GetAntiAliasSamples());
    if (m_FullScreen) {
        m_MainWindow->Show();
        m_MainWindow->Update();
        DebugLog("Creating full-screen render context (%dx%dx%d)\n", m_Width, m_Height, m_BitDepth);
        m_Engine->CreateRenderContext(m_MainWindow.get(), m_Driver, {0, 0, kScreenWidth, kScreenHeight}, true,
                                      m_BitDepth, -1, -1, 0);
    } else {
        DebugLog("Creating windowed render context (%dx%d)\n", m_Width, m_Height);
        m_Engine->CreateRenderContext(
            m_MainWindow.get(), m_Driver,
            {m_WindowX, m_WindowY, m_WindowX + kScreenWidth, m_WindowY + kScreenHeight}, false, 0, -1, -1, 0);
    }
    if (!m_Engine->HasRenderContext()) {
        ErrorBox("RenderError", "RenderCaption", true);
        return false;
    }
    m_Engine->SetCurrentRenderOptions(0x400);
    m_Engine->SetMipmapLodBias(0, -0.5f);
    return true;
}

// An empty name or a failed load returns false before anything is attached or launched. On success
// the render context is attached to the level first, the old picture is cleared, and only then
// does the default scene start.
bool CCKApplication::LoadCmo(const std::string &name) {
    if (!m_Engine->HasContext())
        Assert("CCKApplication::LoadCmo : Invalid m_TheContext value");
    if (!m_Engine->HasRenderContext())
        Assert("CCKApplication::LoadCmo : Invalid m_TheRenderContext value");
    if (name.empty()) {
        Assert("CCKApplication::LoadCmo : Invalid in_cmoName parameter");
        return false;
    }
    int result = m_Engine->LoadComposition("Cmo\\" + name);
    // Sets the antialiasing option again after the load, whatever its result, so that the player's
    // choice is the one in force.
    m_Engine->SetRenderOption("Antialias", g_GameOptions.GetAntiAliasSamples());
    if (result != kPlayerEngineOk)
        return false;

    if (!m_Engine->HasCurrentLevel() || !m_Engine->HasRenderContext())
        Assert("SetRenderContextToLevel: Invalid stuff here");
    else
        m_Engine->AttachRenderContextToLevel();

    if (m_Engine->HasCurrentScene()) {
        m_Engine->PrepareSceneBackground();
        m_Engine->ClearRenderContext(kClearBackBuffer, 0);
        m_Engine->BackToFront(kPresentBackBuffer);
        m_Engine->ClearRenderContext(kClearBackBuffer, 0);
    }
    m_Engine->LaunchDefaultScene();
    return true;
}

void CCKApplication::IntroChain() {
    // Every cinematic of the chain is tried once: the intro always leads on to
    // the pre-intro, which ends the chain whether it loads or not.
    if (m_BinkManager.IsPlaying())
        m_BinkManager.StopBink();
    // Clearing the request matters when a requested video failed to load: left set, DoProcess
    // would try the same file again on every frame.
    m_GameDll->SetBinkRequested(0);
    // This test ends the recursion. It relies on LoadBink making the pre-intro the current name
    // even when loading fails; otherwise the call below would repeat without end.
    if (m_BinkManager.CurrentName() != kIntroCinematic)
        return;
    g_GameOptions.Load();
    m_BinkManager.SetContext(m_Engine.get());
    if (m_BinkManager.LoadBink(kPreIntroCinematic, 1.0f))
        StepCinematic();
    else
        IntroChain();
}

void CCKApplication::PlayPreIntro() {
    IntroChain();
}

// When the video cannot be loaded, IntroChain drops the request and, if the failed one was the
// intro, tries the pre-intro. The options are reloaded before each start.
void CCKApplication::PlayCinematic(std::string_view name, float gain) {
    g_GameOptions.Load();
    m_BinkManager.SetContext(m_Engine.get());
    if (m_BinkManager.LoadBink(name, gain)) {
        StepCinematic();
        return;
    }
    IntroChain();
}

// The first step of a cinematic may already show its last frame (a video of
// one frame): it has to end there like any other, or the request would stay
// set and the video start again on every frame.
void CCKApplication::StepCinematic() {
    // A result of 1 means the last frame has been shown. With any other result the cinematic stays
    // open and DoProcess steps it again on the next frame.
    if (m_BinkManager.PlayBink() != 1)
        return;
    // The name is copied before the video is stopped, since it decides below whether the pre-intro
    // follows. The pre-intro starts nothing further, so the calls between this method and
    // PlayCinematic stay shallow.
    std::string ended = m_BinkManager.CurrentName();
    if (m_BinkManager.IsPlaying())
        m_BinkManager.StopBink();
    m_GameDll->SetBinkRequested(0);
    if (ended == kIntroCinematic)
        PlayCinematic(kPreIntroCinematic, 1.0f);
}

// Skipping the intro starts the pre-intro, so a held Escape key skips the one and then, on the
// next frame, the other. Any other cinematic just ends.
void CCKApplication::SkipCinematic() {
    if (m_BinkManager.IsPlaying())
        m_BinkManager.StopBink();
    m_GameDll->SetBinkRequested(0);
    if (m_BinkManager.CurrentName() == kIntroCinematic)
        PlayCinematic(kPreIntroCinematic, 1.0f);
}

int CCKApplication::DoProcess() {
    if (!m_Engine->HasContext() || !m_Engine->HasRenderContext())
        Assert("CCKApplication::DoProcess : Invalid m_TheContext value");

    // Without focus nothing is stepped, drawn or polled, and the short sleep keeps the loop from
    // using up the processor.
    if (!m_Active) {
        os::Sleep(1);
        return kProcessGoOn;
    }

    // The pause key toggles once per press, only in a scene and outside
    // cinematics. A tap that went down and up since the last frame is a
    // press too, though the key is up by now.
    const bool tapped = os::TakeKeyPress(os::vk::Space);
    const bool pauseKey =
        os::IsKeyDown(os::vk::Space) || (m_Engine->HasInputManager() && m_Engine->IsJoystickAttached(0) &&
                                         (m_Engine->GetJoystickButtons(0) & kJoystickPauseButton) != 0);
    // A key held for three frames toggles on the first only, because the latch is set on the other
    // two.
    if ((tapped || (pauseKey && !m_PauseKeyLatch)) && m_GameDll->GetSceneNumber() > 0 &&
        !m_BinkManager.IsPlaying()) {
        m_UserPause = !m_UserPause;
        if (m_UserPause)
            m_Engine->Pause();
    }
    // Updated even when the press was refused, so a key still held as a cinematic ends is not
    // taken for a new press in the scene.
    m_PauseKeyLatch = pauseKey;

    // Two pause sources are kept apart, the plug-in's request and the user's toggle, and play
    // resumes only when neither holds. With a cinematic open, the video is resumed and the engine
    // stays stopped until it is over.
    if (m_Engine->IsPlaying()) {
        if (m_GameDll->PauseRequested())
            m_Engine->Pause();
    } else if (!m_GameDll->PauseRequested() && !m_UserPause) {
        if (m_BinkManager.IsPlaying())
            m_BinkManager.PauseBink(false);
        else
            m_Engine->Play();
    }

    if (!m_Engine->IsPlaying()) {
        m_NotPlaying = true;
    } else {
        m_NotPlaying = false;
        // Read only while the engine plays. A request of 2 leads to the web page, any other value
        // but 0 is a plain quit.
        int quit = m_GameDll->QuitRequested();
        if (quit == 2)
            return kProcessQuitToWebPage;
        if (quit != 0)
            return kProcessQuit;
    }

    // Held, it skips on every frame; a tap since the last frame skips once.
    if (os::TakeKeyPress(os::vk::Escape) || os::IsKeyDown(os::vk::Escape))
        SkipCinematic();

    // A running cinematic is stepped before new requests are looked at, so a request made
    // meanwhile does not interrupt it.
    if (m_BinkManager.IsPlaying()) {
        StepCinematic();
    } else if (m_GameDll->BinkRequested() != 0) {
        std::string name = m_GameDll->GetBinkName();
        PlayCinematic(name, m_GameDll->GetBinkGain());
    }

    // The scene stands still during a cinematic, since neither Process nor Render is reached.
    // Input is still pumped by hand, and the plug-in's keys are invalidated on each of these
    // frames.
    if (m_BinkManager.IsPlaying()) {
        m_GameDll->InvalidateKeys();
        m_Engine->InputPreProcess();
        m_Engine->InputPostProcess();
        return kProcessGoOn;
    }

    // Sets the limits again when the plug-in reports a loaded composition, so that the start-up
    // values also apply after that load.
    if (m_GameDll->IsCMOLoaded_DLL())
        SetFrameRateLimits();

    if (!m_Engine->HasTimeManager())
        Assert("CCKApplication::DoProcess : m_TheContext->GetTimeManager call failed");
    float renderWait = 0.0f;
    float behaviourWait = 0.0f;
    // Behaviours and rendering have separate waits, and a wait of zero or less means due. With 0
    // for behaviours and 5 for rendering, this pass processes without drawing, and only the
    // behaviour timer is restarted.
    m_Engine->GetTimeToWaitForLimits(renderWait, behaviourWait);
    bool renderNow = renderWait <= 0.0f;
    bool processNow = behaviourWait <= 0.0f;
    m_Engine->ResetChronos(renderNow, processNow);

    if (processNow)
        m_Engine->Process();

    // Process may have just raised a cinematic request. The scene is then not drawn, and the next
    // pass starts the video instead.
    if (renderNow && m_GameDll->BinkRequested() == 0) {
        if (m_NotPlaying) {
            m_Engine->InputPreProcess();
            m_Engine->InputPostProcess();
        }
        m_Engine->Render(0);
        if (m_NotPlaying)
            m_Engine->InputOnPause();
    }

    // Nothing was due: give the time back until the sooner one is, to the
    // microsecond, so that frames come when due and not up to a tick late.
    if (!renderNow && !processNow)
        os::SleepMicroseconds(static_cast<std::uint64_t>(std::min(renderWait, behaviourWait) * 1000.0f));
    return kProcessGoOn;
}

std::intptr_t CCKApplication::MainWindowProc(os::Window *window, std::uint32_t message, std::uintptr_t wParam,
                                             std::intptr_t lParam) {
    // The pointer passed to os::CreateWindow arrives with this message and is stored for all later
    // ones. Messages that come earlier find no application and get the default handling.
    if (message == os::msg::NcCreate && window != nullptr)
        window->SetUserData(reinterpret_cast<void *>(lParam));
    auto *application = window != nullptr ? static_cast<CCKApplication *>(window->UserData()) : nullptr;
    if (application == nullptr)
        return os::DefWindowProc(window, message, wParam, lParam);
    return application->WindowProc(window, message, wParam, lParam);
}

std::intptr_t CCKApplication::WindowProc(os::Window *window, std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam) {
    // While os::CreateWindow is still running, m_MainWindow is not yet assigned, so messages sent
    // during creation do not count as the main window's.
    const bool isMain = window != nullptr && window == m_MainWindow.get();
    if (m_AutoPlayMessage != 0 && message == m_AutoPlayMessage)
        return 1; // no AutoPlay of a disc inserted while the game runs

    switch (message) {
    case os::msg::ActivateApp:
        if (isMain) {
            OnActivateApp(wParam != 0);
            return 0;
        }
        break;
    case os::msg::Paint:
        if (m_FullScreen)
            return 0;
        break;
    case os::msg::Close:
        // Posts the quit message in place of the default handling, which would destroy the window
        // at once; the engine still draws to it until the destructor runs.
        if (isMain) {
            os::PostQuitMessage(0);
            return 0;
        }
        break;
    case os::msg::SysCommand:
        if (m_FullScreen) {
            // The low four bits of wParam are used by the system and must be masked off: 0xF012,
            // sent when the caption is dragged, becomes 0xF010, the move command. In full screen,
            // these commands are swallowed so that nothing moves, covers or blanks the picture.
            switch (wParam & 0xFFF0) {
            case os::syscmd::KeyMenu:
            case os::syscmd::Size:
            case os::syscmd::Move:
            case os::syscmd::Minimize:
            case os::syscmd::ScreenSave:
            case os::syscmd::MonitorPower:
                return 1;
            default:
                break;
            }
        }
        break;
    // Ends the cinematic on show; the pre-intro follows only if that was the intro, as IntroChain
    // checks the current name.
    case os::msg::RButtonDown:
        if (m_BinkManager.IsPlaying())
            m_BinkManager.StopBink();
        m_GameDll->SetBinkRequested(0);
        PlayPreIntro();
        break;
    default:
        break;
    }
    return os::DefWindowProc(window, message, wParam, lParam);
}

void CCKApplication::OnActivateApp(bool active) {
    // Ignores changes that arrive before the render context exists, as well as repeated messages
    // for the same state.
    if (!m_Engine->HasContext() || !m_Engine->HasRenderContext() || active == m_Active)
        return;
    m_Active = active;
    m_GameDll->SetHasFocus(active);
    if (active) {
        // Full screen is left and entered again on return, with the bit depth chosen at start-up.
        if (m_Engine->IsFullScreen()) {
            m_Engine->StopFullScreen();
            m_Engine->GoFullScreen(kScreenWidth, kScreenHeight, m_BitDepth, 0, 0);
        }
        m_GameDll->ForceBinkUpdate();
        DebugLog("User has task switched: activating.\n");
    } else {
        if (m_Engine->IsFullScreen() && m_MainWindow)
            m_MainWindow->Minimize();
        if (m_BinkManager.IsPlaying())
            m_BinkManager.PauseBink(true);
        // Nothing here resumes the engine or the video on activation. DoProcess does that on its
        // next pass, and only if neither the plug-in nor the user wants a pause.
        m_Engine->Pause();
        DebugLog("User has task switched: deactivating.\n");
    }
}
