// The demo's playthrough (demo/playthrough.input) on the built game folder,
// on a stepped clock so that every run plays the same frames: its milestones
// appear in the log in order, nothing the game asks for is reported missing
// beyond the gaps listed below, the run ends with status 0, and each shot
// matches its reference picture in demo/expected/.
//
// Each issue that adds a section to the demo adds its milestones to
// kMilestones, its shots to the script and demo/expected/, and removes the
// gaps it fills from kKnownMissing.
//
// To write the reference pictures anew from a run, on purpose only:
//
//     MORVANE_UPDATE_EXPECTED=1 build/asan/tests/player_tests --gtest_filter='Playthrough.*'

#include "engine/VxImage.h"
#include "os/Files.h"
#include "shared/GameOptions.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kGameDir = MORVANE_GAME_DIR;
const fs::path kDemoDir = MORVANE_DEMO_DIR;
constexpr int kPlayerTimeLimitSeconds = 480;
// Milliseconds of game time per frame: 60 frames a second.
constexpr int kFrameMs = 16;
// Largest difference allowed in one colour channel of a shot's pixel.
constexpr int kChannelTolerance = 2;

// The slice's milestones in the order it plays them.
const std::vector<std::string> kMilestones = {
    // boot, the company intro and the pre-intro
    "----- Starting Morvane 2 version 1.0.0.11, ",
    "  Playing cinematic 'Intro_quarnell.bik'\n",
    ".Cmo loaded\n",
    "  Playing cinematic 'CI_PreIntro.bik'\n",
    "MorvaneBootInit: Done\n",
    // the level script's cinematic
    "  Starting cinematic playback 'CI1_Demo.bik'...",
    "done\n",
    // the title screen
    "  Warping from -1 to -3",
    // New Game: the harbour
    "  Warping from -1 to 21030",
    "Loaded 'harbour.cmo'",
    // the heroine in her coat and glasses on the quay
    "CNirelia::UpdateCurrentNirel: Nirel character change detected, going from '[No character]' to "
    "'Nirel2'\n",
    // the keeper's talk through the notepad, then a call from the keypad
    "StartDialog: starting dialog 'keeper_first' from script",
    "  Dialog 'keeper_first', concept 'kp_lantern' selected.",
    "StartDialog: dialog 'keeper_first' done.",
    "  Cellphone: Sending call, CellOut=1",
    // the letter pinned to the harbour wall, clicked: its close-up and back
    "  Activation item named 'pinned letter'\n",
    "  Warping from 21030 to 21041",
    "Loaded 'letter.cmo'",
    // from the quay on she wears her warm coat
    "CNirelia::UpdateCurrentNirel: Nirel character change detected, going from 'Nirel2' to 'Nirel'\n",
    "  Activation closeup item named 'letter'\n",
    "  Warping from 21041 to 21030",
    // the boat at the end of the quay, now that the letter is read: the
    // lighthouse
    "  Activation warp named 'boat'\n",
    "  Warping from 21030 to 21040",
    "Loaded 'lighthouse.cmo'",
    // she runs to the stairs, climbs them and takes a call on the landing
    "  Cellphone: Receiving call, CellIn=2\n",
    // the lighthouse's back button, lit from the start: its click goes back
    // to the harbour
    "  Warping from 21040 to 21030",
    // the lantern taken from the crates, which the heroine walked to
    "  Activation item named 'lantern'\n",
    // the phone from the board: the keeper called again, and he answers
    "  Cellphone: Sending call, CellOut=1",
    // the in-game menu: the save written, then loaded back
    "Saving game into slot '0', file name '",
    "  Warping from 21030 to 21030",
    // its Quit: the title screen, then Quit, Yes and the farewell picture
    "  Warping from 21030 to -3",
    "Shutting down CCKApplication.\n",
    "----- Stopping Morvane 2 version 1.0.0.11, ",
};

// What a log line says when a file the game asked for is not there.
const char *const kMissingMarkers[] = {
    "Could not load texture!", "has no texture",     "Unable to open bink",
    "Could not load image",    "couldn't open",      "Can't open",
    "Could not load file",     "Can't find",         "can't find",
    "wasn't loaded",           "was not loaded",     "Could not preload",
    "could not find sound",    "could not be found",
};

// Reports of files the demo does not have yet, each to be removed by the
// issue that adds the file.
const std::vector<const char *> kKnownMissing = {};

std::vector<std::string> UnexpectedMissingReports(const std::string &log) {
    std::vector<std::string> reports;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        bool missing = false;
        for (const char *marker : kMissingMarkers)
            missing = missing || line.find(marker) != std::string::npos;
        for (const char *known : kKnownMissing)
            missing = missing && line.find(known) == std::string::npos;
        if (missing)
            reports.push_back(line);
    }
    return reports;
}

// The shots the script asks for, in its order.
std::vector<std::string> ScriptShots(const std::string &script) {
    std::vector<std::string> shots;
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string time, event, name;
        if (words >> time >> event >> name && event == "shot")
            shots.push_back(name);
    }
    return shots;
}

// The save the in-game menu wrote: its scene, and a thumbnail of the scene
// alone. Where the menu's pages would stand, the picture holds hardly any of
// their dark slate.
::testing::AssertionResult IsHarbourSave(const std::vector<std::uint8_t> &bytes) {
    constexpr std::size_t kVersionBytes = 4, kSceneOffset = kVersionBytes + 64;
    constexpr int kSide = 128;
    constexpr std::size_t kThumbnailBytes = kSide * kSide * 4;
    auto word = [&](std::size_t at) {
        return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                         static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    };
    if (bytes.size() < kSceneOffset + 4 + kThumbnailBytes)
        return ::testing::AssertionFailure() << "the save holds " << bytes.size() << " bytes";
    if (word(0) != 10001 || word(kSceneOffset) != 21030)
        return ::testing::AssertionFailure() << "version " << word(0) << ", scene " << word(kSceneOffset);
    const std::size_t thumbnail = bytes.size() - kThumbnailBytes;
    int slate = 0, pixels = 0;
    // The pages' panel: (175, 91) to (625, 511) of the 800 x 600 frame.
    for (int y = 19; y <= 109; ++y)
        for (int x = 28; x <= 100; ++x) {
            const std::uint32_t pixel = static_cast<std::uint32_t>(word(thumbnail + 4 * (y * kSide + x)));
            const std::uint32_t r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
            slate += r < 0x50 && g < 0x58 && b < 0x68 && b >= r ? 1 : 0;
            ++pixels;
        }
    if (slate * 10 >= pixels)
        return ::testing::AssertionFailure() << slate << " of " << pixels << " pixels look like the menu";
    return ::testing::AssertionSuccess();
}

// A field of the save's record whose id (24 bytes, padded with NULs) is `id`,
// in any case: field 0 is the first int32 after the id.
std::optional<std::int32_t> SavedRecordField(const std::vector<std::uint8_t> &bytes, const std::string &id,
                                             int field) {
    constexpr std::size_t kIdBytes = 24;
    std::vector<std::uint8_t> key(kIdBytes, 0);
    std::copy(id.begin(), id.end(), key.begin());
    const auto sameLetter = [](std::uint8_t a, std::uint8_t b) { return std::tolower(a) == std::tolower(b); };
    const auto found = std::search(bytes.begin(), bytes.end(), key.begin(), key.end(), sameLetter);
    const std::size_t at = static_cast<std::size_t>(found - bytes.begin()) + kIdBytes + 4 * field;
    if (found == bytes.end() || at + 4 > bytes.size())
        return std::nullopt;
    return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                     static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

::testing::AssertionResult MatchesReference(const fs::path &shot, const fs::path &reference) {
    std::optional<VxImage> actual = VxLoadImageFile(shot);
    std::optional<VxImage> expected = VxLoadImageFile(reference);
    if (!actual || !expected)
        return ::testing::AssertionFailure() << "cannot read " << (actual ? reference : shot);
    if (actual->width != expected->width || actual->height != expected->height)
        return ::testing::AssertionFailure()
               << shot.filename() << " is " << actual->width << "x" << actual->height << ", its reference "
               << expected->width << "x" << expected->height;
    int differing = 0;
    for (int y = 0; y < actual->height; ++y)
        for (int x = 0; x < actual->width; ++x)
            for (int shift = 0; shift <= 16; shift += 8) {
                const int a = static_cast<int>((actual->At(x, y) >> shift) & 0xFF);
                const int e = static_cast<int>((expected->At(x, y) >> shift) & 0xFF);
                if (std::abs(a - e) > kChannelTolerance) {
                    ++differing;
                    break;
                }
            }
    if (differing > 0)
        return ::testing::AssertionFailure()
               << shot.filename() << ": " << differing << " pixels differ from " << reference;
    return ::testing::AssertionSuccess();
}

TEST(Playthrough, PlaysTheSliceInOrderWithNothingMissing) {
    testing_support::TempFolder folder;
    const fs::path game = folder.Path() / "game";
    fs::copy(kGameDir, game, fs::copy_options::recursive);
    fs::remove(game / "debug.log");
    fs::remove_all(game / "Morvane 2 Demo Saves");
    fs::remove_all(game / "ScreenShot");
    fs::create_directory(game / "Morvane 2 Demo Saves");
    // Subtitles on, so that the cinematics' shots show them; the detail level
    // fixed, whatever the machine's speed.
    CGameOptions options;
    options.SetSubtitles(1);
    options.SetDetailLevel(2);
    ASSERT_TRUE(os::WriteFileAtomic(game / "Morvane 2 Demo Saves" / "Config.dat", options.ConfigBytes()));
    const fs::path shots = folder.Path() / "shots";
    fs::create_directory(shots);

    const fs::path script = kDemoDir / "playthrough.input";
    const std::string command =
        "cd '" + game.string() + "' && MORVANE_RUNTIME_DIR='" + (folder.Path() / "run").string() +
        "' MORVANE_WINDOW=headless MORVANE_STEPPED_CLOCK=" + std::to_string(kFrameMs) + " MORVANE_SHOTS='" +
        shots.string() + "' MORVANE_SHOTS_EVERY=1000000000 MORVANE_INPUT_SCRIPT='" + script.string() +
        "' timeout -k 10 " + std::to_string(kPlayerTimeLimitSeconds) + " ./player > output.txt 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << os::ReadTextFile(game / "output.txt").value_or("");

    const std::string log = os::ReadTextFile(game / "debug.log").value_or("");
    std::size_t at = 0;
    for (const std::string &milestone : kMilestones) {
        const std::size_t found = log.find(milestone, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: \"" << milestone << "\"\n" << log;
        at = found + milestone.size();
    }
    EXPECT_EQ(log.find("Received WM_QUIT message."), std::string::npos)
        << "the input script's close ended it";
    // Played as a person plays it, the demo asserts nothing, no block fails
    // and nothing reports on every frame.
    for (const char *fault : {"Assert", "returned error", "ActivateAnimationDebug", "perso:Figure "})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    for (const std::string &report : UnexpectedMissingReports(log))
        ADD_FAILURE() << "reported missing: " << report;

    // What the in-game menu and Ctrl+A left in the game folder.
    const std::optional<std::vector<std::uint8_t>> save =
        os::ReadFile(game / "Morvane 2 Demo Saves" / "save0000.sav");
    ASSERT_TRUE(save.has_value());
    EXPECT_TRUE(IsHarbourSave(*save));
    // The harbour's scripts read the tables and wrote what they found: its
    // records agree (the rope and its film with the harbour visited), and the
    // keeper's talk about the lantern opened the one about the letter.
    EXPECT_EQ(SavedRecordField(*save, "harbour_checked", 0), 1);
    EXPECT_EQ(SavedRecordField(*save, "keeper_letter_read", 0), 1);
    EXPECT_EQ(SavedRecordField(*save, "Kp_Letter", 1), 1);
    // Read in the inventory's close-up, the letter stayed in her hand until
    // the right click that the letter's scene caught put it away (the save
    // leaves out the states at 0).
    EXPECT_EQ(SavedRecordField(*save, "letter_put_away", 0), 1);
    EXPECT_EQ(SavedRecordField(*save, "letter_in_hand", 0).value_or(0), 0);
    // Back from the lighthouse she phoned the keeper from the board, and he
    // answered.
    EXPECT_EQ(SavedRecordField(*save, "keeper_phoned", 0), 1);
    // The lighthouse's ball, 14 degrees off its camera's axis (12 seen from
    // above), is inside a 40-degree cone and outside a flat 20-degree one.
    EXPECT_EQ(SavedRecordField(*save, "lighthouse_lookout", 0), 1);
    // Around the heroine's call the companion sat, lay down and stood up
    // again, back in the posture it had before.
    EXPECT_EQ(SavedRecordField(*save, "companion_sat", 0), 1);
    EXPECT_EQ(SavedRecordField(*save, "companion_lay", 0), 2);
    EXPECT_EQ(SavedRecordField(*save, "companion_rested", 0), 1);
    // Out of sight when she arrived, it stretched there and came out; back
    // at the harbour the figure turned to her.
    EXPECT_EQ(SavedRecordField(*save, "companion_came", 0), 1);
    EXPECT_EQ(SavedRecordField(*save, "figure_greeted", 0), 1);
    // The figure's prints were set up, the chime's wave trimmed, the pier's
    // far end closed off and opened again by the harbourmaster's call, the
    // pier lamp's script restarted, the mirror floor's corner mapped and the
    // pan held while the heroine was on the stairs.
    for (const char *state :
         {"figure_prints_set", "harbour_chime_trimmed", "pier_gate_closed", "pier_gate_open",
          "pier_lamp_rebooted", "corner_floor_mapped", "lighthouse_pan_held", "lighthouse_pan_tried",
          "lighthouse_call_faded", "railing_lantern_lit", "railing_masked", "lamp_shadow_cast"})
        EXPECT_EQ(SavedRecordField(*save, state, 0), 1) << state;
    // On the landing after the call the heroine was free, led by the mouse
    // and found under the cursor through her collision group; her detection
    // and walk were set to their usual values and she climbed the lamp
    // ladder; in a cutscene she walked the landing's path, bent at its
    // middle point, and back; sent to the landing's far end she reached it,
    // stopped and came back to the stairs' top.
    for (const char *state :
         {"heroine_free_after_call", "heroine_led_by_mouse", "heroine_pointed_at", "heroine_walk_tuned",
          "lamp_ladder_climbed", "landing_walk_led", "landing_path_bent", "landing_path_walked",
          "landing_walk_done", "landing_end_reached", "heroine_back_at_stairs"})
        EXPECT_EQ(SavedRecordField(*save, state, 0), 1) << state;
    const std::optional<VxImage> screenshot = VxLoadImageFile(game / "ScreenShot" / "ScreenShot00000.JPG");
    ASSERT_TRUE(screenshot.has_value());
    EXPECT_EQ(screenshot->width, 800);
    EXPECT_EQ(screenshot->height, 600);

    const std::vector<std::string> names = ScriptShots(os::ReadTextFile(script).value_or(""));
    EXPECT_FALSE(names.empty());
    const bool update = std::getenv("MORVANE_UPDATE_EXPECTED") != nullptr;
    std::set<std::string> referenced;
    for (const std::string &name : names) {
        const fs::path shot = shots / (name + ".png");
        const fs::path reference = kDemoDir / "expected" / (name + ".png");
        referenced.insert(reference.filename().string());
        ASSERT_TRUE(fs::exists(shot)) << name;
        if (update) {
            fs::create_directories(reference.parent_path());
            fs::copy_file(shot, reference, fs::copy_options::overwrite_existing);
            continue;
        }
        EXPECT_TRUE(MatchesReference(shot, reference));
    }
    // No reference is left over from a shot the script no longer takes.
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(kDemoDir / "expected", error))
        EXPECT_TRUE(referenced.contains(entry.path().filename().string())) << entry.path();
}

} // namespace
