#pragma once
// The install engine: copies the package's files under the control of its
// install log, makes the program group and its shortcuts, writes the product's
// registry entries, and replays install logs to remove what an earlier
// installation made. Paths are this machine's paths ("/" between folders);
// folders are kept without a trailing separator.

#include "os/Registry.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

// Process-wide state of the utility, shared by the wizard, the engine and the
// uninstaller.
extern std::string g_InstallDir;
extern std::string g_SourceDir;
extern std::string g_ProgramGroup;
extern int g_FileVersion[4];
extern int g_FreshInstall;
extern int g_Upgrade;
extern int g_AllUsers;
extern int g_AutoStart;
extern int g_DesktopIcon;
extern int g_RunAfterInstall;
extern int g_ComInitialized;
extern int g_Accepted;
extern int g_Silent;
// The maker's web address (a setting of the package).
extern std::string g_MakerWebAddress;
// How long the product run with "-readopts" may take before setup goes on.
extern unsigned g_ReadOptionsTimeoutMs;

// Back to the values at program start (tests).
void ResetSetupState();

std::string GetParentDir(const char *path);
std::string GetOwnDir();
std::string GetProgramFilesDir();
std::string FindPreviousInstallDir();
// True for a recorded install folder that setup may install over and the
// uninstaller may remove (see its definition for the rule both follow).
bool IsUsableInstallFolder(const std::string &folder);
void ReadFileVersion(const char *path);
// The four parts compared in order: negative, zero or positive.
int CompareVersions(const int a[4], const int b[4]);

std::string ReadRegString(os::RegistryRoot root, const char *subKey, const char *valueName);
bool WriteRegString(os::RegistryRoot root, const char *subKey, const char *valueName,
                    const std::string &text);

// The Programs, Desktop or Startup folder ("Programs", "Desktop", "Startup")
// of all users or of the current user; "" when the system does not say.
std::string ShellFolder(bool allUsers, const char *which);

bool CopyOneFile(const char *name, const char *sourceFolder, const char *destFolder, const char *destName);
int CopyMatchingFiles(const char *pattern, const char *sourceFolder, const char *destFolder);
// The number of copies that failed.
int CopyScriptedFiles(const char *logPath);
// 0 when the shortcut was saved.
int CreateShellLink(const char *target, const char *linkPath, const char *description, int showCmd,
                    const std::string &arguments, const std::string &workingFolder);
void AppendLogLine(const char *logPath, const char *text);
int CountFolderEntries(const char *pattern, const char *folder);

// A path read from a log or the registry, when it lies inside root: lexically,
// and still after every symbolic link on the way is followed. nullopt otherwise.
std::optional<std::filesystem::path> PathInside(std::string_view path, const std::string &root);

void DeleteLoggedLinksAndDirs(const char *logPath);
void DeleteLoggedFiles(const char *logPath, const char *folder, const char *onlyTag);
int DeleteMatchingFiles(const char *folder, const char *pattern);
void DeleteFileAtReboot(const char *path);

// The installation; 0 when everything was copied and written, 1 when
// something failed.
int InstallFiles();

// The damaged-package message and the maker's page; the caller ends with exit code 1.
void AbortDamagedSetup();

} // namespace setup
