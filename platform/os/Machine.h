#pragma once
// The machine as the setup utility sees it: a Windows folder, a temporary
// folder, the list of files to delete at the next restart, and the restart
// itself (for tests). All of it lives below one machine folder:
// MORVANE_MACHINE_DIR when set, else "machine" in the runtime folder; tests
// put it in their own folder.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace os {

std::filesystem::path MachineFolder();
void SetMachineFolder(std::optional<std::filesystem::path> folder);

// <machine>/Windows and <machine>/Temp, created on first use.
std::filesystem::path WindowsFolder();
std::filesystem::path TemporaryFolder();

// Makes a new empty file "<prefix><4 hex digits>.tmp" in the folder that did
// not exist before; "" when none can be made.
std::filesystem::path MakeUniqueTemporaryFile(const std::filesystem::path &folder, std::string_view prefix);

// Puts a file on the list of files deleted at the next restart
// ("pending-restart.txt" in the machine folder). False when the list cannot be
// written, or while SetDeleteAtRestartAvailable(false) (systems without it).
// A file already listed is not listed twice.
bool DeleteFileAtRestart(const std::filesystem::path &path);
void SetDeleteAtRestartAvailable(bool available);
std::vector<std::filesystem::path> PendingRestartDeletions();

// What a restart does: deletes the listed files and those that the
// "WININIT.INI" [rename] section names with "NUL=", then empties both lists.
void SimulateRestart();

} // namespace os
