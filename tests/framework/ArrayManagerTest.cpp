/*
 * Runs CArrayManager on data files written to a temporary folder and compares the resulting table
 * rows, return values and debug reports. Most tests write the global lists and the string file,
 * call Init, then use the accessors, while some prepare table rows by hand to reach a special
 * state. Each report check takes the captured text away, so the order of calls and checks within a
 * test matters. The engine context, the plug-in globals and the working folder are shared state
 * that the fixture sets up before each test body.
 */
#include "plugin/tables/ArrayManager.h"

#include "TableFixtures.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/HostInterface.h"
#include "plugin/tables/GameTable.h"
#include "support/Capture.h"
#include "support/GameTables.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include "engine/CKAll.h"
#include "os/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <string>
#include <vector>

using testing_support::CurrentFolder;
using testing_support::DebugCapture;
using testing_support::TempFolder;
using namespace std::string_literals;

namespace {

namespace gt = game_table;

// Covers an id with mixed case, an id without text, and two ids that differ only in case. Loading
// it gives four text rows, since the duplicate is kept as a row of its own.
constexpr std::string_view kStrings = "ID_A Text A\nid_b\nID_Dup first\nid_dup second\n";

// Copies by length, so zero bytes inside the encoded data survive.
std::string Bytes(const std::vector<std::uint8_t> &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Lives outside the fixture because NoteItem is a plain function with no object to write to. It
// outlasts a single test, so the fixture's constructor empties it.
std::vector<std::string> NotedItems;
void NoteItem(const char *name) {
    NotedItems.push_back(name);
}

// Gives each test its own folder, context, empty game tables and manager. Nothing is loaded yet,
// so a test can still change the files, the globals or the tables before it calls Init.
class ArrayManagerTest : public testing::Test {
protected:
    // The tables must exist in the context, and the global must point to it, before a test calls
    // the manager.
    ArrayManagerTest() {
        testing_support::CreateGameTables(m_Context);
        g_NemoContext = &m_Context;
        NotedItems.clear();
        m_Tables.SetItemNotice(NoteItem);
    }

    // Looks the table up in the context by name on each call instead of asking the manager, so the
    // checks see what is really stored.
    CKDataArray *Table(const char *name) { return gt::FindTable(&m_Context, name); }
    int Rows(const char *name) { return gt::RowCount(Table(name)); }

    void WriteGlobalLists(std::string_view source) {
        m_Folder.Write("Data/GlobalLists.dat", Bytes(table_fixtures::GlobalListsBytes(source)));
    }
    // The file name can be changed for tests of language-specific string files.
    void WriteStrings(std::string_view source, std::string_view file = "Data/string.dat") {
        m_Folder.Write(file, Bytes(table_fixtures::StringFileBytes(source)));
    }
    // Loads the full fixture and forgets what the load reported.
    void LoadFull() {
        // Both files must be in place before Init, which reads them in one go. Dropping the load's
        // reports afterwards lets a test compare Reports() with the exact text of its own calls.
        WriteGlobalLists(table_fixtures::kFullSource);
        WriteStrings(kStrings);
        m_Tables.Init();
        m_Debugger.Take();
    }
    // Returns the text captured since the last call and empties the capture, so two calls in a row
    // give the text and then nothing.
    std::string Reports() { return m_Debugger.Take(); }

    // The order of these members matters. The folder must exist before m_Current can enter it, and
    // members are destroyed in reverse order, so m_Current goes before the folder does and
    // m_Tables before the context.
    TempFolder m_Folder;
    CurrentFolder m_Current{m_Folder.Path()};
    DebugCapture m_Debugger;
    CKContext m_Context;
    CArrayManager m_Tables;
    // Being last, it is built before the constructor's body sets g_NemoContext and is destroyed
    // first, while the context that global points to still exists.
    testing_support::PluginGlobalsGuard m_Globals;
};

// ---- Loading ---------------------------------------------------------------------------------

TEST_F(ArrayManagerTest, BootFillsEveryTableFromTheFiles) {
    WriteGlobalLists(table_fixtures::kFullSource);
    WriteStrings(kStrings);
    m_Tables.Init();
    // An exact comparison: a clean load reports the version line and nothing else.
    EXPECT_EQ(Reports(),
              "CArrayManager::Load: Loading global data file version '20030731', current version is "
              "'20030731'\n");
    EXPECT_EQ(m_Tables.GetDataVersion(), 20030731);

    EXPECT_EQ(Rows("ExpressionArray"), 2);
    EXPECT_STREQ(m_Tables.GetExpressionIdFromIndex(1), "frown");

    EXPECT_EQ(Rows("AreaArray"), 2);
    // The scene's area name with ".cmo" added; GetAreaNameForScene gives the same kind of name
    // without the ending.
    EXPECT_STREQ(m_Tables.GetCMOScene(100), "harbour.cmo");
    EXPECT_STREQ(m_Tables.GetAreaNameForScene(101), "lighthouse");

    EXPECT_EQ(m_Tables.GetItemCount(), 2);
    EXPECT_STREQ(m_Tables.GetItemIdFromIndex(1), "old letter");
    // Names match in whatever case they are asked for, and the type comes from the file, while the
    // state starts at 0.
    EXPECT_EQ(m_Tables.GetItemType("Old LETTER"), 2);
    EXPECT_EQ(m_Tables.GetItemState("key"), 0);

    EXPECT_EQ(m_Tables.GetGameStateCount(), 2);
    EXPECT_STREQ(m_Tables.GetGameStateIdFromIndex(0), "door_open");
    EXPECT_EQ(m_Tables.GetGameState("TideLevel"), 0);

    EXPECT_EQ(m_Tables.GetCinematicCount(), 1);
    EXPECT_STREQ(m_Tables.GetCinematicIdFromIndex(0), "intro");
    // Read straight from the table. The same cell is checked again in the reset test, where it
    // must keep its 5.
    EXPECT_EQ(gt::GetInt(Table("CinematicArray"), 0, 1), 5);
    EXPECT_EQ(m_Tables.GetCinematicPlayed("Intro"), 0);

    EXPECT_EQ(m_Tables.GetSceneCount(), 3);
    EXPECT_EQ(m_Tables.GetSceneIdFromIndex(2), 102);
    EXPECT_EQ(m_Tables.IsSceneCloseUpInternal(101), 1);
    EXPECT_EQ(m_Tables.IsSceneCloseUpInternal(100), 0);
    // Column 4 of a scene holds the row of its area: scene 101 sits in row 1 and points to area
    // row 1, the lighthouse.
    EXPECT_EQ(gt::GetInt(Table("SceneArray"), 1, 4), 1);
    // A zero cell size gives no grid row.
    EXPECT_EQ(Rows("SceneNodeArray"), 2);
    EXPECT_EQ(m_Tables.GetSceneNodeSize(100), 12.5f);
    // Scene 101 has no grid row, and a lookup that finds none answers 0 without a report. Three
    // scenes thus leave two rows, for 100 and 102.
    EXPECT_EQ(m_Tables.GetSceneNodeSize(101), 0.0f);
    EXPECT_EQ(m_Tables.GetSceneNodeSize(102), 7.25f);

    EXPECT_STREQ(m_Tables.GetCharacterIdFromIndex(0), "nirelia");
    // Both colours have FF as their top byte, with three component bytes below it: 0A 14 1E for
    // the keeper are 10, 20 and 30.
    EXPECT_EQ(m_Tables.GetCharacterSubtitleColor("NIRELIA"), 0xFFFF8000u);
    EXPECT_EQ(m_Tables.GetCharacterSubtitleColor("keeper"), 0xFF0A141Eu);
    // Both animations of the first character point back at its row.
    ASSERT_EQ(Rows("AnimDialogArray"), 2);
    // Column 0 of an animation is the row of the character that owns it.
    EXPECT_EQ(gt::GetInt(Table("AnimDialogArray"), 1, 0), 0);
    EXPECT_STREQ(m_Tables.GetAnimIdFromIndex(1), "talk_b");
    EXPECT_EQ(m_Tables.IsAnimLoopableInternal(0), 1);
    EXPECT_EQ(m_Tables.IsAnimLoopableInternal(1), 0);
    // The first argument is the character's row and limits the search, but the result is a row of
    // the whole animation table. The same name asked of character 1, who does not own it, gives
    // -1.
    EXPECT_EQ(m_Tables.GetIndexFromAnimId(0, "Talk_B"), 1);
    EXPECT_EQ(m_Tables.GetIndexFromAnimId(1, "Talk_B"), -1);

    EXPECT_EQ(m_Tables.GetIndexFromDialogId("KEEPER_LATE"), 1);
    // Concepts sit at the rows the file names; row 2 was named by nobody.
    ASSERT_EQ(m_Tables.GetConceptCount(), 4);
    EXPECT_STREQ(m_Tables.GetConceptIdFromIndex(0), "tide");
    EXPECT_STREQ(m_Tables.GetConceptIdFromIndex(1), "storm");
    EXPECT_STREQ(m_Tables.GetConceptIdFromIndex(2), "");
    EXPECT_STREQ(m_Tables.GetConceptIdFromIndex(3), "lamp");
    // Concepts of different dialogues mix in one table, so each row records its owner: lamp in row
    // 3 belongs to dialogue 0 and storm in row 1 to dialogue 1.
    EXPECT_EQ(m_Tables.GetConceptDialogIndex(3), 0);
    EXPECT_EQ(m_Tables.GetConceptDialogIndex(1), 1);
    EXPECT_EQ(m_Tables.GetIndexFromConceptId("Lamp"), 3);

    EXPECT_STREQ(m_Tables.GetGameString("Id_A"), "Text A");
    // An id without text counts as found. The empty report check at the end tells this apart from
    // a miss, which also returns an empty string.
    EXPECT_STREQ(m_Tables.GetGameString("ID_B"), "");
    // The id comes back in lower case although the source spells it "ID_A".
    EXPECT_STREQ(m_Tables.GetGameStringIdFromIndex(0), "id_a");
    EXPECT_EQ(Reports(), "");
}

TEST_F(ArrayManagerTest, KeyColumnsAreSetAgainAfterTheirSections) {
    // Set before loading to a value that the load does not choose itself, so finding 2 again
    // afterwards shows that loading leaves this table's key column alone.
    gt::SetKeyColumn(Table("AnimDialogArray"), 2);
    LoadFull();
    for (const char *name : {"TextArray", "ExpressionArray", "AreaArray", "ItemArray", "GameStateArray",
                             "CinematicArray", "SceneArray", "SceneNodeArray", "PersoArray", "DialogArray"})
        EXPECT_EQ(gt::GetKeyColumn(Table(name)), 0) << name;
    // The concept table ends up without a key column, unlike the ten tables above.
    EXPECT_EQ(gt::GetKeyColumn(Table("ConceptArray")), -1);
    EXPECT_EQ(gt::GetKeyColumn(Table("AnimDialogArray")), 2);
}

TEST_F(ArrayManagerTest, ConceptRowsBeyondTheTableAddEmptyRows) {
    // The row numbers leave gaps on purpose. Row 10 needs a table of eleven rows, so rows 4 to 9
    // must appear empty, and row 3 is named by both dialogues.
    WriteGlobalLists("dialog a\nconcept c0 0\nconcept c3 3\ndialog b\nconcept c10 10\nconcept again 3\n");
    m_Tables.Init();
    ASSERT_EQ(m_Tables.GetConceptCount(), 11);
    for (int row = 4; row < 10; ++row)
        EXPECT_STREQ(m_Tables.GetConceptIdFromIndex(row), "") << row;
    EXPECT_STREQ(m_Tables.GetConceptIdFromIndex(10), "c10");
    // The later record of a row wins.
    EXPECT_STREQ(m_Tables.GetConceptIdFromIndex(3), "again");
    // The owner is replaced together with the name: "c3" came from dialogue 0, "again" comes from
    // dialogue 1.
    EXPECT_EQ(m_Tables.GetConceptDialogIndex(3), 1);
}

TEST_F(ArrayManagerTest, ConceptRowsOutsideTheLimitsAreRefused) {
    // The bad rows are added to the decoded structure, which is then encoded, so they reach the
    // loader as ordinary records of a well-formed file.
    GlobalListsFile file = table_fixtures::GlobalListsFrom("dialog a\nconcept ok 1\n");
    file.dialogs[0].concepts.push_back({"below", -1});
    file.dialogs[0].concepts.push_back({"beyond", CArrayManager::kConceptRowLimit});
    // The highest row still allowed. With a limit of 65536 this is row 65535, which makes the
    // table exactly as long as the limit, while the two refused records add nothing.
    file.dialogs[0].concepts.push_back({"last", CArrayManager::kConceptRowLimit - 1});
    m_Folder.Write("Data/GlobalLists.dat", Bytes(tables::EncodeGlobalLists(file)));
    m_Tables.Init();
    std::string reports = Reports();
    EXPECT_NE(reports.find(
                  "Assert: CArrayManager::LoadDialogArray: Concept 'below' has an invalid row -1, skipped!"),
              std::string::npos);
    EXPECT_NE(reports.find("Concept 'beyond' has an invalid row 65536"), std::string::npos);
    EXPECT_EQ(m_Tables.GetConceptCount(), CArrayManager::kConceptRowLimit);
    // A refused record does not stop the section: the good one before it stays, and the one after
    // it was loaded too.
    EXPECT_STREQ(m_Tables.GetConceptIdFromIndex(1), "ok");
}

TEST_F(ArrayManagerTest, AnOtherVersionLoadsNothing) {
    // One less than the current version, so even an older file that is well formed is refused.
    WriteGlobalLists("version 20030730\nexpression a\n");
    WriteStrings(kStrings);
    m_Tables.Init();
    EXPECT_EQ(Reports(),
              "CArrayManager::Load: Loading global data file version '20030730', current version is "
              "'20030731'\nAssert: CArrayManager::Load: Mismatching global data version '20030730', "
              "current version is '20030731'. Skipping global data loading.\n\n");
    // The version found in the file is remembered even though its contents are skipped.
    EXPECT_EQ(m_Tables.GetDataVersion(), 20030730);
    EXPECT_EQ(Rows("ExpressionArray"), 0);
    // The strings are skipped as well, although their file is present and readable.
    EXPECT_EQ(Rows("TextArray"), 0);
}

TEST_F(ArrayManagerTest, AMissingFileLoadsNothing) {
    // The string file is there, so an empty text table shows that failing to open the global lists
    // ends the load before the strings.
    WriteStrings(kStrings);
    m_Tables.Init();
    EXPECT_EQ(Reports(), "Assert: CArrayManager::GlobalArrayLoad: Cannot open Data\\GlobalLists.dat file!\n");
    EXPECT_EQ(Rows("TextArray"), 0);
}

TEST_F(ArrayManagerTest, AFileTooShortForItsVersionIsRefused) {
    // Three bytes, one short of the version number at the head of the file. The version must then
    // stay 0 rather than be made up from the part that is there.
    m_Folder.Write("Data/GlobalLists.dat", "\x0B\xA5\x31");
    m_Tables.Init();
    EXPECT_EQ(
        Reports(),
        "Assert: CArrayManager::GlobalArrayLoad: Data\\GlobalLists.dat is too short to hold a version!\n");
    EXPECT_EQ(m_Tables.GetDataVersion(), 0);
}

TEST_F(ArrayManagerTest, FourOrMoreTrailingBytesAreReported) {
    const std::string base = Bytes(table_fixtures::GlobalListsBytes("gamestate g\n"));
    // Up to three leftover bytes pass silently, and the report starts at four. Either way the one
    // game state in front of them is kept.
    for (int extra = 0; extra <= 5; ++extra) {
        SCOPED_TRACE(extra);
        // Empties the tables so that the count of 1 below belongs to this round and not to the one
        // before.
        m_Tables.ClearArrays();
        m_Folder.Write("Data/GlobalLists.dat", base + std::string(extra, '\x01'));
        m_Tables.Init();
        bool reported =
            Reports().find("Assert: CArrayManager::GlobalArrayLoad: Data is left unread in the global "
                           "array data file!\n") != std::string::npos;
        EXPECT_EQ(reported, extra >= 4);
        EXPECT_EQ(m_Tables.GetGameStateCount(), 1);
    }
}

TEST_F(ArrayManagerTest, TablesThatAlreadyHaveTextsAreNotLoadedAgain) {
    LoadFull();
    // The text table already has rows, so this Init must leave everything as it is. A second load
    // would show in the grid table at least, where new rows follow the old ones and two would
    // become four.
    m_Tables.Init();
    EXPECT_EQ(m_Tables.GetItemCount(), 2);
    EXPECT_EQ(Rows("TextArray"), 4);
    EXPECT_EQ(Rows("SceneNodeArray"), 2);
}

TEST_F(ArrayManagerTest, ExistingGridRowsAreKeptAndNewOnesFollow) {
    // Grid rows can be there before the load, so it must add to them. One row for scene 100 plus
    // the file's rows for 100 and 102 makes three, and the earlier 3.0 hides the file's 12.5.
    CKDataArray *nodes = Table("SceneNodeArray");
    int row = gt::AppendRow(nodes);
    gt::SetInt(nodes, row, 0, 100);
    gt::SetFloat(nodes, row, 1, 3.0f);
    LoadFull();
    EXPECT_EQ(Rows("SceneNodeArray"), 3);
    EXPECT_EQ(m_Tables.GetSceneNodeSize(100), 3.0f); // the first row of a scene wins
}

TEST_F(ArrayManagerTest, OnlyACellSizeOfZeroMeansNoGrid) {
    // The test is a comparison with zero: 0 and -0 both equal it and give no row, while NaN does
    // not and gets one. Four scenes therefore give two grid rows, the first for scene 3.
    WriteGlobalLists("scene 1 0 0 0\nscene 2 0 0 -0\nscene 3 0 0 nan\nscene 4 0 0 0.001\n");
    m_Tables.Init();
    EXPECT_EQ(m_Tables.GetSceneCount(), 4);
    ASSERT_EQ(Rows("SceneNodeArray"), 2);
    EXPECT_EQ(gt::GetInt(Table("SceneNodeArray"), 0, 0), 3);
    // NaN is not equal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(m_Tables.GetSceneNodeSize(3)));
    EXPECT_EQ(m_Tables.GetSceneNodeSize(4), 0.001f);
}

TEST_F(ArrayManagerTest, EmptyNamesAreReportedAndStillAdded) {
    // A named area comes first, so the empty one sits in row 1 and shows that the number in the
    // message is the row and not a constant.
    WriteGlobalLists("expression \"\"\narea x\narea \"\"\nitem \"\" 1\ngamestate \"\"\ncinematic \"\" 0\n"
                     "character \"\" 1 2 3\n");
    m_Tables.Init();
    std::string reports = Reports();
    for (const char *message : {"CArrayManager::LoadExpressionArray: Empty String value found expression 0",
                                "CArrayManager::LoadAreaArray: Empty String value found area 1",
                                "CArrayManager::LoadItemArray: Empty item found 0",
                                "CArrayManager::LoadGameStateArray: Empty gamestate found at 0",
                                "CArrayManager::LoadCinematicArray: Empty item found 0"})
        EXPECT_NE(reports.find("Assert: "s + message + "\n"), std::string::npos) << message;
    // Skipping an empty record would shift the rows after it, and other records refer to rows by
    // number.
    EXPECT_EQ(Rows("ExpressionArray"), 1);
    EXPECT_EQ(Rows("AreaArray"), 2);
    EXPECT_EQ(Rows("PersoArray"), 1); // character names are not checked
}

TEST_F(ArrayManagerTest, ATableTheCompositionLacksDropsItsRecordsOnly) {
    // Done before the load, so the manager finds no character table when it looks for its tables.
    m_Context.DestroyObject(Table("PersoArray"));
    LoadFull();
    // White with full alpha is the answer when the character cannot be found.
    EXPECT_EQ(m_Tables.GetCharacterSubtitleColor("nirelia"), 0xFFFFFFFFu);
    // The animations come from the same records as the characters, yet they are still loaded when
    // the character table is absent.
    EXPECT_EQ(Rows("AnimDialogArray"), 2);
    EXPECT_EQ(m_Tables.GetConceptCount(), 4);
}

// Whatever the cut, loading keeps whole records only, reports the damage and
// never writes outside a table.
TEST_F(ArrayManagerTest, EveryCutOfTheFileLoadsWholeRecordsAndReportsTheRest) {
    WriteStrings(kStrings);
    const std::vector<std::uint8_t> full = table_fixtures::GlobalListsBytes(table_fixtures::kFullSource);
    // Starts at 4 because a shorter piece fails at the version, which has a test of its own. It
    // stops one byte before the full size, so each round really lacks something.
    for (std::size_t size = 4; size < full.size(); ++size) {
        SCOPED_TRACE(size);
        m_Tables.ClearArrays();
        // ClearArrays leaves the grid table alone, so without this its rows would pile up from one
        // round to the next.
        gt::Clear(Table("SceneNodeArray"));
        // Hands the shortened bytes over directly, so the global lists need not be written to disk
        // for each cut. The strings still come from the file written above.
        m_Tables.GlobalArrayLoad(std::span(full.data(), size));
        std::string reports = Reports();
        EXPECT_NE(reports.find(
                      "Assert: CArrayManager::GlobalArrayLoad: Data\\GlobalLists.dat is damaged in section "),
                  std::string::npos);
        // The limits are the row counts of the complete file. A cut may give fewer rows but not
        // more.
        EXPECT_LE(Rows("ExpressionArray"), 2);
        EXPECT_LE(m_Tables.GetItemCount(), 2);
        EXPECT_LE(m_Tables.GetSceneCount(), 3);
        EXPECT_LE(Rows("PersoArray"), 2);
        EXPECT_LE(Rows("AnimDialogArray"), 2);
        EXPECT_LE(m_Tables.GetConceptCount(), 4);
        // Damage in the global lists does not keep the strings from being loaded.
        EXPECT_EQ(Rows("TextArray"), 4);
        // A character is there with all its animations or not at all.
        EXPECT_EQ(Rows("AnimDialogArray"), Rows("PersoArray") > 0 ? 2 : 0);
    }
}

// ---- Strings -----------------------------------------------------------------------------------

TEST_F(ArrayManagerTest, TheLanguagePrefixNamesTheStringFile) {
    WriteGlobalLists("");
    // Both files exist, so picking the wrong one would show up as "english" instead of failing to
    // open.
    WriteStrings("ID_Language french\n", "Data/frstring.dat");
    WriteStrings("ID_Language english\n");
    // Must be set before Init, which builds the file name from it: "fr" in front of "string.dat".
    g_LanguagePrefix = "fr";
    m_Tables.Init();
    EXPECT_STREQ(m_Tables.GetGameString("id_language"), "french");
}

TEST_F(ArrayManagerTest, AMissingStringFileIsToldOnTheConsole) {
    WriteGlobalLists("expression a\n");
    m_Tables.Init();
    EXPECT_EQ(Rows("TextArray"), 0);
    // The missing strings cost nothing else: the global lists stay loaded.
    EXPECT_EQ(Rows("ExpressionArray"), 1);
    // This message goes to the engine's console, not to the debug output that Reports() reads.
    std::vector<std::string> console = m_Context.TakeConsoleLines();
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "Could not open 'Data\\string.dat'! The game's strings have not been loaded.");
}

TEST_F(ArrayManagerTest, AStringFileThatFailsWhileReadingIsReportedAsSuch) {
    // Opens like any file, and every read of it fails.
    const std::filesystem::path failing = "/proc/self/mem";
    // The path exists on Linux only. There it opens as a regular file, but reading from its start
    // fails because nothing is mapped at address zero.
    if (!std::filesystem::is_regular_file(failing))
        GTEST_SKIP() << "no file here fails while it is read";
    WriteGlobalLists("expression a\n");
    std::filesystem::create_directories(m_Folder.Path() / "Data");
    // A link under the usual name lets the manager open the failing file without knowing about it.
    std::filesystem::create_symlink(failing, m_Folder.Path() / "Data" / "string.dat");
    m_Tables.Init();
    EXPECT_EQ(Rows("TextArray"), 0);
    EXPECT_NE(Reports().find("Assert: FillTextArray: Can't read all file 'Data\\string.dat'!\n"),
              std::string::npos);
    const std::vector<std::string> console = m_Context.TakeConsoleLines();
    // The console message is for a file that cannot be opened, so it must stay away here. The text
    // after << is evaluated only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(console.empty()) << console.front();
}

TEST_F(ArrayManagerTest, StringLookupsAnswerByIdWhateverItsCase) {
    WriteGlobalLists("");
    // The suffix s keeps the embedded zeros; a plain character pointer would end at the first one.
    // Ids and texts alternate, each closed by a zero. The last text has no zero, so its pair is
    // dropped and three rows remain.
    m_Folder.Write("Data/string.dat", "ID_A\0Text A\0ID_Dup\0first\0id_DUP\0second\0last\0no end"s);
    m_Tables.Init();
    // Drops what the load reported, so the checks below see the lookups alone.
    Reports();
    EXPECT_EQ(Rows("TextArray"), 3);
    EXPECT_STREQ(m_Tables.GetGameString("id_a"), "Text A");
    // Rows 1 and 2 have the same id apart from case. A lookup by id stops at the first, so the
    // second text can be reached only by its row.
    EXPECT_STREQ(m_Tables.GetGameString("ID_DUP"), "first");
    EXPECT_STREQ(m_Tables.GetGameStringTextFromIndex(2), "second");
    EXPECT_EQ(m_Tables.GetIndexFromGameStringId("Id_Dup"), 1);
    EXPECT_EQ(Reports(), "");

    // The id whose text was cut off is as unknown as one that was never in the file.
    EXPECT_STREQ(m_Tables.GetGameString("last"), "");
    EXPECT_EQ(Reports(), "Assert: GetGameString: can't find item 'last' in array\n");
    EXPECT_STREQ(m_Tables.GetGameString(nullptr), "");
    EXPECT_EQ(Reports(), "Assert: in_StringId cannot be NULL!\n");
    // An empty id gives two reports, since the lookup complains and still goes on to search, while
    // a null pointer ends it after one.
    EXPECT_STREQ(m_Tables.GetGameString(""), "");
    EXPECT_EQ(Reports(),
              "Assert: String id can't be NULL!\nAssert: GetGameString: can't find item '' in array\n");
}

// ---- Accessors -----------------------------------------------------------------------------------

TEST_F(ArrayManagerTest, ByNameAccessorsIgnoreCaseAndReportMisses) {
    LoadFull();
    m_Tables.SetGameState("DOOR_open", 4);
    EXPECT_EQ(m_Tables.GetGameState("Door_Open"), 4);
    EXPECT_EQ(m_Tables.GetGameStateValueFromIndex(0), 4);
    EXPECT_EQ(Reports(), "");

    // One line per accessor: the call, its answer for a missing name, and the reports for a
    // missing name and for a null pointer. missMessage is a format with one %s for the name. A
    // null nullMessage leaves the accessor out of the null round.
    struct Case {
        std::function<int(const char *)> call;
        int missing;
        const char *missMessage;
        const char *nullMessage;
    };
    // The comma operator lets setters, which have no result to compare, give a 0 so that they fit
    // the same signature as the getters.
    const Case cases[] = {
        {[&](const char *n) { return m_Tables.GetGameState(n); }, -1,
         "GetGameState: can't find item '%s' in array", "GetGameState: 'name' can't be NULL"},
        {[&](const char *n) { return m_Tables.GetItemState(n); }, -1,
         "GetItemState: can't find item '%s' in array", "GetItemState: 'name' can't be NULL"},
        {[&](const char *n) { return m_Tables.GetItemType(n); }, -1,
         "GetItemType: can't find item '%s' in array", "GetItemType: 'name' can't be NULL"},
        {[&](const char *n) { return m_Tables.GetCinematicPlayed(n); }, -1,
         "GetCinematicPlayed: can't find item '%s' in array", "GetCinematicPlayed: 'name' can't be NULL"},
        {[&](const char *n) { return m_Tables.IsConceptActive(n); }, -1,
         "IsConceptActive: can't find Concept '%s' in array", nullptr},
        {[&](const char *n) { return (m_Tables.SetGameState(n, 1), 0); }, 0,
         "SetGameState: can't find item '%s' in array", "SetGameState: 'name' can't be NULL"},
        {[&](const char *n) { return (m_Tables.SetItemState(n, 1, true), 0); }, 0,
         "SetItemState: can't find item '%s' in array", "SetItemState: 'name' can't be NULL"},
        {[&](const char *n) { return (m_Tables.SetCinematicPlayed(n, 1), 0); }, 0,
         "SetCinematicPlayed: can't find item '%s' in array", "SetCinematicPlayed: 'name' can't be NULL"},
        {[&](const char *n) { return (m_Tables.SetConceptActivity(n, 1), 0); }, 0,
         "SetConceptActivity: Concept \"%s\" was not found in global concept array", nullptr},
        {[&](const char *n) { return (m_Tables.SetConceptFromSaveInternal(n, 1, 1), 0); }, 0,
         "SetConceptFromSaveInternal: invalid concept name '%s'", nullptr},
        {[&](const char *n) { return (m_Tables.SetCinematicFromSaveInternal(n, 1), 0); }, 0,
         "SetCinematicFromSaveInternal: invalid name '%s'", nullptr},
        {[&](const char *n) { return m_Tables.GetIndexFromCharacterId(n); }, -1,
         "GetIndexFromCharacterId: can't find row with item '%s' in array", nullptr},
        {[&](const char *n) { return m_Tables.GetIndexFromDialogId(n); }, -1,
         "GetIndexFromDialogId: can't find row with item '%s' in array", nullptr},
        {[&](const char *n) { return m_Tables.GetIndexFromConceptId(n); }, -1,
         "GetIndexFromConceptId: can't find row with item '%s' in array", nullptr},
        {[&](const char *n) { return m_Tables.GetIndexFromGameStringId(n); }, -1,
         "GetIndexFromGameStringId: can't find row with item '%s' in array", nullptr},
    };
    // "Door" is a prefix of a stored name, "door_open_x" extends one: both miss.
    const std::string tooLong(300, 'a');
    // The long name of 300 characters also checks that the reports quote a name in full.
    for (const char *name : {"Door", "door_open_x", tooLong.c_str()}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.missMessage);
            EXPECT_EQ(c.call(name), c.missing);
            // Large enough for the longest name plus the message around it, so snprintf does not
            // shorten the expected text.
            char expected[1024];
            std::snprintf(expected, sizeof expected, c.missMessage, name);
            EXPECT_EQ(Reports(), "Assert: "s + expected + "\n");
        }
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.missMessage);
        if (c.nullMessage) {
            EXPECT_EQ(c.call(nullptr), c.missing);
            EXPECT_EQ(Reports(), "Assert: "s + c.nullMessage + "\n");
        }
    }
    // These two take a null pointer silently, so they are checked apart from the table.
    EXPECT_EQ(m_Tables.IsConceptActive(nullptr), -1);
    m_Tables.SetConceptActivity(nullptr, 1);
    EXPECT_EQ(Reports(), "");
}

TEST_F(ArrayManagerTest, BadRowsGiveNeutralValuesAndReports) {
    LoadFull();
    // Results are turned into text so that accessors returning names and those returning numbers
    // can share one table.
    struct Case {
        std::function<std::string(int)> call;
        std::string missing;
        const char *message;
    };
    auto s = [](const char *text) { return std::string(text); };
    auto i = [](int value) { return std::to_string(value); };
    const Case cases[] = {
        {[&](int r) { return s(m_Tables.GetGameStringIdFromIndex(r)); }, "", "GetGameStringIdFromIndex"},
        {[&](int r) { return s(m_Tables.GetGameStringTextFromIndex(r)); }, "", "GetGameStringTextFromIndex"},
        {[&](int r) { return s(m_Tables.GetCharacterIdFromIndex(r)); }, "", "GetCharacterIdFromIndex"},
        {[&](int r) { return s(m_Tables.GetConceptIdFromIndex(r)); }, "", "GetConceptIdFromIndex"},
        {[&](int r) { return i(m_Tables.GetConceptActivityFromIndex(r)); }, "-1",
         "GetConceptActivityFromIndex"},
        {[&](int r) { return i(m_Tables.GetConceptHasBeenSaidFromIndex(r)); }, "-1",
         "GetConceptHasBeenSaidFromIndex"},
        {[&](int r) { return i(m_Tables.GetConceptDialogIndex(r)); }, "-1", "GetConceptDialogIndex"},
        {[&](int r) { return s(m_Tables.GetExpressionIdFromIndex(r)); }, "", "GetExpressionIdFromIndex"},
        {[&](int r) { return s(m_Tables.GetGameStateIdFromIndex(r)); }, "", "GetGameStateIdFromIndex"},
        {[&](int r) { return i(m_Tables.GetGameStateValueFromIndex(r)); }, "-1",
         "GetGameStateValueFromIndex"},
        {[&](int r) { return s(m_Tables.GetItemIdFromIndex(r)); }, "", "GetItemIdFromIndex"},
        {[&](int r) { return i(m_Tables.GetItemStateFromIndex(r)); }, "-1", "GetItemStateFromIndex"},
        {[&](int r) { return i(m_Tables.GetItemTypeFromIndex(r)); }, "-1", "GetItemTypeFromIndex"},
        {[&](int r) { return i(m_Tables.GetSceneIdFromIndex(r)); }, "-1", "GetSceneIdFromIndex"},
        {[&](int r) { return i(m_Tables.GetSceneHasBeenVisitedFromIndex(r)); }, "-1",
         "GetSceneHasBeenVisitedFromIndex"},
        {[&](int r) { return i(m_Tables.GetSceneStateFromIndex(r)); }, "-1", "GetSceneStateFromIndex"},
        {[&](int r) { return s(m_Tables.GetAnimIdFromIndex(r)); }, "", "GetAnimIdFromIndex"},
        {[&](int r) { return i(m_Tables.IsAnimLoopableInternal(r)); }, "0",
         "CArrayManager::IsAnimLoopableInternal"},
    };
    // One row below the tables and one far beyond their end, to test both ends of the range check.
    for (int row : {-1, 1000}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.message);
            EXPECT_EQ(c.call(row), c.missing);
            EXPECT_EQ(Reports(), "Assert: "s + c.message + ": can't find item with index '" +
                                     std::to_string(row) + "' in array\n");
        }
    }
    // The cinematic table has a single row, so 1 is the first row past the end. These accessors
    // word their report differently, which is why they are not in the table above.
    EXPECT_STREQ(m_Tables.GetCinematicIdFromIndex(1), "");
    EXPECT_EQ(Reports(), "Assert: GetCinematicIdFromIndex: row 1 does not exist!\n");
    EXPECT_EQ(m_Tables.GetCinematicHasBeenPlayedFromIndex(-2), 0);
    EXPECT_EQ(Reports(), "Assert: GetCinematicHasBeenPlayedFromIndex: row -2 does not exist!\n");
    m_Tables.SetConceptActivityFromIndex(4, 1);
    EXPECT_EQ(Reports(), "Assert: SetConceptActivityFromIndex: Row '4' doest not exists\n");
    m_Tables.SetConceptHasBeenSaidFromIndex(-1);
    EXPECT_EQ(Reports(), "Assert: SetConceptHasBeenSaidFromIndex: Row '-1' doest not exists\n");
    // Four rows before and after: setters given a bad row must not add one, unlike the loader,
    // which extends the table.
    EXPECT_EQ(m_Tables.GetConceptCount(), 4);
}

TEST_F(ArrayManagerTest, TablesMissingFromTheCompositionBehaveAsEmpty) {
    // A second manager that has not run Init or FindArrays. The tables exist in the context, but
    // it does not know them.
    CArrayManager empty;
    EXPECT_EQ(empty.GetItemCount(), 0);
    EXPECT_EQ(empty.GetPanCount(), 0);
    EXPECT_EQ(empty.GetSceneNodeSize(100), 0.0f);
    EXPECT_EQ(empty.GetGameState("x"), -1);
    // A missing scene file is a null pointer and not an empty string, so callers must test for it.
    EXPECT_EQ(empty.GetCMOScene(1), nullptr);
    EXPECT_EQ(empty.IsSceneVisitedInternal(1), 0);
    EXPECT_FALSE(empty.HasTalkedToInternal(0));
    // Changing items without an item table is silently ignored.
    empty.SwitchItemState(0, 1);
    // Just two of the calls above report something. Scene numbers are filled up to five digits, so
    // 1 reads as 00001.
    EXPECT_EQ(Reports(), "Assert: GetGameState: can't find item 'x' in array\n"
                         "Assert: CArrayManager::GetCMOScene: Can't find CMO for scene 00001\n");
}

TEST_F(ArrayManagerTest, SceneAccessors) {
    LoadFull();
    EXPECT_EQ(m_Tables.IsSceneVisitedInternal(102), 0);
    m_Tables.SetSceneVisitedInternal(102);
    EXPECT_EQ(m_Tables.IsSceneVisitedInternal(102), 1);
    m_Tables.SetSceneStateInternal(102, 3);
    EXPECT_EQ(m_Tables.GetSceneStateInternal(102), 3);
    // The arguments after the scene are its state and then its visited flag. Scene 101 is in row
    // 1, where the two lookups by row find them.
    m_Tables.SetSceneFromSaveInternal(101, 2, 1);
    EXPECT_EQ(m_Tables.GetSceneStateFromIndex(1), 2);
    EXPECT_EQ(m_Tables.GetSceneHasBeenVisitedFromIndex(1), 1);
    EXPECT_EQ(Reports(), "");

    // Scene numbers of zero or less answer 0 without a report. So does the visited test for the
    // unknown scene 7, while the close-up test for 7 does report, as shown below.
    EXPECT_EQ(m_Tables.IsSceneCloseUpInternal(0), 0);
    EXPECT_EQ(m_Tables.IsSceneCloseUpInternal(-3), 0);
    EXPECT_EQ(m_Tables.IsSceneVisitedInternal(7), 0);
    EXPECT_EQ(Reports(), "");

    // This also makes 7 the last scene reported by the close-up test, and the loop further down
    // depends on it.
    EXPECT_EQ(m_Tables.IsSceneCloseUpInternal(7), 0);
    m_Tables.SetSceneVisitedInternal(7);
    EXPECT_EQ(m_Tables.GetSceneStateInternal(7), 0);
    m_Tables.SetSceneStateInternal(7, 1);
    m_Tables.SetSceneFromSaveInternal(7, 1, 1);
    // For the same unknown scene the file name is null, but the area name is an empty string.
    EXPECT_EQ(m_Tables.GetCMOScene(7), nullptr);
    EXPECT_STREQ(m_Tables.GetAreaNameForScene(7), "");
    EXPECT_EQ(Reports(), "Assert: CArrayManager::IsSceneCloseUpInternal: Can't find scene 00007\n"
                         "Assert: CArrayManager::SetSceneVisitedInternal: can't find scene 00007 in array\n"
                         "Assert: CArrayManager::GetSceneStateInternal: Can't find scene 00007\n"
                         "Assert: CArrayManager::SetSceneStateInternal: Can't find scene 00007\n"
                         "Assert: CArrayManager::SetSceneFromSaveInternal: Can't find scene 00007\n"
                         "Assert: CArrayManager::GetCMOScene: Can't find CMO for scene 00007\n"
                         "Assert: CArrayManager::GetAreaNameForScene: Can't find CMO for scene 00007\n");
    // The close-up test runs every frame: a missing scene is reported once,
    // and again only for another scene.
    for (const int scene : {7, 7, 8, 8, 7})
        EXPECT_EQ(m_Tables.IsSceneCloseUpInternal(scene), 0);
    // Scene 7 was already reported above, so its first two calls are silent. Then 8 is reported
    // once, and 7 again because 8 came between.
    EXPECT_EQ(Reports(), "Assert: CArrayManager::IsSceneCloseUpInternal: Can't find scene 00008\n"
                         "Assert: CArrayManager::IsSceneCloseUpInternal: Can't find scene 00007\n");

    // A scene whose area row does not exist.
    gt::SetInt(Table("SceneArray"), 2, 4, 9);
    // Area row 9 does not exist, so the area name is empty and only the ending remains. The report
    // comes from the area lookup, since the scene itself was found.
    EXPECT_STREQ(m_Tables.GetCMOScene(102), ".cmo");
    EXPECT_EQ(Reports(), "Assert: GetAreaIdFromIndex: can't find area with index '9' in array\n");
}

TEST_F(ArrayManagerTest, PansComeFromTheComposition) {
    // Pans are not part of the global lists, so the rows are written by hand and Init is not
    // needed.
    CKDataArray *pans = Table("ScenePanArray");
    int row = gt::AppendRow(pans);
    // In column order: scene, level, x, y, background flag, width and height. The values differ so
    // that an accessor reading the wrong column is noticed.
    const int cells[] = {100, 2, 30, 40, 1, 800, 600};
    for (int column = 0; column < 7; ++column)
        gt::SetInt(pans, row, column, cells[column]);
    // A second row with nothing but a background flag of 2, to show that a non-zero value is not
    // enough.
    gt::SetInt(pans, gt::AppendRow(pans), 4, 2);
    ASSERT_EQ(m_Tables.GetPanCount(), 0); // not found yet
    // The rows were in the context all along, but the manager counts none until it has looked its
    // tables up.
    m_Tables.FindArrays();
    ASSERT_EQ(m_Tables.GetPanCount(), 2);
    EXPECT_EQ(m_Tables.GetPanSceneNumber(0), 100);
    EXPECT_EQ(m_Tables.GetPanLevelNumber(0), 2);
    EXPECT_EQ(m_Tables.GetPanPositionX(0), 30);
    EXPECT_EQ(m_Tables.GetPanPositionY(0), 40);
    EXPECT_TRUE(m_Tables.IsPanBackground(0));
    EXPECT_FALSE(m_Tables.IsPanBackground(1)); // only 1 means background
    EXPECT_EQ(m_Tables.GetPanWidth(0), 800);
    EXPECT_EQ(m_Tables.GetPanHeight(0), 600);
    EXPECT_EQ(Reports(), "");
    // Two rows exist, so 2 is the first row past the end. Bad rows give 0 or false and a report.
    EXPECT_EQ(m_Tables.GetPanHeight(2), 0);
    EXPECT_FALSE(m_Tables.IsPanBackground(-1));
    EXPECT_EQ(Reports(), "Assert: CArrayManager::GetPanHeight : Invalid Index ! 2\n"
                         "Assert: CArrayManager::IsPanBackground : Invalid Index ! -1\n");
}

TEST_F(ArrayManagerTest, ItemNoticeOnlyForItemsGainedDuringAScene) {
    LoadFull();
    struct Case {
        int scene;
        int before;
        int state;
        bool notify;
        bool noticed;
    };
    // A notice needs a scene number above zero, the notify flag, and a state that leaves 0. Going
    // from 2 to 1 or from 1 to 1 is no gain, and a new state of 7 counts just as 1 does.
    const Case cases[] = {
        {5, 0, 1, true, true},  {5, 1, 1, true, false},  {5, 0, 1, false, false}, {5, 2, 1, true, false},
        {5, 1, 0, true, false}, {-1, 0, 1, true, false}, {0, 0, 1, true, false},  {5, 0, 7, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.scene << " " << c.before << "->" << c.state);
        // Sets the starting state directly in the table, because SetItemState could send a notice
        // of its own.
        gt::SetInt(Table("ItemArray"), 1, 1, c.before);
        g_SceneNumber = c.scene;
        NotedItems.clear();
        m_Tables.SetItemState("Old Letter", c.state, c.notify);
        // The state is stored in each case, whether or not a notice goes out.
        EXPECT_EQ(m_Tables.GetItemStateFromIndex(1), c.state);
        // The notice carries the name as the caller spelled it, not the stored "old letter".
        EXPECT_EQ(NotedItems,
                  c.noticed ? std::vector<std::string>{"Old Letter"} : std::vector<std::string>{});
    }
}

TEST_F(ArrayManagerTest, PickVariantIndexGoesInOrderThenRandomly) {
    // A fixed seed makes the random picks the same on each run.
    os::SeedRand(1);
    EXPECT_EQ(m_Tables.PickVariantIndex(7, 3), 0);
    EXPECT_EQ(m_Tables.PickVariantIndex(7, 3), 1);
    EXPECT_EQ(m_Tables.PickVariantIndex(7, 3), 2);
    // The last pick of the ordered round. The first random pick must already differ from it, so a
    // variant is not heard twice running even where the two phases meet.
    int previous = 2;
    for (int i = 0; i < 20; ++i) {
        int pick = m_Tables.PickVariantIndex(7, 3);
        EXPECT_NE(pick, previous);
        EXPECT_GE(pick, 0);
        EXPECT_LT(pick, 3);
        previous = pick;
    }
    // With a single variant there is nothing else to choose, so a repeat is allowed.
    EXPECT_EQ(m_Tables.PickVariantIndex(7, 1), 0);
    EXPECT_EQ(m_Tables.PickVariantIndex(8, 2), 0); // keys are apart
    m_Tables.ResetGameProgress();
    // The reset forgets which variants were used, so key 7 starts again with the first.
    EXPECT_EQ(m_Tables.PickVariantIndex(7, 3), 0);
    // Fewer variants than before never gives an index past them.
    EXPECT_EQ(m_Tables.PickVariantIndex(9, 5), 0);
    // After the count drops from five to two, the picks are 0 and then 1, both within the new
    // range.
    EXPECT_EQ(m_Tables.PickVariantIndex(9, 2), 0);
    EXPECT_EQ(m_Tables.PickVariantIndex(9, 2), 1);
}

TEST_F(ArrayManagerTest, ResetGameProgressZeroesOnlyTheDynamicColumns) {
    LoadFull();
    // Gives each kind of progress a non-zero value first, so that the zeros below are the work of
    // the reset.
    m_Tables.SetGameState("door_open", 3);
    m_Tables.SetItemState("key", 1, false);
    m_Tables.SetConceptActivityFromIndex(0, 2);
    m_Tables.SetConceptHasBeenSaidFromIndex(0);
    m_Tables.SetSceneFromSaveInternal(100, 4, 1);
    m_Tables.SetCinematicPlayed("intro", 1);
    m_Tables.ResetGameProgress();
    EXPECT_EQ(m_Tables.GetGameState("door_open"), 0);
    EXPECT_EQ(m_Tables.GetItemState("key"), 0);
    // Columns that came from the file must survive: the item's type here, and further down the
    // close-up flag and the cinematic's 5.
    EXPECT_EQ(m_Tables.GetItemType("old letter"), 2);
    EXPECT_EQ(m_Tables.GetConceptActivityFromIndex(0), 0);
    EXPECT_EQ(m_Tables.GetConceptHasBeenSaidFromIndex(0), 0);
    EXPECT_EQ(m_Tables.GetConceptDialogIndex(3), 0);
    EXPECT_EQ(m_Tables.GetSceneStateInternal(100), 0);
    EXPECT_EQ(m_Tables.IsSceneVisitedInternal(100), 0);
    EXPECT_EQ(m_Tables.IsSceneCloseUpInternal(101), 1);
    EXPECT_EQ(m_Tables.GetCinematicPlayed("intro"), 0);
    EXPECT_EQ(gt::GetInt(Table("CinematicArray"), 0, 1), 5);
    EXPECT_EQ(Reports(), "");

    // This manager has not looked up its tables. The reset then reports the concept, game state
    // and item tables in that order, and says nothing about scenes or cinematics.
    CArrayManager unbooted;
    unbooted.ResetGameProgress();
    EXPECT_EQ(Reports(), "Assert: Concept array was not initialised yet, cannot be cleaned.\n"
                         "Assert: Game State array was not initialised yet, cannot be cleaned.\n"
                         "Assert: Item array was not initialised yet, cannot be cleaned.\n");
}

TEST_F(ArrayManagerTest, ClearArraysKeepsGridAndPans) {
    LoadFull();
    // Pan rows do not come from a file that Init could read again, so clearing them would lose
    // them for good.
    gt::AppendRow(Table("ScenePanArray"));
    // ClearArrays must empty the tables straight after this call, with no FindArrays in between.
    m_Tables.ResetArrayPointers();
    m_Tables.ClearArrays();
    for (const char *name :
         {"TextArray", "ExpressionArray", "AreaArray", "ItemArray", "GameStateArray", "CinematicArray",
          "SceneArray", "PersoArray", "AnimDialogArray", "DialogArray", "ConceptArray"})
        EXPECT_EQ(Rows(name), 0) << name;
    EXPECT_EQ(Rows("SceneNodeArray"), 2);
    EXPECT_EQ(Rows("ScenePanArray"), 1);
    // The next boot fills them again.
    m_Tables.Init();
    // Init loads again because the text table is empty once more.
    EXPECT_EQ(m_Tables.GetItemCount(), 2);
}

TEST_F(ArrayManagerTest, DialogueProgress) {
    LoadFull();
    // Dialogue 0 owns concepts 0 (tide) and 3 (lamp); dialogue 1 owns 1 (storm).
    m_Tables.SetConceptActivity("TIDE", 1);
    // Tide starts at 1 and lamp at 2 in the same dialogue, with storm at 1 in the other, so the
    // closing below meets each combination.
    m_Tables.SetConceptActivityFromIndex(3, 2);
    m_Tables.SetConceptActivityFromIndex(1, 1);
    // Active concepts alone do not count as talking; one of the dialogue's concepts must have been
    // said. One is enough, as lamp shows next, and it does not count for dialogue 1.
    EXPECT_FALSE(m_Tables.HasTalkedToInternal(0));
    m_Tables.SetConceptHasBeenSaidFromIndex(3);
    EXPECT_TRUE(m_Tables.HasTalkedToInternal(0));
    EXPECT_FALSE(m_Tables.HasTalkedToInternal(1));

    // Moves the active concepts of this dialogue from 1 to 2. Tide changes, and lamp already has
    // 2.
    m_Tables.CloseDialogConcepts("Keeper_Main");
    EXPECT_EQ(m_Tables.IsConceptActive("tide"), 2);
    EXPECT_EQ(m_Tables.GetConceptActivityFromIndex(3), 2);
    EXPECT_EQ(m_Tables.GetConceptActivityFromIndex(1), 1); // another dialogue's
    EXPECT_EQ(m_Tables.GetConceptActivityFromIndex(2), 0); // the empty row
    EXPECT_EQ(Reports(), "");
    // An unknown dialogue is reported by the name lookup that this call relies on.
    m_Tables.CloseDialogConcepts("nobody");
    EXPECT_EQ(Reports(), "Assert: GetIndexFromDialogId: can't find row with item 'nobody' in array\n");

    // The second argument is the said flag and the third the activity, the reverse of the order in
    // which play usually sets them.
    m_Tables.SetConceptFromSaveInternal("Storm", 1, 2);
    EXPECT_EQ(m_Tables.GetConceptHasBeenSaidFromIndex(1), 1);
    EXPECT_EQ(m_Tables.GetConceptActivityFromIndex(1), 2);
    m_Tables.SetCinematicFromSaveInternal("INTRO", 1);
    EXPECT_EQ(m_Tables.GetCinematicHasBeenPlayedFromIndex(0), 1);
}

TEST_F(ArrayManagerTest, SwitchItemStateMovesEveryMatchingItemSilently) {
    LoadFull();
    // A running scene would allow notices, so the empty list at the end shows that SwitchItemState
    // itself sends none.
    g_SceneNumber = 5;
    // Both items are in state 0 after the load, so both move to 3.
    m_Tables.SwitchItemState(0, 3);
    EXPECT_EQ(m_Tables.GetItemState("key"), 3);
    EXPECT_EQ(m_Tables.GetItemState("old letter"), 3);
    // Puts one item back to 0. The next switch from 0 to 1 must then move the key and leave the
    // letter at 3.
    m_Tables.SetItemState("key", 0, false);
    m_Tables.SwitchItemState(0, 1);
    EXPECT_EQ(m_Tables.GetItemState("key"), 1);
    EXPECT_EQ(m_Tables.GetItemState("old letter"), 3);
    EXPECT_TRUE(NotedItems.empty());
}

} // namespace
