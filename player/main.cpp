// The game's program: runs the player over the engine.

#include "player/EnginePlayerEngine.h"
#include "player/PlayerMain.h"

#include "os/SdlWindow.h"
#include "os/Window.h"

#include <memory>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// The desktop bus library that SDL uses keeps a buffer for the life of the
// process; it is not ours to free.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif

int main(int argc, char **argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    // A real window wherever there is a display; headless where there is none.
    std::string windowNote;
    os::SetWindowBackend(os::MakeWindowBackendForScreen(windowNote));
    return PlayerMain(commandLine, std::make_unique<CEnginePlayerEngine>(), {}, windowNote);
}
