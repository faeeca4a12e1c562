// setup [-install] [/S] [-s]       installs (the program named setup.exe)
// VistUnInst.exe [-s]              uninstalls
#include "SetupApp.h"

#include <string>
#include <vector>

int main(int argc, char **argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return setup::RunSetupProgram(arguments);
}
