// The soak's watches, fed by hand: each must report the fault it is for and
// stay quiet on the play that only looks like it.

#include "soak/SoakWatch.h"
#include "soak/RandomPlayer.h"
#include "soak/SceneSaves.h"
#include "soak/SoakStart.h"

#include "os/HeadlessWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using soak::RepeatedLineWatch;
using soak::StuckWatch;

// Feeds one pass a line for `passes` passes, with `every`-th pass left out.
std::string Feed(RepeatedLineWatch &watch, const std::string &text, int passes, int every = 0) {
    std::string fault;
    for (int pass = 1; pass <= passes && fault.empty(); ++pass)
        fault = watch.Pass(every != 0 && pass % every == 0 ? "" : text);
    return fault;
}

TEST(RepeatedLineWatch, ReportsALineWrittenOnMostPassesOnly) {
    struct Case {
        const char *name;
        std::string text;
        int passes, every;
        bool fault;
    } cases[] = {
        {"every pass", "Error: no mouth\n", 20, 0, true},
        {"every pass with a counter", "Frame 1 late\n", 20, 0, true},
        {"most passes", "Error: no mouth\n", 20, 5, true},
        {"every other pass", "Error: no mouth\n", 40, 2, false},
        {"not for long enough", "Error: no mouth\n", 7, 0, false},
        {"the figure's animation report", "perso:Figure   anim:Walk   frame:1.25\n", 40, 0, true},
    };
    for (const Case &c : cases) {
        RepeatedLineWatch watch(10, 8);
        EXPECT_EQ(!Feed(watch, c.text, c.passes, c.every).empty(), c.fault) << c.name;
    }
}

TEST(RepeatedLineWatch, JoinsALineSplitBetweenPasses) {
    RepeatedLineWatch watch(10, 8);
    std::string fault = watch.Pass("Looking for");
    // Each pass ends the line the pass before began, and begins the next.
    for (int pass = 0; pass < 20 && fault.empty(); ++pass)
        fault = watch.Pass(" the disc\nLooking for");
    EXPECT_NE(fault.find("\"Looking for the disc\""), std::string::npos) << fault;
}

TEST(RepeatedLineWatch, DigitsOfALineReadAsOneNumber) {
    EXPECT_EQ(soak::LineShape("frame:12.50 at 3"), "frame:#.# at #");
    EXPECT_EQ(soak::LineShape(""), "");
}

StuckWatch::Sample Heroine(const char *animation, float x, float facing = 1.0f) {
    StuckWatch::Sample sample;
    sample.animation = animation;
    sample.x = x;
    sample.facing[0] = facing;
    sample.longestAnimationMs = 1000.0f;
    return sample;
}

TEST(StuckWatch, ReportsAWalkOrTurnHeldInPlaceLongerThanAnyAnimation) {
    struct Case {
        const char *name, *animation;
        bool moves, turns, fault;
    } cases[] = {
        {"walking in place", "Walk", false, false, true},
        {"turning on the spot, unturned", "TurnLeft", false, false, true},
        {"walking along", "Walk", true, false, false},
        {"turning round", "HalfTurn", false, true, false},
        {"standing idle", "Idle", false, false, false},
        {"on the phone", "PhoneAtEar", false, false, false},
    };
    for (const Case &c : cases) {
        StuckWatch watch;
        std::string fault;
        for (std::uint32_t ms = 0; ms <= 3000 && fault.empty(); ms += 100) {
            const float step = static_cast<float>(ms) / 1000.0f;
            fault = watch.Pass(ms, Heroine(c.animation, c.moves ? step : 0.0f, c.turns ? 1.0f - step : 1.0f));
        }
        EXPECT_EQ(!fault.empty(), c.fault) << c.name << ": " << fault;
    }
}

TEST(StuckWatch, ToleratesAHoldShorterThanTheLongestAnimation) {
    StuckWatch watch;
    for (std::uint32_t ms = 0; ms <= 1900; ms += 100)
        EXPECT_EQ(watch.Pass(ms, Heroine("Stop", 0.0f)), "") << ms;
    // She moves on, then holds again: the hold counts from then.
    EXPECT_EQ(watch.Pass(2000, Heroine("Walk", 1.0f)), "");
    for (std::uint32_t ms = 2100; ms <= 3900; ms += 100)
        EXPECT_EQ(watch.Pass(ms, Heroine("Walk", 1.0f)), "") << ms;
}

// The random player's lines must be a script the headless window plays, in
// time order, the same for the same seed.
TEST(RandomPlayer, WritesAReplayableScriptTheSameForTheSameSeed) {
    const std::vector<soak::Target> targets = {{300, 200, 560, 240}, {0, 0, 800, 600}};
    const auto play = [&](std::uint64_t seed) {
        soak::RandomPlayer player(seed);
        std::string text;
        std::uint32_t now = 0;
        for (int action = 0; action < 400; ++action) {
            const std::vector<std::string> lines = action % 50 == 49
                                                       ? player.QuitAttempt(now, action % 100 == 49)
                                                       : player.NextAction(now, targets);
            for (const std::string &line : lines) {
                text += line + "\n";
                now = static_cast<std::uint32_t>(std::stoul(line));
            }
        }
        return text;
    };
    const std::string script = play(7);
    EXPECT_EQ(script, play(7));
    EXPECT_NE(script, play(8));
    std::string error;
    const std::optional<os::InputScript> parsed = os::ParseInputScript(script, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_GT(parsed->events.size(), 400u);
}

// Under keyboard control the title screen hears no click: each of its quit
// attempts also takes the cursor down to Quit Game by the arrows, presses
// Enter for the button, then Left and Enter for the popup's Yes.
TEST(RandomPlayer, QuitsTheTitleScreenByKeysToo) {
    soak::RandomPlayer player(4);
    for (std::uint32_t now : {120000u, 130000u}) {
        std::vector<std::string> events;
        for (const std::string &line : player.QuitAttempt(now, true))
            events.push_back(line.substr(line.find(' ') + 1));
        const auto down = std::find(events.begin(), events.end(), "key down");
        ASSERT_NE(down, events.end());
        EXPECT_GE(std::count(down, events.end(), "key down"), 6);
        EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
                  (std::vector<std::string>{"key enter", "key left", "key enter"}));
    }
}

// An item held in a scene whose script waits to see it put away leaves the
// hand by a right click alone: every third in-game quit attempt gives one;
// the title screen's attempts have no use for it.
TEST(RandomPlayer, EveryThirdInGameQuitAttemptRightClicksFirst) {
    for (const bool onTitleScreen : {false, true}) {
        soak::RandomPlayer player(5);
        std::uint32_t now = 0;
        std::vector<bool> rightClicks;
        for (int attempt = 0; attempt < 6; ++attempt) {
            bool right = false;
            for (const std::string &line : player.QuitAttempt(now, onTitleScreen)) {
                now = static_cast<std::uint32_t>(std::stoul(line));
                right = right || line.find(" press right") != std::string::npos;
            }
            rightClicks.push_back(right);
        }
        EXPECT_EQ(rightClicks, onTitleScreen ? std::vector<bool>(6, false)
                                             : (std::vector<bool>{false, false, true, false, false, true}));
    }
}

// A start is read back from the words it is written as, and from the script
// that names it; anything else is no start.
TEST(SoakStart, ReadsBackWhatItWrites) {
    using Kind = soak::Start::Kind;
    for (const soak::Start start :
         {soak::Start{Kind::Title, 0}, soak::Start{Kind::NewGame, 0}, soak::Start{Kind::Save, 21040}}) {
        EXPECT_EQ(soak::ParseStart(soak::StartName(start)), start) << soak::StartName(start);
    }
    for (const char *text : {"", "save", "save:", "save:-3", "save:21040x", "save: 21040", "New", "load:1"})
        EXPECT_EQ(soak::ParseStart(text), std::nullopt) << text;
    EXPECT_EQ(soak::DefaultStart(7).kind, Kind::NewGame);
    EXPECT_EQ(soak::DefaultStart(8).kind, Kind::Title);

    const std::filesystem::path script = std::filesystem::path(testing::TempDir()) / "soak-start.input";
    std::ofstream(script) << "# The soak's random play of seed 3\n# start save:21041\n5500 move 1 1\n";
    EXPECT_EQ(soak::ScriptStart(script), (soak::Start{Kind::Save, 21041}));
    std::ofstream(script) << "5500 move 1 1\n";
    EXPECT_EQ(soak::ScriptStart(script), std::nullopt);
}

// The fixed scripts are scripts the headless window plays.
TEST(SoakStart, TheSaveMakingAndLoadingLinesAreAScript) {
    std::string error;
    EXPECT_TRUE(os::ParseInputScript(soak::SaveMakingScript(), error)) << error;
    std::string load;
    for (const std::string &line : soak::RandomPlayer(1).LoadNewestSave(0))
        load += line + "\n";
    EXPECT_TRUE(os::ParseInputScript(load, error)) << error;
}

} // namespace
