/*
 * Reports facts about the machine and its user: memory, processor speed, system version, user
 * name, executable path and documents folder. They come from sysconf, uname, the password
 * database, /proc and the environment, and are looked up again on each call. All but the user name
 * can be replaced through a setter that fills an optional global, which its getter checks first.
 * Passing nullopt to the setter brings the real value back.
 */
#include "os/System.h"

#include "os/Files.h"

#include <cstdlib>
#include <sstream>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace os {

namespace {

// An unset variable and one set to nothing look the same to callers, who test for empty.
std::string Environment(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

// HOME wins over the password entry of the effective user, and the root folder is the last resort,
// so the result is never empty.
fs::path HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty())
        return home;
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" in user-dirs.dirs; only $HOME is expanded there.
std::string DocumentsFromUserDirs(const fs::path &home) {
    std::string configHome = Environment("XDG_CONFIG_HOME");
    // An empty XDG_CONFIG_HOME counts as unset and leads to .config in the home folder.
    fs::path file = (configHome.empty() ? home / ".config" : fs::path(configHome)) / "user-dirs.dirs";
    std::optional<std::string> text = ReadTextFile(file);
    if (!text)
        return "";
    std::istringstream lines(*text);
    const std::string key = "XDG_DOCUMENTS_DIR=";
    for (std::string line; std::getline(lines, line);) {
        // The key must start the line, so commented-out or indented entries are passed over, and
        // the first match decides.
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Replaces the five characters of "$HOME" and keeps the rest: with home /home/u,
        // "$HOME/Documents" becomes "/home/u/Documents".
        if (value.rfind("$HOME", 0) == 0)
            value = home.string() + value.substr(5);
        return value;
    }
    return "";
}

std::optional<fs::path> g_DocumentsOverride;
std::optional<int> g_ProcessorOverride;
std::optional<std::uint64_t> g_MemoryOverride;
std::optional<fs::path> g_ExecutableOverride;
std::optional<SystemVersion> g_VersionOverride;

// "cpu MHz : 2599.998" in /proc/cpuinfo, first processor.
int ProcessorFromCpuInfo() {
    std::optional<std::vector<std::uint8_t>> bytes = ReadFileHead("/proc/cpuinfo", 1 << 20);
    if (!bytes)
        return 0;
    std::istringstream lines(std::string(bytes->begin(), bytes->end()));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("cpu MHz", 0) != 0)
            continue;
        std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            return 0;
        double mhz = std::strtod(line.c_str() + colon + 1, nullptr);
        // The fraction is cut off, so 2599.998 gives 2599. The range test comes before the cast
        // because converting a double too large for int is undefined; 0 means unknown.
        return mhz > 0 && mhz < 1e6 ? static_cast<int>(mhz) : 0;
    }
    return 0;
}

} // namespace

std::uint64_t PhysicalMemoryBytes() {
    if (g_MemoryOverride)
        return *g_MemoryOverride;
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Both factors are widened before multiplying, so the product is computed in 64 bits even
    // where long has 32.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::string UserName() {
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return entry->pw_name;
    return Environment("USER");
}

fs::path ExecutablePath() {
    if (g_ExecutableOverride)
        return *g_ExecutableOverride;
    std::error_code ec;
    // The link /proc/self/exe points to the running program; if it cannot be read the result is an
    // empty path.
    fs::path path = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : path;
}

fs::path DocumentsFolder() {
    if (g_DocumentsOverride)
        return *g_DocumentsOverride;
    fs::path home = HomeFolder();
    std::string documents = Environment("XDG_DOCUMENTS_DIR");
    // The variable goes before the user-dirs file, which is consulted only when the variable is
    // empty.
    if (documents.empty())
        documents = DocumentsFromUserDirs(home);
    // A relative path from either source is refused in favour of Documents in the home folder; a
    // relative variable does not lead to a look at the file.
    if (!documents.empty() && fs::path(documents).is_absolute())
        return documents;
    return home / "Documents";
}

void SetDocumentsFolder(std::optional<fs::path> folder) {
    g_DocumentsOverride = std::move(folder);
}

int ProcessorFrequencyMHz() {
    return g_ProcessorOverride ? *g_ProcessorOverride : ProcessorFromCpuInfo();
}

void SetProcessorFrequencyMHz(std::optional<int> megahertz) {
    g_ProcessorOverride = megahertz;
}

void SetPhysicalMemoryBytes(std::optional<std::uint64_t> bytes) {
    g_MemoryOverride = bytes;
}

void SetExecutablePath(std::optional<fs::path> path) {
    g_ExecutableOverride = std::move(path);
}

SystemVersion GetSystemVersion() {
    if (g_VersionOverride)
        return *g_VersionOverride;
    SystemVersion version;
    utsname name{};
    if (::uname(&name) == 0) {
        // "6.1.0-18-amd64": major, minor, then the patch level as build.
        int *parts[] = {&version.major, &version.minor, &version.build};
        const char *at = name.release;
        // Each number stops at its first non-digit, and only a point leads on to the next part.
        // "6.1.0-18-amd64" gives 6, 1 and 0; "6.1-x" ends after 1 and leaves build at its default.
        // Values are held within 0 to 0xFFFF.
        for (int *part : parts) {
            char *end = nullptr;
            long value = std::strtol(at, &end, 10);
            // No digits were read here, so this part and the later ones keep their defaults.
            if (end == at)
                break;
            *part = static_cast<int>(value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value);
            at = *end == '.' ? end + 1 : end;
            if (*end != '.')
                break;
        }
    }
    return version;
}

void SetSystemVersion(std::optional<SystemVersion> version) {
    g_VersionOverride = std::move(version);
}

} // namespace os
