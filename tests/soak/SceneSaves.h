#pragma once
// The saves a seed can start from, one of each scene of the demo, made by the
// game itself: a fixed script plays a new game through the harbour, the
// letter's close-up and the lighthouse and saves in each through the in-game
// menu, as a player would; each save is then kept under its scene's name.

#include <array>
#include <filesystem>
#include <string>

namespace soak {

// The harbour, the lighthouse and the letter's close-up.
inline constexpr std::array kDemoScenes = {21030, 21040, 21041};

// Where the save of a scene is kept in a folder of scene saves.
std::filesystem::path SceneSavePath(const std::filesystem::path &folder, int scene);

// The input script that makes the saves.
std::string SaveMakingScript();

// Copies each save of the game's save folder to folder under its scene's
// name; "" when every demo scene has one, else what is missing.
std::string KeepSceneSaves(const std::filesystem::path &gameSaves, const std::filesystem::path &folder);

} // namespace soak
