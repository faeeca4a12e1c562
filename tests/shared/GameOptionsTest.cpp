/*
 * Checks how the game options are kept in Config.dat and how the folder for that file is chosen.
 * The tests write raw bytes or let Load create the file, then compare both the getters and the
 * bytes on disk. The captured debugger text shows which path Load, Save or the folder search took.
 * The folder choice is remembered for the whole process, so the fixture clears it before and after
 * a test.
 */
#include "shared/GameOptions.h"

#include "os/Files.h"
#include "os/System.h"
#include "shared/DebugLog.h"
#include "support/Capture.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_support::CurrentFolder;
using testing_support::DebugCapture;
using testing_support::TempFolder;

namespace {

// Builds file content as 32-bit values, lowest byte first, whatever the byte order of the host.
// For example, 4 becomes 04 00 00 00. The cast to unsigned makes the shift of a negative value
// well defined, so -1 gives four FF bytes.
std::vector<std::uint8_t> Bytes(std::initializer_list<std::int32_t> values) {
    std::vector<std::uint8_t> bytes;
    for (std::int32_t value : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
    return bytes;
}

// The version word that opens a file. The two accepted values differ only in the lowest byte,
// which is the first one on disk.
constexpr std::int32_t kV3 = 0x4D564E33;
constexpr std::int32_t kV2 = 0x4D564E32;

// Each test gets its own documents folder and current folder, and a process
// that has not yet decided where the save folder is.
class GameOptionsTest : public testing::Test {
protected:
    // The members are built before this body runs, so the temporary folder already exists and is
    // the current one. At 2000 MHz, a test that lets Load create the file gets detail 2 unless it
    // sets another speed.
    GameOptionsTest() {
        os::SetDocumentsFolder(m_Folder.Path() / "Documents");
        os::SetProcessorFrequencyMHz(2000);
        ForgetMyDocumentsFolder();
    }
    // These settings outlive the fixture, so they are reset here to keep them from reaching the
    // next test. The body runs before the temporary folder is destroyed.
    ~GameOptionsTest() override {
        ForgetMyDocumentsFolder();
        os::SetDocumentsFolder(std::nullopt);
        os::SetProcessorFrequencyMHz(std::nullopt);
    }

    fs::path SaveFolder() const { return m_Folder.Path() / "Documents" / g_SaveFolderName; }
    fs::path ConfigFile() const { return SaveFolder() / "Config.dat"; }
    // ASSERT_TRUE returns only from this helper. After a failed write the calling test is marked
    // as failed but still runs on.
    void WriteConfig(const std::vector<std::uint8_t> &bytes) const {
        fs::create_directories(SaveFolder());
        ASSERT_TRUE(os::WriteFileAtomic(ConfigFile(), bytes));
    }
    // A missing file and an empty one both come back as an empty vector.
    std::vector<std::uint8_t> ReadConfig() const {
        return os::ReadFile(ConfigFile()).value_or(std::vector<std::uint8_t>{});
    }

    TempFolder m_Folder;
    CurrentFolder m_Current{m_Folder.Path()};
    DebugCapture m_Debugger;
};

TEST_F(GameOptionsTest, DefaultsAreThoseOfAFreshInstall) {
    // No Load here, so these are the constructor's values. Detail is 1 whatever the processor; the
    // speed matters only when Load creates a missing file. The gains are the square of volume /
    // 10: music 5 gives 0.5 * 0.5 = 0.25.
    CGameOptions options;
    EXPECT_EQ(options.GetSoundVolume(), 10);
    EXPECT_EQ(options.GetMusicVolume(), 5);
    EXPECT_EQ(options.GetSubtitles(), 0);
    EXPECT_EQ(options.GetDetailLevel(), 1);
    EXPECT_EQ(options.GetBitDepth(), 32);
    EXPECT_EQ(options.GetAntiAlias(), 0);
    EXPECT_EQ(options.GetControlType(), 1);
    EXPECT_EQ(options.GetUnlockedCinematicCount(), 0);
    EXPECT_FLOAT_EQ(options.GetSoundGain(), 1.0f);
    EXPECT_FLOAT_EQ(options.GetMusicGain(), 0.25f);
    EXPECT_EQ(options.GetAntiAliasSamples(), 0);
}

TEST_F(GameOptionsTest, SaveWritesTheExactLayoutAndLoadReadsItBack) {
    CGameOptions options;
    options.Load(); // decides the save folder, creates the default file
    options.SetSoundVolume(3);
    options.SetMusicVolume(7);
    options.SetDetailLevel(2);
    options.SetBitDepth(16);
    options.SetSubtitles(1);
    options.SetAntiAlias(1);
    options.SetControlType(0);
    // Unlocking writes the file itself, which is why the bytes can be compared below without a
    // call to Save.
    options.UnlockCinematic(g_CinematicTable[3].fileName);
    options.UnlockCinematic(g_CinematicTable[0].fileName);
    options.UnlockCinematic(g_CinematicTable[21].fileName);

    // The order is version, sound, music, detail, bit depth, subtitles, anti-alias, control, then
    // the table rows in the order they were unlocked, not sorted.
    const std::vector<std::uint8_t> expected = Bytes({kV3, 3, 7, 2, 16, 1, 1, 0, 3, 0, 21});
    EXPECT_EQ(ReadConfig(), expected);
    EXPECT_EQ(expected[0], '3');
    EXPECT_EQ(expected[3], 'M');

    CGameOptions reloaded;
    reloaded.Load();
    EXPECT_EQ(reloaded.GetSoundVolume(), 3);
    EXPECT_EQ(reloaded.GetMusicVolume(), 7);
    EXPECT_EQ(reloaded.GetDetailLevel(), 2);
    EXPECT_EQ(reloaded.GetBitDepth(), 16);
    EXPECT_EQ(reloaded.GetSubtitles(), 1);
    EXPECT_EQ(reloaded.GetAntiAlias(), 1);
    EXPECT_EQ(reloaded.GetAntiAliasSamples(), 4);
    EXPECT_EQ(reloaded.GetControlType(), 0);
    EXPECT_EQ(reloaded.GetUnlockedCinematics(), (std::vector<int>{3, 0, 21}));
    EXPECT_FLOAT_EQ(reloaded.GetSoundGain(), 0.09f);
    EXPECT_FLOAT_EQ(reloaded.GetMusicGain(), 0.49f);
}

TEST_F(GameOptionsTest, AVersionTwoFileKeepsMouseControlAndListsRowsFromOffset28) {
    // Version two has no control field: seven values of 4 bytes end at offset 28 and the rows
    // start there. The 0 after anti-alias is therefore row 0, where version three would read it as
    // the control type. Control keeps its default of 1.
    WriteConfig(Bytes({kV2, 4, 6, 0, 16, 1, 0, 0, 5}));
    CGameOptions options;
    options.Load();
    EXPECT_EQ(options.GetSoundVolume(), 4);
    EXPECT_EQ(options.GetBitDepth(), 16);
    EXPECT_EQ(options.GetControlType(), 1);
    EXPECT_EQ(options.GetUnlockedCinematics(), (std::vector<int>{0, 5}));
}

// One file content and what Load must make of it.
struct DamagedFile {
    const char *name;
    std::vector<std::uint8_t> bytes;
    // True when the version word is missing or unknown, so Load replaces the file with the
    // defaults. A file with a known version is left alone, however short it is.
    bool recreated;
    std::vector<int> fields; // sound, music, detail, bit depth, subtitles, anti-alias, control
    std::vector<int> rows;
};

TEST_F(GameOptionsTest, DamagedFilesAreRecreatedOrReadAsFarAsTheyMakeSense) {
    // Nine whole values plus two stray bytes. Row 7 is complete and is kept; the two bytes cannot
    // form a row and are dropped.
    std::vector<std::uint8_t> trailing = Bytes({kV3, 1, 2, 0, 16, 1, 1, 0, 7});
    trailing.push_back(4);
    trailing.push_back(0);
    // The rows run 0 to 21 over and over. Loading keeps duplicates, as the 4, 4 case below shows,
    // so the 22 rows expected here come from a limit on the list's length.
    std::vector<std::uint8_t> tooManyRows = Bytes({kV3, 10, 5, 1, 32, 0, 0, 1});
    for (int i = 0; i < 100000; ++i)
        for (std::uint8_t b : Bytes({i % 22}))
            tooManyRows.push_back(b);

    // A field that is absent or cut keeps its default. Out-of-range volumes, detail, bit depth and
    // control also end up at their defaults, such as bit depth 7 becoming 32, but subtitles 5 and
    // anti-alias -2 are taken as they are. Rows outside 0 to 21 are skipped without ending the
    // list.
    const std::vector<DamagedFile> cases = {
        {"empty", {}, true, {10, 5, 1, 32, 0, 0, 1}, {}},
        {"two bytes", {'3', 'N'}, true, {10, 5, 1, 32, 0, 0, 1}, {}},
        {"version 4", Bytes({0x4D564E34, 1, 1, 0, 16}), true, {10, 5, 1, 32, 0, 0, 1}, {}},
        {"cut after music", Bytes({kV3, 2, 3}), false, {2, 3, 1, 32, 0, 0, 1}, {}},
        {"cut inside detail",
         [] {
             // Leaves 15 bytes, so detail has three of its four. Those bytes are all zero, yet
             // detail must stay 1 and not become 0.
             auto b = Bytes({kV3, 2, 3, 0});
             b.pop_back();
             return b;
         }(),
         false,
         {2, 3, 1, 32, 0, 0, 1},
         {}},
        {"trailing partial row", trailing, false, {1, 2, 0, 16, 1, 1, 0}, {7}},
        {"rows out of range",
         Bytes({kV3, 10, 5, 1, 32, 0, 0, 1, 22, -1, 4, 4}),
         false,
         {10, 5, 1, 32, 0, 0, 1},
         {4, 4}},
        {"values out of range", Bytes({kV3, 1000, -1, 3, 7, 5, -2, 2}), false, {10, 5, 1, 32, 5, -2, 1}, {}},
        {"too many rows", tooManyRows, false, {10, 5, 1, 32, 0, 0, 1}, {0,  1,  2,  3,  4,  5,  6,  7,
                                                                        8,  9,  10, 11, 12, 13, 14, 15,
                                                                        16, 17, 18, 19, 20, 21}},
    };
    os::SetProcessorFrequencyMHz(100); // a recreated file must not depend on the processor
    for (const DamagedFile &c : cases) {
        SCOPED_TRACE(c.name);
        WriteConfig(c.bytes);
        // Drops earlier messages so that the log below belongs to this case alone.
        m_Debugger.Take();
        CGameOptions options;
        options.Load();
        std::string log = m_Debugger.Take();
        // Searches rather than compares whole text, because the first Load also reports the save
        // folder it chose. The check works both ways: a readable file must not produce this
        // message.
        EXPECT_EQ(log.find("Wrong 'Config.dat' file version. Recreating a new one.\n") != std::string::npos,
                  c.recreated);
        EXPECT_EQ((std::vector<int>{options.GetSoundVolume(), options.GetMusicVolume(),
                                    options.GetDetailLevel(), options.GetBitDepth(), options.GetSubtitles(),
                                    options.GetAntiAlias(), options.GetControlType()}),
                  c.fields);
        EXPECT_EQ(options.GetUnlockedCinematics(), c.rows);
        if (c.recreated)
            EXPECT_EQ(ReadConfig(), Bytes({kV3, 10, 5, 1, 32, 0, 0, 1}));
        else
            EXPECT_EQ(ReadConfig(), c.bytes); // reading never rewrites a readable file
    }
}

TEST_F(GameOptionsTest, AMissingFileIsCreatedWithDetailByProcessorSpeed) {
    struct Case {
        int megahertz;
        int detail;
        const char *line;
    };
    // The speeds sit on both sides of the two limits: up to 400 is low, 401 to 789 is medium, and
    // 790 or more is high.
    const Case cases[] = {
        {400, 0, "Slow processor detected, defaulting to low detail.\n"},
        {401, 1, "Medium processor detected, defaulting to medium detail.\n"},
        {789, 1, "Medium processor detected, defaulting to medium detail.\n"},
        {790, 2, "Fast processor detected, defaulting to high detail.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.megahertz);
        // Removes the file the previous case created; otherwise Load would read it and never look
        // at the processor.
        fs::remove_all(SaveFolder());
        os::SetProcessorFrequencyMHz(c.megahertz);
        m_Debugger.Take();
        CGameOptions options;
        options.Load();
        EXPECT_EQ(options.GetDetailLevel(), c.detail);
        std::string log = m_Debugger.Take();
        // The two messages are searched as one string, so they must follow each other directly.
        EXPECT_NE(log.find(std::string("No 'Config.dat' file. Creating the default one.\n") + c.line),
                  std::string::npos)
            << log;
        // The first save finds no save folder, creates it and tries again.
        EXPECT_NE(log.find("Could not create Config file. Creating directory.\n"), std::string::npos);
        EXPECT_EQ(ReadConfig(), Bytes({kV3, 10, 5, c.detail, 32, 0, 0, 1}));
    }
}

TEST_F(GameOptionsTest, AFailedWriteKeepsTheOldFile) {
    WriteConfig(Bytes({kV3, 2, 2, 2, 16, 1, 1, 0, 9}));
    CGameOptions options;
    options.Load();
    m_Debugger.Take();
    // Changes only the copy in memory. The 8 must not show up in the file once the save has
    // failed.
    options.SetSoundVolume(8);
    {
        // The disk refuses the new content.
        testing_support::FileSizeLimit limit;
        options.Save();
    }
    // Save takes any first failure as a missing folder, so the first message appears even though
    // the folder exists. The second one reports that the retry failed too.
    EXPECT_EQ(
        m_Debugger.Take(),
        "Could not create Config file. Creating directory.\nCan't create file Config.dat (read-only?)\n");
    EXPECT_EQ(ReadConfig(), Bytes({kV3, 2, 2, 2, 16, 1, 1, 0, 9}));
}

TEST_F(GameOptionsTest, UnlockingStoresEachCinematicOnceWhateverTheCase) {
    CGameOptions options;
    options.Load();
    options.UnlockCinematic("ci_storm.BIK");
    options.UnlockCinematic("CI_Storm.bik");
    options.UnlockCinematic("NotACinematic.bik");
    // The two spellings name the same table row, 4, and it is stored once. The unknown name adds
    // nothing.
    EXPECT_EQ(options.GetUnlockedCinematics(), std::vector<int>{4});
    // Detail is 2 because Load created this file at the fixture's 2000 MHz.
    EXPECT_EQ(ReadConfig(), Bytes({kV3, 10, 5, 2, 32, 0, 0, 1, 4}));
    EXPECT_TRUE(options.IsCinematicUnlocked("CI_STORM.bik"));
    EXPECT_FALSE(options.IsCinematicUnlocked("CI_Market.bik"));

    options.UnlockCinematic("CI_Market.bik");
    // The index is a position in the unlocked list, not a table row, and the name comes back in
    // the table's spelling, not the caller's. A position outside the list, -1 included, gives a
    // string rather than null.
    EXPECT_STREQ(options.GetUnlockedCinematicName(0), "CI_Storm.bik");
    EXPECT_STREQ(options.GetUnlockedCinematicName(1), "CI_Market.bik");
    EXPECT_STREQ(options.GetUnlockedCinematicName(2), "");
    EXPECT_STREQ(options.GetUnlockedCinematicName(-1), "");
    EXPECT_STREQ(options.GetUnlockedCinematicEpisode(0), "Morvane1");
    EXPECT_STREQ(options.GetUnlockedCinematicEpisode(1), "Morvane2");
    EXPECT_STREQ(options.GetUnlockedCinematicEpisode(2), "");
}

TEST(CinematicTable, EpisodesFollowTheDiscs) {
    for (int row = 0; row < kCinematicRowCount; ++row) {
        // The first disc's rows are not one block: row 18 belongs to it as well as rows 0 to 4.
        bool firstDisc = row <= 4 || row == 18;
        EXPECT_EQ(g_CinematicTable[row].episode, firstDisc ? 1 : 2) << row;
    }
}

TEST_F(GameOptionsTest, ASaveFolderInTheCurrentFolderWinsAndTheFirstAnswerStays) {
    // The case differs from g_SaveFolderName on purpose: the search must find the folder anyway.
    fs::create_directory(m_Folder.Path() / "morvane 2 demo saves");
    EXPECT_EQ(GetMyDocumentsFolder(g_SaveFolderName), "");
    EXPECT_EQ(
        m_Debugger.Take(),
        "The folder 'Morvane 2 Demo Saves' was detected in the current directory. Using it for save game.\n");

    CGameOptions options;
    options.Load();
    EXPECT_TRUE(fs::exists(m_Folder.Path() / "morvane 2 demo saves" / "Config.dat"));
    EXPECT_FALSE(fs::exists(SaveFolder()));

    // Even with the folder gone and another name asked for, the first answer is returned, as the
    // search is not repeated.
    fs::remove_all(m_Folder.Path() / "morvane 2 demo saves");
    EXPECT_EQ(GetMyDocumentsFolder("Other"), "");
}

TEST_F(GameOptionsTest, WithoutALocalFolderTheDocumentsFolderIsUsed) {
    // The path ends in a backslash, so a caller can append a name directly.
    const std::string expected = (m_Folder.Path() / "Documents").string() + "\\";
    EXPECT_EQ(GetMyDocumentsFolder(g_SaveFolderName), expected);
    EXPECT_EQ(m_Debugger.Take(), "Windows NT: Using path '" + expected + "' for save game.\n");
    EXPECT_TRUE(fs::is_directory(m_Folder.Path() / "Documents"));
    // Once the folder is decided, the name may be left out, and the remembered path comes back
    // without a second message.
    EXPECT_EQ(GetMyDocumentsFolder(std::nullopt), expected);
    EXPECT_EQ(m_Debugger.Take(), "");
}

TEST_F(GameOptionsTest, AskingFirstWithoutAFolderNameIsReported) {
    const std::string expected = (m_Folder.Path() / "Documents").string() + "\\";
    // The misuse is reported but not fatal: the caller still gets the documents path.
    EXPECT_EQ(GetMyDocumentsFolder(std::nullopt), expected);
    // Only the start of the text is compared, so further messages may follow the assert.
    EXPECT_EQ(m_Debugger.Take().rfind(
                  "Assert: Wrong usage of GetMyDocumentsFolder: you must specify the save folder "
                  "before calling this!\n",
                  0),
              0u);
}

TEST_F(GameOptionsTest, TheBitDepthAndSubtitlesReachAnotherCopyThroughTheFile) {
    // The player and the plug-in each hold their own options; the file joins them.
    CGameOptions player;
    player.Load();
    player.SetBitDepth(16);
    player.Save();

    CGameOptions plugin;
    // Loading before saving matters, since Save writes all the fields. Without it the plug-in
    // would put its default bit depth of 32 over the player's 16.
    plugin.Load();
    EXPECT_EQ(plugin.GetBitDepth(), 16);
    plugin.SetSubtitles(1);
    plugin.Save();

    // A copy does not notice changes to the file by itself. The player sees the new subtitles only
    // after this second Load.
    player.Load();
    EXPECT_EQ(player.GetSubtitles(), 1);
    EXPECT_EQ(player.GetBitDepth(), 16);
}

} // namespace
