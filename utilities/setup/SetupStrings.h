#pragma once
// The setup utility's string table (language 1033) and its fixed names.

#include <string>

namespace setup {

// The text of a string-table entry; "" for an unknown number.
std::string LoadResString(int id);

inline constexpr const char *kProductExe = "Vistcap5.exe";
inline constexpr const char *kOldProductExe = "Vistcap.exe";
inline constexpr const char *kUninstallerExe = "VistUnInst.exe";
inline constexpr const char *kInstallLog = "VistUnInst.log";
inline constexpr const char *kOldInstallLog = "install.log";
inline constexpr const char *kSettingsFile = "Vistcap5.ini";
inline constexpr const char *kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline constexpr const char *kProductKey = "SOFTWARE\\Carvello\\Vistrel v.5";
inline constexpr const char *kRecordedPathKey = "SOFTWARE\\Carvello\\Vistrel 5";
inline constexpr const char *kAppPathKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vistcap5.exe";
inline constexpr const char *kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vistrel 5";

} // namespace setup
