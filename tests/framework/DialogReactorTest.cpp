/*
 * Drives a CDialogReactor frame by frame with fake voices, scenes and drawing, and checks what it
 * does to the game tables and in which order it calls out. Start writes a small dialogue in
 * memory, loads it and plays its concept, which queues the reactions; each Process call then runs
 * the queue until something holds it, such as a wait, a line or a cinematic. The fakes log their
 * calls in m_Link and m_Scenes, and the tests move time on by calling Process, Wait or
 * DrawSubtitle again. The game tables, the scene number and the installed links are global state
 * shared with the code under test.
 */
#include "plugin/dialogue/DialogReactor.h"

#include "DialogTables.h"
#include "plugin/core/SceneLink.h"
#include "plugin/core/ScreenServices.h"
#include "plugin/dialogue/Dialog.h"
#include "plugin/dialogue/DialogCondition.h"
#include "plugin/dialogue/DialogLine.h"
#include "plugin/dialogue/DialogLink.h"
#include "plugin/dialogue/DialogReaction.h"
#include "shared/GameOptions.h"
#include "support/DialogFile.h"

#include "engine/CKTimeManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testing_support::DialogFileWriter;
using testing_support::DialogLineRecord;

namespace {

constexpr int kKeeperRow = 1, kCellulaireRow = 2;
constexpr int kItemKey = 0, kTide = 0, kIntro = 0;
constexpr int kConceptTide = 1, kConceptLamp = 2;

// A spoken line that finishes when the test says so.
class FakeVoice final : public CDialogVoice {
public:
    // Keeps a reference to the link's event list, so the link has to outlive the voices it
    // creates.
    FakeVoice(std::vector<std::string> &events, std::string name, const char *stringId)
        : m_Events(events), m_Name(std::move(name)), m_StringId(stringId) {}
    void Reset() override { m_Events.push_back("reset " + m_Name); }
    void Play() override {
        m_Events.push_back("play " + m_Name);
        started = true;
    }
    // Stopping only raises the finished flag and logs nothing, so a stop leaves no trace in the
    // event lists compared below.
    void Stop() override { finished = true; }
    bool IsFinished() const override { return finished; }
    void UpdateTime() override { ++updates; }
    void CheckSilentEnd() override { m_Events.push_back("end " + m_Name); }
    const char *GetStringId() const override { return m_StringId; }
    float GetProgress() const override { return 0.25f; }
    float GetDuration() const override { return 2000.0f; }
    bool IsSoundStarted() const override { return started; }

    bool finished = false;
    bool started = false;
    int updates = 0;

private:
    std::vector<std::string> &m_Events;
    std::string m_Name;
    const char *m_StringId;
};

struct Rect {
    float x, y, w, h;
    std::uint32_t argb;
};

// Stands in for the voices, drawing and idle animations a dialogue asks for, logging requests and
// answering from public fields that a test can change between frames.
class FakeLink final : public CDialogLink {
public:
    std::unique_ptr<CDialogVoice> CreateVoice(const SDialogLineSide &side) override {
        // Row 0 is the heroine; any other row is logged as the character. A text row of -1 gives
        // the voice a null string id.
        const bool heroine = side.characterRow == 0;
        auto voice = std::make_unique<FakeVoice>(
            events, heroine ? "heroine" : "character",
            side.textRow == -1 ? nullptr : (side.textRow == 0 ? "Line_Hello" : "Line_Bye"));
        // The caller owns the voice. The raw pointer kept here only lets a test finish or inspect
        // it, and it dangles once the owner destroys the voice.
        voices.push_back(voice.get());
        return voice;
    }
    CDialogVoice *FindLineHeard() override { return heard; }
    std::uint32_t GetSubtitleColor(const CDialogVoice &) override { return 0xFF102030u; }
    bool IsNotepadVisible() const override { return notepadVisible; }
    void DrawScreenRect(float x, float y, float w, float h, std::uint32_t argb) override {
        rects.push_back({x, y, w, h, argb});
    }
    void DrawSubTitleText(const char *text, float progress, float duration, std::uint32_t colour) override {
        texts.push_back(std::string(text) + " " + std::to_string(progress) + " " + std::to_string(duration) +
                        " " + std::to_string(colour));
    }
    // An unmanaged character yields no value, which is how a test makes the save skip it; nirel
    // has a value whatever characterManaged says.
    std::optional<int> GetIdleAnimation(const char *name) override {
        events.push_back(std::string("get idle ") + name);
        if (std::string(name) == "nirel")
            return heroineIdle;
        return characterManaged ? std::optional<int>(characterIdle) : std::nullopt;
    }
    void SetIdleAnimation(const char *name, int slot) override {
        events.push_back(std::string("set idle ") + name + " " + std::to_string(slot));
    }
    bool SetIdleAnimationNamed(const char *name, const char *animation) override {
        events.push_back(std::string("idle anim ") + name + " " + (animation ? animation : ""));
        return characterManaged || std::string(name) == "nirel";
    }

    std::vector<std::string> events;
    std::vector<FakeVoice *> voices;
    std::vector<Rect> rects;
    std::vector<std::string> texts;
    CDialogVoice *heard = nullptr;
    bool notepadVisible = false;
    bool characterManaged = true;
    int heroineIdle = 4, characterIdle = 9;
};

// Serves as both scene link and screen services, so one object answers both interfaces.
class FakeScenes final : public CSceneLink, public CScreenServices {
public:
    bool IsChangingScene() const override { return changing; }
    void StartSceneChange(int scene, bool, bool, bool, bool) override {
        requested.push_back(scene);
        // The change stays under way until a test sets changing back to false, which lets it look
        // at the frames in between.
        changing = true;
    }
    bool changing = false;
    std::vector<int> requested;
};

// Installs the fakes as global links for the length of one test. Members are destroyed in reverse
// order, so m_Dialog goes before the reactor and before the link whose event list its voices refer
// to.
class DialogReactorTest : public testing::Test {
protected:
    DialogReactorTest() {
        SetDialogLink(&m_Link);
        SetSceneLink(&m_Scenes);
        SetScreenServices(&m_Scenes);
        // Each frame lasts 40 ms, the figure behind the wait and fade counts below.
        g_NemoContext->GetTimeManager()->SetLastDeltaTime(40.0f);
        g_GameOptions.SetSubtitles(1);
    }
    ~DialogReactorTest() override {
        // The globals are cleared before the members they point to are destroyed.
        SetDialogLink(nullptr);
        SetSceneLink(nullptr);
        SetScreenServices(nullptr);
    }

    // Loads a dialogue of the keeper (or the phone) whose opening concept
    // runs the reactions given, with lines 7 (the heroine speaks, scene 101)
    // and 8 (the character speaks, no scene).
    CMorvaneDialog &Start(const std::vector<std::array<int, 3>> &reactions, int characterRow = kKeeperRow) {
        DialogFileWriter file(characterRow);
        // The single condition is of the always true kind, so playing the concept queues its
        // reactions whatever the tables hold.
        file.Concept(kConceptTide).Condition(-1);
        for (const auto &reaction : reactions)
            file.Reaction(reaction[0], reaction[1], reaction[2]);
        file.EndConcepts();
        DialogLineRecord hello;
        hello.id = 7;
        hello.stringId = "Line_Hello";
        hello.scene = 101;
        file.Line(hello);
        DialogLineRecord bye;
        bye.id = 8;
        bye.speaker = 301;
        bye.stringId = "Line_Bye";
        file.Line(bye);
        file.End();
        // Assigning here destroys the dialogue of an earlier Start, unless the test has moved it
        // out first.
        m_Dialog = std::make_unique<CMorvaneDialog>("Keeper", m_Reactor, g_DialogConditionEvaluator);
        EXPECT_TRUE(m_Dialog->Load(file.Bytes(), "Keeper.dlg"));
        m_Reactor.SetCurrentDialog(m_Dialog.get());
        // The qualified name calls the DialogBase version directly, even if the derived class has
        // its own PlayConcept.
        m_Dialog->DialogBase::PlayConcept(kConceptTide);
        // Drops the messages of loading and queueing, so tests compare only what comes later.
        m_Tables.Reports();
        return *m_Dialog;
    }

    dialog_tables::Tables m_Tables;
    FakeLink m_Link;
    FakeScenes m_Scenes;
    CDialogReactor m_Reactor;
    std::unique_ptr<CMorvaneDialog> m_Dialog;
};

TEST_F(DialogReactorTest, ImmediateReactionsRunInOneFrameAndTheEndOfTheDialogueEmptiesTheQueue) {
    // Reaction 204 sets a game state, 200 gives an item and 209 ends the dialogue. The last 204
    // sits behind the end, so tide must stay at 6 and never reach 9.
    Start({{{204, kTide, 6}, {200, kItemKey, 0}, {209, 0, 0}, {204, kTide, 9}}}).SaveIdleAnimations();
    m_Link.events.clear();
    m_Reactor.Process();
    EXPECT_EQ(g_ArrayManager.GetGameState("tide"), 6);
    EXPECT_EQ(g_ArrayManager.GetItemState("key"), 1);
    EXPECT_EQ(m_Reactor.GetCurrentDialog(), nullptr);
    EXPECT_TRUE(m_Reactor.GetQueue().empty());
    EXPECT_EQ(m_Tables.Reports(), "StartDialog: dialog 'Keeper' done.\n");
    // The idle animations saved at the start are put back.
    EXPECT_EQ(m_Link.events, (std::vector<std::string>{"set idle nirel 4", "set idle keeper 9"}));
}

TEST_F(DialogReactorTest, EndingTheDialogueDirectlyDropsWhatItQueuedAndAnyWait) {
    Start({{{207, 5, 0}, {204, kTide, 4}}});
    m_Reactor.Process(); // the wait starts
    // The running wait stays in the queue with the reaction behind it, hence two entries.
    ASSERT_EQ(m_Reactor.GetQueue().size(), 2u);
    m_Reactor.EndDialog();
    EXPECT_TRUE(m_Reactor.GetQueue().empty());
    // Keeps the first dialogue alive while the second Start replaces m_Dialog.
    const std::unique_ptr<CMorvaneDialog> ended = std::move(m_Dialog);

    // The next dialogue's wait starts afresh and nothing of the old one runs.
    Start({{{207, 1, 0}, {204, kTide, 8}}});
    m_Reactor.Process();
    EXPECT_EQ(m_Reactor.GetQueue().size(), 2u) << "the new wait counts its first frame as started";
    EXPECT_NE(g_ArrayManager.GetGameState("tide"), 4);
    // One tenth is 100 ms. The frame above counted as 0, and these add 40, 80, 120 and 160, so the
    // wait is over by the third and the state is set within the loop.
    for (int frame = 0; frame < 4; ++frame)
        m_Reactor.Process();
    EXPECT_EQ(g_ArrayManager.GetGameState("tide"), 8);
}

TEST_F(DialogReactorTest, TheReactorIsNotPausedBeforeTheFirstResetAndAnEmptyEntryIsDropped) {
    EXPECT_FALSE(g_DialogReactor.IsPaused());
    // Reaction 208 puts an empty entry in the queue. It is reported and dropped, and the entry
    // after it still runs in the same frame.
    Start({{{208, 0, 0}, {204, kTide, 3}}});
    m_Tables.Reports();
    ASSERT_EQ(m_Reactor.GetQueue().size(), 2u);
    m_Reactor.Process();
    EXPECT_EQ(m_Tables.Reports(), "Assert: Something's wrong, the reaction pointer is NULL\n");
    EXPECT_EQ(g_ArrayManager.GetGameState("tide"), 3);
}

TEST_F(DialogReactorTest, AWaitOfFiveTenthsHoldsThirteenFramesOfFortyMilliseconds) {
    std::vector<int> results;
    for (int frame = 0; frame < 14; ++frame)
        results.push_back(m_Reactor.Wait(5));
    // The first call starts the clock at 0, so call 13 stands at 12 * 40 = 480 ms, still under
    // 500, and call 14 at 520 ends the wait.
    EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(m_Reactor.Wait(1), 1) << "a new wait starts afresh";
}

TEST_F(DialogReactorTest, ACinematicPausesTheQueueUntilResumedAndResetKeepsItsRow) {
    Start({{{211, kIntro, 0}, {206, 8, 0}}});
    m_Reactor.Process();
    EXPECT_TRUE(m_Reactor.IsPaused());
    EXPECT_EQ(m_Reactor.GetRequestedCinematic(), kIntro);
    EXPECT_TRUE(m_Link.events.empty()) << "the line waits";
    m_Reactor.Process();
    EXPECT_TRUE(m_Link.events.empty());

    m_Reactor.UnPause();
    m_Reactor.Process();
    EXPECT_EQ(m_Link.events, (std::vector<std::string>{"reset character", "reset heroine", "play character",
                                                       "play heroine"}));
    EXPECT_NE(m_Reactor.GetCurrentLine(), nullptr);

    // Row 1 differs from the row 0 requested earlier, so finding 1 after the reset proves the
    // latest request was kept.
    m_Reactor.RequestCinematic(1);
    m_Reactor.CKReset();
    EXPECT_EQ(m_Reactor.GetRequestedCinematic(), 1);
    EXPECT_FALSE(m_Reactor.IsPaused());
    EXPECT_EQ(m_Reactor.GetCurrentDialog(), nullptr);
    EXPECT_EQ(m_Reactor.GetCurrentLine(), nullptr);
    EXPECT_TRUE(m_Reactor.GetQueue().empty());
}

TEST_F(DialogReactorTest, ALineHoldsTheQueueUntilBothSidesAreFinished) {
    Start({{{206, 8, 0}, {204, kTide, 2}}});
    m_Reactor.Process();
    ASSERT_EQ(m_Link.voices.size(), 4u); // heroine and character of lines 7 and 8
    FakeVoice *heroine = m_Link.voices[2], *character = m_Link.voices[3];
    // One update after one frame: the line is started and updated within the same Process call.
    EXPECT_EQ(character->updates, 1);
    heroine->finished = true;
    m_Reactor.Process();
    EXPECT_NE(g_ArrayManager.GetGameState("tide"), 2);
    EXPECT_EQ(m_Reactor.GetQueue().size(), 2u);
    character->finished = true;
    m_Link.events.clear();
    // The frame that finds both sides finished closes the line and goes straight on to the next
    // reaction.
    m_Reactor.Process();
    EXPECT_EQ(m_Link.events, (std::vector<std::string>{"end heroine", "end character"}));
    EXPECT_EQ(g_ArrayManager.GetGameState("tide"), 2);
    EXPECT_EQ(m_Reactor.GetCurrentLine(), nullptr);
}

TEST_F(DialogReactorTest, ALineChangesTheSceneFirstUnlessItIsTheCurrentOneOrAPhoneCall) {
    struct Case {
        int characterRow;
        int currentScene;
        std::vector<int> requested;
    };
    for (const Case &c :
         {Case{kKeeperRow, 100, {101}}, Case{kKeeperRow, 101, {}}, Case{kCellulaireRow, 100, {}}}) {
        m_Scenes.requested.clear();
        // The fake scenes outlive each round, so a leftover change or request would spoil the next
        // case.
        m_Scenes.changing = false;
        m_Link.events.clear();
        g_SceneNumber = c.currentScene;
        CMorvaneDialog &dialog = Start({{{206, 7, 0}}}, c.characterRow);
        CDialogLine *line = dialog.GetLine(7);
        ASSERT_NE(line, nullptr);
        // The line is driven directly and Process is never called, so the queued reaction 206
        // plays no part.
        line->Start();
        EXPECT_EQ(m_Scenes.requested, c.requested) << c.characterRow << " in " << c.currentScene;
        if (c.requested.empty()) {
            EXPECT_EQ(m_Link.events.back(), "play heroine");
            continue;
        }
        EXPECT_EQ(m_Link.events.back(), "reset heroine") << "nothing plays during the change";
        line->Update();
        EXPECT_EQ(m_Link.events.back(), "reset heroine");
        // Ending the change by hand lets the next Update play the voices that Start had only
        // reset.
        m_Scenes.changing = false;
        line->Update();
        EXPECT_EQ(m_Link.events.back(), "play heroine");
    }
}

TEST_F(DialogReactorTest, ConceptGameStateAndIdleOperationsFollowTheTables) {
    g_ArrayManager.SetConceptActivityFromIndex(kConceptLamp, 2);
    // Activating lifts an activity of 0 to 1 but leaves the higher value 2 as it is.
    m_Reactor.ActivateConcept(kConceptLamp);
    EXPECT_EQ(g_ArrayManager.GetConceptActivityFromIndex(kConceptLamp), 2);
    g_ArrayManager.SetConceptActivityFromIndex(kConceptLamp, 0);
    m_Reactor.ActivateConcept(kConceptLamp);
    EXPECT_EQ(g_ArrayManager.GetConceptActivityFromIndex(kConceptLamp), 1);

    // 5 + 3 = 8, and 8 | 16 = 24.
    g_ArrayManager.SetGameState("tide", 5);
    m_Reactor.AddGameState(kTide, 3);
    m_Reactor.OrGameState(kTide, 16);
    EXPECT_EQ(g_ArrayManager.GetGameState("tide"), 24);
    // The value is random, so repeated draws check only its range, 0 to 9 inclusive.
    for (int i = 0; i < 20; ++i) {
        m_Reactor.RandomGameState(kTide);
        EXPECT_GE(g_ArrayManager.GetGameState("tide"), 0);
        EXPECT_LE(g_ArrayManager.GetGameState("tide"), 9);
    }

    // The fixture's tables have no dialogue animation: its name is empty.
    m_Reactor.SetIdleAnim(kKeeperRow, 0);
    EXPECT_EQ(m_Link.events.back(), "idle anim keeper ");
    m_Tables.Reports();
    m_Link.characterManaged = false;
    m_Reactor.SetIdleAnim(kKeeperRow, 0);
    // Searches for the message instead of comparing the whole report, since the absent animation
    // may be reported as well.
    EXPECT_NE(m_Tables.Reports().find("Assert: ReactSetIdleAnim, character keeper not managed!\n"),
              std::string::npos);

    // Without a dialogue, ending and closing do nothing.
    m_Reactor.EndDialog();
    m_Reactor.CloseDialogConcepts();
    EXPECT_EQ(m_Tables.Reports(), "");
}

TEST_F(DialogReactorTest, RestoringIdleAnimationsPutsBackOnlyWhatWasSaved) {
    CMorvaneDialog &dialog = Start({{{204, kTide, 1}}});
    m_Link.characterManaged = false;
    m_Link.events.clear();
    dialog.SaveIdleAnimations();
    // The character is managed again before restoring, so its absence from the events comes from
    // the save having found nothing.
    m_Link.characterManaged = true;
    dialog.RestoreIdleAnimations();
    EXPECT_EQ(m_Link.events,
              (std::vector<std::string>{"get idle nirel", "get idle keeper", "set idle nirel 4"}));

    m_Link.events.clear();
    dialog.SaveIdleAnimations();
    // Both idles change after the save; restoring must write the saved 4 and 9, not the current 1.
    m_Link.heroineIdle = m_Link.characterIdle = 1;
    dialog.RestoreIdleAnimations();
    EXPECT_EQ(m_Link.events, (std::vector<std::string>{"get idle nirel", "get idle keeper",
                                                       "set idle nirel 4", "set idle keeper 9"}));
}

TEST_F(DialogReactorTest, TheSubtitleBoxFadesInToHalfOpacityAndOutWhileTheLineTextStaysDrawn) {
    Start({{{206, 7, 0}}});
    g_SceneNumber = 101;
    m_Reactor.Process();
    std::vector<std::uint32_t> alphas;
    for (int frame = 0; frame < 12; ++frame) {
        m_Reactor.DrawSubtitle();
        alphas.push_back(m_Link.rects.back().argb >> 24);
    }
    // 0, 40 ... 360 ms of fade, then full.
    EXPECT_EQ(alphas, (std::vector<std::uint32_t>{0, 12, 25, 38, 51, 64, 76, 89, 102, 115, 128, 128}));
    // Refers into m_Link.rects, so it may be read only until the clear below.
    const Rect &box = m_Link.rects.back();
    EXPECT_EQ(std::vector<float>({box.x, box.y, box.w, box.h}), std::vector<float>({37, 501, 726, 96}));
    EXPECT_EQ(m_Link.texts.back(), "Hello there 0.250000 2000.000000 " + std::to_string(0xFF102030u));

    m_Link.notepadVisible = true;
    m_Link.rects.clear();
    m_Link.texts.clear();
    m_Reactor.DrawSubtitle();
    m_Reactor.DrawSubtitle();
    EXPECT_EQ(m_Link.rects.size(), 2u);
    // Fading out also draws before it moves: first the full 128, then 360 ms left, which gives
    // 115.
    EXPECT_EQ(m_Link.rects[0].argb >> 24, 128u);
    EXPECT_EQ(m_Link.rects[1].argb >> 24, 115u);
    EXPECT_EQ(m_Link.texts.size(), 2u) << "the line still playing keeps its text";

    g_GameOptions.SetSubtitles(0);
    // With subtitles off the fade must stand still as well, so its value is kept for comparison
    // after the draw.
    const float fade = m_Reactor.GetSubtitleFade();
    m_Link.rects.clear();
    m_Link.texts.clear();
    m_Reactor.DrawSubtitle();
    EXPECT_TRUE(m_Link.rects.empty());
    EXPECT_TRUE(m_Link.texts.empty());
    EXPECT_EQ(m_Reactor.GetSubtitleFade(), fade);
}

} // namespace
