#pragma once
// The player's entry point, apart from main() so that tests can run it whole.

#include "player/PlayerEngine.h"

#include <filesystem>
#include <memory>
#include <string_view>

// The page opened after the game was left through the exit screen's web button.
inline constexpr const char *kPlayerWebPage = "https://morvane.example.org/";

// Runs the player: start-up, the main loop until a quit, shut-down. exeFolder
// is the program's folder (the running program's when empty); windowNote, when
// not empty, is logged once the window exists (why it is not the wanted one).
// Returns the program's exit code.
int PlayerMain(std::string_view commandLine, std::unique_ptr<CPlayerEngine> engine,
               const std::filesystem::path &exeFolder = {}, std::string_view windowNote = {});
