#include "player/PlayerMain.h"

#include "os/Desktop.h"
#include "os/Shell.h"
#include "os/Window.h"
#include "player/CKApplication.h"
#include "shared/DebugLog.h"

namespace {

// A start-up that stopped because of a fault, and one refused because another
// copy of the player runs: neither is a success for whoever started it.
constexpr int kExitStartUpFailed = 1;
constexpr int kExitAlreadyRunning = 2;

void RestoreDesktop(const os::DesktopSettings &saved) {
    os::SetDesktopSettings(saved);
    os::DisarmDesktopRestoreAtExit();
}

} // namespace

int PlayerMain(std::string_view commandLine, std::unique_ptr<CPlayerEngine> engine,
               const std::filesystem::path &exeFolder, std::string_view windowNote) {
    auto application = std::make_unique<CCKApplication>(kPlayerDllPath, kPlayerAppName, 1, 0, 0, 11,
                                                        kPlayerIconId, std::move(engine), exeFolder);
    application->SetWindowNote(windowNote);
    OpenDebugLog();

    // Sticky keys go off entirely, hot key included; both settings come back on
    // every way the program ends, an exit() from inside the game included.
    const os::DesktopSettings saved = os::GetDesktopSettings();
    os::ArmDesktopRestoreAtExit(saved);
    os::SetScreenSaverActive(false);
    os::SetStickyKeys(0);

    if (!application->InitApplication(std::string(commandLine))) {
        DebugLog("CCKApplication::InitApplication() failed.  Exiting.\n");
        RestoreDesktop(saved);
        bool alreadyRunning = application->IsAlreadyRunning();
        application.reset();
        return alreadyRunning ? kExitAlreadyRunning : kExitStartUpFailed;
    }

    int exitCode = 0;
    int quit = kProcessGoOn;
    for (bool running = true; running;) {
        os::Message message;
        while (os::PeekMessage(message)) {
            if (message.message == os::msg::Quit) {
                DebugLog("Received WM_QUIT message.  Exiting.\n");
                exitCode = static_cast<int>(message.wParam);
                running = false;
                break;
            }
            os::DispatchMessage(message);
            // A stream of paint messages must not starve the frames.
            if (message.message == os::msg::Paint)
                break;
        }
        if (!running)
            break;
        quit = application->DoProcess();
        if (quit < 0)
            running = false;
    }

    RestoreDesktop(saved);
    application.reset();
    if (quit == kProcessQuitToWebPage)
        os::ShellOpen(kPlayerWebPage);
    return exitCode;
}
