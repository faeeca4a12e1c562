/*
 * Tests the font in two steps: first the parser of the text description alone, then pages measured
 * from pictures inked pixel by pixel. A page test writes a picture and a description under one
 * name, passes the name to AddPage and reads boxes, widths, extras and texture coordinates back by
 * character. AddPage returns 0 for a page it takes and -1 for one it refuses. Reports gather in
 * the capture until Take empties it, so an expected text covers what happened since the previous
 * Take.
 */
#include "plugin/interface/MorvaneFont.h"

#include "FontFixture.h"

#include "engine/CKTexture.h"
#include "plugin/media/Texture.h"
#include "plugin/media/TextureLoader.h"

#include <gmock/gmock.h>

namespace testing_support {
namespace {

using ::testing::HasSubstr;

// Flattens the extras into one string such as "a=-2;d=3;", so that a table row states the whole
// content and an unexpected entry fails too. The pairs follow the container's iteration order,
// which the expected strings rely on.
std::string Extras(const FontDescription &d) {
    std::string out;
    for (const auto &[ch, extra] : d.extras)
        out += std::string(1, static_cast<char>(ch)) + "=" + std::to_string(extra) + ";";
    return out;
}

TEST(FontDescriptionTest, ReadsTheFileAsTheCRuntimeDid) {
    using Status = FontDescription::Status;
    // Numbers follow C integer syntax: 0x1A gives 26, 010 is octal and gives 8, and in "d+3x9"
    // reading stops at the x and leaves 3. Height and padding may share a line. In rows that fail,
    // height and padding are not compared.
    struct Case {
        const char *text;
        Status status;
        const char *characters;
        int height, padding;
        const char *extras;
    } cases[] = {
        {"ABC\n20\n2\n", Status::Ok, "ABC", 20, 2, ""},
        // Hexadecimal and octal heights; white space and line ends before a number.
        {"AB\n0x1A 010\n", Status::Ok, "AB", 26, 8, ""},
        {"AB\n\n  \t12\n\n3", Status::Ok, "AB", 12, 3, ""},
        // Extra lines: a sign is read, 0 and no number change nothing.
        {"abc\n10\n1\na -2\nb 0\nc\nd+3x9\n", Status::Ok, "abc", 10, 1, "a=-2;d=3;"},
        // Files written on Windows.
        {"ab\r\n10\r\n1\r\na 4\r\n", Status::Ok, "ab", 10, 1, "a=4;"},
        // A line longer than 31 bytes goes on as a line of its own.
        {"a\n10\n1\nq 1xxxxxxxxxxxxxxxxxxxxxxxxxxxxr5\n", Status::Ok, "a", 10, 1, "q=1;r=5;"},
        // Bytes of accented letters are characters like any other.
        {"\xE9\n10\n0\n\xE9-1\n", Status::Ok, "\xE9", 10, 0, "\xE9=-1;"},
        {"", Status::BadCharacterList, "", 0, 0, ""},
        {"AB\n", Status::BadHeight, "AB", 0, 0, ""},
        {"AB\nx\n", Status::BadHeight, "AB", 0, 0, ""},
        // A height of 0 (or below) would divide the band pitch by zero.
        {"AB\n0\n0\n", Status::BadHeight, "AB", 0, 0, ""},
        {"AB\n-4\n0\n", Status::BadHeight, "AB", -4, 0, ""},
        {"AB\n10\n", Status::BadPadding, "AB", 10, 0, ""},
        {"AB\n10\n-1\n", Status::BadPadding, "AB", 10, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const FontDescription d = ParseFontDescription(c.text);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.characters, c.characters);
        if (c.status == Status::Ok) {
            EXPECT_EQ(d.height, c.height);
            EXPECT_EQ(d.padding, c.padding);
        }
        EXPECT_EQ(Extras(d), c.extras);
    }
}

TEST(FontDescriptionTest, CharacterListStopsAt1023Bytes) {
    // Seven bytes more than the list can hold: 1023 go to the characters and the seven left over
    // are read as the height. They are no number, so the valid 10 on the next line does not help.
    const std::string list(1030, 'x');
    const FontDescription d = ParseFontDescription(list + "\n10\n2\n");
    // The rest of the list is where the height should be.
    EXPECT_EQ(d.status, FontDescription::Status::BadHeight);
    EXPECT_EQ(d.characters.size(), 1023u);
}

using MorvaneFontTest = FontFixture;

// The pitch is height plus padding, 8 + 2 = 10, so 20 rows hold two bands, each beginning with two
// padding rows. Glyphs are taken from left to right within a band and from the top band down, and
// the listed characters are handed out in that order.
TEST_F(MorvaneFontTest, MeasuresGlyphBoxesBandByBand) {
    // Height 8, padding 2: bands of rows 0-9 and 10-19, glyphs from rows 2 and 12.
    FontPage page(32, 20);
    page.Ink(1, 3, 2, 9);                // 'A'
    page.Ink(6, 6, 5, 5);                // 'B', one pixel
    page.Ink(20, 21, 0, 1);              // in the padding rows: not a glyph
    page.Ink(0, 4, 12, 19);              // 'C' from the band's first column
    page.Ink(9, 9, 12, 12, 0x01000000u); // '\xE9', faint but not transparent
    WritePage("Font_Test1", page);
    WriteDescription("Font_Test1", "ABC\xE9\n8\n2\nA 3\nB -1\n");

    CMorvaneFont font("Font");
    EXPECT_FALSE(font.IsJapanese());
    ASSERT_EQ(font.AddPage("Font_Test1"), 0);
    EXPECT_EQ(capture.Take(), "Font: Successfully loaded font file 'Font_Test1'\n");
    EXPECT_EQ(font.GetPageCount(), 1);
    EXPECT_EQ(font.GetHeight(), 8u);

    struct Expect {
        unsigned char ch;
        // left and right are both inked columns, so the width is right - left + 1, while bottom is
        // one past the last row. Top and bottom come from the band, not the ink: 'B' has one pixel
        // in row 5 and still spans 2 to 10.
        int left, right, top, bottom, width, extra;
    } expects[] = {{'A', 1, 3, 2, 10, 3, 3},
                   {'B', 6, 6, 2, 10, 1, -1},
                   {'C', 0, 4, 12, 20, 5, 0},
                   {0xE9, 9, 9, 12, 20, 1, 0}};
    for (const Expect &e : expects) {
        SCOPED_TRACE(e.ch);
        const FontGlyphBox &box = font.GetGlyphBox(e.ch);
        EXPECT_EQ(box.left, e.left);
        EXPECT_EQ(box.right, e.right);
        EXPECT_EQ(box.top, e.top);
        EXPECT_EQ(box.bottom, e.bottom);
        EXPECT_EQ(box.page, 0);
        EXPECT_EQ(font.GetWidth(e.ch), e.width);
        EXPECT_EQ(font.GetExtra(e.ch), e.extra);
        EXPECT_EQ(font.GetAdvance(e.ch), e.width + e.extra);
        const FontTextureRect &uv = font.GetTextureRect(e.ch);
        EXPECT_FLOAT_EQ(uv.uLeft, e.left / 32.0f);
        // The texture area reaches one texel past the glyph on the right and below. For 'A' the
        // last column is 3 and the edge after it 4, so one more gives 5 / 32; at the bottom it is
        // (10 + 2) / 20.
        EXPECT_FLOAT_EQ(uv.uRight, (e.right + 2) / 32.0f);
        EXPECT_FLOAT_EQ(uv.vTop, e.top / 20.0f);
        EXPECT_FLOAT_EQ(uv.vBottom, (e.bottom + 2) / 20.0f);
    }
    // A character no page lists.
    EXPECT_EQ(font.GetWidth('Z'), 8);
    EXPECT_EQ(font.GetExtra('Z'), 0);
    EXPECT_EQ(font.GetTextureRect('Z').uRight, 0.0f);
    // The page's picture may go once it is in video memory.
    EXPECT_EQ(font.GetPage(0)->GetNextFrame()->GetSystemCaching(), 2);
}

TEST_F(MorvaneFontTest, GlyphAtTheRightEdgeIsReportedAndTheOtherBandsCount) {
    FontPage page(16, 40); // height 8, padding 2: four bands
    page.Ink(2, 3, 2, 9);
    page.Ink(4, 5, 12, 19);
    page.Ink(10, 15, 22, 29); // third band, touching the edge
    page.Ink(0, 1, 32, 39);
    WritePage("Edge", page);
    WriteDescription("Edge", "abcd\n8\n2\n");
    CMorvaneFont font("Font");
    ASSERT_EQ(font.AddPage("Edge"), 0);
    // A blank column normally closes a glyph, but column 15 is the last of 16 and nothing follows
    // it. The box of 'c' is then ended at 15, the case is reported, and the page is still added.
    EXPECT_EQ(capture.Take(),
              "Assert: CMorvaneFont::UpdateFontCoords : This shouldn't happen. Something is wrong "
              "with the font file (Edge)\n"
              "Font: Successfully loaded font file 'Edge'\n");
    EXPECT_EQ(font.GetGlyphBox('c').left, 10);
    EXPECT_EQ(font.GetGlyphBox('c').right, 15);
    EXPECT_EQ(font.GetWidth('c'), 6);
    // The open box did not swallow the next band's first glyph.
    EXPECT_EQ(font.GetGlyphBox('d').left, 0);
    EXPECT_EQ(font.GetGlyphBox('d').top, 32);
    EXPECT_EQ(font.GetWidth('d'), 2);
}

// A wrong count does not refuse the page. It is reported, AddPage returns 0, and characters and
// glyphs are paired from the front until one side runs out.
TEST_F(MorvaneFontTest, CountMismatchAssignsWhatWasFound) {
    struct Case {
        const char *name;
        int height; // of the picture
        const char *list;
        const char *report;
    } cases[] = {
        // Two glyphs, three characters listed.
        {"Short", 20, "xyz", "Found 2 chars, but 3 are defined."},
        // Two glyphs, one character.
        {"Long", 20, "x", "Found 2 chars, but 1 are defined."},
        // A taller page: the glyph in rows 260-269 is never seen.
        {"Tall", 280, "xyz", "Found 2 chars, but 3 are defined."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FontPage page(16, c.height);
        page.Ink(0, 1, 2, 9);
        page.Ink(4, 6, 12, 19);
        // With this glyph the tall page has three for its three characters, so a report of 2 shows
        // that rows this far down were not measured.
        if (c.height > 256)
            page.Ink(8, 9, 262, 269);
        WritePage(c.name, page);
        WriteDescription(c.name, std::string(c.list) + "\n8\n2\n");
        CMorvaneFont font("Font");
        ASSERT_EQ(font.AddPage(c.name), 0);
        EXPECT_EQ(capture.Take(),
                  "Assert: Error: missing (or too many) character in font data file for font '" +
                      std::string(c.name) + "'. " + c.report + "\nFont: Successfully loaded font file '" +
                      c.name + "'\n");
        EXPECT_EQ(font.GetWidth('x'), 2);
        if (std::string(c.list).size() > 1) {
            EXPECT_EQ(font.GetWidth('y'), 3);
        }
        EXPECT_EQ(font.GetWidth('z'), 8);
        EXPECT_EQ(font.GetTextureRect('z').uRight, 0.0f);
    }
}

// P1 makes 'a' 4 wide with an extra of 5, P2 makes it 2 wide with -1. The later page must replace
// width, page index, texture area and extra together, and leave 'b' as P1 set it.
TEST_F(MorvaneFontTest, LaterPageWinsForACharacterListedTwice) {
    FontPage first(16, 10);
    first.Ink(0, 3, 2, 9);
    first.Ink(6, 6, 2, 9);
    FontPage second(8, 12);
    second.Ink(1, 2, 2, 11);
    WritePage("P1", first);
    WritePage("P2", second);
    WriteDescription("P1", "ab\n8\n2\na 5\nb 2\n");
    WriteDescription("P2", "a\n10\n2\na -1\n");
    CMorvaneFont font("Font");
    ASSERT_EQ(font.AddPage("P1"), 0);
    ASSERT_EQ(font.AddPage("P2"), 0);
    EXPECT_EQ(font.GetPageCount(), 2);
    EXPECT_EQ(font.GetPageIndex('a'), 1);
    EXPECT_EQ(font.GetWidth('a'), 2);
    EXPECT_EQ(font.GetExtra('a'), -1);
    EXPECT_FLOAT_EQ(font.GetTextureRect('a').uRight, 4 / 8.0f);
    EXPECT_EQ(font.GetPageIndex('b'), 0);
    EXPECT_EQ(font.GetExtra('b'), 2);
    // The height is the last page's.
    EXPECT_EQ(font.GetHeight(), 10u);
}

TEST_F(MorvaneFontTest, BadDescriptionFilesKeepTheEarlierPages) {
    FontPage page(8, 10);
    page.Ink(0, 1, 2, 9);
    WritePage("Good", page);
    // This page has a good picture, so its refusal comes from the description alone. Empty and
    // BadPadding have no picture, yet the reports name only their descriptions: the text is
    // checked before the picture matters.
    WritePage("BadHeight", page);
    WriteDescription("Good", "a\n8\n2\n");
    WriteDescription("Empty", "");
    WriteDescription("BadHeight", "a\nheight\n2\n");
    WriteDescription("BadPadding", "a\n8\n");
    WriteDescription("NoPicture", "a\n8\n2\n");
    CMorvaneFont font("Font");
    ASSERT_EQ(font.AddPage("Good"), 0);
    capture.Take();
    EXPECT_EQ(font.AddPage("Empty"), -1);
    EXPECT_EQ(font.AddPage("BadHeight"), -1);
    EXPECT_EQ(font.AddPage("BadPadding"), -1);
    EXPECT_EQ(capture.Take(),
              "Assert: Error: Failed to load character list from font data file 'data\\Empty.dat'\n"
              "Assert: Error: Failed to load character height from font data file 'data\\BadHeight.dat'\n"
              "Assert: Error: Failed to load character padding from font data file 'data\\BadPadding.dat'\n");
    // A page without its picture cannot be measured and is not added.
    EXPECT_EQ(font.AddPage("NoPicture"), -1);
    EXPECT_THAT(capture.Take(), HasSubstr("NoPicture"));
    // Without a description file the page is refused silently. That lets AddNumberedFontPages try
    // the next number without leaving a report.
    EXPECT_EQ(font.AddPage("Missing"), -1);
    EXPECT_EQ(capture.Take(), "");
    EXPECT_EQ(font.GetPageCount(), 1);
    EXPECT_EQ(font.GetWidth('a'), 2);
}

// The description of NoPicture parses well and the page fails later, at its picture. Extras
// applied before that point would turn the 3 of 'a' into 7 and give 'b' a 5, although the page was
// refused.
TEST_F(MorvaneFontTest, PageWithoutPictureLeavesTheExtrasAlone) {
    FontPage page(8, 10);
    page.Ink(0, 1, 2, 9);
    WritePage("Good", page);
    WriteDescription("Good", "a\n8\n2\na 3\n");
    WriteDescription("NoPicture", "a\n8\n2\na 7\nb 5\n");
    CMorvaneFont font("Font");
    ASSERT_EQ(font.AddPage("Good"), 0);
    EXPECT_EQ(font.AddPage("NoPicture"), -1);
    capture.Take();
    EXPECT_EQ(font.GetExtra('a'), 3);
    EXPECT_EQ(font.GetExtra('b'), 0);
}

TEST_F(MorvaneFontTest, ExtremeExtrasAreBoundedToTheScreenWidth) {
    FontPage page(8, 10);
    page.Ink(0, 1, 2, 9);
    WritePage("Wide", page);
    // The first two numbers do not fit in 32 bits and end at 800 and -800; the third lies exactly
    // on the limit and is kept. 'b' is not in the character list, so its advance starts from the
    // width 8 of a character without a glyph.
    WriteDescription("Wide", "a\n8\n2\na 99999999999\nb -99999999999\nc 800\n");
    CMorvaneFont font("Font");
    ASSERT_EQ(font.AddPage("Wide"), 0);
    capture.Take();
    EXPECT_EQ(font.GetExtra('a'), 800);
    EXPECT_EQ(font.GetAdvance('a'), 802);
    EXPECT_EQ(font.GetExtra('b'), -800);
    EXPECT_EQ(font.GetAdvance('b'), 8 - 800);
    EXPECT_EQ(font.GetExtra('c'), 800);
}

TEST_F(MorvaneFontTest, LockedOutPictureIsReadAgainFromItsFile) {
    FontPage page(8, 10);
    page.Ink(2, 4, 2, 9);
    WritePage("Cached", page);
    WriteDescription("Cached", "a\n8\n2\n");
    // The shared texture of the name already let its system copy go.
    CKTexture *shared = TextureLoader("Cached", false);
    ASSERT_NE(shared, nullptr);
    // The order matters: the system copy is first marked for discarding, then dropped by the
    // upload to video memory, after which the lock returns null. The font asks for the same name
    // and can measure nothing until the pixels are read again.
    shared->SetSystemCaching(CKBITMAP_DISCARD);
    shared->SystemToVideoMemory();
    ASSERT_EQ(shared->LockSurfacePtr(), nullptr);
    CMorvaneFont font("Font");
    ASSERT_EQ(font.AddPage("Cached"), 0);
    EXPECT_EQ(font.GetWidth('a'), 3);
}

TEST_F(MorvaneFontTest, NumberedPagesStopAtTheFirstMissingOne) {
    FontPage page(8, 10);
    page.Ink(0, 1, 2, 9);
    // Number 4 exists but 3 does not, so a count of 2 shows that the search starts at 1 and ends
    // at the gap instead of skipping it.
    for (const char *name : {"Font_Morvane1", "Font_Morvane2", "Font_Morvane4"}) {
        WritePage(name, page);
        WriteDescription(name, "a\n8\n2\n");
    }
    CMorvaneFont font("Font");
    EXPECT_EQ(AddNumberedFontPages(font, "Font_Morvane"), 2);
    EXPECT_EQ(font.GetPageCount(), 2);
    EXPECT_EQ(capture.Take(), "Font: Successfully loaded font file 'Font_Morvane1'\n"
                              "Font: Successfully loaded font file 'Font_Morvane2'\n");

    CMorvaneFont none("Font");
    EXPECT_EQ(AddNumberedFontPages(none, "Nothing"), 0);
    EXPECT_EQ(capture.Take(), "Assert: Error: the font 'Font' has no texture.\n");
}

} // namespace
} // namespace testing_support
