#pragma once
// Facts about the machine and the user that the game asks for.

#include <cstdint>
#include <filesystem>
#include <string>

namespace os {

std::uint64_t PhysicalMemoryBytes();

// The login name; "" when it cannot be found.
std::string UserName();

// The running program's own file.
std::filesystem::path ExecutablePath();

// The user's documents folder: XDG_DOCUMENTS_DIR (from the environment or
// user-dirs.dirs), else $HOME/Documents.
std::filesystem::path DocumentsFolder();

} // namespace os
