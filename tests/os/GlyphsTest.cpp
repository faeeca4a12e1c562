/*
 * Checks the decoding of CP932 characters and the drawing of glyphs into 16-bit pixel buffers. The
 * font file is set for the process, then a renderer picks a pixel size with SetFont, and only
 * after that do Measure and Draw have an effect. Drawn glyphs are kept and reused, which the tests
 * observe through the rasterised count and by comparing pixels. The exact sizes and counts rely on
 * the DejaVu fonts being installed.
 */
#include "os/Glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Installed with the build's packages.
const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Sets the font file before each test and clears it afterwards, since the setting is shared by all
// renderers and a test may replace it.
class GlyphsTest : public ::testing::Test {
protected:
    void SetUp() override { os::SetGlyphFontFile(kDejaVu); }
    void TearDown() override { os::SetGlyphFontFile({}); }
};

// Input that forms no complete character, the empty string included, gives U+FFFD instead of an
// error.
TEST(Cp932Test, CharactersBecomeCodePoints) {
    struct Case {
        const char *bytes;
        char32_t code;
    } cases[] = {
        {"A", U'A'},
        {"\x82\xA0", U'\u3042'}, // hiragana a
        {"\x81\x40", U'\u3000'}, // ideographic space
        {"\xB1", U'\uFF71'},     // half-width katakana a
        {"\x81\x20", U'\uFFFD'}, // a lead byte without its trail
        {"\x82", U'\uFFFD'},
        {"", U'\uFFFD'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(os::Cp932ToCodePoint(c.bytes), c.code) << c.bytes;
}

TEST_F(GlyphsTest, MeasuresAdvancesAtOneHeight) {
    os::GlyphRenderer renderer;
    // Without a chosen size there is nothing to measure, so the extent is zero and the call still
    // returns normally.
    EXPECT_EQ(renderer.Measure("W").width, 0);
    ASSERT_TRUE(renderer.SetFont(20));
    const os::GlyphExtent i = renderer.Measure("i");
    const os::GlyphExtent w = renderer.Measure("W");
    EXPECT_GT(i.width, 0);
    EXPECT_GT(w.width, i.width);
    // The height belongs to the font and not to the character, so a line of mixed characters
    // shares one height.
    EXPECT_EQ(i.height, w.height);
    // Ascent and descent of a 20-pixel em.
    EXPECT_GE(i.height, 20);
    EXPECT_LE(i.height, 26);
    ASSERT_TRUE(renderer.SetFont(40));
    EXPECT_GT(renderer.Measure("W").width, w.width);
}

TEST_F(GlyphsTest, DrawsWhiteOnBlackInsideTheExtent) {
    os::GlyphRenderer renderer;
    ASSERT_TRUE(renderer.SetFont(20));
    constexpr int kSide = 40;
    // 0x4210 is level 16 in each five-bit channel. It is neither black nor white, so a write
    // outside the extent shows up, whichever of the two it leaves.
    std::vector<std::uint16_t> pixels(kSide * kSide, 0x4210); // grey, untouched
    const os::GlyphExtent extent = renderer.Measure("H");
    renderer.Draw("H", 5, 6, pixels, kSide, kSide);
    int ink = 0, full = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const std::uint16_t p = pixels[y * kSide + x];
            const bool inside = x >= 5 && x < 5 + extent.width && y >= 6 && y < 6 + extent.height;
            if (!inside) {
                EXPECT_EQ(p, 0x4210) << x << "," << y;
                continue;
            }
            // Grey levels only: the same five bits in every channel.
            EXPECT_EQ(p >> 10, p & 0x1F);
            // Any level above black counts as ink, including softened edges; 0x7FFF is level 31 in
            // all three channels.
            ink += (p & 0x1F) != 0;
            full += p == 0x7FFF;
        }
    }
    EXPECT_GT(ink, 20);
    // The stems of the H are full white.
    EXPECT_GT(full, 10);
}

TEST_F(GlyphsTest, DrawingIsClippedToTheBuffer) {
    os::GlyphRenderer renderer;
    ASSERT_TRUE(renderer.SetFont(30));
    std::vector<std::uint16_t> pixels(16 * 16, 0);
    // The positions cut the glyph at the top left and the bottom right, or put it wholly outside
    // the 16 by 16 buffer.
    for (auto [x, y] : {std::pair{-10, -10}, {10, 10}, {-100, 5}, {15, -3}, {200, 200}})
        renderer.Draw("\x82\xA0", x, y, pixels, 16, 16);
    // The span holds 10 pixels where 16 * 16 = 256 are claimed, so the size has to be checked
    // before any write.
    renderer.Draw("M", 0, 0, std::span(pixels).first(10), 16, 16); // buffer too small: nothing
    SUCCEED();
}

TEST_F(GlyphsTest, KeptGlyphsDrawTheSamePixelsAndOnlyNewOnesAreRasterised) {
    // A fresh renderer for every character gives the pixels of FreeType
    // itself; one renderer for all keeps each glyph after its first drawing.
    const std::vector<std::string> characters = {"g", "W", "\x82\xA0", "j", "g", "W", "j", "\x82\xA0"};
    constexpr int kSide = 64;
    // Draws the same strip either with one shared renderer or, given a null pointer, with a new
    // one per character. The start at -3 cuts the first glyph on the left, and advancing by half a
    // width makes neighbours overlap, so a difference in blending or offset would alter the
    // result.
    auto draw = [&](os::GlyphRenderer *shared) {
        std::vector<std::uint16_t> pixels(kSide * kSide, 0x1234);
        int x = -3;
        for (const std::string &c : characters) {
            os::GlyphRenderer fresh;
            os::GlyphRenderer &renderer = shared ? *shared : fresh;
            if (!shared) {
                EXPECT_TRUE(fresh.SetFont(24));
            }
            // Overlapping and clipped at the left and bottom edges.
            renderer.Draw(c, x, kSide - 30 + x / 8, pixels, kSide, kSide);
            x += renderer.Measure(c).width / 2 + 1;
        }
        return pixels;
    };
    os::GlyphRenderer shared;
    ASSERT_TRUE(shared.SetFont(24));
    EXPECT_EQ(draw(&shared), draw(nullptr));
    // Eight characters are drawn but only four are distinct: g, W, j and the hiragana.
    EXPECT_EQ(shared.GetRasterisedCount(), 4);
    // The second pass finds every glyph already kept, so the pixels must match while the count
    // stays at four.
    EXPECT_EQ(draw(&shared), draw(nullptr));
    EXPECT_EQ(shared.GetRasterisedCount(), 4);
    // Another size is another font; the first one's glyphs stay.
    ASSERT_TRUE(shared.SetFont(12));
    std::vector<std::uint16_t> pixels(kSide * kSide, 0);
    shared.Draw("g", 0, 0, pixels, kSide, kSide);
    EXPECT_EQ(shared.GetRasterisedCount(), 5);
    ASSERT_TRUE(shared.SetFont(24));
    shared.Draw("g", 0, 0, pixels, kSide, kSide);
    // Going back to size 24 finds its g again: the count rose from 4 to 5 for size 12 and stays
    // there.
    EXPECT_EQ(shared.GetRasterisedCount(), 5);
}

TEST_F(GlyphsTest, AnotherFontFileForgetsTheKeptGlyphs) {
    os::GlyphRenderer renderer;
    ASSERT_TRUE(renderer.SetFont(20));
    const int dejaVuWidth = renderer.Measure("W").width;
    os::SetGlyphFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    ASSERT_TRUE(renderer.SetFont(20));
    // The size is 20 both times, so glyphs kept by size and character alone would give the old
    // width here.
    EXPECT_NE(renderer.Measure("W").width, dejaVuWidth);
}

TEST_F(GlyphsTest, MissingFontFileGivesNoFont) {
    os::SetGlyphFontFile("/nonexistent/font.ttf");
    os::GlyphRenderer renderer;
    EXPECT_FALSE(renderer.SetFont(20));
    EXPECT_FALSE(renderer.HasFont());
    EXPECT_EQ(renderer.Measure("A").height, 0);
    // The value 7 marks the buffer as untouched: drawing without a font must not even clear the
    // background.
    std::vector<std::uint16_t> pixels(4, 7);
    renderer.Draw("A", 0, 0, pixels, 2, 2);
    EXPECT_EQ(pixels, std::vector<std::uint16_t>(4, 7));
}

} // namespace
