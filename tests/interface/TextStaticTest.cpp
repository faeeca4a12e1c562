#include "plugin/interface/TextStatic.h"

#include "WidgetFixture.h"

#include "os/Glyphs.h"
#include "plugin/interface/JapaneseFont.h"
#include "plugin/interface/MorvaneFont.h"
#include "plugin/media/Texture.h"

#include <gmock/gmock.h>

#include <memory>

namespace testing_support {
namespace {

// A font of height 10 whose letters are 4 pixels wide with 1 pixel of extra
// advance, and whose space is 8 wide with -3: at line height 20 every
// character advances 10 screen pixels, letters 8 wide and the space 16.
class TextStaticTest : public WidgetTest {
protected:
    TextStaticTest() : current(m_Folder.Path()) {}

    void SetUp() override {
        WidgetTest::SetUp();
        font = MakeFont("Text", "abcd", 1);
        m_Capture.Take();
    }
    void TearDown() override {
        text.reset();
        WidgetTest::TearDown();
    }
    // One page per name; the page's glyphs are 4 columns of ink 2 apart.
    std::unique_ptr<CMorvaneFont> MakeFont(const std::string &name, const std::string &letters, int pages) {
        auto made = std::make_unique<CMorvaneFont>(name);
        for (int p = 0; p < pages; ++p) {
            const std::string page = name + std::to_string(p);
            const std::string list =
                letters.substr(static_cast<std::size_t>(p) * letters.size() / pages, letters.size() / pages);
            std::vector<std::uint32_t> pixels(64 * 10, 0x00FFFFFFu);
            for (std::size_t g = 0; g < list.size(); ++g)
                for (int y = 0; y < 10; ++y)
                    for (int x = 0; x < 4; ++x)
                        pixels[static_cast<std::size_t>(y * 64) + g * 6 + static_cast<std::size_t>(x)] =
                            0xFFFFFFFFu;
            const auto bytes = EncodeTga(pixels, 64, 10);
            m_Folder.Write("Textures/" + page + ".tga", std::string(bytes.begin(), bytes.end()));
            std::string description = list + "\n10\n0\n";
            for (char c : list)
                description += std::string(1, c) + " 1\n";
            description += " -3\n";
            m_Folder.Write("data/" + page + ".dat", description);
            EXPECT_EQ(made->AddPage(page), 0);
        }
        return made;
    }
    CTextStatic &Widget(int x, int y, int w, int h, CMorvaneFont *f = nullptr) {
        text = std::make_unique<CTextStatic>("Text");
        text->SetPosition(x, y);
        text->SetSize(w, h);
        text->SetLineHeight(20);
        text->SetFont(f ? f : font.get());
        return *text;
    }
    // Each laid-out character as "left,top-right,bottom".
    std::vector<std::string> Rects() const {
        std::vector<std::string> out;
        for (const TextRect &r : text->GetCharRects())
            out.push_back(std::to_string(r.left) + "," + std::to_string(r.top) + "-" +
                          std::to_string(r.right) + "," + std::to_string(r.bottom));
        return out;
    }
    CKDWORD VertexColor(int page, int vertex) const {
        return static_cast<const CKDWORD *>(text->GetPageBatch(page).GetData().colors)[vertex];
    }

    CurrentFolder current;
    std::unique_ptr<CMorvaneFont> font;
    std::unique_ptr<CTextStatic> text;
};

TEST_F(TextStaticTest, WrapsAtTheLastSpaceThatFits) {
    Widget(100, 50, 40, 100).SetText("ab cd");
    EXPECT_EQ(text->GetLineCount(), 2);
    // "ab " with its space, then "cd".
    EXPECT_EQ(Rects(), (std::vector<std::string>{"100,50-108,70", "110,50-118,70", "120,50-136,70",
                                                 "100,70-108,90", "110,70-118,90"}));
    EXPECT_EQ(text->GetLeft(), 100);
    EXPECT_EQ(text->GetRight(), 130);
    EXPECT_EQ(text->GetTop(), 50);
    EXPECT_EQ(text->GetBottom(), 90);
}

TEST_F(TextStaticTest, LineBreakingCases) {
    struct Case {
        const char *text;
        int width;
        int lines;
        std::vector<int> lefts; // of the laid-out characters
    } cases[] = {
        // A word longer than the box breaks before the character that does not fit.
        {"abcda", 25, 3, {0, 10, 0, 10, 0}},
        // A newline ends its line and belongs to it; a final one adds an empty line.
        {"ab\ncd\n", 100, 3, {0, 10, 20, 0, 10, 20}},
        // A character wider than the box stands alone after an empty line.
        {"ab", 5, 3, {0, 0}},
        // Spaces of a line that breaks stay on it.
        {"a  b", 25, 2, {0, 10, 0, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Widget(0, 0, c.width, 200).SetText(c.text);
        EXPECT_EQ(text->GetLineCount(), c.lines);
        std::vector<int> lefts;
        for (const TextRect &r : text->GetCharRects())
            lefts.push_back(r.left);
        EXPECT_EQ(lefts, c.lefts);
    }
}

TEST_F(TextStaticTest, AlignmentAndTheTopLineFade) {
    CTextStatic &t = Widget(100, 50, 100, 100);
    t.SetColor(0x123456);
    t.SetFirstLineAlpha(0.5f);
    t.SetText("ab\ncd\n");
    // Three lines of 20: top aligned, the first line fades.
    EXPECT_EQ(VertexColor(0, 0), 0x7F123456u);
    EXPECT_EQ(VertexColor(0, 12), 0xFF123456u);
    t.SetHorizontalAlignment(kAlignRight);
    EXPECT_EQ(t.GetCharRects().front().left, 100 + 100 - 20);
    t.SetHorizontalAlignment(kAlignCentre);
    t.SetVerticalAlignment(kAlignCentre);
    // The empty last line counts: 60 of text in 100.
    EXPECT_EQ(t.GetCharRects().front().left, 140);
    EXPECT_EQ(t.GetCharRects().front().top, 70);
    EXPECT_EQ(VertexColor(0, 0), 0xFF123456u);
    t.SetVerticalAlignment(kAlignRight);
    EXPECT_EQ(t.GetCharRects().front().top, 90);
    // Centred in a box narrower than a character: left of x by half the excess.
    Widget(100, 50, 5, 100).SetHorizontalAlignment(kAlignCentre);
    text->SetText("a");
    EXPECT_EQ(text->GetCharRects().back().left, 100 - 3);
}

TEST_F(TextStaticTest, FirstLineAndTheBoxHeightChooseTheLinesLaidOut) {
    CTextStatic &t = Widget(0, 0, 25, 50);
    t.SetText("abcdab");                    // three lines of two
    EXPECT_EQ(t.GetCharRects().size(), 4u); // the third line's bottom (60) is below the box
    t.SetFirstLine(1);
    EXPECT_EQ(t.GetCharRects().size(), 4u);
    EXPECT_EQ(t.GetCharRects().front().top, 0);
    t.SetFirstLine(3); // equal to the count: nothing
    EXPECT_TRUE(t.GetCharRects().empty());
    t.SetFirstLine(9); // beyond: pulled back to 3 - 50 / 20
    EXPECT_EQ(t.GetFirstLine(), 1u);
    EXPECT_EQ(t.GetCharRects().size(), 4u);
    t.SetSize(25, 5);
    t.SetFirstLine(0); // the first shown line always is laid out
    EXPECT_EQ(t.GetCharRects().size(), 2u);
}

TEST_F(TextStaticTest, DrawsOneBatchPerPage) {
    auto two = MakeFont("Two", "abcd", 2);
    CTextStatic &t = Widget(100, 50, 200, 100, two.get());
    t.SetText("acab");
    ASSERT_EQ(t.GetPageCount(), 2);
    EXPECT_EQ(t.GetPageBatch(0).GetCount(), 3);
    EXPECT_EQ(t.GetPageBatch(1).GetCount(), 1);
    m_Render->ClearDrawCalls();
    t.Draw();
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].indices,
              (std::vector<CKWORD>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11}));
    EXPECT_EQ(Calls()[0].texture, two->GetPage(0)->GetNextFrame()->GetID());
    EXPECT_EQ(Calls()[1].texture, two->GetPage(1)->GetNextFrame()->GetID());
    // Glyph ink in white on the screen, the gap between glyphs left alone.
    EXPECT_EQ(Pixel(103, 60), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(109, 60), kBackground);
    // Hidden, or moved out of the screen: nothing; moved back: laid out again.
    m_Render->ClearDrawCalls();
    t.SetVisible(false);
    t.Draw();
    t.SetVisible(true);
    t.SetPosition(100, -21);
    t.Draw();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(t.GetCharRects().front().top, 50);
    t.SetPosition(100, 10);
    EXPECT_EQ(t.GetCharRects().front().top, 10);
}

TEST_F(TextStaticTest, MoreThanFourPagesAreAllDrawn) {
    auto five = MakeFont("Five", "abcde", 5);
    Widget(0, 0, 200, 100, five.get()).SetText("edcba");
    EXPECT_EQ(text->GetPageCount(), 5);
    m_Render->ClearDrawCalls();
    text->Draw();
    EXPECT_EQ(Calls().size(), 5u);
}

TEST_F(TextStaticTest, SettersLayOutOnlyOnChange) {
    CTextStatic &t = Widget(0, 0, 100, 100);
    t.SetAutoLayout(false);
    t.SetText("ab");
    t.SetPosition(10, 10);
    EXPECT_TRUE(t.GetCharRects().empty());
    t.SetAutoLayout(true);
    EXPECT_EQ(t.GetCharRects().front().left, 10);
    // Size alone does not lay out; the next laid-out change uses it.
    t.SetSize(5, 100);
    EXPECT_EQ(t.GetLineCount(), 1);
    t.SetColor(0x00FF00);
    EXPECT_EQ(t.GetLineCount(), 3);
    EXPECT_EQ(t.GetColor(), 0xFF00FF00u);

    t.SetFont(nullptr);
    EXPECT_EQ(m_Capture.Take(), "Assert: CTextStatic::SetFont : in_Font is NULL!\n");
    EXPECT_EQ(t.GetFont(), font.get());
    CTextStatic bare("Bare");
    bare.SetText("ab");
    bare.Draw();
    EXPECT_EQ(m_Capture.Take(), "Assert: CTextStatic::CalculateCharPositions : Invalid members\n"
                                "Assert: CTextStatic::Draw : m_Font is NULL!\n");
    // A font without pages has no height to scale to.
    CMorvaneFont empty("Empty");
    bare.SetFont(&empty);
    EXPECT_EQ(m_Capture.Take(), "Assert: CTextStatic::CalculateCharPositions : Invalid members\n");
    EXPECT_EQ(bare.ProcessInput(nullptr), 0);
}

class JapaneseTextTest : public TextStaticTest {
protected:
    void SetUp() override {
        TextStaticTest::SetUp();
        os::SetGlyphFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        japanese = std::make_unique<CJapaneseFont>(20);
        japanese->SelectShiftJisCharSet();
        japanese->ApplyLineHeight(25);
        A = japanese->GetRenderer().Measure("a").width;
        H = japanese->GetRenderer().Measure("a").height;
    }
    void TearDown() override {
        text.reset();
        os::SetGlyphFontFile({});
        TextStaticTest::TearDown();
    }
    std::unique_ptr<CJapaneseFont> japanese;
    int A = 0, H = 0;
};

TEST_F(JapaneseTextTest, StripsArePlacedLineByLine) {
    // "aa aa" fits, and with it the box test before each of its characters.
    const int S = japanese->GetRenderer().Measure(" ").width;
    CTextStatic &t = Widget(100, 50, 5 * A + S, 200, japanese.get());
    t.SetLineHeight(25);
    t.SetText("aa aa aaa");
    ASSERT_EQ(t.GetJapaneseLines().size(), 2u);
    EXPECT_EQ(t.GetLineCount(), 2);
    const JapaneseQuad &first = t.GetJapaneseLines()[0].quads[0];
    EXPECT_EQ(first.left, 100);
    EXPECT_EQ(first.top, 50);
    EXPECT_EQ(first.bottom, 50 + H);
    const JapaneseQuad &second = t.GetJapaneseLines()[1].quads[0];
    EXPECT_EQ(second.top, 50 + H);
    EXPECT_EQ(second.right - second.left, 3 * A);
    t.SetHorizontalAlignment(kAlignRight);
    EXPECT_EQ(t.GetJapaneseLines()[1].quads[0].right, 100 + 5 * A + S);
    m_Render->ClearDrawCalls();
    t.Draw();
    EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(JapaneseTextTest, OnlyANewTextIsRenderedAgain) {
    const int before = m_Context.GetObjectsCountByClassID(CKCID_TEXTURE);
    CTextStatic &t = Widget(0, 0, 300, 100, japanese.get());
    t.SetLineHeight(25);
    t.SetText("aa");
    const JapaneseTexturePages *rendered = t.GetJapaneseTextures();
    ASSERT_NE(rendered, nullptr);
    const CK_ID texture = rendered->front().texture;
    t.SetColor(0xFF0000);
    t.SetAlpha(0.5f);
    t.SetHorizontalAlignment(kAlignCentre);
    t.SetPosition(10, 10);
    EXPECT_EQ(t.GetJapaneseTextures(), rendered);
    EXPECT_EQ(t.GetJapaneseLines()[0].quads[0].color, 0x7FFF0000u);
    t.SetText("ab");
    ASSERT_NE(t.GetJapaneseTextures(), nullptr);
    // The old textures are gone with the old text.
    EXPECT_EQ(m_Context.GetObject(texture), nullptr);
    text.reset();
    EXPECT_EQ(m_Context.GetObjectsCountByClassID(CKCID_TEXTURE), before);
}

TEST_F(JapaneseTextTest, ANewBoxOrLineHeightRendersTheTextAgain) {
    // The strips were cut for one wrap width and one glyph size: kept for
    // another, they would show the old lines.
    CTextStatic &t = Widget(0, 0, 300, 100, japanese.get());
    t.SetLineHeight(25);
    t.SetText("aa aa");
    ASSERT_EQ(t.GetJapaneseLines().size(), 1u);
    auto firstTexture = [&] { return t.GetJapaneseTextures()->front().texture; };
    const CK_ID wide = firstTexture();
    t.SetSize(3 * A, 100);
    t.SetPosition(1, 0);
    EXPECT_NE(firstTexture(), wide);
    EXPECT_EQ(t.GetJapaneseLines().size(), 2u);
    const CK_ID narrow = firstTexture();
    t.SetPosition(2, 0);
    EXPECT_EQ(firstTexture(), narrow);
    t.SetLineHeight(40);
    EXPECT_NE(firstTexture(), narrow);
}

} // namespace
} // namespace testing_support
