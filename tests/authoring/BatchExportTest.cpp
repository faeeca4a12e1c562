/*
 * Runs the batch export block, which loads each master composition and saves it again into the
 * Export folder with the player's write settings. The fixture prepares that folder and gives the
 * context settings of its own; a test writes masters, attaches the block, which does the whole
 * export at once, and then inspects the files, the reports and the settings. The failure tests
 * depend on masters being taken in sorted order, a.CMO before b.CMO. One test calls the picture
 * caching function directly instead.
 */
#include "AuthoringFixture.h"
#include "plugin/authoring/blocks/Blocks.h"

#include "engine/CK2dEntity.h"
#include "engine/CKTexture.h"
#include "os/Files.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace {

using authoring_test::AuthoringTest;
using authoring_test::Composition;

class BatchExport : public AuthoringTest {
protected:
    void WriteMaster(const std::string &name, const std::string &objects) {
        WriteFile("Programmation/Cmo/Master/" + name, Composition(objects));
    }
    // A missing export gives a null JSON value. Calling value() on it throws, so a test that reads
    // a field that way still fails when the file was not written.
    nlohmann::json Exported(const std::string &name) {
        auto text = os::ReadTextFile(Root() / "Programmation/Cmo/Export" / name);
        return text ? nlohmann::json::parse(*text) : nlohmann::json();
    }
    void SetUp() override {
        AuthoringTest::SetUp();
        std::filesystem::create_directories(Root() / "Programmation/Cmo/Export");
        // Chosen to differ from the 12 and 4 that the export writes with, so a setting that was
        // not put back shows.
        m_Context.SetFileWriteMode(1);
        m_Context.SetCompressionLevel(7);
    }
};

TEST_F(BatchExport, EveryMasterIsSavedForThePlayerAndTheSettingsComeBack) {
    WriteMaster("a.CMO", R"({"id": 1, "class": "Group", "name": "A"})");
    WriteMaster("b.CMO", R"({"id": 1, "class": "Group", "name": "B"})");
    // The hidden file and the .nmo file below hold valid compositions, so only their names can
    // keep them out of the export.
    WriteMaster(".hidden.CMO", R"({"id": 1, "class": "Group", "name": "H"})");
    WriteMaster("c.nmo", R"({"id": 1, "class": "Group", "name": "C"})");
    Attach(FillBehaviorZ_BatchExportCMODecl);
    for (const char *name : {"a.CMO", "b.CMO"}) {
        const nlohmann::json saved = Exported(name);
        EXPECT_EQ(saved.value("writeMode", 0), 12) << name;
        EXPECT_EQ(saved.value("compression", 0), 4) << name;
        ASSERT_EQ(saved["objects"].size(), 1u) << name;
    }
    EXPECT_EQ(Exported("b.CMO")["objects"][0]["name"], "B");
    EXPECT_FALSE(std::filesystem::exists(Root() / "Programmation/Cmo/Export/.hidden.CMO"));
    EXPECT_FALSE(std::filesystem::exists(Root() / "Programmation/Cmo/Export/c.nmo"));
    EXPECT_EQ(m_Context.GetFileWriteMode(), 1u);
    EXPECT_EQ(m_Context.GetCompressionLevel(), 7);
    // The clears took the block's own composition and the last master too.
    EXPECT_EQ(m_Context.GetObjectCount(), 0);
    const std::vector<std::string> console = m_Context.TakeConsoleLines();
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back(), "Done!");
}

TEST_F(BatchExport, AFailedSaveStopsTheRunWithItsReportAndRestoresTheSettings) {
    // Without the folder the first save fails. The removal works because the folder is still
    // empty.
    std::filesystem::remove(Root() / "Programmation/Cmo/Export");
    WriteMaster("a.CMO", R"({"id": 1, "class": "Group", "name": "A"})");
    WriteMaster("b.CMO", R"({"id": 1, "class": "Group", "name": "B"})");
    m_Debug.Take();
    Attach(FillBehaviorZ_BatchExportCMODecl);
    // Matching the end of the text shows that nothing was reported after the stop, so b.CMO was
    // not tried.
    EXPECT_THAT(
        m_Debug.Take(),
        testing::EndsWith("Assert: Couldn't save 'Y:\\Programmation\\Cmo\\Export\\a.CMO'. Stopping.\n"));
    EXPECT_EQ(m_Context.GetFileWriteMode(), 1u);
    EXPECT_EQ(m_Context.GetCompressionLevel(), 7);
}

TEST_F(BatchExport, AMasterThatDoesNotLoadStopsTheRun) {
    WriteMaster("a.CMO", "not a composition");
    WriteMaster("b.CMO", R"({"id": 1, "class": "Group", "name": "B"})");
    m_Debug.Take();
    Attach(FillBehaviorZ_BatchExportCMODecl);
    EXPECT_THAT(
        m_Debug.Take(),
        testing::EndsWith("Assert: Couldn't load 'Y:\\Programmation\\Cmo\\Master\\a.CMO'. Stopping.\n"));
    // b.CMO would load and save without trouble; its absence shows that the run ended at a.CMO.
    EXPECT_FALSE(std::filesystem::exists(Root() / "Programmation/Cmo/Export/b.CMO"));
    EXPECT_EQ(m_Context.GetFileWriteMode(), 1u);
}

TEST_F(BatchExport, AnExportFolderOutsideTheRootIsNeverWritten) {
    // Leads to the folder escape beside the root. Master, Export and a loadable master all exist
    // there, so only the check against the root can prevent the write.
    m_Context.GetVariableManager()->SetValue(kAuthoringCmoFolder, "Y:\\..\\escape\\");
    std::filesystem::create_directories(m_Folder.Path() / "escape/Master");
    std::filesystem::create_directories(m_Folder.Path() / "escape/Export");
    m_Folder.Write("escape/Master/a.CMO", Composition(R"({"id": 1, "class": "Group", "name": "A"})"));
    Attach(FillBehaviorZ_BatchExportCMODecl);
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Path() / "escape/Export/a.CMO"));
}

TEST_F(BatchExport, InTheGameNothingIsExportedOrCleared) {
    WriteMaster("a.CMO", R"({"id": 1, "class": "Group", "name": "A"})");
    // Set by hand here; the fixture's globals guard puts it back for the next test.
    g_IsInPlayerMode = true;
    Attach(FillBehaviorZ_BatchExportCMODecl);
    EXPECT_FALSE(std::filesystem::exists(Root() / "Programmation/Cmo/Export/a.CMO"));
    // An export clears the context down to zero objects, so a count above zero shows that the
    // script and the level survived.
    EXPECT_GT(m_Context.GetObjectCount(), 0);
}

TEST_F(BatchExport, BackgroundPicturesBySeriesAndEverySpriteGetSystemCaching) {
    // A0 and A6 sit just outside the series A1 to A5. The lower-case names show that the prefix is
    // case-sensitive, while Rx and the empty name cover a missing digit and a missing prefix.
    struct Case {
        const char *name;
        int caching;
    } cases[] = {{"A0wall", 0}, {"A1wall", 2}, {"A5wall", 2}, {"A6wall", 0}, {"R3x", 2}, {"SH5x", 2},
                 {"SH0x", 0},   {"DYsea", 2},  {"dysea", 0},  {"a1low", 0},  {"Rx", 0},  {"", 0}};
    std::vector<CKTexture *> textures;
    for (const Case &c : cases) {
        textures.push_back(static_cast<CKTexture *>(m_Context.CreateObject(CKCID_TEXTURE, c.name)));
        // Starts from 0, so a texture that the function leaves alone still reads 0 afterwards.
        textures.back()->SetSystemCaching(0);
    }
    auto *sprite = static_cast<CKSprite *>(m_Context.CreateObject(CKCID_SPRITE, "anything"));
    sprite->SetSystemCaching(0);
    SetBackgroundBitmapCaching(&m_Context);
    for (std::size_t i = 0; i < textures.size(); ++i)
        EXPECT_EQ(textures[i]->GetSystemCaching(), cases[i].caching) << cases[i].name;
    EXPECT_EQ(sprite->GetSystemCaching(), 2);
}

// What a master's export writes stays in Export: a listed name that holds
// separators, or a link planted at the export's name, never reaches a master.
TEST_F(BatchExport, AnExportNeverLandsOutsideTheExportFolder) {
    // Kept as text so the master can be compared in full after the run.
    const std::string master = Composition(R"({"id": 1, "class": "Group", "name": "Master"})");
    WriteFile("Programmation/Cmo/Master/a.CMO", master);
    // One file whose name holds backslashes, as Linux allows.
    m_Folder.Write("root/Programmation/Cmo/Master/x\\..\\..\\Master\\a.CMO",
                   Composition(R"({"id": 1, "class": "Group", "name": "Hostile"})"));
    // A save that followed this link would overwrite the master it points to.
    std::filesystem::create_symlink(Root() / "Programmation/Cmo/Master/a.CMO",
                                    Root() / "Programmation/Cmo/Export/a.CMO");
    m_Debug.Take();
    Attach(FillBehaviorZ_BatchExportCMODecl);
    EXPECT_EQ(os::ReadTextFile(Root() / "Programmation/Cmo/Master/a.CMO"), master);
    EXPECT_THAT(m_Debug.Take(), testing::HasSubstr("Couldn't save 'Y:\\Programmation\\Cmo\\Export\\a.CMO'"));
}

} // namespace
