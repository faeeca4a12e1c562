#pragma once
// TRZoneRegister: registers "Thornvale Reach" with the lobby services through
// the DirectX setup library, which it loads at run time from its own folder.

#include "DirectXRegister.h"

#include <string>
#include <string_view>

namespace lobby {

inline constexpr const char *kApplicationName = "Thornvale Reach";
inline constexpr const char *kExecutableName = "Thornvale.exe";
inline constexpr const char *kCaption = "Thornvale Reach Zone Register";
inline constexpr const char *kErrorCaption = "Error installing DirectPlay App";
// The library file beside the program.
inline constexpr const char *kSetupLibraryFile = "dsetup.so";

extern const Guid kApplicationGuid;

// The game folder named by the program's command line: blanks around it and
// one pair of surrounding double quotes removed (a folder with blanks in it
// arrives quoted).
std::string GameFolderFromCommandLine(std::string_view commandLine);

// Registers the application; gameFolder and gameCommandLine may be null. An
// empty game folder means the program's own folder. 1 when the library
// registered it, 0 otherwise.
int RegisterApp(void *ownerWindow, const Guid *guid, const char *applicationName, const char *gameFolder,
                const char *gameCommandLine);

// The program: boxes, registration; the exit code (0 registered, 1 not).
int RunZoneRegister(std::string_view commandLine);

} // namespace lobby
