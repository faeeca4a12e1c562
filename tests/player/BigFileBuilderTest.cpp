// The big-file builder of "player -bf": what goes into which big file in which
// order, the search paths it registers and removes, and the run that ends the
// program, followed by a start-up that reads its media from the result.

#include "PlayerFixture.h"

#include "engine/CKContext.h"
#include "engine/CKPathManager.h"
#include "engine/VxBigFile.h"
#include "os/Desktop.h"
#include "player/BigFileBuilder.h"
#include "player/EnginePlayerEngine.h"
#include "player/PlayerMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace fs = std::filesystem;
using namespace player_testing;

namespace {

// Keeps the stored order, so a comparison with a list checks the packing order as well as the
// contents. A file that won't open is recorded as a failure but doesn't end the helper, which then
// returns whatever names the unopened object reports.
std::vector<std::string> EntryNames(const fs::path &file) {
    VxBigFile bigFile;
    EXPECT_TRUE(bigFile.Open(file)) << file;
    std::vector<std::string> names;
    for (int i = 0; i < bigFile.GetEntryCount(); ++i)
        names.push_back(bigFile.GetEntryName(i));
    return names;
}

// Counts occurrences that don't overlap, because each search resumes behind the previous match.
// The part must not be empty: with a length of 0 the search would stay at the same position for
// ever.
std::size_t Count(const std::string &text, const std::string &part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

class BigFileBuilderTest : public PlayerFixture {
protected:
    // Loose media as the builder finds them, with files it must leave out.
    void WriteMedia() {
        // Of these 19 files 12 are packed, five in DemoRes.mvn and seven in Demo.mvn. Left out are
        // pic.png and notes.txt under Sounds, sound.wav under Textures, Skip.png, Lost.bik,
        // Inner.bik and x.nmo. Each file holds its own path as content, so an entry read back
        // tells which source it came from.
        for (const char *file :
             {"Sounds/Music/Theme.MP3", "Sounds/step.wav", "Sounds/pic.png", "Sounds/notes.txt",
              "Textures/Pan01.jpg", "Textures/sound.wav", "Textures/A1_Town/Street.TGA",
              "Textures/A1.Town/Skip.png", "Textures/A2_Forest/Tree.png", "Video/PackMenu/Menu.bik",
              "Video/Pack1/Intro.BIK", "Video/Pack1/clip.bik.old", "Video/Pack3/End.bik",
              "Video/Other/Lost.bik", "Video/Pack1/Deeper/Inner.bik", "Data/Animations/Nirel/walk.nmo",
              "Data/Animations/Ferryman/row.nmo", "Data/Animations/Wyrm/fly.nmo",
              "Data/Animations/Unlisted/x.nmo"})
            Game().Write(file, std::string("content of ") + file);
    }
    // Ends in a backslash because the expected log lines and search paths append Windows-style
    // folder names directly to it.
    std::string Root() const { return Game().Path().string() + "\\"; }
};

TEST_F(BigFileBuilderTest, AnimationTableHoldsFortyNineFoldersInThreePacks) {
    std::map<int, int> packs;
    for (const AnimationFolder &row : kAnimationFolders)
        ++packs[row.pack];
    // Comparing the whole map also rules out rows with another pack number; 8 + 13 + 28 gives the
    // 49 folders.
    EXPECT_EQ(packs, (std::map<int, int>{{0, 8}, {1, 13}, {2, 28}}));
}

TEST_F(BigFileBuilderTest, EachFileGoesIntoItsBigFileInPackOrderUnderItsLowerCasedName) {
    WriteMedia();
    auto application = MakeApplication();
    application->LoadRenderParams();
    OpenDebugLog();
    EXPECT_TRUE(application->WriteBigFiles());

    // Entries carry the bare file name in lower case, without a folder. The sounds come first,
    // then the pictures.
    EXPECT_EQ(EntryNames(Game().Path() / "Data" / "DemoRes.mvn"),
              (std::vector<std::string>{"theme.mp3", "step.wav", "pan01.jpg", "street.tga", "tree.png"}));
    // Videos and animations alternate by pack: the video of PackMenu is followed by the Nirel
    // animation, those of Pack1 by Ferryman, that of Pack3 by Wyrm. The name clip.bik.old is
    // accepted too, although .bik is not its last extension.
    EXPECT_EQ(EntryNames(Game().Path() / "Data" / "Demo.mvn"),
              (std::vector<std::string>{"menu.bik", "walk.nmo", "intro.bik", "clip.bik.old", "row.nmo",
                                        "end.bik", "fly.nmo"}));
    VxBigFile main;
    ASSERT_TRUE(main.Open(Game().Path() / "Data" / "Demo.mvn"));
    // The entry is stored as intro.bik, so this read also shows that the lookup ignores case.
    const auto intro = main.ReadEntry("INTRO.BIK");
    ASSERT_TRUE(intro.has_value());
    EXPECT_EQ(std::string(intro->begin(), intro->end()), "content of Video/Pack1/Intro.BIK");

    const std::string log = Log();
    EXPECT_TRUE(
        InOrder(log, {"Begining construction of the BigFile\n",
                      "Assert: Building BigFiles (.mvn). This will take about 5-10 minutes. Press CANCEL to "
                      "start.\n",
                      "    Adding '*.mp3' from directory '" + Root() + "Sounds\\' to bigfile.\n",
                      "    Adding '*.bik' from directory 'Video\\PackMenu\\' to bigfile.\n",
                      "    Adding '*.nmo' from directory 'Data\\Animations\\Nirel\\' to bigfile.\n",
                      "  Added 5 file, saving DemoRes.mvn.\n", "  Added 7 file, saving Demo.mvn.\n",
                      "Assert: BigFile completed. Press CANCEL to terminate.\n"}));
    // The episode folders were registered with the whole tree and again by
    // their prefix: their pictures are offered twice and refused the second time.
    EXPECT_EQ(Count(log, "Assert: CCKApplication::PreparePath: Failed to add file '" + Root() +
                             "Textures\\A1_Town\\street.tga' to bigfile!\n"),
              1u);
    // One refusal for each of the two episode pictures, street.tga and tree.png. Pan01.jpg lies
    // directly in Textures, is offered once and adds none.
    EXPECT_EQ(Count(log, "Failed to add file"), 2u);

    // The engine's paths list still shows both registrations after the pictures' folders have been
    // removed again, so it serves as the history, while searchPaths shows what is registered now.
    const auto registered = [&](const std::string &folder) {
        return std::count(engine.paths.begin(), engine.paths.end(),
                          std::pair<int, std::string>{0, Root() + folder});
    };
    EXPECT_EQ(registered("Textures\\A1_Town\\"), 2);
    EXPECT_EQ(registered("Textures\\A2_Forest\\"), 2);
    // A folder with a dot in its name is passed over, which is why Skip.png is in neither big
    // file.
    EXPECT_EQ(registered("Textures\\A1.Town\\"), 0);
    // The pictures' paths are gone, the sounds' stay.
    EXPECT_EQ(engine.searchPaths[kBitmapPathCategory].size(), 0u);
    EXPECT_EQ(engine.searchPaths[kSoundPathCategory],
              (std::vector<std::string>{Root() + "Sounds\\", Root() + "Sounds\\Music\\"}));
}

TEST_F(BigFileBuilderTest, AFailedSaveKeepsTheOldFileAndIsNotReportedAsComplete) {
    WriteMedia();
    Game().Write("Data/DemoRes.mvn", "the old file");
    // A directory with something in it stands where Demo.mvn has to go, so a file can't take its
    // place and the second save fails. DemoRes.mvn is an ordinary file and can be replaced.
    fs::create_directories(Game().Path() / "Data" / "Demo.mvn" / "in the way");
    auto application = MakeApplication();
    application->LoadRenderParams();
    OpenDebugLog();
    // One failed save makes the whole run return false, even though the other big file was
    // written.
    EXPECT_FALSE(application->WriteBigFiles());
    EXPECT_EQ(EntryNames(Game().Path() / "Data" / "DemoRes.mvn").size(), 5u); // this one was replaced
    EXPECT_TRUE(fs::is_directory(Game().Path() / "Data" / "Demo.mvn" / "in the way"));
    EXPECT_NE(Log().find("Assert: CCKApplication::BuildBigFiles: Failed to save 'Data\\Demo.mvn'!\n"),
              std::string::npos);
    EXPECT_EQ(Log().find("BigFile completed"), std::string::npos);
}

TEST_F(BigFileBuilderTest, AnUnreadableFileIsReportedByNameAndTheBuildGoesOn) {
    WriteMedia();
    // If the file could be read after all, it would be packed as a sixth entry and the count below
    // would be wrong, so the test is skipped instead.
    if (!Game().WriteUnreadable("Sounds/locked.wav"))
        GTEST_SKIP() << "no unreadable file can be made here";
    auto application = MakeApplication();
    application->LoadRenderParams();
    OpenDebugLog();
    // A file that can't be added costs its own entry and a message; unlike a failed save, it
    // doesn't change the result.
    EXPECT_TRUE(application->WriteBigFiles());
    EXPECT_EQ(EntryNames(Game().Path() / "Data" / "DemoRes.mvn").size(), 5u);
    EXPECT_NE(Log().find("Assert: CCKApplication::PreparePath: Failed to add file '" + Root() +
                         "Sounds\\locked.wav' to bigfile!\n"),
              std::string::npos);
    EXPECT_NE(Log().find("BigFile completed"), std::string::npos);
}

// An engine whose path manager keeps what it should remove.
class StickyPathsEngine : public FakePlayerEngine {
public:
    using FakePlayerEngine::FakePlayerEngine;
    // Refuses without passing the call on to the base class, so the path list stays as long as it
    // was.
    bool RemovePath(int, int) override { return false; }
};

TEST_F(BigFileBuilderTest, SearchPathsByPrefixWithoutASeparatorAndLeftBehind) {
    // With the prefix A1, both A1_Town and A10_Port match and B1_Town doesn't. The folder .hidden
    // lies inside a matching folder but is left out.
    Game().Write("Textures/A1_Town/Inner/x.jpg", "x");
    Game().Write("Textures/A1_Town/.hidden/x.jpg", "x");
    Game().Write("Textures/A10_Port/x.jpg", "x");
    Game().Write("Textures/B1_Town/x.jpg", "x");
    // A link back up the tree is walked once.
    fs::create_directory_symlink(Game().Path() / "Textures", Game().Path() / "Textures" / "A1_Town" / "Loop");
    FakePlayerEngine fake(engine);
    testing_support::DebugCapture capture;

    // The text behind the last backslash is the prefix, what precedes it the folder to look in.
    // The prefix applies to that first level alone: Inner is registered although it doesn't begin
    // with A1. A10_Port comes before A1_Town because '0' sorts before '_'. Loop is listed, but
    // nothing below it.
    RecurseAddPath(fake, 0, Root() + "Textures\\A1");
    EXPECT_EQ(engine.searchPaths[0],
              (std::vector<std::string>{Root() + "Textures\\A10_Port\\", Root() + "Textures\\A1_Town\\",
                                        Root() + "Textures\\A1_Town\\Inner\\",
                                        Root() + "Textures\\A1_Town\\Loop\\"}));
    // Without a backslash the text can't be split into folder and prefix, so the call ends in a
    // message.
    RecurseAddPath(fake, 0, "Textures");
    EXPECT_EQ(capture.Take(), "Assert: RecurseAddPath: No '\\' in path 'Textures'\n");

    RemoveAllPath(fake, 0);
    EXPECT_TRUE(engine.searchPaths[0].empty());
    EXPECT_EQ(capture.Take(), "");
    fake.AddPath(0, "Textures\\");
    fake.AddPath(0, "Sounds\\");
    // Works on the same engine record as the fake above, so it sees the two paths just added.
    // RemoveAllPath has to come to an end although each removal is refused, and reports the 2 that
    // remain.
    StickyPathsEngine sticky(engine);
    RemoveAllPath(sticky, 0);
    EXPECT_EQ(capture.Take(), "Assert: RemoveAllPath: Error there is 2 path still present!\n");
}

TEST_F(BigFileBuilderTest, SwitchBuildsReplacingOldFilesAndEndsWithTheDesktopRestored) {
    WriteMedia();
    Game().Write("Data/Demo.mvn", "an older build");
    const os::DesktopSettings before{true, os::kStickyKeysDefault};
    os::SetDesktopSettings(before);
    // The death test runs PlayerMain in a child process, so the run may end the program without
    // ending the test. The big file and the log are then read back from the disk. Here the switch
    // is written /BF, in the next test -bf.
    EXPECT_EXIT(PlayerMain("Player.exe /BF", std::make_unique<FakePlayerEngine>(engine), Game().Path()),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(os::GetDesktopSettings(), before);
    // Seven entries prove that the text placed there beforehand was replaced.
    EXPECT_EQ(EntryNames(Game().Path() / "Data" / "Demo.mvn").size(), 7u);
    const std::string log = Log();
    EXPECT_TRUE(InOrder(log, {"32-bit rendering detected.\n", "Begining construction of the BigFile\n",
                              "Assert: BigFile completed. Press CANCEL to terminate.\n"}));
    // Nothing else of the game ran, nor was anything shut down.
    EXPECT_EQ(log.find("Loading the .Cmo"), std::string::npos);
    EXPECT_EQ(log.find("Shutting down CCKApplication"), std::string::npos);
}

// A level whose script holds no block: it loads without the game plug-in.
constexpr const char *kPlainComposition = R"({
  "format": "morvane-composition", "version": 1,
  "objects": [
    {"id": 1, "class": "Group", "name": "Holder"},
    {"id": 2, "class": "Behavior", "name": "Level Script", "script": true, "owner": 1, "inputs": ["Start"]}
  ]
})";

TEST_F(BigFileBuilderTest, StartUpAfterABuildReadsTexturesFromTheMediaBigFile) {
    Game().Write("Textures/A1_Town/Street.TGA", "street pixels");
    Game().Write("Sounds/step.wav", "step samples");
    Game().Write("Video/Pack1/Intro.BIK", "frames");
    Game().Write("Cmo/BaseCMO.cmo", kPlainComposition);
    EXPECT_EXIT(PlayerMain("player -bf", std::make_unique<CEnginePlayerEngine>(), Game().Path()),
                ::testing::ExitedWithCode(0), "");
    // Without both big files the rest can't work, so the test stops here and prints the log of the
    // child process.
    ASSERT_TRUE(fs::exists(Game().Path() / "Data" / "DemoRes.mvn")) << Log();
    ASSERT_TRUE(fs::exists(Game().Path() / "Data" / "Demo.mvn")) << Log();
    // With the loose pictures deleted, the pixels read below can come from the big file alone.
    fs::remove_all(Game().Path() / "Textures");

    auto application =
        std::make_unique<CCKApplication>(kPlayerDllPath, kPlayerAppName, 1, 0, 0, 11, kPlayerIconId,
                                         std::make_unique<CEnginePlayerEngine>(), Game().Path());
    OpenDebugLog();
    ASSERT_TRUE(application->InitApplication("")) << Log();
    CKPathManager *paths = application->Engine().Context()->GetPathManager();
    ASSERT_NE(paths, nullptr);
    // The build made two big files, but just one is registered with the path manager after
    // start-up.
    EXPECT_EQ(paths->GetBigFileCount(), 1);
    EXPECT_EQ(paths->GetPathCount(kBitmapPathCategory), 0); // no loose folders searched
    // The request names folders and has a capital S, while the build stored the bare name
    // street.tga. The lookup must therefore drop the folders and ignore the case.
    const auto street = paths->ReadFile("Textures\\A1_Town\\Street.tga", kBitmapPathCategory);
    ASSERT_TRUE(street.has_value());
    EXPECT_EQ(std::string(street->begin(), street->end()), "street pixels");
    application.reset();
}

} // namespace
