#pragma once
// The folder where the program keeps what lives only while it runs or between
// its runs on this machine: named-mutex lock files, the recorded desktop
// settings, the journal of shell opens. Tests point it at their own folder so
// that nothing reaches outside.

#include <filesystem>
#include <optional>

namespace os {

// MORVANE_RUNTIME_DIR when set, else $XDG_RUNTIME_DIR/morvane, else a
// per-user folder in the temporary folder. Created (private to the user) on
// first use; "" when it cannot be created or is not a folder of this user
// closed to others.
std::filesystem::path RuntimeFolder();

// Puts the runtime folder elsewhere; nullopt goes back to the default.
void SetRuntimeFolder(std::optional<std::filesystem::path> folder);

} // namespace os
