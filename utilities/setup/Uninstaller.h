#pragma once
// The uninstaller: the installed "VistUnInst.exe" hands over to a temporary
// copy of itself, which removes the product and has its own file deleted at
// the next restart.

#include "os/Registry.h"

#include <string>

namespace setup {

// Replaces the running program by a temporary copy started with "-delself",
// the running program's path and "-s" when silent. Returns only when that failed.
void StartSelfDeletingCopy();

// The temporary copy's run for the installed uninstaller named on its command
// line; the exit code (0 done, 1 refused).
int RunTemporaryCopy(const std::string &installedUninstaller);

// folder ends with a separator.
void Uninstall(const char *folder);
void RemoveProductRegistry(const char *company, const char *productKey, const char *uninstallKey,
                           const char *appPathKey);
bool DeleteRegKeyTree(os::RegistryRoot root, const std::string &subKey);
void DeleteRegKeyIfEmpty(os::RegistryRoot root, const std::string &subKey);

} // namespace setup
