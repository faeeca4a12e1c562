#pragma once
// What the player reads before it has a window: its own "player.ini" (full
// screen or windowed, the base composition, where the loose media folders
// are) and the game options.

#include "shared/GameOptions.h"
#include "shared/Screen.h"

#include <string>
#include <string_view>

struct PlayerRenderParams {
    bool fullScreen = true;
    std::string composition = "BaseCMO.cmo"; // inside the "Cmo" folder
    std::string dataRoot;                    // holds "Textures" and "Sounds", ends with "\"
    int bitDepth = 32;
    int width = kScreenWidth;
    int height = kScreenHeight;
};

// The longest composition name or data root kept, as the settings' buffers allow.
inline constexpr std::size_t kPlayerIniTokenMax = 259;

// Reads the text of a player.ini over params, the way "%d %s" and then "%s"
// read it: an integer (preset 0) whose non-zero means full screen, the
// composition, then the data root, which gets a closing "\" when it has none.
// Returns the number of fields of the first read: 2, 1, 0, or -1 when the text
// holds nothing. A name longer than kPlayerIniTokenMax (the data root with its
// "\") is passed over as if it were missing.
int ReadPlayerIni(std::string_view text, PlayerRenderParams &params);

// The application's LoadRenderParams: defaults (full screen, "BaseCMO.cmo",
// the program's folder as data root), "player.ini" of the current folder,
// then the options from Config.dat, whose bit depth becomes the application's
// until start-up detects the real one.
PlayerRenderParams LoadRenderParams(std::string_view exeFolder, CGameOptions &options);
