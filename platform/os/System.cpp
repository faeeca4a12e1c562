#include "os/System.h"

#include "os/Files.h"

#include <cstdlib>
#include <sstream>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace os {

namespace {

std::string Environment(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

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
    fs::path file = (configHome.empty() ? home / ".config" : fs::path(configHome)) / "user-dirs.dirs";
    std::optional<std::string> text = ReadTextFile(file);
    if (!text)
        return "";
    std::istringstream lines(*text);
    const std::string key = "XDG_DOCUMENTS_DIR=";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0)
            value = home.string() + value.substr(5);
        return value;
    }
    return "";
}

} // namespace

std::uint64_t PhysicalMemoryBytes() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::string UserName() {
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return entry->pw_name;
    return Environment("USER");
}

fs::path ExecutablePath() {
    std::error_code ec;
    fs::path path = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : path;
}

fs::path DocumentsFolder() {
    fs::path home = HomeFolder();
    std::string documents = Environment("XDG_DOCUMENTS_DIR");
    if (documents.empty())
        documents = DocumentsFromUserDirs(home);
    if (!documents.empty() && fs::path(documents).is_absolute())
        return documents;
    return home / "Documents";
}

} // namespace os
