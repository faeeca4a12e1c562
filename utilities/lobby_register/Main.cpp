// TRZoneRegister [game folder]
#include "LobbyRegister.h"

#include <string>

int main(int argc, char **argv) {
    // The whole command line is the game folder, blanks included.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return lobby::RunZoneRegister(commandLine);
}
