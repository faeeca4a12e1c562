#pragma once
// The two desktop settings the game switches off while it runs: the screen
// saver and sticky keys. They are kept as recorded state in the runtime folder
// (shared by every process of the user, as the desktop is), so a test can see
// what a program left behind.

#include <cstdint>

namespace os {

// Sticky-keys flags: the feature, its hot key and their options. The record
// the game saves and puts back is these flags.
inline constexpr std::uint32_t kStickyKeysOn = 0x1;
inline constexpr std::uint32_t kStickyKeysAvailable = 0x2;
inline constexpr std::uint32_t kStickyKeysHotKeyActive = 0x4;
// What a desktop starts with before anyone changed it: available, hot key on,
// with confirmation, sound, indicator and the usual two-key options.
inline constexpr std::uint32_t kStickyKeysDefault = 0x1FA;

struct DesktopSettings {
    bool screenSaverActive = true;
    std::uint32_t stickyKeys = kStickyKeysDefault;
    bool operator==(const DesktopSettings &) const = default;
};

bool GetScreenSaverActive();
void SetScreenSaverActive(bool active);
std::uint32_t GetStickyKeys();
void SetStickyKeys(std::uint32_t flags);

DesktopSettings GetDesktopSettings();
void SetDesktopSettings(const DesktopSettings &settings);

// Puts these settings back when the process ends through exit() or a return
// from main before DisarmDesktopRestoreAtExit: the program restores them on
// every way it ends, including an exit() from deep inside the game.
void ArmDesktopRestoreAtExit(const DesktopSettings &saved);
void DisarmDesktopRestoreAtExit();

} // namespace os
