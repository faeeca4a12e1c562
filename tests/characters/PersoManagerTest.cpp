// The registry of characters: lookups, the per-frame step and speakers.

#include "PersoFixture.h"

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/characters/SpokenLine.h"

#include <string>

namespace {

using namespace perso_testing;

// Runs characters through the registry instead of stepping them by hand. The registry deletes the
// characters added to it, except the heroine, who is a global object; spoken lines stay with the
// test and must be let go before they leave scope.
class PersoManagerTest : public PersoFixture {
protected:
    // An owned character bound to a fresh engine character of that name.
    CPerso *Register(const char *name) {
        auto *other = static_cast<CKCharacter *>(context.CreateObject(CKCID_CHARACTER, name));
        auto *perso = new CPerso;
        perso->AttachCharacter(other);
        // Hands the object over to the registry, so a test must not delete it.
        g_PersoManager.AddPerso(perso);
        return perso;
    }
};

TEST_F(PersoManagerTest, TheHeroineIsFoundByNameInAnyCase) {
    // The lookup gives the heroine even before she is added, whereas HasPersoNamed below stays
    // false until AddPerso, attached or not.
    for (const char *name : {"NIREL", "Nirel", "nirel"})
        EXPECT_EQ(g_PersoManager.FindPersoNamed(name), &g_Nirelia);
    auto *heroine = static_cast<CKCharacter *>(context.CreateObject(CKCID_CHARACTER, "Nirel"));
    g_Nirelia.AttachCharacter(heroine);
    EXPECT_FALSE(g_PersoManager.HasPersoNamed("Nirel"));
    g_PersoManager.AddPerso(&g_Nirelia);
    EXPECT_TRUE(g_PersoManager.HasPersoNamed("NIREL"));
    g_PersoManager.OnCKReset();
    EXPECT_EQ(g_Nirelia.GetCharacter(), heroine) << "the heroine is not the registry's to delete";
}

TEST_F(PersoManagerTest, LookupsByNameAndCharacterReportMisses) {
    CPerso *guard = Register("Guard");
    EXPECT_EQ(g_PersoManager.FindPersoNamed("GUARD"), guard);
    EXPECT_EQ(g_PersoManager.FindPersoCharacter(guard->GetCharacter()), guard);
    EXPECT_EQ(g_PersoManager.FindPersoNamed("Nobody"), nullptr);
    EXPECT_NE(debugger.Take().find("Can't find a perso named 'Nobody'"), std::string::npos);
    EXPECT_EQ(g_PersoManager.FindPersoCharacter(character), nullptr);
    // The registry owns guard, so the pointer is not used after this and the check goes by name.
    g_PersoManager.RemovePersoCharacter(guard->GetCharacter());
    EXPECT_FALSE(g_PersoManager.HasPersoNamed("Guard"));
}

TEST_F(PersoManagerTest, CharactersStandStillOutsideAScene) {
    auto *perso = new CPerso;
    perso->AttachCharacter(character);
    g_PersoManager.AddPerso(perso);
    CKKeyedAnimation *idle = Animation("Idle", 30.0f);
    character->SetActiveAnimation(idle);
    const struct {
        int scene;
        bool active, advances;
    } cases[] = {{-3, true, false}, {21030, false, false}, {21030, true, true}};
    // Both a running scene and an active character are needed. The frame is set back to 2 for each
    // case, and a step adds about half a frame of 30, so any advance shows as a different frame.
    for (const auto &c : cases) {
        g_SceneNumber = c.scene;
        perso->SetActive(c.active);
        idle->SetFrame(2.0f);
        g_PersoManager.Process();
        EXPECT_EQ(idle->GetFrame() != 2.0f, c.advances) << c.scene << (c.active ? " active" : " inactive");
    }
}

TEST_F(PersoManagerTest, OfTwoSpeakersTheLaterIsFoundAndTheEarlierStopped) {
    CPerso *first = Register("First");
    CPerso *second = Register("Second");
    CSpokenLine a(-1, -1, -1, -1, 0, 0), b(-1, -1, -1, -1, 0, 0);
    first->PlayLine(&a, false);
    second->PlayLine(&b, false);
    debugger.Take();
    // Lookup and abort work from opposite ends: the lookup returns the line of the character added
    // last, while AbortLinePlaying stops the one added first.
    EXPECT_EQ(g_PersoManager.FindLinePlaying(), &b);
    EXPECT_NE(debugger.Take().find("more than 1 perso is talking 'Second' and 'First'"), std::string::npos);
    g_PersoManager.AbortLinePlaying();
    EXPECT_TRUE(a.IsFinished());
    EXPECT_FALSE(b.IsFinished());
    EXPECT_EQ(first->GetLine(), nullptr);
    // The lines go before the characters that speak them.
    g_PersoManager.OnCKReset();
}

TEST_F(PersoManagerTest, AHeroineLineEndsInASceneWithoutHer) {
    // A close-up has no heroine; a dialogue's line of hers must still end.
    ASSERT_EQ(g_Nirelia.GetCharacter(), nullptr);
    CSpokenLine line(-1, -1, -1, -1, 0, 0);
    g_Nirelia.PlayLine(&line, true);
    // A scene number that lets characters advance. The test neither attaches nor registers the
    // heroine, so Process has to step her speech anyway; the line has no sound and ends on that
    // step.
    g_SceneNumber = 21041;
    g_PersoManager.Process();
    EXPECT_TRUE(line.IsFinished());
    EXPECT_EQ(g_Nirelia.GetLine(), nullptr);
}

TEST_F(PersoManagerTest, RemovingASpeakingCharacterEndsItsLineFirst) {
    CPerso *speaker = Register("Speaker");
    CSpokenLine line(-1, -1, -1, -1, 0, 0);
    speaker->PlayLine(&line, false);
    ASSERT_EQ(line.GetSpeaker(), speaker);
    g_PersoManager.RemovePersoCharacter(speaker->GetCharacter());
    EXPECT_TRUE(line.IsFinished());
    EXPECT_EQ(line.GetSpeaker(), nullptr);
    // The line outlives its speaker. With the speaker cleared, this call must return without
    // reaching for the deleted character.
    line.CheckSilentEnd();
}

} // namespace
