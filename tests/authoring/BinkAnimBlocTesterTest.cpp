/*
 * Drives the block that plays a video by name, one frame per step, and checks where its sprite
 * lands, how it scrolls, and what happens to bad names. The fixture encodes tiny videos into the
 * folder the block reads, one with a crop file beside it and one without. Tester builds a block
 * with its name and position, the first Step with 0 starts it, and later steps advance it. The
 * last test feeds the crop file reader plain text, with no block involved.
 */
#include "AuthoringFixture.h"
#include "plugin/authoring/SceneCleanerFiles.h"
#include "plugin/authoring/blocks/Blocks.h"

#include "../framework/BlockHarness.h"

#include "engine/CK2dEntity.h"
#include "engine/CKInputManager.h"
#include "video/VideoFile.h"

#include <gmock/gmock.h>

#include <climits>

namespace {

// A file below a fixture folder (a path join, which GCC's bounds checks
// follow without the false alarms string concatenation raises here).
std::string Under(const char *folder, const char *file) {
    return (std::filesystem::path(folder) / file).generic_string();
}

using authoring_test::AuthoringTest;
using namespace block_harness;

constexpr const char *kBinks = "Graphique/Animes blocs(AB)/Binks_finaux/";

// Encodes three frames of one colour at the given size. The bytes are returned as a string because
// WriteFile takes its content as text.
std::string Video(std::uint32_t width, std::uint32_t height) {
    video::VideoContent content;
    content.Width = width;
    content.Height = height;
    content.FrameRate = 10;
    for (int f = 0; f < 3; ++f)
        content.Frames.push_back({std::vector<std::uint32_t>(std::size_t{width} * height, 0xFF00FF00u)});
    const std::vector<std::uint8_t> bytes = video::EncodeVideo(content);
    return std::string(bytes.begin(), bytes.end());
}

class BinkTester : public AuthoringTest {
protected:
    void SetUp() override {
        AuthoringTest::SetUp();
        WriteFile(Under(kBinks, "ab11510-01.bik"), Video(40, 20));
        WriteFile(Under(kBinks, "ab11510-01.txt"), "crop\nab11510-01 bik 120, 60\n");
        // Has no crop file, so its position depends on the block's parameters alone.
        WriteFile(Under(kBinks, "wb21020.bik"), Video(8, 4));
    }
    // Leaves both coordinates at -1 unless told otherwise, which lets the crop file decide the
    // position when there is one.
    CKBehavior *Tester(const char *name, int x = -1, int y = -1) {
        CKBehavior *block = m_Blocks.Make(FillBehaviorBinkAnimBlocTesterDecl);
        SetText(block, 2, name);
        SetInt(block, 3, x);
        SetInt(block, 4, y);
        return block;
    }
    CKSprite *VideoSprite(const char *name) { return Find<CKSprite>(name, CKCID_SPRITE); }
    Blocks m_Blocks{m_Context};
};

TEST_F(BinkTester, TheDefaultsPlayTheVideoWhereItsCropFileSays) {
    CKBehavior *block = Tester("ab11510-01");
    // Asking for the next frame means that the video is open and playing; the refused names
    // further down return CKBR_OK instead.
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    ASSERT_NE(Find<CKSprite>("sc11510-0.jpg", CKCID_SPRITE), nullptr);
    CKSprite *sprite = VideoSprite("ab11510-01");
    ASSERT_NE(sprite, nullptr);
    const VxRect rect = sprite->GetRect();
    EXPECT_FLOAT_EQ(rect.left, 120.0f);
    EXPECT_FLOAT_EQ(rect.top, 60.0f);
    // The left edge of 120 from the crop file plus the video's width of 40.
    EXPECT_FLOAT_EQ(rect.right, 160.0f);
}

TEST_F(BinkTester, ABlockPositionWinsAndArrowsScroll) {
    // The name is typed in upper case while the file on disk is in lower case, so the letter case
    // must not matter.
    CKBehavior *block = Tester("WB21020", 100, -1);
    Step(block, 0);
    // Pressed after the start, so only the 30 steps below scroll: the left edge goes from 100 to
    // 400, on average 10 pixels a step.
    m_Context.GetInputManager()->SetKeyDown(205, true);
    for (int frame = 0; frame < 30; ++frame)
        Step(block);
    CKSprite *sprite = VideoSprite("wb21020");
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->GetRect().left, 400.0f);
    EXPECT_FLOAT_EQ(sprite->GetRect().top, 0.0f);
}

TEST_F(BinkTester, PositionsAtTheEndsOfTheIntRangeStayWhereTheyAreAsked) {
    struct Case {
        int x, y;
        float left, top;
    } cases[] = {
        {100, -1, 100.0f, 0.0f}, // (-1 * 600 + 300) / 600 truncates to 0
        {INT_MAX, INT_MIN, 2147483647.0f, -2147483647.0f},
        {INT_MIN, INT_MAX, -2147483647.0f, 2147483647.0f},
    };
    for (const Case &c : cases) {
        Step(Tester("wb21020", c.x, c.y), 0);
        CKSprite *sprite = VideoSprite("wb21020");
        ASSERT_NE(sprite, nullptr);
        EXPECT_FLOAT_EQ(sprite->GetRect().left, c.left) << c.x;
        EXPECT_FLOAT_EQ(sprite->GetRect().top, c.top) << c.y;
    }
}

TEST_F(BinkTester, NamesAndPathsAreCheckedBeforeAnyVideoOpens) {
    struct Case {
        const char *name;
        const char *report;
    } cases[] = {
        {"xb21020", "BinkAnimBloc: The name 'xb21020' should begin by 'AB' or 'WB'"},
        {"ab..\\..\\..\\..\\..\\..\\escape", "CBinkAnimBloc: failed to load"},
        {"ab_missing", "CBinkAnimBloc: failed to load"},
    };
    for (const Case &c : cases) {
        m_Debug.Take();
        EXPECT_EQ(Step(Tester(c.name), 0), CKBR_OK) << c.name;
        EXPECT_THAT(m_Debug.Take(), testing::HasSubstr(c.report)) << c.name;
    }
}

TEST_F(BinkTester, ASecondStartClosesWhatTheFirstOpened) {
    Step(Tester("ab11510-01"), 0);
    // A different block starts here, so the open video must be shared between blocks and not kept
    // by each one.
    Step(Tester("wb21020", 0, 0), 0);
    EXPECT_EQ(VideoSprite("ab11510-01"), nullptr);
    // Counting all sprites also catches a leftover that the name check above would miss.
    EXPECT_EQ(m_Context.GetObjectsCountByClassID(CKCID_SPRITE), 2);
}

TEST(VideoCropFile, AllFiveFieldsOrNothing) {
    using namespace std::string_literals;
    const std::string longWord(100, 'w');
    // The first line is skipped, then two words and two numbers are read with a separator between
    // the numbers: comma, blank, semicolon and line break all work. A number too large for an int,
    // as 99999999999, makes the whole read fail.
    struct Case {
        std::string text;
        bool read;
        int x, y;
    } cases[] = {
        {"line\nab bik 12, 34", true, 12, 34},
        {"line\nab bik 12 34", true, 12, 34},
        {"line\nab bik -12;+34", true, -12, 34},
        {"line\n\tab  bik\n12\n34", true, 12, 34},
        // Words of any length stay whole.
        {"line\n" + longWord + " bik 12, 34", true, 12, 34},
        {"line\nab " + longWord + " 12, 34", true, 12, 34},
        {"line\nab bik 12,", false, 0, 0},
        {"line\nab bik x12, 34", false, 0, 0},
        {"line\nab bik 99999999999, 34", false, 0, 0},
        {"line\nab bik 12\0, 34"s, false, 0, 0}, // a NUL ends the text
        {"no second line", false, 0, 0},
        {"line\nab", false, 0, 0},
    };
    for (const Case &c : cases) {
        const auto position = ReadVideoCropFile(c.text);
        EXPECT_EQ(position.has_value(), c.read) << c.text;
        // Positions are compared only when one was both expected and found, which avoids reading
        // an empty result; a mismatch has already been reported by the check above.
        if (position && c.read) {
            EXPECT_EQ(position->first, c.x) << c.text;
            EXPECT_EQ(position->second, c.y) << c.text;
        }
    }
}

} // namespace
