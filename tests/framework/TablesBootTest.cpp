// The boot routine fills the game tables of the loaded composition from the
// data files of the working folder.

#include "plugin/core/Globals.h"
#include "plugin/framework/Boot.h"
#include "plugin/tables/ArrayManager.h"

#include "TableFixtures.h"
#include "engine/CKAll.h"
#include "os/System.h"
#include "shared/DebugLog.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using testing_support::CurrentFolder;
using testing_support::DebugCapture;
using testing_support::TempFolder;

namespace {

// The thirteen tables as the authoring tool saves them: columns, no rows but
// the pans, which only the composition carries.
constexpr const char *kTablesComposition = R"({
  "format": "morvane-composition", "version": 1,
  "objects": [
    {"id": 10, "class": "Data Array", "name": "GameStateArray",
     "columns": [{"name": "name", "type": "string"}, {"name": "value", "type": "int"}]},
    {"id": 11, "class": "Data Array", "name": "PersoArray",
     "columns": [{"name": "name", "type": "string"}, {"name": "red", "type": "int"},
                 {"name": "green", "type": "int"}, {"name": "blue", "type": "int"}]},
    {"id": 12, "class": "Data Array", "name": "ConceptArray",
     "columns": [{"name": "id", "type": "string"}, {"name": "activity", "type": "int"},
                 {"name": "said", "type": "int"}, {"name": "dialog", "type": "int"}]},
    {"id": 13, "class": "Data Array", "name": "ItemArray",
     "columns": [{"name": "name", "type": "string"}, {"name": "state", "type": "int"},
                 {"name": "kind", "type": "int"}]},
    {"id": 14, "class": "Data Array", "name": "DialogArray", "columns": [{"name": "name", "type": "string"}]},
    {"id": 15, "class": "Data Array", "name": "ExpressionArray", "columns": [{"name": "name", "type": "string"}]},
    {"id": 16, "class": "Data Array", "name": "SceneArray",
     "columns": [{"name": "scene", "type": "int"}, {"name": "visited", "type": "int"},
                 {"name": "closeup", "type": "int"}, {"name": "state", "type": "int"}, {"name": "area", "type": "int"}]},
    {"id": 17, "class": "Data Array", "name": "AnimDialogArray",
     "columns": [{"name": "character", "type": "int"}, {"name": "animation", "type": "string"},
                 {"name": "loop", "type": "int"}]},
    {"id": 18, "class": "Data Array", "name": "TextArray",
     "columns": [{"name": "id", "type": "string"}, {"name": "text", "type": "string"}]},
    {"id": 19, "class": "Data Array", "name": "SceneNodeArray",
     "columns": [{"name": "scene", "type": "int"}, {"name": "cellsize", "type": "float"}]},
    {"id": 20, "class": "Data Array", "name": "ScenePanArray",
     "columns": [{"name": "scene", "type": "int"}, {"name": "level", "type": "int"}, {"name": "x", "type": "int"},
                 {"name": "y", "type": "int"}, {"name": "background", "type": "int"},
                 {"name": "width", "type": "int"}, {"name": "height", "type": "int"}],
     "rows": [[100, 0, 0, 0, 1, 800, 600]]},
    {"id": 21, "class": "Data Array", "name": "AreaArray", "columns": [{"name": "name", "type": "string"}]},
    {"id": 22, "class": "Data Array", "name": "CinematicArray",
     "columns": [{"name": "name", "type": "string"}, {"name": "value", "type": "int"},
                 {"name": "played", "type": "int"}]}
  ]
})";

// Runs the boot routine against a temporary folder and a composition loaded from text. A test
// writes the data files it wants first and then calls Boot, since the tables are filled during
// that call.
class TablesBootTest : public testing::Test {
protected:
    void SetUp() override {
        os::SetExecutablePath(m_Folder.Path() / "player");
        // 512 << 20 is 536870912 bytes, or 512 MiB, so the result does not depend on the memory of
        // the machine running the test.
        os::SetPhysicalMemoryBytes(std::uint64_t{512} << 20);
        os::SetDocumentsFolder(m_Folder.Path());
        m_Folder.Write("morvane2.ini", m_Folder.Path().string() + "\r\n");
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so Boot never runs on a
        // composition that did not load.
        ASSERT_EQ(m_Context.LoadFromText(kTablesComposition, nullptr, 0, &error), CK_OK) << error;
    }

    // The overrides are not tied to the fixture object, so they are taken back here; otherwise
    // later tests would be pointed at a folder that belonged to this one. GoogleTest also calls
    // this after a failed SetUp.
    void TearDown() override {
        os::SetExecutablePath(std::nullopt);
        os::SetPhysicalMemoryBytes(std::nullopt);
        os::SetDocumentsFolder(std::nullopt);
    }

    void Boot() {
        // The boot routine takes no arguments, so the context has to be in the global before the
        // call. The global then points at a member of this fixture.
        g_NemoContext = &m_Context;
        MorvaneBootInit();
    }

    // The order of these members matters, as they are built from top to bottom and destroyed in
    // reverse. m_Restore needs the path of m_Folder, and m_Globals goes first at the end, while
    // m_Context still exists.
    TempFolder m_Folder;
    CurrentFolder m_Restore{m_Folder.Path()};
    DebugCapture m_Debugger;
    CKContext m_Context;
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST_F(TablesBootTest, BootFillsTheTablesOfTheComposition) {
    auto write = [&](const char *path, const std::vector<std::uint8_t> &bytes) {
        // Building the string from iterators keeps zero bytes, which the encoded tables contain.
        m_Folder.Write(path, std::string(bytes.begin(), bytes.end()));
    };
    write("Data/GlobalLists.dat", table_fixtures::GlobalListsBytes(table_fixtures::kFullSource));
    write("Data/string.dat", table_fixtures::StringFileBytes("ID_Language english\n"));
    Boot();
    EXPECT_EQ(g_ArrayManager.GetDataVersion(), 20030731);
    // The lookups use another case than the sources do: ID_Language, "Old Letter" and Storm are
    // all found in lower case.
    EXPECT_STREQ(g_ArrayManager.GetGameString("id_language"), "english");
    EXPECT_EQ(g_ArrayManager.GetItemType("old letter"), 2);
    // Scene 101 names its area by index. Counting from zero, 1 is Lighthouse, and the file name is
    // expected in lower case.
    EXPECT_STREQ(g_ArrayManager.GetCMOScene(101), "lighthouse.cmo");
    // The source gives 255 128 0, which becomes FF 80 00 below an opaque alpha byte of FF.
    EXPECT_EQ(g_ArrayManager.GetCharacterSubtitleColor("Nirelia"), 0xFFFF8000u);
    // Storm is the third concept in the source but asks for row 1, so the index is the row and not
    // the position.
    EXPECT_EQ(g_ArrayManager.GetIndexFromConceptId("storm"), 1);
    // The one pan comes from the composition, so this also shows that booting leaves the rows of
    // that table in place.
    EXPECT_EQ(g_ArrayManager.GetPanCount(), 1);
    EXPECT_EQ(g_ArrayManager.GetPanWidth(0), 800);
    std::string log = m_Debugger.Take();
    // The line break inside the searched text requires the two messages to follow each other
    // directly.
    EXPECT_NE(
        log.find("MorvaneBootInit: Array\nCArrayManager::Load: Loading global data file version '20030731'"),
        std::string::npos)
        << log;
    // The fixture holds no cursor, inventory, notepad or phone pictures, no
    // strings of their screens, no font pages and no phone numbers; apart
    // from those, the boot reports nothing.
    std::string reports;
    // Walks the log line by line. A last line without a break ends at log.size(), after which at
    // becomes one more than the size and the loop stops: for "a\nb" the lines start at 0 and 2,
    // and 4 ends it.
    for (std::size_t at = 0, end; at < log.size(); at = end + 1) {
        end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        const std::string_view line(log.data() + at, end - at);
        // The prefixes let through whole families of messages, whatever name follows, while the
        // two comparisons with == accept just that exact line.
        const bool fixtureLacks =
            line.starts_with("Assert: Could not load texture! (Cur_") ||
            line.starts_with("Assert: Could not load texture! (Inv_") ||
            line.starts_with("Assert: Could not load texture! (Cal_") ||
            line.starts_with("Assert: Could not load texture! (Cel_") ||
            line.starts_with("Assert: Error: the font '") ||
            line.starts_with("Assert: GetGameString: can't find item 'TT_Menu_") ||
            line == "Assert: GetGameString: can't find item 'Menu_Menu' in array" ||
            line == "Assert: CCellphoneManager::ParseUnlockedNumbers : Can't find CellphoneArray!";
        // Lines without the "Assert: " prefix, such as the loading message checked above, are not
        // reports. Collecting the others in one string lets a failure show them all together.
        if (line.starts_with("Assert: ") && !fixtureLacks)
            reports.append(line).append("\n");
    }
    EXPECT_EQ(reports, "") << log;
}

TEST_F(TablesBootTest, WithoutTheDataFilesTheTablesStayEmpty) {
    Boot();
    EXPECT_EQ(g_ArrayManager.GetItemCount(), 0);
    // An unknown id must give an empty string and not null, which EXPECT_STREQ treats as
    // different.
    EXPECT_STREQ(g_ArrayManager.GetGameString("id_language"), "");
    // The missing file is reported with a backslash in its path, even though the tests write it
    // with a forward slash.
    EXPECT_NE(
        m_Debugger.Take().find("Assert: CArrayManager::GlobalArrayLoad: Cannot open Data\\GlobalLists.dat "
                               "file!\n"),
        std::string::npos);
}

} // namespace
