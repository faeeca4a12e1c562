#include "plugin/framework/RenderCallbacks.h"

#include "WidgetFixture.h"

#include "engine/CKDataArray.h"
#include "os/Glyphs.h"
#include "support/GameTables.h"

#include "plugin/framework/HostInterface.h"
#include "plugin/framework/InterfaceSubTitleCanvas.h"
#include "plugin/framework/SubTitle.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/JapaneseFont.h"
#include "plugin/interface/MorvaneFont.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/tables/ArrayManager.h"

namespace testing_support {
namespace {

class GameFontsTest : public WidgetTest {
protected:
    GameFontsTest() : current(m_Folder.Path()) {}
    void TearDown() override { os::SetGlyphFontFile({}); }
    // A font page of one 4 x 10 glyph 'a' in a band of 10 rows.
    void WriteFontPage(const std::string &name) {
        std::vector<std::uint32_t> pixels(16 * 10, 0x00FFFFFFu);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 4; ++x)
                pixels[static_cast<std::size_t>(y * 16 + x)] = 0xFFFFFFFFu;
        const auto bytes = EncodeTga(pixels, 16, 10);
        m_Folder.Write("Textures/" + name + ".tga", std::string(bytes.begin(), bytes.end()));
        m_Folder.Write("Data/" + name + ".dat", "a\n10\n0\n");
    }

    CurrentFolder current;
};

TEST_F(GameFontsTest, BootRegistersTheFontsAndTheToolTip) {
    for (const char *page : {"Font_Morvane1", "Font_Morvane2", "Cel_Chiffre"})
        WriteFontPage(page);
    InitInterfaceResources();
    CMorvaneFont *font = g_InterfaceManager.GetFont("Font");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetPageCount(), 2);
    ASSERT_NE(g_InterfaceManager.GetFont("CelFont"), nullptr);
    EXPECT_EQ(g_InterfaceManager.GetFont("CelFont")->GetPageCount(), 1);
    // Not in Japanese: no double-byte font, and "Font" is the default.
    EXPECT_EQ(g_InterfaceManager.GetFont("Japanese Font"), nullptr);
    EXPECT_EQ(GetDefaultFont(), font);

    CTextStatic *toolTip = g_InterfaceManager.GetToolTip();
    ASSERT_NE(toolTip, nullptr);
    EXPECT_EQ(toolTip->GetName(), "ToolTip");
    EXPECT_FALSE(toolTip->IsVisible());
    EXPECT_EQ(toolTip->GetFont(), font);
    EXPECT_EQ(toolTip->GetLineHeight(), 20u);
    EXPECT_EQ(toolTip->GetWidth(), 200);
    EXPECT_EQ(toolTip->GetHeight(), 100);
    CObjectGroup *group = g_InterfaceManager.GetGroup("ToolTipGroup");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetLayer(), 4);
    EXPECT_TRUE(group->IsActive());
    EXPECT_EQ(group->GetObject("ToolTip"), toolTip);

    // A second load keeps the font the interface has.
    LoadGameFonts();
    EXPECT_EQ(g_InterfaceManager.GetFont("Font"), font);
    g_InterfaceManager.OnCKReset();
    EXPECT_EQ(g_InterfaceManager.GetFont("Font"), nullptr);
    EXPECT_EQ(g_InterfaceManager.GetToolTip(), nullptr);
}

TEST_F(GameFontsTest, FontsWithoutPagesAreReported) {
    InitInterfaceResources();
    const std::string log = m_Capture.Take();
    EXPECT_NE(log.find("Assert: Error: the font 'Font' has no texture.\n"), std::string::npos);
    EXPECT_NE(log.find("Assert: Error: the font 'CelFont' has no texture.\n"), std::string::npos);
}

TEST_F(GameFontsTest, SubtitlesAreDrawnWithTheTextWidget) {
    WriteFontPage("Font_Morvane1");
    // Before the boot nothing draws them.
    DrawSubTitleText("a", 0xFF000000u, 0.5f, 3000.0f, true, 0xFFFFFFFFu, 40, 531, 720, 63, true, nullptr);
    EXPECT_TRUE(Calls().empty());
    InitInterfaceResources();
    m_Render->ClearDrawCalls();
    DrawSubTitleText("aaa", 0xFF000000u, 0.5f, 3000.0f, true, 0xFFFFFFFFu, 40, 531, 720, 63, true, nullptr);
    // The box, then one batch of three characters of the default font.
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].texture, 0u);
    EXPECT_EQ(Calls()[1].indices.size(), 18u);
    EXPECT_EQ(
        Calls()[1].texture,
        CKCast<CKTexture>(m_Context.GetObjectByNameAndClass("Font_Morvane1", CKCID_TEXTURE), CKCID_TEXTURE)
            ->GetID());
    // Centred both ways in the box: one 21-pixel line in 63.
    EXPECT_FLOAT_EQ(Calls()[1].vertices[1].y, 531.0f + 21.0f);
}

// The player's start-up cinematics play before the boot: their lines show
// with the game's font, and nothing asks for the strings not loaded yet.
TEST_F(GameFontsTest, TheHostsSubtitlesShowBeforeTheBoot) {
    WriteFontPage("Font_Morvane1");
    m_Capture.Take();
    BltSubTitle("aaa", 0, 0.5f, 3000.0f);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].indices.size(), 18u);
    EXPECT_EQ(m_Capture.Take().find("Assert"), std::string::npos);
    // The boot still installs the interface's own drawing and keeps the font.
    EXPECT_EQ(GetSubTitleCanvas(), nullptr);
    CMorvaneFont *font = g_InterfaceManager.GetFont("Font");
    InitInterfaceResources();
    EXPECT_EQ(g_InterfaceManager.GetFont("Font"), font);
    EXPECT_EQ(GetSubTitleCanvas(), &g_InterfaceSubTitleCanvas);
}

TEST_F(GameFontsTest, AJapaneseSubtitleDrawnAgainDrawsFromItsKeptStrips) {
    // Every frame makes a new text widget; rendering the text into textures
    // each time would cost more than the rest of the frame.
    WriteFontPage("Font_Morvane1");
    os::SetGlyphFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    InitInterfaceResources();
    CJapaneseFont japanese(20);
    japanese.SelectShiftJisCharSet();
    const int before = m_Context.GetObjectsCountByClassID(CKCID_TEXTURE);
    auto draw = [&](const char *text, int width) {
        m_Render->ClearDrawCalls();
        DrawSubTitleText(text, 0xFF000000u, 0.5f, 3000.0f, false, 0xFFFFFFFFu, 40, 531, width, 63, true,
                         &japanese);
        return Calls();
    };
    const auto first = draw("aa bb", 720);
    ASSERT_EQ(first.size(), 1u);
    const auto again = draw("aa bb", 720);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].texture, first[0].texture);
    EXPECT_EQ(again[0].vertices.size(), first[0].vertices.size());
    for (std::size_t i = 0; i < first[0].vertices.size(); ++i) {
        EXPECT_EQ(again[0].vertices[i].x, first[0].vertices[i].x);
        EXPECT_EQ(again[0].vertices[i].y, first[0].vertices[i].y);
    }
    EXPECT_EQ(m_Context.GetObjectsCountByClassID(CKCID_TEXTURE), before + 1);
    // Another text, or the same text in another box, is rendered again and
    // the kept strips go with their textures.
    const auto other = draw("aa cc", 720);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_NE(other[0].texture, first[0].texture);
    EXPECT_EQ(m_Context.GetObject(first[0].texture), nullptr);
    const auto narrow = draw("aa cc", 30);
    ASSERT_FALSE(narrow.empty());
    EXPECT_NE(narrow[0].texture, other[0].texture);
    g_InterfaceSubTitleCanvas.Reset();
    EXPECT_EQ(m_Context.GetObjectsCountByClassID(CKCID_TEXTURE), before);
}

TEST_F(GameFontsTest, KeptStripsOfAContextThatWentAwayAreForgotten) {
    WriteFontPage("Font_Morvane1");
    os::SetGlyphFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    InitInterfaceResources();
    CJapaneseFont japanese(20);
    japanese.SelectShiftJisCharSet();
    DrawSubTitleText("aa", 0xFF000000u, 0.5f, 3000.0f, false, 0xFFFFFFFFu, 40, 531, 720, 63, true, &japanese);
    ASSERT_TRUE(g_InterfaceSubTitleCanvas.HasKeptStrips());
    // The texture is gone, as it is with its context: the next widget renders
    // the text again rather than draw from a texture that is not there.
    m_Context.DestroyObject(Calls().back().texture);
    m_Render->ClearDrawCalls();
    DrawSubTitleText("aa", 0xFF000000u, 0.5f, 3000.0f, false, 0xFFFFFFFFu, 40, 531, 720, 63, true, &japanese);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_NE(m_Context.GetObject(Calls()[0].texture), nullptr);
}

TEST_F(GameFontsTest, InJapaneseTheDoubleByteFontIsTheDefault) {
    WriteFontPage("Font_Morvane1");
    os::SetGlyphFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    CreateGameTables(m_Context);
    auto *strings =
        CKCast<CKDataArray>(m_Context.GetObjectByNameAndClass("TextArray", CKCID_DATAARRAY), CKCID_DATAARRAY);
    ASSERT_NE(strings, nullptr);
    const int row = strings->AddRow();
    strings->SetElementStringValue(row, 0, "id_language"); // names are kept in lower case
    g_ArrayManager.FindArrays();
    struct Case {
        const char *language;
        const char *font;
    } cases[] = {{"JP", "Japanese Font"}, {"jp", "Font"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        strings->SetElementStringValue(row, 1, c.language);
        InitInterfaceResources();
        ASSERT_NE(GetDefaultFont(), nullptr);
        EXPECT_EQ(GetDefaultFont()->GetName(), c.font);
        EXPECT_EQ(g_InterfaceManager.GetToolTip()->GetFont(), GetDefaultFont());
        g_InterfaceManager.OnCKReset();
    }
    strings->SetElementStringValue(row, 1, "JP");
    InitInterfaceResources();
    auto *japanese = static_cast<CJapaneseFont *>(g_InterfaceManager.GetFont("Japanese Font"));
    ASSERT_NE(japanese, nullptr);
    EXPECT_TRUE(japanese->IsJapanese());
    EXPECT_EQ(japanese->GetSize(), 20);
    EXPECT_EQ(japanese->GetRenderer().GetCharSet(), 128);
}

} // namespace
} // namespace testing_support
