#pragma once
// Facts about the machine and the user that the game asks for.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace os {

std::uint64_t PhysicalMemoryBytes();

// Fixes the answer of PhysicalMemoryBytes (tests); nullopt asks the system again.
void SetPhysicalMemoryBytes(std::optional<std::uint64_t> bytes);

// The login name; "" when it cannot be found.
std::string UserName();

// The running program's own file.
std::filesystem::path ExecutablePath();

// Pretends the program runs from another file (tests); nullopt is the real one.
void SetExecutablePath(std::optional<std::filesystem::path> path);

// The user's documents folder: XDG_DOCUMENTS_DIR (from the environment or
// user-dirs.dirs), else $HOME/Documents.
std::filesystem::path DocumentsFolder();

// Puts the documents folder elsewhere (a test's own folder); nullopt goes back
// to the user's.
void SetDocumentsFolder(std::optional<std::filesystem::path> folder);

// The processor's clock in MHz as the system reports it; 0 when unknown.
int ProcessorFrequencyMHz();

// Fixes the answer of ProcessorFrequencyMHz (tests); nullopt asks the system again.
void SetProcessorFrequencyMHz(std::optional<int> megahertz);

// The system's version in the shape the game logs it. The game only runs on
// the NT line (platform 2), which is what this system reports, with the
// kernel's release numbers as version and build.
struct SystemVersion {
    int platformId = 2;
    int major = 0;
    int minor = 0;
    int build = 0;
    std::string servicePack;
};
SystemVersion GetSystemVersion();

// Fixes the answer of GetSystemVersion (tests); nullopt asks the system again.
void SetSystemVersion(std::optional<SystemVersion> version);

} // namespace os
