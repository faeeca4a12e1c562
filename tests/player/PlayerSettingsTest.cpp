/*
 * Checks how the player reads its settings and texts: first the parser for the text of player.ini
 * alone, then LoadRenderParams, which joins that file with the saved options and logs the result,
 * and last the string table. The files are looked for from the current folder, so the fixtures
 * make a temporary folder current and tests write into it before they load. Reports are read from
 * the captured debug output. Taking it also empties it, which is why tests take it once before the
 * step they want to examine.
 */
#include "player/PlayerSettings.h"
#include "player/PlayerStringTable.h"

#include "os/Files.h"
#include "os/System.h"
#include "shared/DebugLog.h"
#include "support/Capture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace fs = std::filesystem;
using testing_support::CurrentFolder;
using testing_support::DebugCapture;
using testing_support::TempFolder;

namespace {

// One text and the expected outcome. The fields value is what ReadPlayerIni returns: the number of
// leading entries read, or -1 when there is nothing but white space.
struct IniCase {
    const char *text;
    int fields;
    bool fullScreen;
    const char *composition;
    const char *dataRoot;
};

TEST(PlayerIni, ReadsLikeTheTwoFormattedReads) {
    const std::string longName(260, 'n');
    const std::string longestName(259, 'n');
    const std::string rootAtLimit(258, 'r');
    // These strings have names because the table below keeps bare pointers into them, which must
    // stay valid through the loop.
    const std::string longLine = "1 " + longName + " D:\\Data";
    const std::string longestLine = "1 " + longestName;
    const std::string rootLine = "1 a.cmo " + rootAtLimit;
    const std::string rootTooLong = "1 a.cmo " + rootAtLimit + "r";
    const std::string rootAtLimitWithSlash = rootAtLimit + "\\";
    // Any number but 0 means full screen, even a negative or overflowing one. A name may have 259
    // characters; one of 260 is dropped and the count stays at 1, yet the root after it is still
    // found. A root may have 258, which the added backslash makes 259; one more and the old root
    // stays. A backslash already at the end is not doubled.
    const IniCase cases[] = {
        {"0 MyBase.cmo D:\\Game", 2, false, "MyBase.cmo", "D:\\Game\\"},
        {"  7\n\nOther.cmo\r\n/opt/game/\\\r\n", 2, true, "Other.cmo", "/opt/game/\\"},
        {"1", 1, true, "BaseCMO.cmo", "<exe>"},
        {"", -1, false, "BaseCMO.cmo", "<exe>"},
        {" \n\t ", -1, false, "BaseCMO.cmo", "<exe>"},
        {"-3 A.cmo", 2, true, "A.cmo", "<exe>"},
        {"99999999999999999999 A.cmo", 2, true, "A.cmo", "<exe>"},
        // The number is missing: the first read stops there and the second
        // takes what stands there as the data root.
        {"windowed A.cmo", 0, false, "BaseCMO.cmo", "windowed\\"},
        {longLine.c_str(), 1, true, "BaseCMO.cmo", "D:\\Data\\"},
        {longestLine.c_str(), 2, true, longestName.c_str(), "<exe>"},
        {rootLine.c_str(), 2, true, "a.cmo", rootAtLimitWithSlash.c_str()},
        {rootTooLong.c_str(), 2, true, "a.cmo", "<exe>"},
    };
    for (const IniCase &c : cases) {
        SCOPED_TRACE(std::string(c.text).substr(0, 40));
        PlayerRenderParams params;
        // A marker no case contains: if it is still there afterwards, the read left the data root
        // alone.
        params.dataRoot = "<exe>";
        EXPECT_EQ(ReadPlayerIni(c.text, params), c.fields);
        EXPECT_EQ(params.fullScreen, c.fullScreen);
        EXPECT_EQ(params.composition, c.composition);
        EXPECT_EQ(params.dataRoot, c.dataRoot);
    }
}

class PlayerSettingsTest : public testing::Test {
protected:
    // A fixed processor speed and a private documents folder keep the results independent of the
    // machine. The remembered documents folder is dropped as well, since it could still point into
    // the folder of an earlier test.
    PlayerSettingsTest() {
        os::SetDocumentsFolder(m_Folder.Path() / "Documents");
        os::SetProcessorFrequencyMHz(2000);
        ForgetMyDocumentsFolder();
    }
    ~PlayerSettingsTest() override {
        ForgetMyDocumentsFolder();
        os::SetDocumentsFolder(std::nullopt);
        os::SetProcessorFrequencyMHz(std::nullopt);
    }

    // Must stay ahead of m_Current, whose initialiser needs the path of this folder.
    TempFolder m_Folder;
    CurrentFolder m_Current{m_Folder.Path()};
    DebugCapture m_Debugger;
};

TEST_F(PlayerSettingsTest, AMissingIniGivesTheDefaultsSilently) {
    CGameOptions options;
    PlayerRenderParams params = LoadRenderParams("/games/morvane/", options);
    EXPECT_TRUE(params.fullScreen);
    EXPECT_EQ(params.composition, "BaseCMO.cmo");
    // With no file to name a data root, the folder passed in is used.
    EXPECT_EQ(params.dataRoot, "/games/morvane/");
    EXPECT_EQ(params.bitDepth, 32);
    EXPECT_EQ(params.width, 800);
    EXPECT_EQ(params.height, 600);
    std::string log = m_Debugger.Take();
    EXPECT_EQ(log.find("Assert"), std::string::npos) << log;
    EXPECT_NE(log.find("Options loaded. Subtitle=0 bpp=32 fsaa=0 detail=2 Volume=10 Music=5\n"),
              std::string::npos)
        << log;
}

TEST_F(PlayerSettingsTest, AnIncompleteIniIsReportedWithTheFieldsRead) {
    const std::pair<const char *, const char *> cases[] = {
        {"1", "Assert: CCKApplication::LoadRenderParams : Invalid entries in player.ini (1)\n"},
        {"", "Assert: CCKApplication::LoadRenderParams : Invalid entries in player.ini (-1)\n"},
    };
    for (const auto &[text, report] : cases) {
        // The spelling differs from player.ini on purpose: the file is found whatever its case.
        m_Folder.Write("Player.INI", text);
        m_Debugger.Take();
        CGameOptions options;
        LoadRenderParams("/x/", options);
        // Only the beginning is compared, because the line about the options follows. The number
        // in brackets is the result of the parser, 1 for a lone number and -1 for an empty file.
        EXPECT_EQ(m_Debugger.Take().rfind(report, 0), 0u) << text;
    }
}

TEST_F(PlayerSettingsTest, TheOptionsGiveTheBitDepthAndTheLogLine) {
    CGameOptions stored;
    stored.Load();
    stored.SetBitDepth(16);
    stored.SetSubtitles(1);
    // The 5 appears as fsaa=1 in the line expected below, so the value is not carried through as
    // it is.
    stored.SetAntiAlias(5);
    stored.SetSoundVolume(4);
    stored.Save();
    m_Folder.Write("player.ini", "0 MyBase.cmo D:\\Game");
    m_Debugger.Take();

    // A second object, so that the values below can only have come through the saved options. The
    // music volume was not set and shows its default of 5.
    CGameOptions options;
    PlayerRenderParams params = LoadRenderParams("/x/", options);
    EXPECT_FALSE(params.fullScreen);
    EXPECT_EQ(params.composition, "MyBase.cmo");
    EXPECT_EQ(params.dataRoot, "D:\\Game\\");
    EXPECT_EQ(params.bitDepth, 16);
    EXPECT_EQ(m_Debugger.Take(), "Options loaded. Subtitle=1 bpp=16 fsaa=1 detail=2 Volume=4 Music=5\n");
}

// A string file as the game stores it: id, zero, text, zero, ...
std::string StringFile(std::initializer_list<std::pair<std::string, std::string>> pairs) {
    std::string bytes;
    for (const auto &[id, text] : pairs)
        bytes += id + '\0' + text + '\0';
    return bytes;
}

class PlayerStringTableTest : public testing::Test {
protected:
    TempFolder m_Folder;
    CurrentFolder m_Current{m_Folder.Path()};
    DebugCapture m_Debugger;
    CPlayerStringTable m_Table;
};

TEST_F(PlayerStringTableTest, FindsIdsExactlyAsStored) {
    // The file name is matched without regard to case, the ids are not: the lower-case entry
    // stands first and is still passed over. Of two equal ids the first wins.
    m_Folder.Write("data/String.dat", StringFile({{"RenderError", "No 3D card."},
                                                  {"rendercaption", "lower"},
                                                  {"RenderCaption", "Morvane 2"},
                                                  {"RenderCaption", "second"},
                                                  {"ID_Language", ""}}));
    m_Table.Init("");
    ASSERT_TRUE(m_Table.IsLoaded());
    EXPECT_EQ(m_Table.GetString("RenderError"), "No 3D card.");
    EXPECT_EQ(m_Table.GetString("RenderCaption"), "Morvane 2");
    // A stored empty text and an unknown id both give an empty string; the difference is that the
    // unknown id is reported.
    EXPECT_EQ(m_Table.GetString("ID_Language"), "");
    EXPECT_EQ(m_Debugger.Take(), "");

    EXPECT_EQ(m_Table.GetString("rendererror"), "");
    EXPECT_EQ(m_Debugger.Take(),
              "Assert: CCKApplication::GetString: Warning: could not find string ID 'rendererror'\n");
    // A text is never taken for an id.
    EXPECT_EQ(m_Table.GetString("No 3D card."), "");
}

TEST_F(PlayerStringTableTest, TheLanguagePrefixNamesTheFile) {
    m_Folder.Write("Data/frstring.dat", StringFile({{"ID_Language", "Francais"}}));
    m_Table.Init("fr");
    EXPECT_EQ(m_Table.GetString("ID_Language"), "Francais");
}

TEST_F(PlayerStringTableTest, TheWalkStopsAtTheEndOfTheBlock) {
    std::string bytes = StringFile({{"A", "first"}});
    // The last text lacks its closing zero, so the end of the block has to end it.
    bytes += std::string("Last") + '\0' + "no zero";
    m_Folder.Write("Data/string.dat", bytes);
    m_Table.Init("");
    std::string_view last = m_Table.GetString("Last");
    EXPECT_EQ(last, "no zero");
    // Looks one character past the view: the table keeps a zero behind the block, so even this
    // text can be used as a C string.
    EXPECT_EQ(last.data()[last.size()], '\0');

    // Here the block ends within an id, so there is no text to return. Calling Init again replaces
    // the earlier table.
    m_Folder.Write("Data/string.dat", StringFile({{"A", "first"}}) + "Cut");
    m_Table.Init("");
    EXPECT_EQ(m_Table.GetString("Cut"), "");

    m_Folder.Write("Data/string.dat", "");
    m_Table.Init("");
    // An empty file counts as loaded, unlike a missing one, so the lookup below reports an unknown
    // id and not an uninitialised table.
    EXPECT_TRUE(m_Table.IsLoaded());
    m_Debugger.Take();
    EXPECT_EQ(m_Table.GetString(""), "");
    EXPECT_EQ(m_Debugger.Take(), "Assert: CCKApplication::GetString: Warning: could not find string ID ''\n");
}

TEST_F(PlayerStringTableTest, AMissingFileIsReportedAndLeavesNoTable) {
    m_Table.Init("");
    EXPECT_FALSE(m_Table.IsLoaded());
    EXPECT_EQ(m_Table.GetString("RenderError"), "");
    // Both reports are taken together: the first comes from Init, the second from the lookup
    // without a table.
    EXPECT_EQ(m_Debugger.Take(), "Assert: CCKApplication::InitStringTable: Can't open 'Data\\string.dat'\n"
                                 "Assert: CKApplication::GetString: string table not initialised!\n");
}

TEST_F(PlayerStringTableTest, AnOversizedFileKeepsOnlyWhatFits) {
    std::string bytes = StringFile({{"RenderError", "Error"}});
    // Ten bytes more than fit, padded behind the one real pair, so that the pair lies in the part
    // that is kept.
    bytes.resize(kPlayerStringFileMax + 10, 'x');
    m_Folder.Write("Data/string.dat", bytes);
    m_Table.Init("");
    EXPECT_EQ(m_Debugger.Take(),
              "Assert: CCKApplication::InitStringTable: Can't read all file 'Data\\string.dat'!\n");
    // The table is cut at the limit instead of being refused, and the lookup after this still
    // works.
    EXPECT_EQ(m_Table.Size(), kPlayerStringFileMax);
    EXPECT_EQ(m_Table.GetString("RenderError"), "Error");
    m_Table.Free();
    EXPECT_FALSE(m_Table.IsLoaded());
}

} // namespace
