#include "os/Runtime.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace os {

namespace {

std::optional<fs::path> g_RuntimeOverride;

fs::path DefaultRuntimeFolder() {
    if (const char *dir = std::getenv("MORVANE_RUNTIME_DIR"); dir && *dir)
        return dir;
    if (const char *dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir && fs::path(dir).is_absolute())
        return fs::path(dir) / "morvane";
    std::error_code ec;
    fs::path temporary = fs::temp_directory_path(ec);
    if (ec)
        temporary = "/tmp";
    return temporary / ("morvane-" + std::to_string(::geteuid()));
}

// The folder holds lock files and settings that other programs of the user
// trust: it must be a real folder of this user that no one else can write in
// (a folder in the shared temporary folder could have been made by anyone).
bool IsPrivateFolder(const fs::path &folder) {
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

fs::path RuntimeFolder() {
    fs::path folder = g_RuntimeOverride ? *g_RuntimeOverride : DefaultRuntimeFolder();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    return IsPrivateFolder(folder) ? folder : fs::path();
}

void SetRuntimeFolder(std::optional<fs::path> folder) {
    g_RuntimeOverride = std::move(folder);
}

} // namespace os
