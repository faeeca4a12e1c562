/*
 * Models a machine on disk below one folder, which is looked up anew at each call. Files to delete
 * at the next restart are kept as lines of a text file, and SimulateRestart deletes them along
 * with those a WININIT.INI names. Only the folder override and the availability flag live in
 * memory, so pending deletions outlast the process.
 */
#include "os/Machine.h"

#include "os/Files.h"
#include "os/Runtime.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace os {

namespace {

std::optional<fs::path> g_MachineOverride;
bool g_DeleteAtRestartAvailable = true;

// A failure to create is dropped, so a returned path is no proof that the folder exists.
fs::path Ensure(const fs::path &folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

fs::path PendingFile() {
    return MachineFolder() / "pending-restart.txt";
}

} // namespace

fs::path MachineFolder() {
    if (g_MachineOverride)
        return Ensure(*g_MachineOverride);
    if (const char *dir = std::getenv("MORVANE_MACHINE_DIR"); dir && *dir)
        return Ensure(dir);
    fs::path runtime = RuntimeFolder();
    return runtime.empty() ? fs::path() : Ensure(runtime / "machine");
}

void SetMachineFolder(std::optional<fs::path> folder) {
    g_MachineOverride = std::move(folder);
}

fs::path WindowsFolder() {
    return Ensure(MachineFolder() / "Windows");
}

fs::path TemporaryFolder() {
    return Ensure(MachineFolder() / "Temp");
}

fs::path MakeUniqueTemporaryFile(const fs::path &folder, std::string_view prefix) {
    // Starting from the process id keeps processes that run together from trying the same names
    // first. The number wraps: after FFFF comes 0000, until all 65536 have been tried once.
    unsigned start = static_cast<unsigned>(::getpid()) & 0xFFFF;
    for (unsigned i = 0; i < 0x10000; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%04X", (start + i) & 0xFFFF);
        fs::path candidate = folder / (std::string(prefix) + number + ".tmp");
        // O_EXCL makes the check and the creation one step, so two processes can never both be
        // given the same name.
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Other errors, such as a missing folder, would most likely meet the next numbers too, so
        // the search ends.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

bool DeleteFileAtRestart(const fs::path &path) {
    if (!g_DeleteAtRestartAvailable || MachineFolder().empty())
        return false;
    // A file listed once goes once: listing it again changes nothing.
    for (const fs::path &pending : PendingRestartDeletions())
        if (pending == path)
            return true;
    std::string text = ReadTextFile(PendingFile()).value_or("");
    text += path.string() + "\n";
    return WriteFileAtomic(PendingFile(), text);
}

void SetDeleteAtRestartAvailable(bool available) {
    g_DeleteAtRestartAvailable = available;
}

std::vector<fs::path> PendingRestartDeletions() {
    std::vector<fs::path> paths;
    for (const std::string &line : SplitLines(ReadTextFile(PendingFile()).value_or("")))
        if (!line.empty())
            paths.emplace_back(line);
    return paths;
}

void SimulateRestart() {
    std::error_code ec;
    for (const fs::path &path : PendingRestartDeletions())
        fs::remove(path, ec);
    fs::remove(PendingFile(), ec);
    fs::path wininit = WindowsFolder() / "WININIT.INI";
    std::optional<std::string> ini = ReadTextFile(wininit);
    if (!ini)
        return;
    bool inRename = false;
    for (const std::string &line : SplitLines(*ini)) {
        // Any other section header ends the renames. From "NUL=/tmp/a.dll" the text after the
        // first four characters is the path to delete.
        if (!line.empty() && line[0] == '[')
            inRename = line == "[rename]" || line == "[Rename]";
        else if (inRename && line.rfind("NUL=", 0) == 0)
            fs::remove(line.substr(4), ec);
    }
    fs::remove(wininit, ec);
}

} // namespace os
