/*
 * Runs the animation cleaner block on a small tree of composition files and checks what it writes,
 * reports and refuses. The fixture lays out a character under Cleaned/ and its animation set under
 * Animations/. Attaching the block performs the whole run at once, and the results are read back
 * as JSON from Animation_Cleaned/. A test must therefore add or replace its files before it
 * attaches. The debug text is taken once just before the attach, so that the checks see the run's
 * own reports and nothing from the setup.
 */
#include "AuthoringFixture.h"
#include "plugin/authoring/blocks/Blocks.h"

#include "os/Files.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace {

using authoring_test::AuthoringTest;
using authoring_test::Composition;

// Relative to the authoring root and closed by a slash, so the tests can append a folder or file
// name directly.
constexpr const char *kCharacters = "Programmation/Resource/Common/RMorvaneWork/Characters/";

class AnimationCleaner : public AuthoringTest {
protected:
    void SetUp() override {
        // The base setup registers the game's blocks and points the root variable at the temporary
        // folder, without which the block would not find the files written here.
        AuthoringTest::SetUp();
        // A root bone, a body with a visible mesh and the glasses.
        WriteFile(std::string(kCharacters) + "Cleaned/hero.nmo",
                  Composition(R"({"id": 1, "class": "Mesh", "name": "Body Mesh"},
                                 {"id": 2, "class": "Mesh", "name": "Ni2_Glass"},
                                 {"id": 3, "class": "Body Part", "name": "Hero"},
                                 {"id": 4, "class": "Body Part", "name": "Hero_Body", "meshes": [1], "mesh": 1},
                                 {"id": 5, "class": "Body Part", "name": "Hero_Glasses", "meshes": [2], "mesh": 2},
                                 {"id": 6, "class": "Character", "name": "Hero", "bodyparts": [3, 4, 5],
                                  "root": 3})"));
        WriteFile(std::string(kCharacters) + "Cleaned/oc_prop.nmo", "skipped, never read");
        // Lies beside the set folders, not in one of them; the first test expects a copy of it in
        // Animation_Cleaned/Hero/.
        WriteFile(std::string(kCharacters) + "Animations/_marker_", "marker");
        // One track for each body part: Hero has no mesh but carries a scale, Hero_Body has the
        // visible mesh, and Hero_Glasses has the mesh Ni2_Glass. That leaves one track to remove
        // and one scale to drop.
        WriteFile(std::string(kCharacters) + "Animations/Hero/wave.nmo",
                  Composition(R"({"id": 1, "class": "Keyed Animation", "name": "Wave", "length": 10,
                                  "tracks": [2, 3, 4]},
                                 {"id": 2, "class": "Object Animation", "part": "Hero",
                                  "position": [[0, 0, 0, 0]], "scale": [[0, 1, 1, 1]]},
                                 {"id": 3, "class": "Object Animation", "part": "Hero_Body", "position": [[0, 0, 0, 0]]},
                                 {"id": 4, "class": "Object Animation", "part": "Hero_Glasses",
                                  "position": [[0, 0, 0, 0]]})"));
    }
    // Gives the parsed output file, or nothing when the run wrote none, so a test can also assert
    // that a file is absent. Text that is not JSON makes the parser throw, which fails the test.
    std::optional<nlohmann::json> Output(const std::string &file) {
        auto text = os::ReadTextFile(Root() / (std::string(kCharacters) + "Animation_Cleaned/" + file));
        return text ? std::optional(nlohmann::json::parse(*text)) : std::nullopt;
    }
};

TEST_F(AnimationCleaner, TracksOfVisibleMeshesGoAndBonesLoseTheirScale) {
    m_Debug.Take();
    Attach(FillBehaviorZ_AnimationCleanerDecl);
    const std::optional<nlohmann::json> saved = Output("Hero/wave.nmo");
    ASSERT_TRUE(saved);
    int tracks = 0;
    for (const nlohmann::json &object : (*saved)["objects"]) {
        if (object["class"] != "Object Animation")
            continue;
        // Tracks are counted after the class check, because the saved list also holds the keyed
        // animation itself.
        ++tracks;
        EXPECT_FALSE(object.contains("scale"));
    }
    // Three tracks went in; Hero_Body's is dropped for its visible mesh, while the root bone and
    // the glasses keep theirs.
    EXPECT_EQ(tracks, 2);
    EXPECT_EQ(os::ReadTextFile(Root() / (std::string(kCharacters) + "Animation_Cleaned/Hero/_marker_")),
              "marker");
    EXPECT_THAT(m_Debug.Take(), testing::HasSubstr("AnimationCleaner: Cleaned up 1 items\n"));
    EXPECT_THAT(m_Context.TakeConsoleLines(), testing::Contains("Animation cleaner finished!"));
}

TEST_F(AnimationCleaner, AFileWithoutAnimationIsReportedAndAFailedLoadEndsTheSet) {
    // The prefixes a_ and b_ put both files ahead of wave.nmo. The empty one is skipped and the
    // run goes on, then the broken one ends the set before wave.nmo is reached.
    WriteFile(std::string(kCharacters) + "Animations/Hero/a_empty.nmo", Composition(""));
    WriteFile(std::string(kCharacters) + "Animations/Hero/b_broken.nmo", "not a composition");
    m_Debug.Take();
    Attach(FillBehaviorZ_AnimationCleanerDecl);
    const std::string reports = m_Debug.Take();
    EXPECT_THAT(reports, testing::HasSubstr("a_empty.nmo' holds no animation, skipped"));
    EXPECT_THAT(reports, testing::HasSubstr("NmoLoad: Could not load file"));
    EXPECT_FALSE(Output("Hero/a_empty.nmo"));
    EXPECT_FALSE(Output("Hero/wave.nmo")) << "the set ends at the file that failed";
}

// The loaded objects join the level in one add sequence, closed on every
// path, also when the file holds no character and the run ends.
TEST_F(AnimationCleaner, EveryRunClosesTheLevelsAddSequence) {
    struct Case {
        const char *extraFile; // under Cleaned/, listed before hero.nmo
        const char *report;
    } cases[] = {
        {nullptr, "Animation cleaner finished!"},
        {"a_prop.nmo", "AnimationCleaner: WARNING! No character detected in file"},
    };
    // Both cases run in the same context and folder, so the second also shows that the first run
    // left the level ready for another add sequence.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.report);
        if (c.extraFile)
            WriteFile(std::string(kCharacters) + "Cleaned/" + c.extraFile,
                      Composition(R"({"id": 1, "class": "Mesh", "name": "Prop Mesh"})"));
        m_Debug.Take();
        Attach(FillBehaviorZ_AnimationCleanerDecl);
        const std::vector<std::string> console = m_Context.TakeConsoleLines();
        // Debug text and console lines are joined into one string, so a case need not say through
        // which of the two its report arrives.
        const std::string reports = m_Debug.Take() + testing::PrintToString(console);
        EXPECT_THAT(reports, testing::HasSubstr(c.report));
        // Checked from two sides: no report may mention an add sequence, and the level itself must
        // say that none is open.
        EXPECT_THAT(reports, testing::Not(testing::HasSubstr("AddSequence")));
        EXPECT_FALSE(m_Context.GetCurrentLevel()->IsInAddSequence());
    }
}

TEST_F(AnimationCleaner, AnOutputFolderThatCannotBeMadeIsReported) {
    // A plain file already holds the name of the set folder, so creating a directory there has to
    // fail.
    WriteFile(std::string(kCharacters) + "Animation_Cleaned/Hero", "a file where the folder goes");
    m_Debug.Take();
    Attach(FillBehaviorZ_AnimationCleanerDecl);
    EXPECT_THAT(m_Debug.Take(), testing::HasSubstr("AnimationCleaner: Could not create folder"));
}

// A character's name picks its set folder under both trees: one that climbs
// out must neither read nor overwrite the source animations.
TEST_F(AnimationCleaner, ACharacterNameThatIsNoFolderNameIsRefused) {
    const std::string wave = std::string(kCharacters) + "Animations/Hero/wave.nmo";
    const std::optional<std::string> before = os::ReadTextFile(Root() / wave);
    // Replaces the hero.nmo of the setup. JSON turns each doubled backslash into one, so the name
    // is ..\Animations\Hero; below Animation_Cleaned/ it would lead back to Animations/Hero, the
    // source set itself.
    WriteFile(std::string(kCharacters) + "Cleaned/hero.nmo",
              Composition(R"({"id": 3, "class": "Body Part", "name": "Hero"},
                             {"id": 6, "class": "Character", "name": "..\\Animations\\Hero",
                              "bodyparts": [3], "root": 3})"));
    m_Debug.Take();
    Attach(FillBehaviorZ_AnimationCleanerDecl);
    EXPECT_THAT(m_Debug.Take(), testing::HasSubstr("AnimationCleaner: Refused the animation set"));
    EXPECT_EQ(os::ReadTextFile(Root() / wave), before);
    // The marker is copied into a set's output folder, so finding it here would mean that the
    // source folder had been used as output.
    EXPECT_FALSE(std::filesystem::exists(Root() / (std::string(kCharacters) + "Animations/Hero/_marker_")));
}

// A file holding two animations: both are cleaned and saved, and neither is
// left on the character to stand in for the next file's own.
TEST_F(AnimationCleaner, EveryAnimationOfAFileIsCleanedAndTheNextFileIsItsOwn) {
    // Sorts before wave.nmo, so anything left on the character from this file would show up in the
    // next one. Both animations hold a single track for Hero_Body, which cleaning removes.
    WriteFile(
        std::string(kCharacters) + "Animations/Hero/a_pair.nmo",
        Composition(R"({"id": 1, "class": "Keyed Animation", "name": "First", "length": 10, "tracks": [2]},
                             {"id": 2, "class": "Object Animation", "part": "Hero_Body", "position": [[0, 0, 0, 0]]},
                             {"id": 3, "class": "Keyed Animation", "name": "Second", "length": 10, "tracks": [4]},
                             {"id": 4, "class": "Object Animation", "part": "Hero_Body",
                              "position": [[0, 0, 0, 0]]})"));
    m_Debug.Take();
    Attach(FillBehaviorZ_AnimationCleanerDecl);
    const std::string log = m_Debug.Take();
    // More than one animation is reported but does not stop the run: the second is still cleaned,
    // as the next check shows.
    EXPECT_THAT(log, testing::HasSubstr("Should be 1 anim on perso!"));
    EXPECT_THAT(log, testing::HasSubstr("Cleaning anim 'Second'"));
    for (const char *file : {"Hero/a_pair.nmo", "Hero/wave.nmo"}) {
        const std::optional<nlohmann::json> saved = Output(file);
        ASSERT_TRUE(saved) << file;
        std::vector<std::string> animations;
        for (const nlohmann::json &object : (*saved)["objects"]) {
            // Objects without a part, such as the keyed animations, give the empty default and
            // pass.
            EXPECT_NE(object.value("part", ""), "Hero_Body") << file << ": a visible mesh's track was kept";
            if (object["class"] == "Keyed Animation")
                animations.push_back(object["name"]);
        }
        // The exact list matters: a leftover First or Second in wave.nmo would fail here. The
        // two-name list stands in parentheses because the macro would otherwise split its
        // arguments at the comma.
        EXPECT_EQ(animations, std::string(file) == "Hero/wave.nmo"
                                  ? std::vector<std::string>{"Wave"}
                                  : (std::vector<std::string>{"First", "Second"}))
            << file;
    }
}

} // namespace
