// make_widget_art's list: the files it makes, and font pages the game's font
// reader takes whole.

#include "tools/art/WidgetArt.h"

#include "os/Files.h"
#include "plugin/core/Globals.h"
#include "plugin/interface/MorvaneFont.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include "engine/CKContext.h"
#include "engine/CKPathManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using testing_support::CurrentFolder;
using testing_support::DebugCapture;
using testing_support::TempFolder;

// Keeps the order of the files, so comparisons with it also fix the order in which entries are
// drawn.
std::vector<std::string> Names(const std::vector<art::ArtFile> &files) {
    std::vector<std::string> names;
    for (const art::ArtFile &file : files)
        names.push_back(file.name);
    return names;
}

TEST(WidgetArt, EachEntryMakesItsFiles) {
    std::vector<art::ArtFile> files;
    art::SourceError error;
    ASSERT_TRUE(art::DrawWidgetArt("# the pop-up\n"
                                   "panel Pop 40 30 #FF203040 #FFFFFFFF\n"
                                   "button Ok 64 32 #C8B070 OK   # with a label\n"
                                   "button- Inv 64 32 #C8B070\n"
                                   "cursor Cur_Menu arrow #FFFFFFFF\n"
                                   "cursor Cur_WalkWarpNE ne #FFFFC040\n",
                                   files, error))
        << error.line << ": " << error.message;
    // One panel, two buttons of three files and two cursors make nine files in list order. A plain
    // button joins its state names with an underscore, while "button-" joins them without one:
    // Ok_Roll, but InvRoll.
    EXPECT_EQ(Names(files),
              (std::vector<std::string>{"Textures/Pop.tga", "Textures/Ok.tga", "Textures/Ok_Roll.tga",
                                        "Textures/Ok_On.tga", "Textures/Inv.tga", "Textures/InvRoll.tga",
                                        "Textures/InvOn.tga", "Textures/Cur_Menu.tga",
                                        "Textures/Cur_WalkWarpNE.tga"}));
    // Uncompressed 32-bit TGA: an 18-byte header, then the pixels.
    EXPECT_EQ(files[0].bytes.size(), 18u + 40u * 30u * 4u);
    // The last file is a cursor of 64 by 32 pixels: 18 + 64 * 32 * 4 = 8210 bytes.
    EXPECT_EQ(files[8].bytes.size(), 18u + 64u * 32u * 4u);
}

TEST(WidgetArt, MistakesNameTheirLine) {
    const std::pair<const char *, const char *> cases[] = {
        {"panel P 2 30 #FF000000 #FF000000", "panel needs NAME W H FILL EDGE (sides 4 to 1024)"},
        {"\nbutton B 64 32 red OK", "colours are #RRGGBB or #AARRGGBB"},
        {"cursor C spiral #FFFFFFFF", "a cursor's shape is arrow, ring:L or a direction n to nw"},
        {"font F 100 2 abc", "font needs NAME SIZE (6 to 64) PADDING (0 to 16) CHARACTERS"},
        {"sprite S", "unknown entry 'sprite'"},
    };
    // The whole message is compared, since it is what tells the writer of a list which form an
    // entry takes.
    for (const auto &[list, message] : cases) {
        std::vector<art::ArtFile> files;
        art::SourceError error;
        EXPECT_FALSE(art::DrawWidgetArt(list, files, error)) << list;
        EXPECT_EQ(error.message, message) << list;
    }
    std::vector<art::ArtFile> files;
    art::SourceError error;
    EXPECT_FALSE(art::DrawWidgetArt("\nbutton B 64 32 red OK", files, error));
    EXPECT_EQ(error.line, 2);
}

// The art's files in a game folder, read back by the game's font reader.
class FontReader {
public:
    // Writes the files first, then enters the folder and adds its Textures folder to the bitmap
    // paths. The context is put in g_NemoContext last, so a FontReader must exist before a font
    // loads a page.
    explicit FontReader(const std::vector<art::ArtFile> &files) {
        for (const art::ArtFile &file : files)
            m_Folder.Write(file.name, std::string(file.bytes.begin(), file.bytes.end()));
        m_Current.emplace(m_Folder.Path());
        EXPECT_GE(
            m_Context.GetPathManager()->AddPath(CK_BITMAP_PATH, (m_Folder.Path() / "Textures").string()), 0);
        g_NemoContext = &m_Context;
    }
    // The page loaded as the only page of a font; the reader's reports.
    std::string Load(CMorvaneFont &font, const std::string &page) {
        // Index 0 is expected, so the font must be new and have no page yet. Taking the capture
        // leaves the caller with the reader's reports as text to search.
        EXPECT_EQ(font.AddPage(page), 0) << page;
        return m_Capture.Take();
    }

private:
    // Members are destroyed in reverse order: the globals guard goes while the context still
    // exists, and the folder goes last, after m_Current.
    TempFolder m_Folder;
    std::optional<CurrentFolder> m_Current;
    DebugCapture m_Capture;
    CKContext m_Context;
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST(WidgetArt, AFontPageGivesTheReaderOneBoxPerCharacter) {
    std::vector<art::ArtFile> files;
    art::SourceError error;
    const std::string characters =
        "!\"$%'()*,-.0123456789:;?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    ASSERT_TRUE(art::DrawWidgetArt("font Page1 20 2 " + characters, files, error)) << error.message;
    ASSERT_EQ(Names(files), (std::vector<std::string>{"Textures/Page1.tga", "Data/Page1.dat"}));

    FontReader reader(files);
    CMorvaneFont font("Font");
    const std::string log = reader.Load(font, "Page1");
    // Both searches look for complaints of the reader, and the log is printed on failure so that
    // the complaint can be read.
    EXPECT_EQ(log.find("missing (or too many)"), std::string::npos) << log;
    EXPECT_EQ(log.find("shouldn't happen"), std::string::npos) << log;
    // '"' and '%' are drawn in separate strokes; each is still one box.
    for (char c : std::string("\"%iWm"))
        EXPECT_GT(font.GetWidth(static_cast<unsigned char>(c)), 0) << c;
    EXPECT_LT(font.GetWidth('i'), font.GetWidth('W'));
}

// The ink of a page (uncompressed 32-bit TGA, rows top first) at a pixel.
bool Ink(const art::ArtFile &page, int x, int y) {
    // The width is stored low byte first in header bytes 12 and 13: bytes 0 and 1 give 0 | 1 << 8
    // = 256.
    const int width = page.bytes[12] | page.bytes[13] << 8;
    // A pixel has four bytes, the last of them alpha, and any alpha above zero is ink. On a page
    // 256 wide, pixel (3, 2) has its alpha at 18 + (2 * 256 + 3) * 4 + 3 = 2081.
    return page.bytes[18 + (static_cast<std::size_t>(y) * width + x) * 4 + 3] != 0;
}

// Returns a reference into the list, which must outlive it. A name not found gives a static empty
// file, so callers test whether bytes is empty.
const art::ArtFile &FileNamed(const std::vector<art::ArtFile> &files, const std::string &name) {
    static const art::ArtFile none;
    const auto found = std::ranges::find(files, name, &art::ArtFile::name);
    return found == files.end() ? none : *found;
}

// Every character of every font page of the demo: one box with ink, a width,
// and room to the next character.
TEST(WidgetArt, EveryCharacterOfTheDemoFontsHasInkAndAWidth) {
    const std::optional<std::string> list = os::ReadTextFile(DEMO_ART_DIR "/widgets.txt");
    ASSERT_TRUE(list);
    std::vector<art::ArtFile> files;
    art::SourceError error;
    ASSERT_TRUE(art::DrawWidgetArt(*list, files, error)) << error.line << ": " << error.message;
    FontReader reader(files);
    int pages = 0;
    for (const art::ArtFile &file : files) {
        if (!file.name.starts_with("Data/"))
            continue;
        ++pages;
        // Cuts "Data/" (5) and ".dat" (4) away: "Data/Page1.dat" has 14 characters, of which 14 -
        // 9 = 5 remain, "Page1".
        const std::string page = file.name.substr(5, file.name.size() - 9);
        // The first line of the data file lists the page's characters, so the test follows the
        // demo's list without a copy of it here.
        const std::string characters(file.bytes.begin(),
                                     std::ranges::find(file.bytes, static_cast<std::uint8_t>('\n')));
        CMorvaneFont font("Font");
        const std::string log = reader.Load(font, page);
        EXPECT_EQ(log.find("Error"), std::string::npos) << log;
        EXPECT_EQ(log.find("shouldn't happen"), std::string::npos) << log;
        const art::ArtFile &texture = FileNamed(files, "Textures/" + page + ".tga");
        ASSERT_FALSE(texture.bytes.empty()) << page;
        for (const char c : characters) {
            const auto ch = static_cast<unsigned char>(c);
            const FontGlyphBox &box = font.GetGlyphBox(ch);
            bool ink = false;
            // Only the first and last columns are searched, as a box that fits its character has
            // ink at its edges. The right column belongs to the box, while the bottom row doesn't.
            for (int y = box.top; y < box.bottom; ++y)
                ink = ink || Ink(texture, box.left, y) || Ink(texture, box.right, y);
            EXPECT_TRUE(ink) << page << " '" << c << "'";
            EXPECT_GT(font.GetWidth(ch), 0) << page << " '" << c << "'";
            // The advance may be smaller than the ink's width, as letters can reach over each
            // other, but not by half or more: a width of 10 needs an advance above 5.
            EXPECT_GT(font.GetAdvance(ch), font.GetWidth(ch) / 2) << page << " '" << c << "'";
        }
        // Narrow letters keep the room the face gives them after their ink.
        for (const char c : std::string("ilI!.,:;'|1"))
            if (characters.find(c) != std::string::npos) {
                EXPECT_GT(font.GetExtra(static_cast<unsigned char>(c)), 0) << page << " '" << c << "'";
            }
        // The blank, never on a page, advances like a narrow letter, not 8 pixels.
        if (characters.find('i') != std::string::npos) {
            // The blank's advance must lie above zero and below twice that of 'i': with 5 for 'i',
            // between 0 and 10.
            EXPECT_LT(std::abs(font.GetAdvance(' ') - font.GetAdvance('i')), font.GetAdvance('i')) << page;
        }
    }
    // Without this count a list that made no font page would pass, since the loop would have
    // nothing to test.
    EXPECT_EQ(pages, 2);
}

// Latin pages need a Latin face: a Japanese face draws the backslash as a
// yen sign, which is symmetric; the backslash falls from the top left.
TEST(WidgetArt, TheBackslashFallsFromTopLeftToBottomRight) {
    std::vector<art::ArtFile> files;
    art::SourceError error;
    // The list receives \_# as the page's characters. Here '#' follows other characters directly
    // and is one of them, not the start of a comment, which the width test at the end confirms.
    ASSERT_TRUE(art::DrawWidgetArt("font Page1 20 2 \\_#", files, error)) << error.message;
    FontReader reader(files);
    CMorvaneFont font("Font");
    reader.Load(font, "Page1");
    const FontGlyphBox &box = font.GetGlyphBox('\\');
    // A box at least three columns past its left edge is needed for a slope to show.
    ASSERT_GT(box.right, box.left + 2);
    // The mean column of the ink in a row, rounded down, or -1 for a row without ink, which no
    // real column can be.
    auto inkCentre = [&](int y) {
        int sum = 0, count = 0;
        for (int x = box.left; x <= box.right; ++x)
            if (Ink(files[0], x, y)) {
                sum += x;
                ++count;
            }
        return count ? sum / count : -1;
    };
    // The bottom is exclusive, so the last row is one above it. Blank rows are then skipped from
    // both ends, and the loops stop where the rows meet.
    int topRow = box.top, bottomRow = box.bottom - 1;
    while (topRow < bottomRow && inkCentre(topRow) < 0)
        ++topRow;
    while (bottomRow > topRow && inkCentre(bottomRow) < 0)
        --bottomRow;
    // The top ink must lie left of the bottom ink by more than half the box. In a box from 10 to
    // 20, centres 11 and 19 pass, as 11 < 19 - 5; a symmetric sign has nearly equal centres and
    // fails.
    EXPECT_LT(inkCentre(topRow), inkCentre(bottomRow) - (box.right - box.left) / 2);
    for (const char c : std::string("_#"))
        EXPECT_GT(font.GetWidth(static_cast<unsigned char>(c)), 0) << c;
}

} // namespace
