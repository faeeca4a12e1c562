/*
 * Drives the player's start-up, message loop and shutdown against a fake engine, a plug-in host
 * and an `os` layer whose calls can be scripted and read back. The tests fill in the shared
 * `engine` state, the game folder and the system settings, then either build the application
 * through `Start()` or `InitApplication()` or run the whole program through `PlayerMain()`.
 * Results are read from recorded engine and plug-in calls, shown message boxes, the exit status
 * and the text of the debug log. Because `engine` outlives the application, shutdown can still be
 * checked after the application is destroyed. Tests that run several starts replace the engine
 * state with `{}` between them so that counts and settings do not carry over.
 */
#include "PlayerFixture.h"

#include "os/Desktop.h"
#include "os/MessageBox.h"
#include "os/Mutex.h"
#include "os/Shell.h"
#include "os/Window.h"
#include "player/PlayerMain.h"
#include "shared/GameOptions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using namespace player_testing;

namespace {

using StartUpTest = PlayerFixture;

TEST_F(StartUpTest, StartsInOrderAndShutsDownInOrder) {
    // The version must be in place before `Start()`, since start-up writes it to the log. Both
    // 16-bit halves of 0x0A280A28 are 0x0A28, which is 2600, the build number expected below.
    os::SetSystemVersion(os::SystemVersion{2, 5, 1, 0x0A280A28, "Service Pack 1"});
    auto application = Start();
    os::SetSystemVersion(std::nullopt);
    EXPECT_TRUE(InOrder(Log(), {"\n----- Starting Morvane 2 version 1.0.0.11, ", " Current user: ",
                                "Operation System is: 'Windows NT/2000/XP' version 5.1 build 2600\n",
                                "Using service pack 'Service Pack 1'\n",
                                "Options loaded. Subtitle=", "Creating full-screen application\n",
                                "CKEngine Started\n", "Parsing DLL path\n", "Creating CKContext.\n",
                                "Selected render driver description is: 'Fake accelerated driver'\n",
                                "32-bit rendering detected.\n", "Testing sound hardware...\n",
                                "Creating full-screen render context (800x600x32)\n", "Loading the .Cmo\n",
                                "Using data file language: 'English'\n",
                                "Assert: Unable to open bink (Video\\Intro_quarnell.bik)\n",
                                "Assert: Unable to open bink (Video\\CI_PreIntro.bik)\n", ".Cmo loaded\n"}));
    EXPECT_EQ(engine.parsedFolder, Game().Path().string() + "\\Dlls");
    EXPECT_EQ(engine.loadedFile, "Cmo\\BaseCMO.cmo");
    EXPECT_TRUE(engine.playing);
    EXPECT_EQ(fs::current_path(), Game().Path());
    // Fatal on purpose: the lines after it dereference the window.
    ASSERT_NE(application->MainWindow(), nullptr);
    EXPECT_TRUE(application->MainWindow()->IsVisible());
    EXPECT_EQ(application->MainWindow()->ClientWidth(), 800);

    // The plug-in hears of player mode first, of the focus before the
    // context, and of each cinematic it was asked to find and that failed
    // through a cleared request.
    const std::vector<std::string> expected = {
        "SetIsInPlayerMode()", "SetHasFocus(1)",
        "CKContextCreate",     "GetPathFromCPathManager(Video\\Intro_quarnell.bik)",
        "SetBinkRequested(0)", "GetPathFromCPathManager(Video\\CI_PreIntro.bik)",
        "SetBinkRequested(0)"};
    // The whole list is compared, so an additional, missing or reordered plug-in call fails here,
    // not just a wrong argument.
    EXPECT_EQ(Host().calls, expected);
    EXPECT_EQ(Host().version[3], 11);
    EXPECT_EQ(Host().window, application->MainWindow());

    // Drops the calls recorded during start-up, so that the exact comparison below sees only what
    // destroying the application does.
    engine.calls.clear();
    application.reset();
    const std::vector<std::string> shutdown = {"Reset", "ClearAll", "DestroyRenderContext", "CloseContext",
                                               "Shutdown"};
    EXPECT_EQ(engine.calls, shutdown);
    EXPECT_TRUE(InOrder(Log(), {"Shutting down CCKApplication.\n", "CCKApplication destroyed.\n",
                                "----- Stopping Morvane 2 version 1.0.0.11, "}));
    EXPECT_FALSE(IsDebugLogOpen());
}

TEST_F(StartUpTest, OptionsFileRecordsTheDetectedBitDepthBeforeTheComposition) {
    struct Case {
        std::vector<PlayerDisplayMode> modes;
        int bitDepth;
        const char *line;
    };
    // The second case does offer a 32-bit mode, but only at 1024x768; with 800x600 at 16 bits the
    // result is still 16. An empty mode list also ends at 16.
    const Case cases[] = {
        {{{800, 600, 32}}, 32, "32-bit rendering detected.\n"},
        {{{800, 600, 16}, {1024, 768, 32}}, 16, "16-bit rendering detected. (must be a Voodoo card)\n"},
        {{}, 16, "16-bit rendering detected. (must be a Voodoo card)\n"},
    };
    for (const Case &c : cases) {
        engine = {};
        engine.driver.modes = c.modes;
        engine.loadComposition = -1; // stop right after the options were saved
        auto application = MakeApplication();
        OpenDebugLog();
        EXPECT_FALSE(application->InitApplication(""));
        EXPECT_EQ(application->BitDepth(), c.bitDepth);
        // A separate options object reads the saved settings back, so this checks what was stored
        // and not merely what the application holds in memory.
        CGameOptions saved;
        saved.Load();
        EXPECT_EQ(saved.GetBitDepth(), c.bitDepth);
        application.reset();
        EXPECT_NE(Log().find(c.line), std::string::npos);
    }
}

struct FailureCase {
    const char *name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; each
    // changes one setting of a fresh engine state.
    void (*set)(FakeEngineState &);
    const char *logLine; // "" for none
    const char *boxText; // nullptr for no box
    bool warning;
    // True where start-up closes the context before returning failure. In the other cases a
    // context that exists stays open until the application is destroyed.
    bool contextClosedEarly; // the failure closes the context itself
};

// Breaks one start-up step per case and checks three things: the log line, the message box, and
// that teardown matches how far start-up got. A new fatal step needs a row in the table, with
// `contextClosedEarly` set according to who closes the context.
TEST_F(StartUpTest, EachFatalStepShowsItsBoxAndShutsDownWhatExists) {
    const FailureCase cases[] = {
        {"no render engine", [](FakeEngineState &e) { e.renderEngines = 0; },
         "No valid render engine were found. Aborting.\n", "No 3D rendering is possible.", false, false},
        {"context -29", [](FakeEngineState &e) { e.createContext = -29; }, "", "No 3D rendering is possible.",
         false, false},
        {"context -1", [](FakeEngineState &e) { e.createContext = -1; }, "", nullptr, false, false},
        {"no driver", [](FakeEngineState &e) { e.hasDriver = false; }, "", "No 3D rendering is possible.",
         false, true},
        {"no acceleration", [](FakeEngineState &e) { e.driver.capsFlags = 0x1; },
         "This render driver is not hardware-accelerated. Aborting.\n",
         "The video card has no 3D acceleration.", false, true},
        {"no sound", [](FakeEngineState &e) { e.soundInitialized = false; },
         "Error: Sound manager is not initialized. Is there a sound card or is another application is using "
         "the sound system?\n",
         "No sound card.", false, false},
        {"no render context", [](FakeEngineState &e) { e.renderContextCreated = false; }, "",
         "No 3D rendering is possible.", true, false},
        {"no composition", [](FakeEngineState &e) { e.loadComposition = -1; },
         "Failed to load the .cmo file (BaseCMO.cmo)\n", nullptr, false, false},
        {"no engine", [](FakeEngineState &e) { e.startUp = -1; }, "CKStartUp() failed.\n", nullptr, false,
         false},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        engine = {};
        // Must follow the reset above, which would otherwise wipe out the failure being set up.
        c.set(engine);
        auto application = MakeApplication();
        OpenDebugLog();
        EXPECT_FALSE(application->InitApplication(""));
        // Taking the messages also empties the store, which is why each case can expect exactly
        // one box of its own.
        std::vector<os::ShownMessage> boxes = os::TakeShownMessages();
        if (c.boxText == nullptr) {
            EXPECT_TRUE(boxes.empty());
        } else {
            // Stops the test before `boxes[0]` is read from an empty vector.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.boxText);
            EXPECT_EQ(boxes[0].caption, "Morvane 2");
            EXPECT_EQ(boxes[0].icon, c.warning ? os::MessageIcon::Warning : os::MessageIcon::Error);
        }
        // Both values have to be read before the application is destroyed, because destruction
        // closes any context that is still open and would hide who closed it.
        bool contextMade = engine.context;
        int closesBefore = engine.Count("CloseContext");
        application.reset();
        EXPECT_NE(Log().find(c.logLine), std::string::npos);
        // The engine is shut down only when a context was there to close.
        EXPECT_EQ(engine.Count("Shutdown"), contextMade ? 1 : 0);
        // With no driver, the close count is already 1 here and must stay 1, so destruction may
        // not close the context again. With no sound card it is 0 here and becomes 1 only through
        // destruction.
        EXPECT_EQ(closesBefore, c.contextClosedEarly ? 1 : 0);
        EXPECT_EQ(engine.Count("CloseContext"), (c.contextClosedEarly || contextMade) ? 1 : 0);
        EXPECT_NE(Log().find("----- Stopping Morvane 2"), std::string::npos);
        // Removes this case's log so the next case cannot match lines left by an earlier one. The
        // application is destroyed by now, so the log is no longer open.
        fs::remove(Game().Path() / "debug.log");
    }
}

TEST_F(StartUpTest, WithoutStringFileTheBoxesAreEmptyAndTheLanguageBlank) {
    fs::remove(Game().Path() / "Data" / "string.dat");
    {
        // The inner scope destroys this application before the engine state is replaced for the
        // second start.
        auto application = Start();
        EXPECT_TRUE(
            InOrder(Log(), {"Assert: CCKApplication::InitStringTable: Can't open 'Data\\string.dat'\n",
                            "Using data file language: ''\n"}));
    }
    engine = {};
    engine.renderEngines = 0;
    auto application = MakeApplication();
    OpenDebugLog();
    EXPECT_FALSE(application->InitApplication(""));
    std::vector<os::ShownMessage> boxes = os::TakeShownMessages();
    // A missing string table does not suppress the box: it is still shown once, only without text
    // or caption.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "");
    EXPECT_EQ(boxes[0].caption, "");
}

// Removes the plug-in folder altogether. The missing library and its missing functions are
// reported as asserts in the debugger output, yet start-up completes and a processing step still
// asks to go on.
TEST_F(StartUpTest, WithoutPluginStartUpGoesOnWithNeutralAnswers) {
    fs::remove_all(Game().Path() / "Dlls");
    auto application = Start();
    std::string output = debugger.Take();
    EXPECT_NE(output.find("Assert: Can't find the library 'Dlls/Morvane.DLL'\n"), std::string::npos);
    EXPECT_NE(output.find("Assert: GetProcAddress failed (ForceBinkUpdate)\n"), std::string::npos);
    EXPECT_EQ(application->DoProcess(), kProcessGoOn);
}

TEST_F(StartUpTest, PlayerIniChoosesWindowAndComposition) {
    // The leading 0 selects windowed mode, and the second field names the composition, which is
    // looked up below the Cmo folder.
    Game().Write("player.ini", "0 MyBase.cmo /srv/media");
    auto application = Start();
    EXPECT_FALSE(application->IsFullScreen());
    EXPECT_EQ(engine.loadedFile, "Cmo\\MyBase.cmo");
    EXPECT_EQ(application->MainWindow()->Style(), os::WindowStyle::Captioned);
    EXPECT_EQ(application->MainWindow()->Frame().left, 0);
    EXPECT_EQ(application->MainWindow()->ClientWidth(), 800);
    EXPECT_EQ(application->MainWindow()->ClientHeight(), 600);
    EXPECT_NE(Log().find("Creating windowed application\n"), std::string::npos);
    EXPECT_NE(Log().find("Creating windowed render context (800x600)\n"), std::string::npos);
    // The log line reports 800x600, but the call that reaches the engine carries 0,0; the two are
    // checked separately for that reason.
    EXPECT_EQ(engine.Count("CreateRenderContext(0,0)"), 1);
}

TEST_F(StartUpTest, MediaComeFromTheBigFileOnlyWhenItCanBeUsed) {
    Game().Write("Textures/A1_Town/wall.png", "x");
    // This folder differs from its neighbour only by the dot in its name and is absent from the
    // expected list below: folders with a dot are not registered as media paths.
    Game().Write("Textures/A1.Town/wall.png", "x");
    Game().Write("Textures/A1_Town/Inner/floor.png", "x");
    Game().Write("Sounds/Steps/step.wav", "x");
    const std::string root = Game().Path().string() + "\\";
    // The number separates textures (0) from sounds (2). Order matters in the comparison: each
    // parent comes before its subfolders, and textures come before sounds.
    const std::vector<std::pair<int, std::string>> folders = {
        {0, root + "Textures\\"}, {0, root + "Textures\\A1_Town\\"}, {0, root + "Textures\\A1_Town\\Inner\\"},
        {2, root + "Sounds\\"},   {2, root + "Sounds\\Steps\\"},
    };

    // The main big file alone says nothing about the media one.
    Game().Write("Data/Demo.mvn", "x");
    // Starts and at once destroys the application; the calls and paths stay readable in `engine`.
    Start().reset();
    EXPECT_EQ(engine.Count("AddBigFile(Data\\DemoRes.mvn)"), 0);
    EXPECT_EQ(engine.paths, folders);

    engine = {};
    // The fake engine decides whether the big file is usable, so its content on disk does not
    // matter. After a refusal the player must fall back to the same folder list as without the
    // file.
    engine.bigFileAccepted = false;
    Game().Write("Data/DemoRes.mvn", "x");
    Start().reset();
    EXPECT_EQ(engine.Count("AddBigFile(Data\\DemoRes.mvn)"), 1);
    EXPECT_EQ(engine.paths, folders);

    // The reset also puts `bigFileAccepted` back to its default. DemoRes.mvn is still on disk from
    // the previous step, so this time it is accepted and no folder is registered.
    engine = {};
    Start().reset();
    EXPECT_EQ(engine.Count("AddBigFile(Data\\DemoRes.mvn)"), 1);
    EXPECT_TRUE(engine.paths.empty());
}

TEST(DebugLogTrim, KeepsTheLastBytesOfABigLogInPlace) {
    testing_support::TempFolder folder;
    std::string big;
    // A repeating alphabet makes the position visible: byte 100000 is 'e', since 100000 % 26 is 4,
    // so a cut that is off by one byte gives different text.
    for (int i = 0; i < 300000; ++i)
        big += static_cast<char>('a' + i % 26);
    fs::path file = folder.Write("debug.log", big);
    TrimDebugLog(file, 200000);
    // Of 300000 bytes the last 200000 are kept, so the first 100000 must be gone.
    EXPECT_EQ(*os::ReadTextFile(file), big.substr(100000));

    fs::path small = folder.Write("small.log", big.substr(0, 1000));
    TrimDebugLog(small, 200000);
    EXPECT_EQ(*os::ReadTextFile(small), big.substr(0, 1000));

    // Trimming a log that does not exist must not create one.
    TrimDebugLog(folder.Path() / "missing.log", 200000);
    EXPECT_FALSE(fs::exists(folder.Path() / "missing.log"));
}

TEST_F(StartUpTest, StartTrimsTheLogAndAppendsAfterIt) {
    std::string big(300000, 'x');
    // Marks the final byte, so the comparison below can tell the tail of the old log from its
    // beginning.
    big.back() = 'y';
    Game().Write("debug.log", big);
    auto application = Start();
    std::string log = Log();
    // Fatal because `substr(200000, 12)` throws when the log is shorter than its starting offset.
    ASSERT_GT(log.size(), 200000u);
    EXPECT_EQ(log.substr(0, 200000), big.substr(100000));
    EXPECT_EQ(log.substr(200000, 12), "\n----- Start");
}

using EntryTest = PlayerFixture;

TEST_F(EntryTest, SecondCopyRefusesWithoutTouchingTheRunningCopysLog) {
    // Held until the test ends, so `PlayerMain()` finds the name taken, just as it would beside a
    // running player.
    os::NamedMutex running = os::NamedMutex::Create("Morvane Instance");
    ASSERT_FALSE(running.AlreadyExisted());
    // Larger than the 200000 bytes that a normal start keeps, so an unwanted trim would show. The
    // refused copy may append its own lines but must leave these in place.
    std::string big(300000, 'x');
    Game().Write("debug.log", big);
    const os::DesktopSettings before = os::GetDesktopSettings();

    // Refused is not a success: the status says so, and the reason is logged.
    EXPECT_EQ(PlayerMain("", std::make_unique<FakePlayerEngine>(engine), Game().Path()), 2);
    std::string log = Log();
    EXPECT_EQ(log.substr(0, big.size()), big);
    EXPECT_TRUE(
        InOrder(log, {"----- Starting Morvane 2", "Morvane is already running: Can't run another instance.\n",
                      "CCKApplication::InitApplication() failed.  Exiting.\n", "----- Stopping Morvane 2"}));
    EXPECT_EQ(engine.Count("StartUp"), 0);
    EXPECT_EQ(os::GetDesktopSettings(), before);
}

TEST_F(EntryTest, FailedStartUpRestoresTheDesktopAndReportsFailure) {
    // Screen saver on is the opposite of the state used while the game runs, so a restore that was
    // left out would be noticed.
    os::SetDesktopSettings({true, os::kStickyKeysDefault});
    engine.renderEngines = 0;
    EXPECT_EQ(PlayerMain("", std::make_unique<FakePlayerEngine>(engine), Game().Path()), 1);
    EXPECT_EQ(os::GetDesktopSettings(), (os::DesktopSettings{true, os::kStickyKeysDefault}));
}

TEST_F(EntryTest, ClosingTheWindowEndsWithTheQuitMessage) {
    os::SetDesktopSettings({true, os::kStickyKeysDefault});
    engine.renderWait = 1.0f; // only behaviours are due: nothing renders
    // Acts as the user. It lets the loop pass twice, then on the third pass checks the settings
    // from inside the run, the only moment they can be seen switched off, and posts the close
    // message that ends the loop.
    struct Closer : os::WindowBackend {
        int passes = 0;
        void Pump(std::uint32_t) override {
            // The desktop settings are off while the game runs.
            if (++passes == 3) {
                EXPECT_FALSE(os::GetScreenSaverActive());
                EXPECT_EQ(os::GetStickyKeys(), 0u);
                os::PostMessage(os::InputWindow(), os::msg::Close, 0, 0);
            }
        }
    };
    os::SetWindowBackend(std::make_unique<Closer>());
    EXPECT_EQ(PlayerMain("", std::make_unique<FakePlayerEngine>(engine), Game().Path()), 0);
    EXPECT_TRUE(InOrder(
        Log(), {".Cmo loaded\n", "Received WM_QUIT message.  Exiting.\n", "----- Stopping Morvane 2"}));
    EXPECT_GE(engine.processed, 1);
    EXPECT_EQ(engine.rendered, 0);
    EXPECT_TRUE(os::TakeShellOpens().empty());
    EXPECT_EQ(os::GetDesktopSettings(), (os::DesktopSettings{true, os::kStickyKeysDefault}));
}

TEST_F(EntryTest, QuitRequestsEndTheLoopAndTheWebPageOpensAfterShutDown) {
    struct Case {
        int request;
        bool webPage;
    };
    for (Case c : {Case{1, false}, Case{2, true}}) {
        engine = {};
        // The request belongs to the plug-in host, not to `engine`, so the reset above does not
        // touch it and each case sets its own.
        Host().quitRequested = c.request;
        EXPECT_EQ(PlayerMain("", std::make_unique<FakePlayerEngine>(engine), Game().Path()), 0);
        std::vector<std::string> opens = os::TakeShellOpens();
        EXPECT_EQ(opens.size(), c.webPage ? 1u : 0u);
        if (c.webPage) {
            EXPECT_EQ(opens[0], kPlayerWebPage);
        }
        EXPECT_EQ(engine.Count("Shutdown"), 1);
        // Clears the window state left by this run before the next case calls `PlayerMain()`
        // again.
        os::ResetWindowSystem();
    }
}

TEST_F(EntryTest, BigFileSwitchEndsTheProgramWithTheDesktopRestored) {
    os::SetDesktopSettings({true, os::kStickyKeysDefault});
    // GoogleTest runs this statement in a child process, because the switch ends the program
    // instead of returning. Changes to `engine` made there do not reach this process, so the
    // checks rely on the log.
    EXPECT_EXIT(PlayerMain("Player.exe -BF", std::make_unique<FakePlayerEngine>(engine), Game().Path()),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(os::GetDesktopSettings(), (os::DesktopSettings{true, os::kStickyKeysDefault}));
    EXPECT_TRUE(InOrder(Log(), {"32-bit rendering detected.\n", "Begining construction of the BigFile\n",
                                "Assert: BigFile completed. Press CANCEL to terminate.\n"}));
    // Building the big file ends the run before the composition would be loaded.
    EXPECT_EQ(Log().find("Loading the .Cmo"), std::string::npos);
}

} // namespace

namespace {

TEST_F(StartUpTest, PluginComesFromTheProgramsFolderNotTheCallers) {
    testing_support::TempFolder caller;
    fs::create_directories(caller.Path() / "Dlls");
    // Plants a different library under the plug-in's name in the caller's folder. If start-up
    // resolved Dlls against the current folder, it would pick up this one.
    fs::copy_file(kFixtures / "Dlls" / "PartialHost.so", caller.Path() / "Dlls" / "Morvane.so");
    testing_support::CurrentFolder inCaller(caller.Path());
    // Start-up itself must switch to the game folder before the plug-in is loaded; the checks
    // below confirm both the switch and which library answered.
    auto application = Start();
    EXPECT_EQ(fs::current_path(), Game().Path());
    EXPECT_EQ(Host().calls.front(), "SetIsInPlayerMode()");
    EXPECT_EQ(debugger.Take().find("GetProcAddress failed"), std::string::npos);
}

} // namespace

namespace {

TEST_F(EntryTest, PaintMessagesNeverStarveTheFrames) {
    // Five paints arrive with every pass over the input; a frame runs after each.
    struct Painter : os::WindowBackend {
        int passes = 0;
        void Pump(std::uint32_t) override {
            os::Window *window = os::InputWindow();
            if (++passes == 20) {
                os::PostMessage(window, os::msg::Close, 0, 0);
                // Leaves without posting paints, so exactly 19 passes deliver five each.
                return;
            }
            for (int i = 0; i < 5; ++i)
                os::PostMessage(window, os::msg::Paint, 0, 0);
        }
    };
    os::SetWindowBackend(std::make_unique<Painter>());
    EXPECT_EQ(PlayerMain("", std::make_unique<FakePlayerEngine>(engine), Game().Path()), 0);
    // 19 passes with 5 paints make 95. Running one frame per pass instead of one per paint message
    // would give only about 20 and fail.
    EXPECT_GE(engine.processed, 19 * 5);
}

} // namespace
