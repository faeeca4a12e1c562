/*
 * Stores the settings as key=value lines in a file that is read afresh for every query and written
 * whole for every change, so no copy is cached in the process. Besides that, one set of settings
 * can be armed in memory, which an exit handler writes back when the process ends normally.
 */
#include "os/Desktop.h"

#include "os/Files.h"
#include "os/Runtime.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace os {

namespace {

// A small text file: "screensaver=1" and "stickykeys=506".
fs::path SettingsFile() {
    fs::path folder = RuntimeFolder();
    return folder.empty() ? fs::path() : folder / "desktop-settings";
}

DesktopSettings Read() {
    DesktopSettings settings;
    fs::path file = SettingsFile();
    // Without a runtime folder there is no record: reading gives the defaults and writing does
    // nothing.
    if (file.empty())
        return settings;
    std::optional<std::vector<std::uint8_t>> bytes = ReadFileHead(file, 4096);
    if (!bytes)
        return settings;
    std::istringstream lines(std::string(bytes->begin(), bytes->end()));
    for (std::string line; std::getline(lines, line);) {
        std::size_t equals = line.find('=');
        // Lines without an equals sign and unknown keys are passed over, and the next Write drops
        // them, since it puts out just the two known keys.
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        // Text without digits reads as 0. "stickykeys=506" gives 506, which is 0x1FA, the default
        // flags.
        unsigned long value = std::strtoul(line.c_str() + equals + 1, nullptr, 10);
        if (key == "screensaver")
            settings.screenSaverActive = value != 0;
        else if (key == "stickykeys")
            settings.stickyKeys = static_cast<std::uint32_t>(value);
    }
    return settings;
}

void Write(const DesktopSettings &settings) {
    fs::path file = SettingsFile();
    if (file.empty())
        return;
    std::string text = "screensaver=" + std::to_string(settings.screenSaverActive ? 1 : 0) +
                       "\nstickykeys=" + std::to_string(settings.stickyKeys) + "\n";
    WriteFileAtomic(file, text);
}

struct ExitRestore {
    bool armed = false;
    bool registered = false;
    DesktopSettings saved;
};

ExitRestore &Restore() {
    static ExitRestore restore;
    return restore;
}

void RestoreAtExit() {
    ExitRestore &restore = Restore();
    // An exit handler cannot be unregistered, so disarming only clears this flag and the handler
    // then does nothing.
    if (restore.armed) {
        restore.armed = false;
        Write(restore.saved);
    }
}

} // namespace

bool GetScreenSaverActive() {
    return Read().screenSaverActive;
}

void SetScreenSaverActive(bool active) {
    // The file holds both settings, so the other one is read first and written back unchanged.
    DesktopSettings settings = Read();
    settings.screenSaverActive = active;
    Write(settings);
}

std::uint32_t GetStickyKeys() {
    return Read().stickyKeys;
}

void SetStickyKeys(std::uint32_t flags) {
    DesktopSettings settings = Read();
    settings.stickyKeys = flags;
    Write(settings);
}

DesktopSettings GetDesktopSettings() {
    return Read();
}

void SetDesktopSettings(const DesktopSettings &settings) {
    Write(settings);
}

void ArmDesktopRestoreAtExit(const DesktopSettings &saved) {
    ExitRestore &restore = Restore();
    restore.saved = saved;
    restore.armed = true;
    // Registered once for the process. Arming again only replaces the saved settings, so the
    // latest ones are restored.
    if (!restore.registered) {
        restore.registered = true;
        std::atexit(RestoreAtExit);
    }
}

void DisarmDesktopRestoreAtExit() {
    Restore().armed = false;
}

} // namespace os
