/*
 * Carries out an installation: it finds an earlier one through the registry, copies files, makes
 * shortcuts and writes the registry entries. The choices travel in shared globals such as
 * g_SourceDir and g_InstallDir, which must be set before InstallFiles runs. That function removes
 * what the earlier logs list, copies what the package's log lists, and appends its shortcuts and
 * group folder to the installed log, where a later run finds them for removal. Names and paths
 * read from logs pass IsPlainName or PathInside before they lead to a deletion.
 */
#include "InstallEngine.h"

#include "InstallLog.h"
#include "SetupStrings.h"

#include "os/FileVersion.h"
#include "os/Files.h"
#include "os/Machine.h"
#include "os/MessageBox.h"
#include "os/Paths.h"
#include "os/Processes.h"
#include "os/Shell.h"
#include "os/Shortcuts.h"
#include "os/System.h"
#include "os/Text.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace setup {

// InstallFiles joins both folders with "/" and a file name, so an empty one would name a file in
// the root folder.
std::string g_InstallDir;
std::string g_SourceDir;
// One or more folder names below Programs, divided by either slash, such as Maker\Tools. When
// empty, no group folder and no shortcuts in it are made.
std::string g_ProgramGroup;
// The most significant part comes first, the order in which CompareVersions weighs them. All four
// are zero when no version could be read.
int g_FileVersion[4] = {0, 0, 0, 0};
// Non-zero makes InstallFiles skip the removal of what an earlier installation logged.
int g_FreshInstall = 0;
int g_Upgrade = 0;
// Non-zero selects the machine's common shell folders instead of the current user's, and is
// recorded in the registry as "B" instead of "A".
int g_AllUsers = 0;
int g_AutoStart = 0;
// The one flag here that starts as 1; ResetSetupState has to repeat that default.
int g_DesktopIcon = 1;
int g_RunAfterInstall = 0;
int g_ComInitialized = 0;
int g_Accepted = 0;
int g_Silent = 0;
std::string g_MakerWebAddress = "http://www.carvello.com";
// In milliseconds, so the product gets one minute to read its settings before InstallFiles goes on
// without it.
unsigned g_ReadOptionsTimeoutMs = 60000;

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string WithSeparator(std::string folder) {
    if (folder.empty() || !IsSeparator(folder.back()))
        folder += '/';
    return folder;
}

// Drops one closing separator, so "/opt/" becomes "/opt". The size test keeps the root "/" from
// becoming an empty path.
std::string WithoutSeparator(std::string folder) {
    if (folder.size() > 1 && IsSeparator(folder.back()))
        folder.pop_back();
    return folder;
}

// Asks about the entry itself and not about a link's target, so a dangling symbolic link counts as
// existing. CopyOneFile needs that to clear such a link out of the way before it copies. A failed
// query counts as absent.
bool Exists(const fs::path &path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Clears what stops a deletion of the original's read-only and hidden files.
// A symbolic link is deleted as it is: its target is never changed.
void MakeWritable(const fs::path &path) {
    os::AddOwnerWrite(path);
}

} // namespace

// Answers with a path only when it lies strictly below root, and with nothing otherwise. The texts
// are compared first, then the real places with links followed. The root itself is refused too, so
// a log line can't name the whole Programs folder for removal.
std::optional<fs::path> PathInside(std::string_view path, const std::string &root) {
    if (root.empty() || path.empty())
        return std::nullopt;
    // Logged paths may use either slash; without this a backslash would be an ordinary character
    // here and a ".." behind it would go unnoticed.
    std::string unified(path);
    for (char &c : unified)
        if (c == '\\')
            c = '/';
    fs::path candidate = fs::path(unified).lexically_normal();
    fs::path base = fs::path(root).lexically_normal();
    if (!candidate.is_absolute() || !base.is_absolute())
        return std::nullopt;
    // With the base /w/Programs, /w/Programs/a/../b gives "b" and passes, while /w/Programs2/x
    // gives "../Programs2/x" and is refused. A plain comparison of the beginnings would have let
    // the second one through.
    fs::path relative = candidate.lexically_relative(base);
    if (relative.empty() || relative == "." || *relative.begin() == "..")
        return std::nullopt;
    std::optional<fs::path> resolved = os::ResolvePathWithin(relative.string(), base);
    // Checked here as well, whatever the resolver's rule for links: setup
    // deletes with more rights than the user who may have made them.
    std::error_code ec;
    fs::path realBase = fs::weakly_canonical(base, ec);
    if (!resolved || ec)
        return std::nullopt;
    // Follows the links in the part of the path that exists and accepts a missing rest, so an
    // entry already deleted can still be judged. A link below the base that leads to /etc yields a
    // relative path starting with ".." and is refused.
    fs::path real = fs::weakly_canonical(*resolved, ec);
    fs::path within = real.lexically_relative(realBase);
    if (ec || within.empty() || within == "." || *within.begin() == "..")
        return std::nullopt;
    return resolved;
}

namespace {

void Note(const std::string &text) {
    std::fprintf(stderr, "setup: %s\n", text.c_str());
}

// Compares the folders themselves and not their spelling, so another route to the same folder
// matches. If either can't be examined the answer is false, and a system folder that does not
// exist rules nothing out.
bool SameFolder(const fs::path &a, const fs::path &b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// The shortcut folders of every kind that this installation writes to.
std::vector<std::string> LinkFolders() {
    std::vector<std::string> folders;
    // Two owners times three kinds give at most six folders; those the registry does not name are
    // left out.
    for (bool allUsers : {true, false})
        for (const char *which : {"Programs", "Desktop", "Startup"})
            if (std::string folder = ShellFolder(allUsers, which); !folder.empty())
                folders.push_back(folder);
    return folders;
}

std::vector<std::string> ProgramsFolders() {
    std::vector<std::string> folders;
    for (bool allUsers : {true, false})
        if (std::string folder = ShellFolder(allUsers, "Programs"); !folder.empty())
            folders.push_back(folder);
    return folders;
}

} // namespace

// Puts the choices and results of a run back to their starting values. g_MakerWebAddress and
// g_ReadOptionsTimeoutMs keep whatever they were set to.
void ResetSetupState() {
    g_InstallDir.clear();
    g_SourceDir.clear();
    g_ProgramGroup.clear();
    for (int &part : g_FileVersion)
        part = 0;
    g_FreshInstall = 0;
    g_Upgrade = 0;
    g_AllUsers = 0;
    g_AutoStart = 0;
    g_DesktopIcon = 1;
    g_RunAfterInstall = 0;
    g_ComInitialized = 0;
    g_Accepted = 0;
    g_Silent = 0;
}

// Cuts at the last separator of either kind after dropping one closing separator:
// "/opt/pkg/setup.exe" gives "/opt/pkg", and "/opt/pkg/" gives "/opt". A name without a folder and
// a path directly below the root, such as "/opt", both give an empty text.
std::string GetParentDir(const char *path) {
    if (!path)
        return "";
    std::string text(path);
    if (!text.empty() && IsSeparator(text.back()))
        text.pop_back();
    std::size_t last = text.find_last_of("/\\");
    if (last == std::string::npos || last < 1)
        return "";
    return text.substr(0, last);
}

std::string GetOwnDir() {
    return WithoutSeparator(os::ExecutablePath().parent_path().string());
}

// The registry's answer wins; the fallback below the machine folder serves when the value is
// missing or empty.
std::string GetProgramFilesDir() {
    std::string folder = ReadRegString(os::RegistryRoot::LocalMachine,
                                       "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
    if (folder.empty())
        folder = (os::MachineFolder() / "Program Files").string();
    return WithoutSeparator(folder);
}

// A recorded install folder is installed over, its logs replayed and, by the
// uninstaller, removed, all with the rights of setup: it qualifies only as an
// existing absolute folder that is not itself a symbolic link, and never as
// the file system's root, the Windows, Temp or Program Files folder itself.
// Links above it are the user's own (a Program Files moved to another disk)
// and are followed, as the uninstaller's path arrives with them followed.
bool IsUsableInstallFolder(const std::string &folder) {
    // The folder is used as written: a ".." after a link would lead elsewhere
    // than the folder checked here.
    for (const fs::path &part : fs::path(folder))
        if (part == "..")
            return false;
    fs::path path = fs::path(folder).lexically_normal();
    // A path ending in a separator has no file name. It is shortened because a lookup with the
    // closing slash would follow a link, and the test below would then see the target instead of
    // the link.
    if (!path.has_filename())
        path = path.parent_path();
    std::error_code ec;
    if (!path.is_absolute() || !fs::is_directory(fs::symlink_status(path, ec)))
        return false;
    for (const fs::path &system :
         {fs::path("/"), os::WindowsFolder(), os::TemporaryFolder(), fs::path(GetProgramFilesDir())})
        if (SameFolder(path, system))
            return false;
    return true;
}

// Takes the recorded path first and the product's application path second. An empty answer means
// that no usable earlier installation was found; a recorded folder that fails the check is noted
// and treated the same way.
std::string FindPreviousInstallDir() {
    std::string folder = ReadRegString(os::RegistryRoot::LocalMachine, kRecordedPathKey, "Path");
    if (folder.empty()) {
        std::string exe = ReadRegString(os::RegistryRoot::LocalMachine, kAppPathKey, nullptr);
        std::string suffix = std::string("/") + kProductExe;
        // The length must exceed the suffix, so that something is left as the folder and the
        // subtraction can't wrap around.
        if (exe.size() > suffix.size()) {
            std::string tail = exe.substr(exe.size() - suffix.size());
            // The character before the file name is set to a slash so that a path written with a
            // backslash there also matches the suffix.
            tail[0] = '/';
            if (os::EqualsNoCase(tail, suffix))
                folder = exe.substr(0, exe.size() - suffix.size());
        }
    }
    folder = WithoutSeparator(folder);
    if (!folder.empty() && !IsUsableInstallFolder(folder)) {
        Note("ignoring the recorded install folder " + folder);
        folder.clear();
    }
    return folder;
}

// Leaves its result in g_FileVersion. A null path or a file without a version sets all four parts
// to zero, so no parts of a file read earlier remain.
void ReadFileVersion(const char *path) {
    std::optional<std::array<int, 4>> version = path ? os::ReadFileVersion(path) : std::nullopt;
    for (int i = 0; i < 4; ++i)
        g_FileVersion[i] = version ? (*version)[static_cast<std::size_t>(i)] : 0;
}

int CompareVersions(const int a[4], const int b[4]) {
    for (int i = 0; i < 4; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Gives an empty text for a missing value, so callers can't tell it from an empty one. A null
// valueName asks for the key's unnamed value.
std::string ReadRegString(os::RegistryRoot root, const char *subKey, const char *valueName) {
    std::optional<std::string> value =
        os::ReadRegistryValue(root, subKey ? subKey : "", valueName ? valueName : "");
    if (!value)
        return "";
    // Read whole: a cut path names another folder. A value that cannot be
    // a text at all is no value.
    if (value->find('\0') != std::string::npos)
        return "";
    return *value;
}

bool WriteRegString(os::RegistryRoot root, const char *subKey, const char *valueName,
                    const std::string &text) {
    return os::WriteRegistryValue(root, subKey ? subKey : "", valueName ? valueName : "", text);
}

// The common folders are named with a prefix and kept under the machine's root: "Common Desktop"
// there, plain "Desktop" under the current user's. The answer is empty when the registry has none,
// and callers must test for that before they add a file name.
std::string ShellFolder(bool allUsers, const char *which) {
    std::string name = allUsers ? std::string("Common ") + which : std::string(which);
    return WithoutSeparator(
        ReadRegString(allUsers ? os::RegistryRoot::LocalMachine : os::RegistryRoot::CurrentUser,
                      kShellFoldersKey, name.c_str()));
}

// Copies one file, under destName if given, and replaces a file already there. The answer tells
// whether the copy counts as done. Nothing at the destination is touched until the names are
// accepted and the source is known to be a regular file.
bool CopyOneFile(const char *name, const char *sourceFolder, const char *destFolder, const char *destName) {
    if (!name || !sourceFolder || !destFolder)
        return false;
    // Names come from the package's log: a name that leaves its folder is refused.
    if (!IsPlainName(name) || (destName && !IsPlainName(destName))) {
        Note(std::string("refusing to copy ") + name + (destName ? std::string(" > ") + destName : ""));
        return false;
    }
    std::string source = WithSeparator(sourceFolder), dest = WithSeparator(destFolder);
    bool sameFolder = os::EqualsNoCase(source, dest);
    // Copying a file onto itself would delete it first, so with one folder and no new name the
    // work counts as done.
    if (sameFolder && !destName)
        return true;
    fs::path from = fs::path(source) / name;
    fs::path to = fs::path(dest) / (destName ? destName : name);
    if (sameFolder) {
        // For a renamed copy within one folder, a missing source is accepted if the new name is
        // already there.
        if (!Exists(from))
            return Exists(to);
    }
    // Without a source the installed file is kept: nothing is deleted before
    // the copy is known to be possible.
    std::error_code ec;
    if (!fs::is_regular_file(from, ec))
        return false;
    if (Exists(to)) {
        MakeWritable(to);
        if (!fs::remove(to, ec)) {
            if (sameFolder)
                return true;
            // A file that can't be deleted may still allow a rename. It moves aside to its name
            // plus ".old", which frees the name for the new copy, and is deleted at the next
            // start. A leftover of an earlier ".old" is removed first.
            fs::path old = to;
            old += ".old";
            fs::remove(old, ec);
            fs::rename(to, old, ec);
            if (ec)
                return false;
            DeleteFileAtReboot(old.c_str());
        }
    }
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

// Returns the number of files copied before the first failure, which ends the loop. A refused
// pattern and a pattern without matches both give 0.
int CopyMatchingFiles(const char *pattern, const char *sourceFolder, const char *destFolder) {
    if (!pattern || !sourceFolder || !destFolder || !IsPlainName(pattern)) {
        Note(std::string("refusing the copy pattern ") + (pattern ? pattern : ""));
        return 0;
    }
    std::vector<fs::path> matches = os::FindFiles(pattern, WithSeparator(sourceFolder));
    if (matches.empty())
        return 0;
    std::error_code ec;
    // Reached only with at least one match, so a pattern that finds nothing leaves no empty folder
    // behind.
    if (!fs::is_directory(destFolder, ec))
        fs::create_directories(destFolder, ec);
    int copied = 0;
    for (const fs::path &match : matches) {
        if (!CopyOneFile(match.filename().c_str(), sourceFolder, destFolder, nullptr))
            break;
        ++copied;
    }
    return copied;
}

// Copies what the log's copy entries name from g_SourceDir to g_InstallDir. The result counts
// failed entries and not failed files, since one entry may be a pattern for many; lines with other
// tags are passed over.
int CopyScriptedFiles(const char *logPath) {
    std::optional<std::vector<std::string>> lines = ReadLogLines(logPath ? logPath : "");
    if (!lines)
        return 0;
    int failures = 0;
    for (const std::string &line : *lines) {
        std::optional<std::string_view> text = EntryText(line, kTagFileCopy);
        if (!text)
            continue;
        CopyEntry entry = ParseCopyEntry(*text);
        // A renamed entry names exactly one file with its new name; an entry without a rename is
        // handled as a pattern.
        if (!entry.renamed) {
            if (CopyMatchingFiles(entry.source.c_str(), g_SourceDir.c_str(), g_InstallDir.c_str()) == 0)
                ++failures;
        } else if (!CopyOneFile(entry.source.c_str(), g_SourceDir.c_str(), g_InstallDir.c_str(),
                                entry.destination.c_str())) {
            ++failures;
        }
    }
    return failures;
}

// Returns 0 for success and 1 for failure, the reverse of the copy functions. A shortcut that was
// saved is also recorded in the installed log, so g_InstallDir must be set and its log already in
// place.
int CreateShellLink(const char *target, const char *linkPath, const char *description, int showCmd,
                    const std::string &arguments, const std::string &workingFolder) {
    g_ComInitialized = 1;
    if (!target || !linkPath)
        return 1;
    // The target may arrive quoted, as in a command line; one quote is taken off each end, as the
    // shortcut stores the bare path.
    std::string path(target);
    if (!path.empty() && path.front() == '"')
        path.erase(0, 1);
    if (!path.empty() && path.back() == '"')
        path.pop_back();
    if (path.empty()) {
        os::ShowMessage("SetPath failed!", LoadResString(57344), os::MessageIcon::None,
                        os::MessageButtons::Ok);
        return 1;
    }
    os::Shortcut shortcut;
    shortcut.target = path;
    shortcut.description = description ? description : "";
    shortcut.showCommand = showCmd;
    shortcut.arguments = arguments;
    shortcut.workingFolder = workingFolder;
    std::string link(linkPath);
    if (link.size() > 260)
        return 1;
    if (!os::SaveShortcut(link, shortcut))
        return 1;
    // Logged only after the save succeeded. DeleteLoggedLinksAndDirs finds the shortcut through
    // this line at the next upgrade.
    AppendLogLine((g_InstallDir + "/" + kInstallLog).c_str(), (std::string(kTagShellLink) + link).c_str());
    return 0;
}

// Opens the file for each line and adds to its end, creating it if needed. Binary mode keeps the
// written line ending as it is. A log that can't be opened is passed over without a word, so no
// caller learns of it.
void AppendLogLine(const char *logPath, const char *text) {
    if (!logPath || !text)
        return;
    std::FILE *file = std::fopen(logPath, "ab");
    if (!file)
        return;
    std::fprintf(file, "%s\r\n", text);
    std::fclose(file);
}

// Counts entries of every kind, subfolders included, but not "." and "..", which the iterator
// leaves out. A folder that can't be read gives 0, and an error on the way ends the count.
int CountFolderEntries(const char *pattern, const char *folder) {
    if (!pattern || !folder)
        return 0;
    std::error_code ec;
    int count = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (os::MatchWildcard(pattern, it->path().filename().string()))
            ++count;
    return count;
}

// Works through the log twice, shortcuts first and folders second, because a group folder can be
// removed only once its shortcuts are gone.
void DeleteLoggedLinksAndDirs(const char *logPath) {
    std::optional<std::vector<std::string>> lines = ReadLogLines(logPath ? logPath : "");
    if (!lines)
        return;
    std::error_code ec;
    std::vector<std::string> linkFolders = LinkFolders();
    for (const std::string &line : *lines) {
        std::optional<std::string_view> text = EntryText(line, kTagShellLink);
        if (!text)
            continue;
        // Only shortcuts that this installation makes: ".lnk" files in the
        // Programs, Desktop and Startup folders.
        std::optional<fs::path> link;
        // The text must be longer than the ending alone. The first shortcut folder that contains
        // the path settles it, and link stays empty if none does.
        if (text->size() > 4 && os::EqualsNoCase(text->substr(text->size() - 4), ".lnk"))
            for (const std::string &folder : linkFolders)
                if ((link = PathInside(*text, folder)))
                    break;
        if (!link) {
            Note("ignoring the log line " + line);
            continue;
        }
        fs::remove(*link, ec);
    }
    std::vector<std::string> programsFolders = ProgramsFolders();
    for (const std::string &line : *lines) {
        std::optional<std::string_view> text = EntryText(line, kTagMadeDir);
        if (!text)
            continue;
        // Group folders lie below a Programs folder; removal climbs through
        // their empty parents and stops there.
        for (const std::string &programs : programsFolders) {
            std::optional<fs::path> folder = PathInside(*text, programs);
            if (!folder)
                continue;
            fs::path top = fs::path(programs).lexically_normal();
            // Since fs::remove takes only empty folders, the climb ends at the first one still in
            // use. For /w/Programs/Maker/Tools it removes Tools, then Maker if nothing else is in
            // it, and never Programs itself.
            for (fs::path current = *folder; current != top && PathInside(current.string(), programs);
                 current = current.parent_path())
                if (!fs::is_directory(fs::symlink_status(current, ec)) || !fs::remove(current, ec))
                    break;
            break;
        }
    }
}

// Deletes from folder what the log names under the given tag; a null onlyTag selects the copy,
// overwrite and delete entries together.
void DeleteLoggedFiles(const char *logPath, const char *folder, const char *onlyTag) {
    std::optional<std::vector<std::string>> lines = ReadLogLines(logPath ? logPath : "");
    if (!lines || !folder)
        return;
    std::vector<std::string_view> tags;
    if (onlyTag)
        tags.push_back(onlyTag);
    else
        tags = {kTagFileCopy, kTagFileOverwrite, kTagFileDel};
    for (const std::string &line : *lines)
        for (std::string_view tag : tags) {
            std::optional<std::string_view> text = EntryText(CutAtBar(line), tag);
            if (!text)
                continue;
            // A renamed file lies in the folder under its destination name, so that is the name to
            // delete.
            std::string name = ParseCopyEntry(*text).destination;
            DeleteMatchingFiles(folder, name.c_str());
        }
}

// Returns how many files were really removed. The matches are collected in a list before the first
// deletion, so deleting does not disturb the search.
int DeleteMatchingFiles(const char *folder, const char *pattern) {
    if (!folder || !pattern || !IsPlainName(pattern)) {
        Note(std::string("refusing to delete ") + (pattern ? pattern : ""));
        return 0;
    }
    int deleted = 0;
    std::error_code ec;
    for (const fs::path &match : os::FindFiles(pattern, WithSeparator(folder))) {
        MakeWritable(match);
        if (fs::remove(match, ec))
            ++deleted;
    }
    return deleted;
}

// Asks the system first and falls back to an entry in an INI file. It reports nothing: if neither
// way works the file simply stays.
void DeleteFileAtReboot(const char *path) {
    if (!path || os::DeleteFileAtRestart(path))
        return;
    // Systems without the delayed deletion read WININIT.INI's [rename] section
    // at start; the section holds at most 16384 bytes.
    constexpr std::size_t kSectionBytes = 16384;
    fs::path ini = os::WindowsFolder() / "WININIT.INI";
    std::string text = os::ReadTextFile(ini).value_or("");
    std::vector<std::string> lines = os::SplitLines(text);
    // An index equal to the number of lines stands for "not found", which is why a missing section
    // is added at the end of the file.
    std::size_t section = lines.size(), insertAt = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (os::EqualsNoCase(lines[i], "[rename]")) {
            section = i;
            break;
        }
    if (section == lines.size()) {
        lines.push_back("[rename]");
        section = lines.size() - 1;
    }
    // Adds up the section's size, each line with one byte for its end, and finds the place behind
    // its last filled line. For [rename], NUL=a, a blank line and [fonts], used becomes 1 + 5 + 1
    // = 7 and the entry goes in at index 2, ahead of the blank line.
    std::size_t used = 1;
    insertAt = section + 1;
    for (std::size_t i = section + 1; i < lines.size() && (lines[i].empty() || lines[i][0] != '['); ++i)
        if (!lines[i].empty()) {
            used += lines[i].size() + 1;
            insertAt = i + 1;
        }
    std::string entry = std::string("NUL=") + path;
    // The same file may be put off more than once before a restart; one entry is enough.
    for (std::size_t i = section + 1; i < insertAt; ++i)
        if (lines[i] == entry)
            return;
    // An entry that would push the section past the limit is left out and the file is not
    // rewritten.
    if (used + entry.size() + 1 > kSectionBytes)
        return;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    std::string out;
    for (const std::string &line : lines)
        out += line + "\r\n";
    os::WriteFileAtomic(ini, out);
}

namespace {

// Every value is written, in order, whatever became of the one before: a
// refused write must not cost the product its uninstall entry. Each refusal
// is noted in the installed log (as a line no reader takes for an entry);
// the number of refusals is returned.
int WriteProductRegistry(const std::string &installedLog) {
    // A null name stands for the key's unnamed value, into which the application path goes.
    struct Value {
        const char *key;
        const char *name;
        std::string data;
    };
    // FindPreviousInstallDir reads "Path" and the application path back on a later run, so their
    // form must stay as it expects: a folder, and that folder with "/" and the program's name.
    const Value values[] = {
        {kProductKey, "AllUsers", g_AllUsers ? "B" : "A"},
        {kProductKey, "Path", g_InstallDir},
        {kAppPathKey, nullptr, g_InstallDir + "/" + kProductExe},
        {kUninstallKey, "Contact", "Support"},
        {kUninstallKey, "DisplayName", LoadResString(15)},
        {kUninstallKey, "DisplayVersion", "5"},
        {kUninstallKey, "Publisher", "Carvello Technology LLC"},
        {kUninstallKey, "UninstallString", g_InstallDir + "/" + kUninstallerExe},
        {kUninstallKey, "URLInfoAbout", g_MakerWebAddress},
    };
    int failures = 0;
    for (const Value &value : values) {
        if (WriteRegString(os::RegistryRoot::LocalMachine, value.key, value.name, value.data))
            continue;
        ++failures;
        std::string report = std::string("Registry write failed: HKEY_LOCAL_MACHINE\\") + value.key + " \"" +
                             (value.name ? value.name : "") + "\"";
        AppendLogLine(installedLog.c_str(), report.c_str());
    }
    return failures;
}

} // namespace

// Runs the whole installation from the globals and returns 0, or 1 if a file copy or a registry
// write failed. Shortcuts, the group folder and the settings file have no influence on the result.
int InstallFiles() {
    int failures = 0;
    std::string installedLog = g_InstallDir + "/" + kInstallLog;
    std::string packageLog = g_SourceDir + "/" + kInstallLog;
    // This must come before the copying: the package's log replaces the installed one below, and
    // with it would go the only list of the old shortcuts and folders.
    if (!g_FreshInstall) {
        DeleteLoggedLinksAndDirs((g_InstallDir + "/" + kOldInstallLog).c_str());
        DeleteLoggedLinksAndDirs(installedLog.c_str());
        DeleteLoggedFiles(packageLog.c_str(), (g_InstallDir + "/").c_str(), std::string(kTagFileDel).c_str());
    }
    failures += CopyScriptedFiles(packageLog.c_str());
    // The log is copied before anything is appended to it, as a later copy would wipe out the new
    // entries. Installing from the install folder itself needs no copy.
    if (CopyMatchingFiles(kInstallLog, g_SourceDir.c_str(), g_InstallDir.c_str()) == 0 &&
        !os::EqualsNoCase(WithSeparator(g_SourceDir), WithSeparator(g_InstallDir)))
        ++failures;
    // Ends a last line that the package's log may have left open, so that the next entry starts on
    // its own line.
    AppendLogLine(installedLog.c_str(), "");

    std::string programs = ShellFolder(g_AllUsers != 0, "Programs");
    std::string group = g_ProgramGroup;
    // With a single kind of separator the trimming below removes leading and trailing ones of both
    // kinds: "/Maker/Tools/ " becomes Maker\Tools.
    for (char &c : group)
        if (c == '/')
            c = '\\';
    auto trimmed = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\\'; };
    while (!group.empty() && trimmed(group.front()))
        group.erase(0, 1);
    while (!group.empty() && trimmed(group.back()))
        group.pop_back();
    std::string groupFolder;
    // The group names folders below Programs and nothing else.
    std::optional<fs::path> inside =
        programs.empty() || group.empty() ? std::nullopt : PathInside(programs + "/" + group, programs);
    // A colon anywhere refuses the group, whatever PathInside made of it.
    if (inside && group.find(':') == std::string::npos) {
        for (char &c : group)
            if (c == '\\')
                c = '/';
        std::error_code ec;
        // create_directory makes one level at a time, so the parents come first: for
        // Maker/Tools/Extra this makes Maker, then Maker/Tools, and the call after the loop makes
        // the last one. Folders already there are no error.
        for (std::size_t slash = group.find('/', 1); slash != std::string::npos;
             slash = group.find('/', slash + 1))
            fs::create_directory(programs + "/" + group.substr(0, slash), ec);
        groupFolder = programs + "/" + group;
        fs::create_directory(groupFolder, ec);
        // Only the deepest folder is logged, since the removal climbs to the parents by itself.
        AppendLogLine(installedLog.c_str(), (std::string(kTagMadeDir) + groupFolder).c_str());
    } else if (!group.empty()) {
        Note("refusing the program group " + g_ProgramGroup);
    }

    std::string product = g_InstallDir + "/" + kProductExe;
    std::error_code ec;
    // Tested again on the disk because the errors of the creation above were not looked at;
    // without the folder no shortcut could be saved in it.
    if (!groupFolder.empty() && fs::is_directory(groupFolder, ec)) {
        CreateShellLink(product.c_str(), (groupFolder + "/" + LoadResString(15) + ".lnk").c_str(), "", 1, "",
                        "");
        CreateShellLink((g_InstallDir + "/Vistcap5Man.chm").c_str(),
                        (groupFolder + "/" + LoadResString(101) + ".lnk").c_str(), "", 1, "", "");
        CreateShellLink((g_InstallDir + "/readme.txt").c_str(),
                        (groupFolder + "/" + LoadResString(102) + ".lnk").c_str(), "", 1, "", "");
        CreateShellLink((g_InstallDir + "/" + kUninstallerExe).c_str(),
                        (groupFolder + "/" + LoadResString(104) + ".lnk").c_str(), "", 1, "", "");
    }
    if (g_DesktopIcon) {
        // An empty shell folder has to be skipped, or the shortcut would be placed in the root
        // folder.
        if (std::string desktop = ShellFolder(g_AllUsers != 0, "Desktop"); !desktop.empty())
            CreateShellLink(product.c_str(), (desktop + "/" + LoadResString(15) + ".lnk").c_str(), "", 1, "",
                            "");
    }
    if (g_AutoStart) {
        if (std::string startup = ShellFolder(g_AllUsers != 0, "Startup"); !startup.empty())
            CreateShellLink(product.c_str(), (startup + "/" + LoadResString(15) + ".lnk").c_str(), "", 1, "",
                            "");
    }

    failures += WriteProductRegistry(installedLog);

    bool settingsCopied = false;
    // If the environment variable sfxname holds a package's path, a settings file lying beside
    // that package takes precedence over the one in the source folder.
    if (const char *package = std::getenv("sfxname")) {
        std::string folder = GetParentDir(package);
        if (!folder.empty())
            settingsCopied = CopyOneFile(kSettingsFile, folder.c_str(), g_InstallDir.c_str(), nullptr);
    }
    if (!settingsCopied)
        settingsCopied = CopyOneFile(kSettingsFile, g_SourceDir.c_str(), g_InstallDir.c_str(), nullptr);
    // The product is started only when settings were copied, and by then its files and registry
    // values are in place. A wait that runs out is noted and does not make the installation fail.
    if (settingsCopied) {
        int pid = os::StartProcess(product, {"-readopts"});
        // The product may never end on its own: setup goes on after a while.
        if (pid > 0 && !os::WaitForProcessExit(pid, g_ReadOptionsTimeoutMs))
            Note("the product did not end after reading its settings");
    }
    return failures == 0 ? 0 : 1;
}

// Shows the error and opens the maker's address once the box has returned. It does not end the
// program, so the caller has to stop the setup itself.
void AbortDamagedSetup() {
    os::ShowMessage(LoadResString(18), LoadResString(57344), os::MessageIcon::Error, os::MessageButtons::Ok);
    os::ShellOpen(g_MakerWebAddress);
}

} // namespace setup
