#pragma once
// Pictures of the presented frames, for people watching a run: one named
// picture when asked for (the input script's "shot NAME"), and a numbered one
// every MORVANE_SHOTS_EVERY presented frames (30 when unset) while
// MORVANE_SHOTS names a folder. Pictures go to MORVANE_SHOTS when it is set,
// else to "Shots" in the current folder (the game folder). Every window back
// end presents through Window::Present, which hands each frame here.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace os {

// Whether a name can be a shot's file name: letters, digits, "-", "_" and
// inner points, at most 64 characters, so that it stays in the shots folder.
bool IsShotName(std::string_view name);
// The next presented frame is saved as NAME.png (names that are not shot
// names are ignored).
void RequestShot(std::string_view name);
std::filesystem::path ShotsFolder();

// Called for every presented 32-bit frame (0xAARRGGBB, alpha ignored).
void SaveShotsOfFrame(std::span<const std::uint32_t> pixels, int width, int height);
// Writes the frame as an opaque PNG; false when it cannot be written.
bool SaveFramePng(const std::filesystem::path &file, std::span<const std::uint32_t> pixels, int width,
                  int height);

// Forgets requests and the frame count, and reads the variables again (tests).
void ResetShots();

} // namespace os
