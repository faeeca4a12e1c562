// make_widget_art's list: the files it makes, and font pages the game's font
// reader takes whole.

#include "tools/art/WidgetArt.h"

#include "plugin/core/Globals.h"
#include "plugin/interface/MorvaneFont.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include "engine/CKContext.h"
#include "engine/CKPathManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using testing_support::CurrentFolder;
using testing_support::DebugCapture;
using testing_support::TempFolder;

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
    EXPECT_EQ(Names(files),
              (std::vector<std::string>{"Textures/Pop.tga", "Textures/Ok.tga", "Textures/Ok_Roll.tga",
                                        "Textures/Ok_On.tga", "Textures/Inv.tga", "Textures/InvRoll.tga",
                                        "Textures/InvOn.tga", "Textures/Cur_Menu.tga",
                                        "Textures/Cur_WalkWarpNE.tga"}));
    // Uncompressed 32-bit TGA: an 18-byte header, then the pixels.
    EXPECT_EQ(files[0].bytes.size(), 18u + 40u * 30u * 4u);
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

TEST(WidgetArt, AFontPageGivesTheReaderOneBoxPerCharacter) {
    std::vector<art::ArtFile> files;
    art::SourceError error;
    const std::string characters =
        "!\"$%'()*,-.0123456789:;?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    ASSERT_TRUE(art::DrawWidgetArt("font Page1 20 2 " + characters, files, error)) << error.message;
    ASSERT_EQ(Names(files), (std::vector<std::string>{"Textures/Page1.tga", "Data/Page1.dat"}));

    TempFolder folder;
    for (const art::ArtFile &file : files)
        folder.Write(file.name, std::string(file.bytes.begin(), file.bytes.end()));
    CurrentFolder current(folder.Path());
    DebugCapture capture;
    CKContext context;
    testing_support::PluginGlobalsGuard globals;
    ASSERT_GE(context.GetPathManager()->AddPath(CK_BITMAP_PATH, (folder.Path() / "Textures").string()), 0);
    g_NemoContext = &context;
    CMorvaneFont font("Font");
    ASSERT_EQ(font.AddPage("Page1"), 0);
    const std::string log = capture.Take();
    EXPECT_EQ(log.find("missing (or too many)"), std::string::npos) << log;
    EXPECT_EQ(log.find("shouldn't happen"), std::string::npos) << log;
    // '"' and '%' are drawn in separate strokes; each is still one box.
    for (char c : std::string("\"%iWm"))
        EXPECT_GT(font.GetWidth(static_cast<unsigned char>(c)), 0) << c;
    EXPECT_LT(font.GetWidth('i'), font.GetWidth('W'));
}

} // namespace
