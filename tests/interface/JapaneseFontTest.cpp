/*
 * Renders short strings with a Shift-JIS font and checks how they are cut into strips and spread
 * over texture pages. The fixture makes a 20-pixel font and measures one letter and one space with
 * the font's own renderer, so the expected widths are sums of A and S and do not depend on the
 * metrics of the font file. Render frees the former textures and makes new ones for a given box
 * width, and StripWidths turns the texture coordinates of the result back into pixels. SetUp must
 * succeed before A, S and H mean anything.
 */
#include "plugin/interface/JapaneseFont.h"

#include "FontFixture.h"

#include "engine/CKTexture.h"
#include "os/Glyphs.h"

namespace testing_support {
namespace {

class JapaneseFontTest : public FontFixture {
protected:
    void SetUp() override {
        FontFixture::SetUp();
        // The font file is set before the character set is chosen, because choosing it already
        // tries to make the font: the missing-font test gets its assert text from that call alone.
        os::SetGlyphFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        ASSERT_TRUE(font.SelectShiftJisCharSet());
        font.ApplyLineHeight(25); // 20-pixel characters
        ASSERT_TRUE(font.GetRenderer().HasFont());
        A = Width("a");
        S = Width(" ");
        H = font.GetRenderer().Measure("a").height;
        // Empties the captured output, so a test that compares it exactly sees only what it caused
        // itself.
        capture.Take();
    }
    void TearDown() override {
        // A test that never called Render has no pages to free.
        if (pages)
            DestroyJapaneseTextures(*pages);
        os::SetGlyphFontFile({});
        FontFixture::TearDown();
    }
    int Width(std::string_view character) { return font.GetRenderer().Measure(character).width; }
    void Render(std::string_view text, std::uint32_t wrap) {
        // The textures are objects of the context, so replacing the pointer is not enough: they
        // are destroyed while the old page list still names them.
        if (pages)
            DestroyJapaneseTextures(*pages);
        font.SetWrapWidth(wrap);
        pages = font.CreateTextTextures(text);
        ASSERT_NE(pages, nullptr);
    }
    // Strip widths in pixels, page by page.
    std::vector<std::vector<int>> StripWidths() const {
        std::vector<std::vector<int>> out;
        for (const JapaneseTexturePage &page : *pages) {
            out.emplace_back();
            // Adding 0.5 before the cast rounds to the nearest pixel. A width that comes back as
            // 35.9999 would otherwise be cut to 35 instead of 36.
            for (const FontTextureRect &r : page.strips)
                out.back().push_back(static_cast<int>((r.uRight - r.uLeft) * page.width + 0.5f));
        }
        return out;
    }
    CKTexture *Texture(const JapaneseTexturePage &page) {
        return CKCast<CKTexture>(context.GetObject(page.texture), CKCID_TEXTURE);
    }

    CJapaneseFont font{20};
    std::unique_ptr<JapaneseTexturePages> pages;
    int A = 0, S = 0, H = 0;
};

TEST_F(JapaneseFontTest, FontIsMadeOnlyWhenTheSizeChanges) {
    EXPECT_TRUE(font.IsJapanese());
    EXPECT_EQ(font.GetName(), "Japanese Font");
    EXPECT_EQ(font.GetRenderer().GetCharSet(), 128);
    EXPECT_EQ(font.GetRenderer().GetPixelSize(), 20);
    // Counted from here, so the fonts made during SetUp do not matter.
    const int made = font.GetRenderer().GetFontCreations();
    font.ApplyLineHeight(25);
    font.ApplyLineHeight(26); // 20.8: still 20
    EXPECT_EQ(font.GetRenderer().GetFontCreations(), made);
    // The character size is four fifths of the line height without its fraction: 34 gives 27.2, so
    // 27, and this time a new font is due.
    font.ApplyLineHeight(34);
    EXPECT_EQ(font.GetRenderer().GetPixelSize(), 27);
    EXPECT_EQ(font.GetRenderer().GetFontCreations(), made + 1);
}

TEST_F(JapaneseFontTest, WordsThatFitStayOneStripAndTheFirstThatCrossesStartsAnother) {
    Render("aa aa", 1000);
    EXPECT_EQ(StripWidths(), (std::vector<std::vector<int>>{{4 * A + S}}));
    // One line: the smallest power-of-two texture that holds it.
    ASSERT_EQ(pages->size(), 1u);
    const JapaneseTexturePage &one = pages->front();
    EXPECT_GE(one.width, 4 * A + S);
    // Half the width would be too narrow for the line, which proves that no smaller power of two
    // would do.
    EXPECT_LT(one.width / 2, 4 * A + S);
    EXPECT_EQ(one.heights, std::vector<int>{H});

    // The box holds "aa aa" and not the third word: the space before it goes.
    Render("aa aa aa", static_cast<std::uint32_t>(4 * A + S + 1));
    EXPECT_EQ(StripWidths(), (std::vector<std::vector<int>>{{4 * A + S, 2 * A}}));
    const JapaneseTexturePage &two = pages->front();
    EXPECT_EQ(two.width, 256);
    EXPECT_EQ(two.heights, (std::vector<int>{H, H}));
    // The second strip starts one line height down and ends at two, each divided by the page
    // height to give a texture coordinate.
    EXPECT_FLOAT_EQ(two.strips[1].vTop, static_cast<float>(H) / two.height);
    EXPECT_FLOAT_EQ(two.strips[1].vBottom, static_cast<float>(2 * H) / two.height);
}

TEST_F(JapaneseFontTest, TextWithoutSpacesBreaksAtTheBoxLimit) {
    // After two characters the line width plus the last width reaches the box.
    Render("aaaaaa", static_cast<std::uint32_t>(3 * A));
    EXPECT_EQ(StripWidths(), (std::vector<std::vector<int>>{{2 * A, 2 * A, 2 * A}}));
}

TEST_F(JapaneseFontTest, WideLinesAreCutAtTheBitmapEdge) {
    // Whole letters that fit in 256 pixels. If A were 12, that would be 21 letters or 252 pixels,
    // with the other 3 on the next strip; the box of 5000 is far too wide to cause the break.
    const int perStrip = 256 / A;
    Render(std::string(static_cast<std::size_t>(perStrip + 3), 'a'), 5000);
    EXPECT_EQ(StripWidths(), (std::vector<std::vector<int>>{{perStrip * A, 3 * A}}));
}

TEST_F(JapaneseFontTest, LongTextContinuesOnASecondPage) {
    // Whole lines that fit in a height of 256. The text is two lines longer than that, so exactly
    // two strips go to the second page.
    const int stripsPerPage = 256 / H;
    // Two characters a line.
    Render(std::string(static_cast<std::size_t>(2 * (stripsPerPage + 2)), 'a'),
           static_cast<std::uint32_t>(3 * A));
    ASSERT_EQ(pages->size(), 2u);
    EXPECT_EQ(static_cast<int>((*pages)[0].strips.size()), stripsPerPage);
    EXPECT_EQ((*pages)[0].height, 256);
    EXPECT_EQ((*pages)[1].strips.size(), 2u);
    EXPECT_EQ(font.GetRenderer().GetBitmaps().GetInUse(), 2);
    // Each page's pixels come from its own bitmap.
    for (const JapaneseTexturePage &page : *pages) {
        CKTexture *texture = Texture(page);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), page.width);
        EXPECT_EQ(texture->GetHeight(), page.height);
    }
    // A second rendering reuses the bitmaps.
    Render("a", 100);
    EXPECT_EQ(font.GetRenderer().GetBitmaps().GetCount(), 2);
    EXPECT_EQ(font.GetRenderer().GetBitmaps().GetInUse(), 1);
}

TEST_F(JapaneseFontTest, TexturesHoldWhiteInkOnTransparentWhite) {
    // The depth is 16 only while the texture is made. It is put back before the assertions, which
    // may end the test early.
    g_GameOptions.SetBitDepth(16);
    Render("a", 100);
    g_GameOptions.SetBitDepth(32);
    ASSERT_EQ(pages->size(), 1u);
    const JapaneseTexturePage &page = pages->front();
    // The smallest power of two, from 2 upwards, that is not below the size: 12 gives 16, and 16
    // stays 16.
    auto side = [](int size) {
        int p = 2;
        while (p < size)
            p *= 2;
        return p;
    };
    EXPECT_EQ(page.width, side(A));
    EXPECT_EQ(page.height, side(H));
    CKTexture *texture = Texture(page);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDesiredVideoFormat(), 7);
    const auto *texels = reinterpret_cast<const std::uint32_t *>(texture->LockSurfacePtr());
    ASSERT_NE(texels, nullptr);
    const std::uint16_t *bitmap = font.GetRenderer().GetBitmaps().GetPixels(0);
    int ink = 0;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            // The two buffers have different row lengths: the bitmap is 256 pixels wide whatever
            // the text, the texture only page.width. Any of the low five bits set counts as ink.
            const bool inked = (bitmap[y * 256 + x] & 0x1F) != 0;
            EXPECT_EQ(texels[y * page.width + x], inked ? 0xFFFFFFFFu : 0x00FFFFFFu);
            ink += inked;
        }
    }
    texture->ReleaseSurfacePtr();
    // Without this a blank bitmap and a blank texture would agree and pass.
    EXPECT_GT(ink, 10);
}

TEST_F(JapaneseFontTest, TwoByteCharactersAndTheIdeographicSpace) {
    // A two-byte character takes 4 pixels more than its measured width, the ideographic space
    // included.
    const int kana = Width("\x82\xA0") + 4;
    const int ideo = Width("\x81\x40") + 4;
    Render("\x82\xA0\x82\xA0", 1000);
    EXPECT_EQ(StripWidths(), (std::vector<std::vector<int>>{{2 * kana}}));
    // The ideographic space is a word boundary.
    Render("\x82\xA0\x81\x40\x82\xA0\x82\xA0", static_cast<std::uint32_t>(2 * kana + 1));
    EXPECT_EQ(StripWidths(), (std::vector<std::vector<int>>{{kana, 2 * kana}}));
    Render("\x82\xA0\x81\x40\x82\xA0", 1000);
    EXPECT_EQ(StripWidths(), (std::vector<std::vector<int>>{{2 * kana + ideo}}));
    // A lead byte that ends the text is one byte: nothing is read past the end.
    Render(std::string_view("a\x82", 2), 1000);
    EXPECT_EQ(StripWidths(), (std::vector<std::vector<int>>{{A + Width("\x82")}}));
}

TEST_F(JapaneseFontTest, BoxesNarrowerThanACharacterStillEnd) {
    // Each character stands alone on its line.
    Render("aaa", 0);
    EXPECT_EQ(StripWidths(), (std::vector<std::vector<int>>{{A, A, A}}));
    // The space gets no strip of its own: five characters give four strips.
    Render("aa aa", 1);
    EXPECT_EQ(StripWidths(), (std::vector<std::vector<int>>{{A, A, A, A}}));
}

TEST_F(JapaneseFontTest, NullTextAndMissingFont) {
    font.SetWrapWidth(100);
    // A default string_view has a null data pointer, which is the case refused here, with an
    // assert and no pages.
    EXPECT_EQ(font.CreateTextTextures(std::string_view()), nullptr);
    EXPECT_EQ(capture.Take(), "Assert: CJapaneseFont::GenerateTexturesFont : the input string is null\n");

    os::SetGlyphFontFile("/nonexistent/font.ttf");
    CJapaneseFont none(20);
    EXPECT_TRUE(none.SelectShiftJisCharSet());
    EXPECT_EQ(capture.Take(), "Assert: CTrueTypeFont::SetFontSize : It isn't a Japanese system\n");
    // Without a font nothing has a size; the rendering still ends.
    none.SetWrapWidth(100);
    auto empty = none.CreateTextTextures("abc");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size(), 1u);
    // These pages are not in the fixture's member, so TearDown would not free them.
    DestroyJapaneseTextures(*empty);
}

} // namespace
} // namespace testing_support
