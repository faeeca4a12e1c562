/*
 * Removes an installation in two processes. StartSelfDeletingCopy copies the running uninstaller
 * to the temporary folder and replaces itself with that copy, passing its own path after
 * "-delself". The copy enters through RunTemporaryCopy, which checks that path against the
 * registry before Uninstall clears registry entries, logged files and shortcuts. Deleting is
 * mostly best effort: a step that fails is passed over and the following ones still run.
 */
#include "Uninstaller.h"

#include "InstallEngine.h"
#include "SetupStrings.h"

#include "os/Clock.h"
#include "os/Machine.h"
#include "os/MessageBox.h"
#include "os/Paths.h"
#include "os/Processes.h"
#include "os/Shortcuts.h"
#include "os/System.h"
#include "os/Text.h"

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace setup {

namespace {

constexpr const char *kFileExtsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
constexpr const char *kExtensions[] = {".bmp",  ".dib", ".gif", ".jpg", ".jpeg", ".tif",
                                       ".tiff", ".png", ".cmp", ".tga", ".wpg"};
constexpr const char *kShortcutFile = "Vistrel 5.lnk";
constexpr const char *kGroupFolder = "Vistrel 5";
// The Shell Folders values are read into 512 bytes.
constexpr std::size_t kMaxShellFolder = 511;

// Shown after the path the temporary copy was given, when that is anything
// but the installed uninstaller.
constexpr const char *kNotTheUninstallerText =
    " is not the uninstaller of Vistrel 5 installed on this computer.\n\nNothing was removed.";

bool SameFile(const fs::path &a, const fs::path &b) {
    std::error_code ec;
    // With an error code given, equivalent returns false on failure, so a path that does not exist
    // matches nothing.
    return fs::equivalent(a, b, ec);
}

// The running program is the temporary copy when it runs from the temporary
// folder; only then does it mark its own file for deletion.
bool RunsAsTemporaryCopy() {
    return SameFile(os::ExecutablePath().parent_path(), os::TemporaryFolder());
}

// The folder of the uninstaller that the installation registered, when the
// path names it: the registered "UninstallString" (compared with links
// followed, as the running uninstaller's own path arrives), under the
// uninstaller's own name, in the recorded install folder beside its install
// log. nullopt for any other path.
std::optional<fs::path> RegisteredUninstallerFolder(const std::string &path) {
    std::string registered = ReadRegString(os::RegistryRoot::LocalMachine, kUninstallKey, "UninstallString");
    std::string installFolder = ReadRegString(os::RegistryRoot::LocalMachine, kProductKey, "Path");
    if (path.empty() || registered.empty() || !IsUsableInstallFolder(installFolder))
        return std::nullopt;
    std::error_code ec;
    fs::path real = fs::weakly_canonical(path, ec);
    // ec is tested twice because the second weakly_canonical call sets it anew; the operands run
    // from left to right, so the last test sees that call's result.
    if (ec || real != fs::weakly_canonical(registered, ec) || ec)
        return std::nullopt;
    // Both the resolved name and the name as given must match, so a link with another name that
    // leads to the uninstaller is refused.
    if (!os::EqualsNoCase(real.filename().string(), kUninstallerExe) ||
        !os::EqualsNoCase(fs::path(path).filename().string(), kUninstallerExe))
        return std::nullopt;
    fs::path folder = real.parent_path();
    // symlink_status does not follow links, so a log that is itself a link does not count as a
    // regular file.
    if (!SameFile(folder, installFolder) ||
        !fs::is_regular_file(fs::symlink_status(folder / kInstallLog, ec)))
        return std::nullopt;
    return folder;
}

void ReportNotTheUninstaller(const std::string &path) {
    std::fprintf(stderr, "setup: %s is not the installed uninstaller\n", path.c_str());
    if (g_Silent)
        return;
    std::string text = path;
    text += kNotTheUninstallerText;
    os::ShowMessage(text, LoadResString(57344), os::MessageIcon::Error, os::MessageButtons::Ok);
}

void RemoveShortcutsAndGroup(os::RegistryRoot root, const std::string &shellFoldersKey, const char *startup,
                             const char *desktop, const char *programs) {
    std::error_code ec;
    auto read = [&](const char *name) {
        std::string value = os::ReadRegistryValue(root, shellFoldersKey, name).value_or("");
        // An overlong value is treated as missing, not cut, since a shortened path would name a
        // different folder.
        return value.size() > kMaxShellFolder ? std::string() : value;
    };
    for (const char *name : {startup, desktop})
        if (std::string folder = read(name); !folder.empty())
            fs::remove(fs::path(folder) / kShortcutFile, ec);
    if (std::string folder = read(programs); !folder.empty()) {
        // Only a real folder below Programs is emptied, never whatever a link
        // in its place points to.
        std::optional<fs::path> group = PathInside(folder + "/" + kGroupFolder, folder);
        if (!group || fs::is_symlink(fs::symlink_status(*group, ec))) {
            std::fprintf(stderr, "setup: leaving the program group in %s alone\n", folder.c_str());
            return;
        }
        DeleteMatchingFiles(group->c_str(), "*.*");
        // Removes the group only once it is empty; if anything is left inside, the folder stays.
        fs::remove(*group, ec);
    }
}

void RestoreAssociations() {
    os::RegistryRoot root = os::RegistryRoot::CurrentUser;
    std::string base = kFileExtsKey;
    const char *handlerName = "Application";
    // The user's own FileExts branch is preferred, with the handler in "Application". Without that
    // branch the extensions are looked up directly under ClassesRoot, where the handler is the
    // key's unnamed value.
    if (!os::RegistryKeyExists(root, base)) {
        root = os::RegistryRoot::ClassesRoot;
        base.clear();
        handlerName = "";
    }
    auto key = [&](const char *extension) {
        return base.empty() ? std::string(extension) : base + "\\" + extension;
    };
    auto ours = [](const std::optional<std::string> &handler) {
        // A handler is ours when it contains the product's file name anywhere, with exact letter
        // case, so a full command line matches too. A missing value does not.
        return handler && handler->find(kProductExe) != std::string::npos;
    };
    // One slot for each extension, filled in a first pass and used in a second. An empty slot
    // means that no earlier handler was recorded.
    std::string slots[std::size(kExtensions)];
    for (std::size_t i = 0; i < std::size(kExtensions); ++i) {
        std::string extension = key(kExtensions[i]);
        if (!os::RegistryKeyExists(root, extension) || os::IsRegistryKeyDenied(root, extension))
            continue;
        if (ours(os::ReadRegistryValue(root, extension, handlerName)))
            slots[i] = os::ReadRegistryValue(root, extension, "VistcapOld").value_or("").substr(0, 511);
    }
    bool changed = false;
    for (std::size_t i = 0; i < std::size(kExtensions); ++i) {
        std::string extension = key(kExtensions[i]);
        if (!ours(os::ReadRegistryValue(root, extension, handlerName)))
            continue;
        // If ".bmp" points to the product and "VistcapOld" holds "paint.exe", the handler becomes
        // "paint.exe" again. With nothing recorded the handler value is deleted, so no entry is
        // left naming a removed program.
        if (!slots[i].empty())
            os::WriteRegistryValue(root, extension, handlerName, slots[i]);
        else
            os::DeleteRegistryValue(root, extension, handlerName);
        os::DeleteRegistryValue(root, extension, "VistcapOld");
        changed = true;
    }
    // One notification after the loop covers all the extensions.
    if (changed)
        os::NotifyAssociationsChanged();
}

} // namespace

void StartSelfDeletingCopy() {
    fs::path own = os::ExecutablePath();
    fs::path copy = os::MakeUniqueTemporaryFile(os::TemporaryFolder(), "uni");
    if (copy.empty())
        return;
    std::error_code ec;
    // overwrite_existing lets the copy take the place of a file that reserving the unique name may
    // have left there.
    fs::copy_file(own, copy, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return;
    fs::permissions(copy, fs::perms::owner_exec, fs::perm_options::add, ec);
    // The arguments go to the copy as they are: no quoting, so a path with
    // blanks arrives as one argument.
    std::vector<std::string> arguments = {"-delself", own.string()};
    // Has to be the last argument, the only place where RunSetupProgram looks for it.
    if (g_Silent)
        arguments.push_back("-s");
    os::ReplaceProcess(copy, arguments);
}

int RunTemporaryCopy(const std::string &installedUninstaller) {
    // The copy goes at the next restart whatever it does here.
    if (RunsAsTemporaryCopy())
        DeleteFileAtReboot(os::ExecutablePath().c_str());
    // Only the uninstaller that the installation registered is removed,
    // together with the folder it was installed in; any other path is refused.
    std::optional<fs::path> folder = RegisteredUninstallerFolder(installedUninstaller);
    // Everything below deletes, so a refused path must return here, before the wait and the first
    // removal.
    if (!folder) {
        ReportNotTheUninstaller(installedUninstaller);
        return 1;
    }
    os::Sleep(1000);
    std::error_code ec;
    // Goes before Uninstall, which can remove the install folder only when nothing is left in it.
    fs::remove(installedUninstaller, ec);
    Uninstall((folder->string() + "/").c_str());
    if (!g_Silent)
        os::ShowMessage(LoadResString(20), LoadResString(57344), os::MessageIcon::None,
                        os::MessageButtons::Ok);
    return 0;
}

void Uninstall(const char *folder) {
    // Without this test an empty name would reach back() on an empty string, which is undefined.
    if (!folder || !*folder)
        return;
    std::string base = folder;
    if (base.back() != '/')
        base += '/';
    // The caller must have finished its registry checks by now: this deletes the product and
    // uninstall entries that RegisteredUninstallerFolder reads. A second run after this point
    // would be refused.
    RemoveProductRegistry("Carvello", "Vistrel v.5", "Vistrel 5", kProductExe);
    RestoreAssociations();
    std::string oldLog = base + kOldInstallLog, log = base + kInstallLog;
    // Both logs are replayed, the old one first. Each is read twice, once for links and folders
    // and once for files, so the current log is deleted only after its last use.
    DeleteLoggedLinksAndDirs(oldLog.c_str());
    DeleteLoggedLinksAndDirs(log.c_str());
    DeleteLoggedFiles(oldLog.c_str(), base.c_str(), nullptr);
    DeleteLoggedFiles(log.c_str(), base.c_str(), nullptr);
    DeleteMatchingFiles(base.c_str(), kInstallLog);
    std::error_code ec;
    // parent_path only strips the trailing slash: "/apps/Vistrel 5/" becomes "/apps/Vistrel 5". A
    // folder that still holds files, such as the user's own, is not removed.
    fs::remove(fs::path(base).parent_path(), ec);

    RemoveShortcutsAndGroup(os::RegistryRoot::LocalMachine, kShellFoldersKey, "Common Startup",
                            "Common Desktop", "Common Programs");
    // Repeats the shortcut removal for each user hive present under Users, with the per-user value
    // names in place of the "Common" ones.
    for (const std::string &profile : os::RegistrySubkeys(os::RegistryRoot::Users, "")) {
        std::string key = profile + "\\" + kShellFoldersKey;
        if (!os::RegistryKeyExists(os::RegistryRoot::Users, key) ||
            os::IsRegistryKeyDenied(os::RegistryRoot::Users, key))
            continue;
        RemoveShortcutsAndGroup(os::RegistryRoot::Users, key, "Startup", "Desktop", "Programs");
    }
}

void RemoveProductRegistry(const char *company, const char *productKey, const char *uninstallKey,
                           const char *appPathKey) {
    std::string product = std::string("SOFTWARE\\") + company + "\\" + productKey;
    std::string maker = std::string("SOFTWARE\\") + company;
    DeleteRegKeyTree(os::RegistryRoot::LocalMachine, product);
    // The maker's key can be empty only after the product's key below it has gone, hence the
    // order. Another product's subkey keeps it in place.
    DeleteRegKeyIfEmpty(os::RegistryRoot::LocalMachine, maker);
    for (const std::string &hive : os::RegistrySubkeys(os::RegistryRoot::Users, "")) {
        if (os::IsRegistryKeyDenied(os::RegistryRoot::Users, hive))
            continue;
        DeleteRegKeyTree(os::RegistryRoot::Users, hive + "\\" + product);
        DeleteRegKeyIfEmpty(os::RegistryRoot::Users, hive + "\\" + maker);
    }
    DeleteRegKeyTree(os::RegistryRoot::ClassesRoot, "VT5.Document");
    // Unlike the trees above, this key and the next are deleted directly, without walking through
    // subkeys first.
    os::DeleteRegistryKey(os::RegistryRoot::LocalMachine,
                          std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
                              uninstallKey);
    os::DeleteRegistryKey(os::RegistryRoot::LocalMachine,
                          std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") +
                              appPathKey);
}

bool DeleteRegKeyTree(os::RegistryRoot root, const std::string &subKey) {
    if (!os::RegistryKeyExists(root, subKey) || os::IsRegistryKeyDenied(root, subKey))
        return false;
    // Works from the bottom up, so a key's children go before the key itself. Results for children
    // are not collected; the return value reports only the deletion of subKey.
    for (const std::string &child : os::RegistrySubkeys(root, subKey))
        DeleteRegKeyTree(root, subKey + "\\" + child);
    return os::DeleteRegistryKey(root, subKey);
}

void DeleteRegKeyIfEmpty(os::RegistryRoot root, const std::string &subKey) {
    // Empty here means without subkeys; values in the key are not looked at and go with it.
    if (os::RegistryKeyExists(root, subKey) && !os::IsRegistryKeyDenied(root, subKey) &&
        os::RegistrySubkeys(root, subKey).empty())
        os::DeleteRegistryKey(root, subKey);
}

} // namespace setup
