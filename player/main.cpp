// The game's program: runs the player over the engine.

#include "player/EnginePlayerEngine.h"
#include "player/PlayerMain.h"

#include <memory>
#include <string>

int main(int argc, char **argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return PlayerMain(commandLine, std::make_unique<CEnginePlayerEngine>());
}
