#include "os/Runtime.h"

#include <cstdlib>
#include <string>
#include <system_error>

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

} // namespace

fs::path RuntimeFolder() {
    fs::path folder = g_RuntimeOverride ? *g_RuntimeOverride : DefaultRuntimeFolder();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
        if (!fs::is_directory(folder, ec))
            return {};
    }
    return folder;
}

void SetRuntimeFolder(std::optional<fs::path> folder) {
    g_RuntimeOverride = std::move(folder);
}

} // namespace os
