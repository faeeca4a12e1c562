/*
 * Supplies the input that makes a new game save itself in three scenes, then files those saves by
 * scene. The text of SaveMakingScript has to be played to its end first; KeepSceneSaves then reads
 * the save folder that game left behind. SceneSavePath is the one place that builds the file name,
 * so the code that keeps a save and the code that later looks for it agree. Failures come back as
 * text, with "" for success.
 */
#include "soak/SceneSaves.h"

#include "plugin/framework/SaveGameFile.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace soak {

namespace fs = std::filesystem;

// The scene number is the whole key: scene 21030 in folder "saves" gives "saves/scene-21030.sav".
fs::path SceneSavePath(const fs::path &folder, int scene) {
    return folder / ("scene-" + std::to_string(scene) + ".sav");
}

namespace {

// Escape opens the board, whose menu button opens the in-game menu; Save and
// the new-save slot write the save (its thumbnail taken over the next
// frames); Escape closes the menu and the board.
constexpr const char *kSaveHere = "+1500 key escape\n"
                                  "+800  move 80 40        # the board's menu button\n"
                                  "+100  press left\n"
                                  "+50   release left\n"
                                  "+800  move 400 319      # Save\n"
                                  "+100  press left\n"
                                  "+50   release left\n"
                                  "+800  move 285 177      # the new save\n"
                                  "+100  press left\n"
                                  "+50   release left\n"
                                  "+1500 key escape\n";

} // namespace

// Only the first event has a plain time, 5500; the later ones have a + offset. That lets the same
// kSaveHere steps be put in after each of the three scenes, and a longer wait in one place needs
// no other line changed.
std::string SaveMakingScript() {
    // The first piece is made a std::string because two character pointers cannot be joined with
    // +; the pieces after it are appended to that string.
    return std::string("# The soak's scene saves: a new game saved in the harbour, in the letter's\n"
                       "# close-up and in the lighthouse.\n"
                       "5500  move 432 223       # New Game\n"
                       "+100  press left\n"
                       "+50   release left\n"
                       "# The harbour (21030): Back ends the keeper's talk; the keeper's number\n"
                       "# dialled and sent closes the phone's keypad.\n"
                       "+5000 move 110 375       # Back\n"
                       "+100  press left\n"
                       "+50   release left\n"
                       "+500  move 82 303        # 0\n"
                       "+100  press left\n"
                       "+50   release left\n"
                       "+100  move 34 214        # 1\n"
                       "+100  press left\n"
                       "+50   release left\n"
                       "+100  move 127 214       # 3\n"
                       "+100  press left\n"
                       "+50   release left\n"
                       "+100  move 34 242        # 4\n"
                       "+100  press left\n"
                       "+50   release left\n"
                       "+100  move 41 186        # Send\n"
                       "+100  press left\n"
                       "+50   release left\n"
                       "+4500 move 400 300\n") +
           kSaveHere +
           "# The letter's close-up (21041): the letter unfolded, folded and put away.\n"
           "+500  move 364 342       # the pinned letter\n"
           "+100  press left\n"
           "+50   release left\n"
           "+7000 move 400 300       # the letter\n"
           "+100  press left\n"
           "+50   release left\n"
           "+500  move 776 576       # the close-up's back button: the letter folded\n"
           "+100  press left\n"
           "+50   release left\n"
           "+500  press right        # put away\n"
           "+50   release right\n" +
           kSaveHere +
           "# The lighthouse (21040), by the boat.\n"
           "+500  move 776 576       # the scene's back button\n"
           "+100  press left\n"
           "+50   release left\n"
           "+3000 move 660 405       # the boat\n"
           "+100  press left\n"
           "+50   release left\n"
           "+7500 move 400 300\n" +
           kSaveHere +
           "# The call that comes on the pier holds the board back: the window is\n"
           "# closed.\n"
           "+2000 close\n";
}

// Files are sorted by the scene in their header, not by the name the game gave them. Two saves of
// one scene end up as one file, the one visited last, and directory order is unspecified. A save
// that does not decode is passed over.
std::string KeepSceneSaves(const fs::path &gameSaves, const fs::path &folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    for (const auto &entry : fs::directory_iterator(gameSaves, error)) {
        if (entry.path().extension() != ".sav")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        if (const std::optional<SaveGameData> save = DecodeSaveFile(bytes))
            fs::copy_file(entry.path(), SceneSavePath(folder, save->header.scene),
                          fs::copy_options::overwrite_existing, error);
    }
    std::string missing;
    // What counts is the file being there at the end, so a copy that failed shows up here if no
    // earlier file of that name exists, and a save kept by a former run counts as present. With
    // 21040 and 21041 lacking, the message ends in "21040, 21041".
    for (int scene : kDemoScenes)
        if (!fs::exists(SceneSavePath(folder, scene)))
            missing += (missing.empty() ? "" : ", ") + std::to_string(scene);
    return missing.empty() ? "" : "the making of the scene saves saved no game of scene " + missing;
}

} // namespace soak
