/*
 * Builds water masks in memory, writes them to a temporary data folder and enters the scene, so
 * that g_WaterEffect loads them as in the game. Drawing tests then set the wave clock, step once
 * and read pixels back from the water sprite. Each pixel of the front layer holds its own
 * coordinates and each mask opacity its column, so one water pixel tells where its colour came
 * from and which mask entry it used. The clock must be set before the step, because a step draws a
 * quarter of the pixels and then moves the clock on. The mask parser is also tested alone, on
 * damaged bytes.
 */
#include "plugin/media/WaterEffect.h"
#include "engine/CK2dEntity.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKContext.h"
#include "engine/CKDataArray.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTimeManager.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/PreloadManager.h"
#include "plugin/media/MultiPanEffectManager.h"
#include "plugin/media/PanManager.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/GameTables.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace testing_support {
namespace {

// A horizontal stretch of water: the column where it starts, then one opacity for each pixel.
struct Run {
    int x;
    std::vector<std::uint8_t> opacities;
};
// One picture line of the mask. The runs may be empty; such a row still counts towards the top and
// bottom of the sprite.
struct Row {
    int y;
    std::vector<Run> runs;
};

void Put32(std::string &out, std::int32_t value) {
    // Lowest byte first: 300, or 0x12C, becomes 2C 01 00 00. The unsigned copy keeps the shifts
    // well defined for negative values.
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

std::string MaskFile(const std::vector<Row> &rows, std::uint32_t magic = 0x204B534D) {
    std::string out;
    // Byte offsets in the result: magic at 0, a second word at 4, the row count at 8, the first
    // row's y at 12 and its run count at 16. Its first run has x at 20, a value at 24, the opacity
    // count at 28 and the opacities from 32 on. Nothing is padded after the opacities, so later
    // fields may be unaligned. The parser test patches bytes at these offsets.
    Put32(out, static_cast<std::int32_t>(magic));
    Put32(out, 7);
    Put32(out, static_cast<std::int32_t>(rows.size()));
    for (const Row &row : rows) {
        Put32(out, row.y);
        Put32(out, static_cast<std::int32_t>(row.runs.size()));
        for (const Run &run : row.runs) {
            Put32(out, run.x);
            Put32(out, 99);
            Put32(out, static_cast<std::int32_t>(run.opacities.size()));
            out.append(run.opacities.begin(), run.opacities.end());
        }
    }
    return out;
}

// Values rise by one from first, so with the default a run starting at column 0 has opacity x + 1
// at column x. None is 0 in the masks used here, so a drawn pixel always differs from an empty
// one.
std::vector<std::uint8_t> Opacities(int count, int first = 1) {
    std::vector<std::uint8_t> o;
    for (int i = 0; i < count; ++i)
        o.push_back(static_cast<std::uint8_t>(first + i));
    return o;
}

// The front layer's pixel: its own coordinates in the colour.
std::uint32_t SourcePixel(int x, int y) {
    // x takes the low 12 bits and y the next 12, enough for 800 by 600: pixel (9, 10) is
    // 0xFF00A009.
    return 0xFF000000u | static_cast<std::uint32_t>(y) << 12 | static_cast<std::uint32_t>(x);
}

class WaterEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_NemoContext = &context;
        render = context.GetRenderManager()->CreateRenderContext(800, 600);
        level = static_cast<CKLevel *>(context.CreateObject(CKCID_LEVEL, "Level"));
        context.SetCurrentLevel(level);
        CreateGameTables(context);
        // Has to follow CreateGameTables, as it looks up the tables made there.
        g_ArrayManager.FindArrays();
        g_GameOptions.SetDetailLevel(2);
        // The same number appears in the table rows, the front sprite's name and the mask's file
        // name; they have to agree for the scene to find its water.
        g_SceneNumber = 11240;
        CKDataArray *scenes = Table("SceneArray");
        scenes->SetElementValue(scenes->AddRow(), 0, 11240);
        CKDataArray *pans = Table("ScenePanArray");
        const int row = pans->AddRow();
        pans->SetElementValue(row, 0, 11240);
        front = static_cast<CKSprite *>(context.CreateObject(CKCID_SPRITE, "sc11240-0-0"));
        front->Create(800, 600);
        auto *pixels = reinterpret_cast<std::uint32_t *>(front->LockSurfacePtr());
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                pixels[y * 800 + x] = SourcePixel(x, y);
        front->ReleaseSurfacePtr();
    }
    CKDataArray *Table(const char *name) {
        return static_cast<CKDataArray *>(context.GetObjectByNameAndClass(name, CKCID_DATAARRAY));
    }
    void Settings(int amplitude, int direction, int ondulation = 5, int attenuation = 128) {
        CKDataArray *array = Table("WaterEffectArray");
        // Created on first use, so a test that never calls Settings runs without the table. Every
        // call appends a row, so a test that changes its settings must clear the table first.
        if (!array) {
            array = static_cast<CKDataArray *>(context.CreateObject(CKCID_DATAARRAY, "WaterEffectArray"));
            for (int c = 0; c < 8; ++c)
                array->InsertColumn(-1, CKARRAYTYPE_INT, "c");
        }
        const int row = array->AddRow();
        const int cells[] = {11240, 0, amplitude, direction, 2, 78, ondulation, attenuation};
        for (int c = 0; c < 8; ++c)
            array->SetElementValue(row, c, cells[c]);
    }
    void Mask(const std::string &bytes) { folder.Write("data/WaterMask/wa11240-0.msk", bytes); }
    void Enter() {
        // Cleared first, so a test can enter again and have a changed mask or setting loaded.
        g_MultiPanEffectManager.Clear();
        g_MultiPanEffectManager.InitScene();
    }
    CKSprite *Water() {
        return static_cast<CKSprite *>(context.GetObjectByNameAndClass("WaterSprite", CKCID_SPRITE));
    }
    // The water sprite's pixel as drawn (its video copy).
    std::uint32_t WaterPixel(int x, int y) {
        VxImageDescEx desc;
        CKSprite *water = Water();
        // The odd return value marks a missing sprite or a failed lock; 0 already means a pixel
        // that was not drawn.
        if (!water || !water->LockVideoSurface(0, desc))
            return 0xDEADBEEF;
        std::uint32_t value = 0;
        // Lines are bytesPerLine apart, which need not be the width times 4.
        std::memcpy(&value, desc.image + y * desc.bytesPerLine + x * 4, 4);
        water->UnlockVideoSurface(0);
        return value;
    }
    void Step(float ms = 16.0f) {
        // Process reads the frame time from the time manager, so it is set first.
        context.GetTimeManager()->SetLastDeltaTime(ms);
        g_WaterEffect.Process(static_cast<int>(g_PanManager.GetScrollX()));
    }

    DebugCapture capture;
    TempFolder folder;
    CurrentFolder current{folder.Path()};
    CKContext context;
    CKRenderContext *render = nullptr;
    CKLevel *level = nullptr;
    CKSprite *front = nullptr;
    PluginGlobalsGuard globals;
};

TEST_F(WaterEffectTest, MaskBoundsGiveTheSpriteJustAboveTheFrontLayer) {
    Settings(2, 73);
    // Columns run from 100 to 200 + 60 = 260, giving a width of 160. Rows run from 300 to 340,
    // giving a height of 40: the last row's y is the bottom edge and lies outside the sprite. This
    // is why the other masks end with an extra row, usually an empty one.
    Mask(MaskFile({{300, {{100, Opacities(60)}, {200, Opacities(60)}}}, {340, {{120, Opacities(10)}}}}));
    Enter();
    ASSERT_TRUE(g_WaterEffect.IsEnabled());
    CKSprite *water = Water();
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->GetWidth(), 160);
    EXPECT_EQ(water->GetHeight(), 40);
    EXPECT_EQ(water->GetRect().left, 100.0f);
    EXPECT_EQ(water->GetRect().top, 300.0f);
    EXPECT_EQ(water->GetZOrder(), front->GetZOrder() + 1);
    EXPECT_TRUE(water->IsVisible());
    EXPECT_TRUE(water->IsBlending());
    const CKAttributeType fog = context.GetAttributeManager()->GetAttributeTypeByName("ExcludeFromFog2");
    EXPECT_TRUE(water->HasAttribute(fog));
    EXPECT_EQ(WaterPixel(0, 0), 0u);
    EXPECT_EQ(capture.Take(), "");
    // The water moves with the scroll.
    g_PanManager.ScrollTo(0.0f, 0.0f, true);
    Step();
    // With the scroll at 0 the sprite stays at the mask's own left edge.
    EXPECT_EQ(water->GetRect().left, 100.0f);
}

TEST_F(WaterEffectTest, DefaultSineTablesSwingOnePixelAlong73Degrees) {
    Mask(MaskFile({{10, {{0, Opacities(4)}}}, {12, {}}}));
    Enter();
    EXPECT_NE(
        capture.Take().find("Assert: WaterEffect::Init: Error: Scene 11240 state 0 has a water .MSK but is "
                            "not in WaterEffectArray!\n"),
        std::string::npos);
    // A scene without a settings row is reported, yet the effect still runs, on defaults.
    ASSERT_TRUE(g_WaterEffect.IsEnabled());
    EXPECT_EQ(g_WaterEffect.GetMaxAmplitude1(), 2);
    EXPECT_EQ(g_WaterEffect.GetDirection1(), 73);
    // The tables hold a 32-step cycle. Step 8 is its peak, where x is cos 73° = 0.2924 and y is
    // sin 73° = 0.9563; step 24 is the opposite peak. An amplitude of 2 thus means one pixel to
    // either side.
    EXPECT_NEAR(g_WaterEffect.GetSineX()[8], 0.2923717f, 1e-6f);
    EXPECT_NEAR(g_WaterEffect.GetSineY()[8], 0.9563048f, 1e-6f);
    EXPECT_NEAR(g_WaterEffect.GetSineY()[24], -0.9563048f, 1e-6f);
    // A missing settings table is made, empty, with its eight integer columns.
    CKDataArray *array = Table("WaterEffectArray");
    // The defaults are not written into the new table, so it has no rows.
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->GetColumnCount(), 8);
    EXPECT_STREQ(array->GetColumnName(7), "Attenuation");
    EXPECT_EQ(array->GetRowCount(), 0);
}

TEST_F(WaterEffectTest, RippleCopiesDisplacedBackgroundPixelsWithTheMaskOpacity) {
    Settings(2, 0); // horizontal: +1 pixel at phase 8, -1 at phase 24
    Mask(MaskFile({{10, {{0, Opacities(40)}}}, {11, {{0, Opacities(40, 100)}}}, {12, {}}}));
    Enter();
    ASSERT_TRUE(g_WaterEffect.IsEnabled());
    // Frame 3: first row of the list, even pixels.
    WaterEffect::SetWaveClock(0, 3);
    Step();
    // Column 2 is moved by less than a pixel and keeps its own colour. Column 8 takes column 9 and
    // column 24 takes column 23, each with its own opacity, x + 1, and not that of the source.
    EXPECT_EQ(WaterPixel(2, 0), (3u << 24) | (SourcePixel(2, 10) & 0xFFFFFF));
    EXPECT_EQ(WaterPixel(8, 0), (9u << 24) | (SourcePixel(9, 10) & 0xFFFFFF));
    EXPECT_EQ(WaterPixel(24, 0), (25u << 24) | (SourcePixel(23, 10) & 0xFFFFFF));
    EXPECT_EQ(WaterPixel(3, 0), 0u);
    EXPECT_EQ(WaterPixel(2, 1), 0u);
    EXPECT_EQ(WaterEffect::GetWaveTime(), 16);
    // The counter goes round in four frames, so 3 is followed by 0.
    EXPECT_EQ(WaterEffect::GetFrameCounter(), 0);
    // Over the next three frames every other pixel of both rows is drawn once.
    int drawn = 0;
    // Frames 1 and 3 draw the odd and even pixels of the first row, 0 and 2 those of the second.
    // Frame 3 is already done, so these three complete 2 × 40 = 80 pixels.
    for (int frame = 0; frame < 3; ++frame) {
        WaterEffect::SetWaveClock(0, frame);
        Step();
    }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 40; ++x)
            drawn += WaterPixel(x, y) != 0;
    EXPECT_EQ(drawn, 80);
    EXPECT_EQ(WaterPixel(7, 1), (107u << 24) | (SourcePixel(7, 11) & 0xFFFFFF));
}

TEST_F(WaterEffectTest, WavePhaseAdvancesWithTheWaveTime) {
    // The column that takes its right neighbour is the one at phase 8: 8 - p.
    struct Case {
        int ondulation, attenuation, time, displacedColumn;
    } cases[] = {{5, 128, 31, 8}, {5, 128, 32, 7}, {5, 128, 64, 6},
                 {3, 0, 7, 8},    {3, 0, 8, 7},    {3, 0, 16, 6}};
    for (const Case &c : cases) {
        // Leaves the row added by Settings as the scene's only one.
        if (CKDataArray *array = Table("WaterEffectArray"))
            array->Clear();
        Settings(2, 0, c.ondulation, c.attenuation);
        Mask(MaskFile({{10, {{0, Opacities(20)}}}, {11, {}}}));
        Enter();
        // Frame 3 draws the even columns, frame 1 the odd ones.
        WaterEffect::SetWaveClock(c.time, (c.displacedColumn & 1) ? 1 : 3);
        Step();
        const int x = c.displacedColumn;
        EXPECT_EQ(WaterPixel(x, 0) & 0xFFFFFF, SourcePixel(x + 1, 10) & 0xFFFFFF)
            << c.ondulation << " " << c.time;
        // Two columns on has the same parity, so it is drawn in the same frame. It is at phase 10,
        // where the sine is 0.92; that is cut to 0 and the pixel keeps its own colour.
        EXPECT_EQ(WaterPixel(x + 2, 0) & 0xFFFFFF, SourcePixel(x + 2, 10) & 0xFFFFFF) << c.time;
    }
}

TEST_F(WaterEffectTest, DisplacedSourceOutsideThePictureKeepsThePreviousColour) {
    Settings(2, 90); // vertical: +1 row at phase 8, -1 row at phase 24
    // A row above the picture's top and one on its last row.
    Mask(MaskFile({{0, {{0, Opacities(32)}}}, {1, {}}}));
    Enter();
    WaterEffect::SetWaveClock(0, 3);
    Step();
    // The whole pixel stays 0, so its opacity is not written either.
    EXPECT_EQ(WaterPixel(24, 0), 0u); // would read row -1
    EXPECT_EQ(WaterPixel(8, 0), (9u << 24) | (SourcePixel(8, 1) & 0xFFFFFF));

    Mask(MaskFile({{598, {}}, {599, {{0, Opacities(32)}}}, {600, {}}}));
    Enter();
    WaterEffect::SetWaveClock(0, 2); // second row of the list
    Step();
    EXPECT_EQ(WaterPixel(8, 1), 0u); // would read row 600, past the picture
    EXPECT_EQ(WaterPixel(24, 1), (25u << 24) | (SourcePixel(24, 598) & 0xFFFFFF));
}

TEST_F(WaterEffectTest, BadOrMissingMasksSwitchTheEffectOff) {
    Settings(2, 73);
    Enter();
    EXPECT_FALSE(g_WaterEffect.IsEnabled());
    EXPECT_EQ(Water(), nullptr);
    // A scene without a mask file is normal and gives no message; a file with the wrong magic,
    // below, does.
    EXPECT_EQ(capture.Take(), "");

    Mask(MaskFile({{10, {{0, Opacities(4)}}}}, 0x4B534D21));
    Enter();
    EXPECT_EQ(capture.Take(), "Assert: Wrong header for the MSK File\n");
    EXPECT_FALSE(g_WaterEffect.IsEnabled());
    EXPECT_EQ(Water(), nullptr);

    // Rows without runs have no area.
    Mask(MaskFile({{10, {}}, {20, {}}}));
    // The rows still span 10 lines, but without a run there is no width, so no sprite is made.
    Enter();
    EXPECT_FALSE(g_WaterEffect.IsEnabled());
    EXPECT_EQ(Water(), nullptr);
}

TEST_F(WaterEffectTest, LowDetailHasNoWaterAndRemovesThePreviousOne) {
    Settings(2, 73);
    Mask(MaskFile({{10, {{0, Opacities(4)}}}, {12, {}}}));
    Enter();
    ASSERT_NE(Water(), nullptr);
    g_GameOptions.SetDetailLevel(0);
    // Init is called directly on the scene already entered, so the sprite it must remove is still
    // there.
    g_WaterEffect.Init(11240, 0, front);
    EXPECT_FALSE(g_WaterEffect.IsEnabled());
    EXPECT_EQ(Water(), nullptr);
    // Values other than 0 show that a switched-off effect neither advances the clock nor resets
    // it.
    WaterEffect::SetWaveClock(5, 1);
    Step();
    EXPECT_EQ(WaterEffect::GetWaveTime(), 5);
    EXPECT_EQ(WaterEffect::GetFrameCounter(), 1);
}

TEST_F(WaterEffectTest, ClearForgetsTheMaskButLeavesTheSpriteToTheEngine) {
    Settings(2, 73);
    Mask(MaskFile({{10, {{0, Opacities(4)}}}, {12, {}}}));
    Enter();
    g_WaterEffect.Clear();
    EXPECT_FALSE(g_WaterEffect.IsEnabled());
    EXPECT_TRUE(g_WaterEffect.GetRows().empty());
    // Init on low detail removes the sprite; Clear only drops the effect's own data.
    EXPECT_NE(Water(), nullptr);
}

TEST(WaterMaskTest, CountsThatDoNotFitTheFileAreRefused) {
    // 56 bytes in all: the first row has runs of three and one opacities, the second row none. The
    // broken files below are made from this one.
    const std::string good = MaskFile({{5, {{3, {1, 2, 3}}, {9, {4}}}}, {7, {}}});
    std::vector<WaterMaskRow> rows;
    ASSERT_EQ(
        ParseWaterMask(std::span(reinterpret_cast<const std::uint8_t *>(good.data()), good.size()), rows),
        WaterMaskStatus::Ok);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].runs[1].x, 9);
    EXPECT_EQ(rows[0].runs[0].opacities, (std::vector<std::uint8_t>{1, 2, 3}));
    // The word that MaskFile writes between x and the opacity count comes back as the run's value.
    EXPECT_EQ(rows[0].runs[0].value, 99);

    struct Case {
        const char *what;
        std::string bytes;
        WaterMaskStatus status;
    };
    std::string negativeRows = good;
    // The row count 02 00 00 00 becomes FF 00 00 FF, which is negative as a signed number.
    negativeRows[8] = '\xFF';
    negativeRows[11] = '\xFF';
    std::string hugeRuns = good;
    // The first row's run count becomes 0x7F00007F: positive, but far more runs than the file
    // could hold.
    hugeRuns[16] = '\x7F';
    hugeRuns[19] = '\x7F';
    std::string hugeBytes = good;
    // The first run's opacity count becomes 0x10000000, about 268 million bytes.
    hugeBytes[28] = '\x00';
    hugeBytes[31] = '\x10';
    std::string farAway = good;
    // The first run's x becomes 0x40000003. The file's structure stays intact, so the column
    // itself has to be checked.
    farAway[23] = '\x40';
    // An empty file fails on the magic, while one with its first 8 bytes passes that check and
    // fails for want of a row count.
    const Case cases[] = {
        {"empty", "", WaterMaskStatus::WrongHeader},
        {"header only", good.substr(0, 8), WaterMaskStatus::Corrupt},
        {"cut in a run", good.substr(0, good.size() - 3), WaterMaskStatus::Corrupt},
        {"negative row count", negativeRows, WaterMaskStatus::Corrupt},
        {"huge run count", hugeRuns, WaterMaskStatus::Corrupt},
        {"huge byte count", hugeBytes, WaterMaskStatus::Corrupt},
        {"column far outside any picture", farAway, WaterMaskStatus::Corrupt},
    };
    for (const Case &c : cases) {
        // Filled beforehand, so the check below proves that a refused file empties the output.
        rows.assign(3, {});
        EXPECT_EQ(
            ParseWaterMask(std::span(reinterpret_cast<const std::uint8_t *>(c.bytes.data()), c.bytes.size()),
                           rows),
            c.status)
            << c.what;
        EXPECT_TRUE(rows.empty()) << c.what;
    }
}

} // namespace
} // namespace testing_support
