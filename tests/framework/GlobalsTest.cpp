/*
 * Checks three helpers that act on state outside themselves: SetWorkingFolder, which takes the
 * current folder from the first line of an ini file or falls back to the executable's folder,
 * RandomFloat, which draws from the shared generator, and OpenBigFile, which fills or empties a
 * slot passed to it. The fixtures work in a temporary folder, so the files are real and each test
 * writes just those it needs.
 */
#include "plugin/core/Globals.h"
#include "plugin/core/EngineUtilities.h"
#include "plugin/framework/BootSetup.h"

#include "engine/VxBigFile.h"
#include "os/Random.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using testing_support::CurrentFolder;
using testing_support::DebugCapture;
using testing_support::TempFolder;

namespace {

class WorkingFolderTest : public testing::Test {
protected:
    // The order of these members counts: the folder comes first because later initialisers use its
    // path, and it is destroyed last, after m_Restore.
    TempFolder m_Folder;
    CurrentFolder m_Restore{m_Folder.Path()};
    DebugCapture m_Debugger;
    fs::path m_Executable = m_Folder.Path() / "Game";
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST_F(WorkingFolderTest, WithoutIniTheExecutableFolderIsUsedAndTheEditorIsTold) {
    fs::create_directories(m_Executable);
    SetWorkingFolder(m_Executable);
    EXPECT_TRUE(fs::equivalent(fs::current_path(), m_Executable));
    EXPECT_EQ(m_Debugger.Take(), "Assert: Couldn't find Morvane2.ini, using default work directory\n");
}

TEST_F(WorkingFolderTest, WithoutIniThePlayerIsSilent) {
    fs::create_directories(m_Executable);
    g_IsInPlayerMode = true;
    SetWorkingFolder(m_Executable);
    EXPECT_TRUE(fs::equivalent(fs::current_path(), m_Executable));
    EXPECT_EQ(m_Debugger.Take(), "");
}

TEST_F(WorkingFolderTest, FirstLineOfTheIniIsTheFolderWhateverItsLineEnd) {
    // The space in the name shows that the line is read to its end and not just to the first
    // blank.
    fs::path data = m_Folder.Path() / "Data Folder";
    fs::create_directories(data);
    for (std::string end : {"", "\n", "\r\n", "\r\nsecond line\n"}) {
        SCOPED_TRACE(end);
        // Written in capitals here and in small letters in the tests below, so the lookup cannot
        // depend on case.
        m_Folder.Write("Game/MORVANE2.INI", data.string() + end);
        SetWorkingFolder(m_Executable);
        EXPECT_TRUE(fs::equivalent(fs::current_path(), data));
    }
    EXPECT_EQ(m_Debugger.Take(), "");
}

TEST_F(WorkingFolderTest, AFolderThatCannotBeEnteredFallsBackToTheExecutableFolder) {
    m_Folder.Write("Game/morvane2.ini", (m_Folder.Path() / "missing").string() + "\r\n");
    SetWorkingFolder(m_Executable);
    EXPECT_TRUE(fs::equivalent(fs::current_path(), m_Executable));
    EXPECT_EQ(m_Debugger.Take(), "Assert: SetWorkingFolder: can't change to folder '" +
                                     (m_Folder.Path() / "missing").string() + "', using '" +
                                     m_Executable.string() + "'\n");
}

TEST_F(WorkingFolderTest, OnlyTheFirst259CharactersOfTheLineCount) {
    // A folder name that fills the line up to its limit, then text beyond it.
    fs::path base = m_Folder.Path();
    // Fills the path to exactly 259 characters, the one taken off being the separator: a base of
    // 20 gives a name of 238. The base has to be shorter than 258, or the unsigned subtraction
    // leaves no usable length.
    std::string name(259 - base.string().size() - 1, 'd');
    fs::create_directories(base / name);
    m_Folder.Write("Game/morvane2.ini", (base / name).string() + "beyond\n");
    SetWorkingFolder(m_Executable);
    EXPECT_TRUE(fs::equivalent(fs::current_path(), base / name));
}

// The first seed whose next number is the wanted one.
std::uint32_t SeedGiving(int wanted) {
    for (std::uint32_t seed = 0;; ++seed) {
        os::SeedRand(seed);
        if (os::Rand() == wanted) {
            // The trial has used up the wanted number, so the same seed is set again and the next
            // draw gives it. The loop has no end if no seed gives the wanted number.
            os::SeedRand(seed);
            return seed;
        }
    }
}

TEST(RandomFloatTest, BothEndsCanComeOut) {
    SeedGiving(os::kRandMax);
    EXPECT_EQ(RandomFloat(0.0f, 1.0f), 1.0f);
    SeedGiving(0);
    EXPECT_EQ(RandomFloat(-3.0f, 5.0f), -3.0f);
    SeedGiving(os::kRandMax);
    EXPECT_EQ(RandomFloat(-3.0f, 5.0f), 5.0f);
    os::SeedRand(1);
}

TEST(RandomFloatTest, FollowsTheGamesGenerator) {
    os::SeedRand(1); // first numbers 41, 18467
    // Equal ends still use up a number, here 41, so the next call gets 18467 and returns about
    // 15.64.
    EXPECT_EQ(RandomFloat(2.0f, 2.0f), 2.0f);
    EXPECT_EQ(RandomFloat(10.0f, 20.0f), 10.0f + (18467.0f / 32767.0f) * 10.0f);
}

} // namespace

namespace {

class OpenBigFileTest : public testing::Test {
protected:
    void SetUp() override {
        m_Folder.Write("source.txt", "inside");
        std::filesystem::create_directories(m_Folder.Path() / "Data");
        VxBigFile out;
        ASSERT_NE(out.Append("Textures\\Cur_Action.tga", m_Folder.Path() / "source.txt"), 0);
        ASSERT_TRUE(out.Save(m_Folder.Path() / "Data" / "Demo.mvn"));
    }

    TempFolder m_Folder;
    CurrentFolder m_Current{m_Folder.Path()};
    std::unique_ptr<VxBigFile> m_Slot;
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST_F(OpenBigFileTest, OpensAValidFileFoundWithoutRegardToCase) {
    OpenBigFile("data\\DEMO.mvn", m_Slot);
    ASSERT_TRUE(m_Slot);
    EXPECT_TRUE(m_Slot->IsOpen());
    EXPECT_TRUE(m_Slot->Contains("textures\\cur_action.tga"));
}

TEST_F(OpenBigFileTest, AMissingFileLeavesTheSlotAsItWas) {
    OpenBigFile("Data\\Demo.mvn", m_Slot);
    VxBigFile *before = m_Slot.get();
    OpenBigFile("Data\\Missing.mvn", m_Slot);
    // Compares addresses: the same object has to stay in the slot, not a newly opened one.
    EXPECT_EQ(m_Slot.get(), before);
    EXPECT_TRUE(m_Slot->IsOpen());
}

TEST_F(OpenBigFileTest, AFileThatIsNotABigFileEmptiesTheSlot) {
    OpenBigFile("Data\\Demo.mvn", m_Slot);
    m_Folder.Write("Data/Broken.mvn", "MVBF but nothing more");
    // This file exists, so unlike a missing one it costs the slot the big file opened before.
    OpenBigFile("Data\\Broken.mvn", m_Slot);
    EXPECT_FALSE(m_Slot);
}

TEST_F(OpenBigFileTest, OpeningAgainReplacesTheOpenFile) {
    OpenBigFile("Data\\Demo.mvn", m_Slot);
    OpenBigFile("Data\\Demo.mvn", m_Slot);
    ASSERT_TRUE(m_Slot);
    EXPECT_TRUE(m_Slot->Contains("Textures\\Cur_Action.tga"));
    CloseBigFile(m_Slot);
    EXPECT_FALSE(m_Slot);
}

} // namespace
