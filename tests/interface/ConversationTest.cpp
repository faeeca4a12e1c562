// The notepad, the phone and the StartDialog block, driven by clicks the way
// the player drives them.

#include "InputFixture.h"
#include "framework/BlockHarness.h"
#include "framework/TableFixtures.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/SpokenLine.h"
#include "plugin/dialogue/Dialog.h"
#include "plugin/dialogue/DialogCondition.h"
#include "plugin/dialogue/DialogLine.h"
#include "plugin/dialogue/DialogLink.h"
#include "plugin/dialogue/DialogReactor.h"
#include "plugin/interface/BaseButton.h"
#include "plugin/interface/CellphoneManager.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/NotepadManager.h"
#include "plugin/interface/ObjectGroup.h"
#include "plugin/interface/StaticObject.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/interface/blocks/Blocks.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/tables/ArrayManager.h"
#include "support/DialogFile.h"
#include "support/GameTables.h"
#include "support/TempFolder.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKDataArray.h"
#include "engine/CKSoundManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace block_harness;
using testing_support::DialogFileWriter;
using testing_support::DialogLineRecord;

namespace {

// Concepts: keeper_qi 0, kp_lamp1 1, kp_lamp2 2, kp_tide 3, kp_nirel 4,
// keeper_qf 5, ot_storm 6 (another dialogue's).
constexpr std::string_view kTables = R"(area Harbour
item Key 0
gamestate Tide
gamestate G_CellOut
cinematic Intro 5
cinematic Outro 6
scene 100 0 Harbour 0
character Nirel 255 255 255
character Keeper 10 20 30
dialog Keeper
concept Keeper_qi
concept Kp_Lamp1
concept Kp_Lamp2
concept Kp_Tide
concept Kp_Nirel
concept Keeper_qf
dialog Other
concept Ot_Storm
)";
// Zero-based rows of the concept lines above, counted on through both dialogues, so a line put in
// between shifts the ones after it. Reactions name other tables by row as well: Tide is game state
// 0 and Outro is cinematic 1. kTideConcept is the topic and has nothing to do with the game state
// row.
constexpr int kQi = 0, kLamp1 = 1, kLamp2 = 2, kTideConcept = 3, kNirel = 4, kQf = 5, kStorm = 6;

// The keeper's dialogue: the opening offers the second lamp and the heroine's
// topic; the lamp sets the tide; the closing concept ends it.
DialogFileWriter KeeperDialog(bool withClosing = true) {
    DialogFileWriter file(1);
    // As the tests show, 202 offers a concept as a topic, 204 writes a value to a game state and
    // 209 ends the dialogue. Choosing the lamp thus sets tide to 7, and choosing the heroine's
    // topic sets it to 1.
    file.Concept(kQi).Condition(-1).Reaction(202, kLamp2).Reaction(202, kNirel);
    file.Concept(kLamp2).Condition(-1).Reaction(204, 0, 7);
    file.Concept(kNirel).Condition(-1).Reaction(204, 0, 1);
    if (withClosing)
        file.Concept(kQf).Condition(-1).Reaction(209);
    file.EndConcepts();
    return file.End();
}

class ConversationTest : public testing_support::InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // The arrays must exist before FindArrays can find them, and be found before the lists are
        // loaded into them. Init of the notepad comes after that because it already builds lines
        // from the concept table. The last Take drops what all this logged, so that tests can
        // compare whole messages.
        testing_support::CreateGameTables(m_Context);
        g_ArrayManager.FindArrays();
        g_ArrayManager.GlobalArrayLoad(table_fixtures::GlobalListsBytes(kTables));
        WriteDialog("Keeper", KeeperDialog());
        g_NotepadManager.Init();
        m_Capture.Take();
    }

    // Writing a name again replaces the file. Tests use this to swap the keeper's dialogue for
    // their own before starting it.
    void WriteDialog(const std::string &name, const DialogFileWriter &file) {
        m_Folder.Write("Data/dialogs/" + name + ".dlg", file.Text());
    }
    // Runs rendered frames only, not the managers' Process. What a click chose is acted on in the
    // next GameFrame, which is why one follows each click on the notepad.
    void Click(int x, int y) {
        m_Input->SetMousePosition(x, y);
        m_Input->SetMouseButton(0, true);
        Frame();
        m_Input->SetMouseButton(0, false);
        Frame();
    }
    // One game frame: the pump's steps, then the rendered frame.
    void GameFrame() {
        g_DialogReactor.Process();
        g_NotepadManager.Process();
        g_CellphoneManager.Process();
        Frame();
    }
    // Looked up on each call and not kept, because a reset of the notepad destroys the group. The
    // answer is then null, and LineNames must not be called.
    CObjectGroup *Notepad() const { return g_InterfaceManager.GetGroup("NotepadGroup"); }
    // Joins each topic's name with its y, so that one comparison covers both order and spacing.
    // The backgrounds and the Back button are left out by name, which would also hide a topic
    // called Back.
    std::vector<std::string> LineNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < Notepad()->GetObjectCount(); ++i) {
            CInterfaceObject *object = Notepad()->GetObjectAt(i);
            const std::string &name = object->GetName();
            if (name != "NotpadBkg0" && name != "NotpadBkg1" && name != "Back")
                names.push_back(name + "@" + std::to_string(object->GetPosition().y));
        }
        return names;
    }

    testing_support::CurrentFolder m_Current{m_Folder.Path()};
    Blocks m_Blocks{m_Context};
};

TEST_F(ConversationTest, LinesMergeByBaseNameWithTheHeroineFirstAndStepsThatDependOnTheDialogue) {
    struct Activities {
        int lamp1, lamp2;
        int lineRow;    // the row the lamp line plays
        int lamp1After; // lamp1's activity after the rebuild
    };
    // With lamp2 active, its row is kept for the merged line and lamp1 drops to 0, whether it was
    // 2 or 1. With lamp2 at 0, lamp1 is the one left: its row is played and it stays at 1.
    const Activities cases[] = {{2, 1, kLamp2, 0}, {1, 1, kLamp2, 0}, {1, 0, kLamp1, 1}};
    for (const Activities &c : cases) {
        g_ArrayManager.SetConceptActivityFromIndex(kLamp1, c.lamp1);
        g_ArrayManager.SetConceptActivityFromIndex(kLamp2, c.lamp2);
        g_ArrayManager.SetConceptActivityFromIndex(kTideConcept, 1);
        g_ArrayManager.SetConceptActivityFromIndex(kNirel, 1);
        // Without a dialogue (the build at Init) the table is never changed.
        g_NotepadManager.Show(true);
        // kp_lamp1 and kp_lamp2 lose prefix and digit and become one line, lamp. The heroine comes
        // first although her row, 4, is after the tide's, 3. Without a dialogue the lines are 22
        // pixels apart (111, 133, 155); with one, below, they are 21 apart (111, 132, 153).
        EXPECT_EQ(LineNames(), (std::vector<std::string>{"nirel@111", "lamp@133", "tide@155"}));
        EXPECT_EQ(g_ArrayManager.GetConceptActivityFromIndex(kLamp1), c.lamp1);
        g_NotepadManager.Show(false);

        auto dialog = std::make_unique<CMorvaneDialog>("Keeper", g_DialogReactor, g_DialogConditionEvaluator);
        ASSERT_TRUE(dialog->Load("Data\\dialogs\\Keeper.dlg"));
        // The dialogue has to be current before Show, since the lines are built on showing and the
        // build asks the dialogue which concepts have reactions.
        g_DialogReactor.SetCurrentDialog(dialog.get());
        g_NotepadManager.Show(true);
        EXPECT_EQ(LineNames(), (std::vector<std::string>{"nirel@111", "lamp@132", "tide@153"}));
        EXPECT_EQ(g_ArrayManager.GetConceptActivityFromIndex(kLamp1), c.lamp1After) << c.lamp1 << c.lamp2;
        // The lamp plays the row the merge kept: lamp2 has reactions, lamp1 none.
        CInterfaceObject *lamp = Notepad()->GetObject("lamp");
        ASSERT_NE(lamp, nullptr);
        // A line played by lamp1's row, for which the dialogue has no reactions, is a static
        // picture. That is so in the third case only.
        EXPECT_EQ(dynamic_cast<CStaticObject *>(lamp) != nullptr, c.lineRow == kLamp1);
        // A topic the dialogue has nothing for is greyed out and takes no click.
        CInterfaceObject *tide = Notepad()->GetObject("tide");
        EXPECT_FLOAT_EQ(tide->GetAlpha(), 0.5f);
        g_NotepadManager.Show(false);
        // The reactor was given a plain pointer, and the dialogue dies at the end of this pass. It
        // must be taken out of the reactor before that.
        g_DialogReactor.SetCurrentDialog(nullptr);
    }
}

TEST_F(ConversationTest, AConceptNamedBackLeavesTheBackButtonAlone) {
    auto *concepts =
        static_cast<CKDataArray *>(m_Context.GetObjectByNameAndClass("ConceptArray", CKCID_DATAARRAY));
    ASSERT_NE(concepts, nullptr);
    // Written straight into the array to keep the capital: names from the loaded lists come out in
    // lower case, and this topic has to be called exactly like the button.
    concepts->SetElementStringValue(kTideConcept, 0, "Kp_Back");
    g_ArrayManager.SetConceptActivityFromIndex(kTideConcept, 1);
    g_NotepadManager.Show(true);
    // Hiding and showing again builds the lines anew. The old lines have to go, but a topic line
    // named Back must not take the button with it.
    g_NotepadManager.Show(false);
    g_NotepadManager.Show(true);
    int backs = 0;
    for (int i = 0; i < Notepad()->GetObjectCount(); ++i)
        backs += Notepad()->GetObjectAt(i)->GetName() == "Back";
    EXPECT_EQ(backs, 2) << "the button and the topic line";
    // A lookup by name must still find the button, not the topic line of the same name.
    EXPECT_NE(dynamic_cast<CBaseButton *>(Notepad()->GetObject("Back")), nullptr);
}

TEST_F(ConversationTest, ADialogueRunsByClicksFromItsStartToItsClosingConcept) {
    CKBehavior *start = m_Blocks.Make(FillBehaviorStartDialogDecl);
    SetText(start, 0, "Keeper");
    // Off beforehand, so that the check at the end shows the block putting back the mode it found.
    g_UserInputManager.SetCutSceneMode(false);
    // Input 0 is Start. The block asks to be called again each frame and stays active for as long
    // as the dialogue runs.
    EXPECT_EQ(Step(start, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(g_UserInputManager.IsCutSceneMode());
    EXPECT_NE(m_Capture.Take().find("StartDialog: starting dialog 'Keeper' from script 'Script01'\n"),
              std::string::npos);

    GameFrame(); // the opening concept's reactions
    GameFrame(); // the notepad shows
    ASSERT_TRUE(g_NotepadManager.IsVisible());
    EXPECT_EQ(LineNames(), (std::vector<std::string>{"nirel@111", "lamp@132"}));
    EXPECT_EQ(Step(start), CKBR_ACTIVATENEXTFRAME);

    // The lamp is the second line, at 111 + 21 = 132; 12 pixels further down is inside it.
    Click(60, 132 + 12); // the lamp
    GameFrame();
    EXPECT_NE(m_Capture.Take().find("  Dialog 'Keeper', concept 'kp_lamp2' selected.\n"), std::string::npos);
    // The frame before selected the concept; this one runs its reaction, which writes the 7.
    GameFrame();
    EXPECT_EQ(g_ArrayManager.GetGameState("tide"), 7);

    GameFrame();
    ASSERT_TRUE(g_NotepadManager.IsVisible());
    // Back selects the closing concept keeper_qf, whose reaction ends the dialogue. It takes
    // further frames to select it, to run it and to let the notepad go.
    Click(110, 375); // Back
    GameFrame();
    GameFrame();
    EXPECT_EQ(g_DialogReactor.GetCurrentDialog(), nullptr);
    EXPECT_EQ(g_NotepadManager.GetDialog(), nullptr);
    EXPECT_FALSE(g_NotepadManager.IsVisible());
    EXPECT_NE(m_Capture.Take().find("StartDialog: dialog 'Keeper' done.\n"), std::string::npos);

    // Stepped without an input, the block notices that the dialogue is over, fires Done and is not
    // called again. Only this step restores the cut-scene mode, so a script that stopped stepping
    // would leave it on.
    EXPECT_EQ(Step(start), CKBR_OK);
    EXPECT_EQ(FiredOutput(start), 0);
    EXPECT_FALSE(g_UserInputManager.IsCutSceneMode());
}

// A talk that starts while the player has the board open, on its first page
// or on its documents, closes it: the documents page left open took the
// notepad's clicks and the talk's cut-scene mode kept the board from closing,
// so nothing ended the talk. A held item stays in hand.
TEST_F(ConversationTest, ATalkStartingOverTheOpenBoardClosesItAndBackEndsTheTalk) {
    // The scene listed in kTables.
    g_SceneNumber = 100;
    g_InventoryManager.Init();
    for (const bool documents : {false, true}) {
        SCOPED_TRACE(documents ? "documents" : "board");
        g_InventoryManager.OpenInventory();
        if (documents)
            g_InventoryManager.OpenDocuments();
        // Started on the manager directly, without a script block: closing the board belongs to
        // the notepad's start and not to the StartDialog block.
        g_NotepadManager.StartDialog("Keeper");
        EXPECT_EQ(g_InventoryManager.GetState(), kInventoryClosed);
        EXPECT_FALSE(g_UserInputManager.IsInventoryOpen());

        GameFrame();
        GameFrame();
        ASSERT_TRUE(g_NotepadManager.IsVisible());
        Click(110, 375); // Back
        GameFrame();
        GameFrame();
        // The talk must be over at the end of each pass, because a start while one is running is
        // refused.
        EXPECT_EQ(g_DialogReactor.GetCurrentDialog(), nullptr);
    }
    g_InventoryManager.SetState(kInventoryItemInHand);
    g_NotepadManager.StartDialog("Keeper");
    EXPECT_EQ(g_InventoryManager.GetState(), kInventoryItemInHand);
    // No notepad is shown in this part, so there is no Back to click and the reactor is told to
    // end the talk.
    g_DialogReactor.EndDialog();
    // The inventory manager is a global: without the reset the item in hand would be carried into
    // the next test.
    g_InventoryManager.OnCKReset();
}

TEST_F(ConversationTest, WithoutTopicsOrWithoutAClosingConceptTheNotepadEndsTheDialogueItself) {
    // Nothing to ask: the notepad closes on the first frame it shows,
    // without the closing concept.
    DialogFileWriter quiet(1);
    // The opening only writes a game state and offers no topic, so there is nothing for the
    // notepad to list.
    quiet.Concept(kQi).Condition(-1).Reaction(204, 0, 3);
    // The 9 is a marker: were the closing concept run, tide would show it.
    quiet.Concept(kQf).Condition(-1).Reaction(204, 0, 9).Reaction(209);
    WriteDialog("Quiet", quiet.EndConcepts().End());
    // No closing concept: "Back" after a topic would leave it running for ever.
    WriteDialog("Keeper", KeeperDialog(false));
    for (const char *name : {"Quiet", "Keeper"}) {
        g_NotepadManager.StartDialog(name);
        GameFrame();
        GameFrame();
        // Quiet is over by now and skips this part. Keeper has its two topics on show and needs a
        // topic and then Back.
        if (g_NotepadManager.IsVisible()) {
            Click(60, 132 + 12); // a topic
            GameFrame();
            GameFrame();
            GameFrame();
            ASSERT_TRUE(g_NotepadManager.IsVisible()) << name;
            Click(110, 375); // Back
            GameFrame();
        }
        EXPECT_EQ(g_DialogReactor.GetCurrentDialog(), nullptr) << name;
        const std::string log = m_Capture.Take();
        EXPECT_NE(log.find("StartDialog: dialog '" + std::string(name) + "' done.\n"), std::string::npos)
            << log;
        // Neither dialogue may reach its end through a closing concept: one has no topics to close
        // on and the other has no such concept.
        EXPECT_EQ(log.find("_qf' selected"), std::string::npos) << log;
        EXPECT_NE(g_ArrayManager.GetGameState("tide"), 9);
    }
}

TEST_F(ConversationTest, AClosingConceptThatQueuesNothingStillEndsTheDialogue) {
    struct Case {
        const char *label;
        int cases; // each asks for tide == 99
    };
    const Case cases[] = {{"no case", 0}, {"no case holds", 1}, {"none of two cases holds", 2}};
    for (const Case &c : cases) {
        DialogFileWriter file(1);
        // Offers the lamp alone, so its line is the first one, at y 111.
        file.Concept(kQi).Condition(-1).Reaction(202, kLamp2);
        file.Concept(kLamp2).Condition(-1).Reaction(204, 0, 7);
        file.Concept(kQf);
        // With no cases the concept is empty; otherwise each case wants tide to be 99, while the
        // lamp has just set it to 7. Either way nothing is queued, not even the 209 that would end
        // the dialogue.
        for (int i = 0; i < c.cases; ++i)
            file.Condition(102, 0, 99).Reaction(204, 0, 5).Reaction(209);
        WriteDialog("Keeper", file.EndConcepts().End());
        // The table outlives a pass, and the pass before offered the lamp. Back at 0, only this
        // pass's opening can make it a topic.
        g_ArrayManager.SetConceptActivityFromIndex(kLamp2, 0);

        CKBehavior *start = m_Blocks.Make(FillBehaviorStartDialogDecl);
        SetText(start, 0, "Keeper");
        g_UserInputManager.SetCutSceneMode(false);
        Step(start, 0);
        GameFrame();
        GameFrame();
        ASSERT_TRUE(g_NotepadManager.IsVisible()) << c.label;
        Click(60, 111 + 12); // the lamp, the only topic
        // Nobody clicks Back: with the only topic used up, the notepad goes to the closing concept
        // itself. The frames are more than needed, so that a concept selected again in each frame
        // would show up as a count above 1.
        for (int frame = 0; frame < 10; ++frame)
            GameFrame();

        EXPECT_EQ(g_DialogReactor.GetCurrentDialog(), nullptr) << c.label;
        EXPECT_FALSE(g_NotepadManager.IsVisible()) << c.label;
        const std::string log = m_Capture.Take();
        std::size_t closings = 0;
        // Searching on from at + 1 keeps the same match from being found twice.
        for (std::size_t at = log.find("keeper_qf' selected"); at != std::string::npos;
             at = log.find("keeper_qf' selected", at + 1))
            ++closings;
        EXPECT_EQ(closings, 1u) << c.label << "\n" << log;
        EXPECT_NE(log.find("StartDialog: dialog 'Keeper' done.\n"), std::string::npos) << c.label;
        EXPECT_EQ(Step(start), CKBR_OK) << c.label;
        EXPECT_EQ(FiredOutput(start), 0) << c.label;
        EXPECT_FALSE(g_UserInputManager.IsCutSceneMode()) << c.label;
        // Still the lamp's 7. A 5 would mean that a case ran although its condition did not hold.
        EXPECT_EQ(g_ArrayManager.GetGameState("tide"), 7) << c.label;
        g_ArrayManager.SetGameState("tide", 0);
    }
}

TEST_F(ConversationTest, AStartWhileADialogueRunsIsRefusedAndAMissingFileEndsAtOnce) {
    g_NotepadManager.StartDialog("Keeper");
    // Kept to compare: the refused start must leave the very same dialogue in both the reactor and
    // the notepad manager.
    const DialogBase *running = g_DialogReactor.GetCurrentDialog();
    ASSERT_NE(running, nullptr);
    m_Capture.Take();
    g_NotepadManager.StartDialog("Other");
    EXPECT_EQ(m_Capture.Take(), "Assert: CNotepadManager::StartDialog : A dialog is already playing while "
                                "starting dialog 'Other'!!\n");
    EXPECT_EQ(g_DialogReactor.GetCurrentDialog(), running);
    EXPECT_EQ(g_NotepadManager.GetDialog(), running);

    g_DialogReactor.CKReset();
    CKBehavior *start = m_Blocks.Make(FillBehaviorStartDialogDecl);
    SetText(start, 0, "Missing");
    // On this time, the opposite of the other tests. The block keeps what it found in its
    // WasInCSMode local, so on finishing it must not switch off a mode it did not switch on.
    g_UserInputManager.SetCutSceneMode(true);
    Step(start, 0);
    // There is no Missing.dlg, so no dialogue is held after one Process and the block's next step
    // fires Done at once. The script goes on instead of waiting for a talk that cannot run.
    g_NotepadManager.Process();
    EXPECT_EQ(g_NotepadManager.GetDialog(), nullptr);
    EXPECT_EQ(Step(start), CKBR_OK);
    EXPECT_EQ(FiredOutput(start), 0);
    EXPECT_TRUE(g_UserInputManager.IsCutSceneMode()) << "it was on before";
}

TEST_F(ConversationTest, ACinematicLeavesByTemporaryExitAndDoneKeepsTheLastRequestedCinematic) {
    DialogFileWriter file(1);
    // 211 asks for cinematic row 1, Outro, and pauses the dialogue. The two reactions after it
    // have to wait for Resume, so a tide of 4 shows that they ran after the pause and not before.
    file.Concept(kQi).Condition(-1).Reaction(211, 1).Reaction(204, 0, 4).Reaction(209);
    WriteDialog("Keeper", file.EndConcepts().End());
    CKBehavior *start = m_Blocks.Make(FillBehaviorStartDialogDecl);
    SetText(start, 0, "Keeper");
    Step(start, 0);
    GameFrame();
    // Output 1 is Temporary Exit. The block stops being called here, although the dialogue is only
    // paused; the script plays the film whose name is on output parameter 1 and comes back through
    // Resume. The exit code is -1 for now.
    EXPECT_EQ(Step(start), CKBR_OK);
    EXPECT_EQ(FiredOutput(start), 1);
    EXPECT_EQ(OutInt(start, 0), -1);
    char name[32] = {};
    start->GetOutputParameterValue(1, name);
    EXPECT_STREQ(name, "outro");

    // Input 1 is Resume: the block becomes active again and the queue goes on behind the
    // cinematic.
    EXPECT_EQ(Step(start, 1), CKBR_ACTIVATENEXTFRAME);
    GameFrame();
    EXPECT_EQ(g_ArrayManager.GetGameState("tide"), 4);
    EXPECT_EQ(Step(start), CKBR_OK);
    EXPECT_EQ(FiredOutput(start), 0);
    // On Done the exit code is the row of the cinematic last asked for, 1 for Outro.
    EXPECT_EQ(OutInt(start, 0), 1);

    // A later dialogue that asks for no cinematic reports the last one asked.
    WriteDialog("Keeper", KeeperDialog());
    // The same block is used again on purpose. What it reports is not reset by a start, so the 1
    // of the dialogue before comes out although this one has no 211.
    Step(start, 0);
    g_DialogReactor.EndDialog();
    g_NotepadManager.Process();
    Step(start);
    EXPECT_EQ(FiredOutput(start), 0);
    EXPECT_EQ(OutInt(start, 0), 1);

    m_Capture.Take();
    // Resume with nothing paused only reports an assert and finishes the block; it starts nothing.
    EXPECT_EQ(Step(start, 1), CKBR_OK);
    EXPECT_EQ(m_Capture.Take(), "Assert: StartDialog: Trying to UnPause a dialog that is not paused!\n");
}

// ---- A voiced line ----------------------------------------------------------------------------

// The lines of a dialogue as the framework has them made when the library
// loads: spoken lines, said by the heroine, a character or the phone.
class SpokenLineLink final : public CDialogLink {
public:
    // The caller gets a new voice and owns it. The values go to the constructor by position, so
    // their order here has to follow it.
    std::unique_ptr<CDialogVoice> CreateVoice(const SDialogLineSide &side) override {
        return std::make_unique<CSpokenLine>(side.textRow, side.characterRow, side.animRow,
                                             side.expressionRow, side.extraTime, side.startFrame);
    }
};

// The keeper's dialogue opens on a line that the heroine says over a sound of
// one second, as the game's lines are said, then offers the lamp.
class VoicedConversationTest : public ConversationTest {
protected:
    // Ties the 206 reaction of the opening to the line record of the same id.
    static constexpr int kHelloLine = 7;

    void SetUp() override {
        ConversationTest::SetUp();
        // The link is a global pointer to this fixture's member. It has to be in place before a
        // dialogue with lines is loaded.
        SetDialogLink(&m_Link);
        ASSERT_GE(m_Context.GetPathManager()->AddPath(CK_SOUND_PATH, (m_Folder.Path() / "Sounds").string()),
                  0);
        // 22050 samples at 22050 Hz, one channel: exactly one second, which the tests rely on for
        // the duration of 1000 and the count of 100 frames.
        const std::vector<std::int16_t> samples(22050, 2000);
        const auto wav = testing_support::EncodeWav(samples, 22050, 1);
        m_Folder.Write("Sounds/kp_hello.wav", std::string(wav.begin(), wav.end()));
        g_SoundManager.SetContext(&m_Context);
        auto *texts =
            static_cast<CKDataArray *>(m_Context.GetObjectByNameAndClass("TextArray", CKCID_DATAARRAY));
        ASSERT_NE(texts, nullptr);
        // The sound file, the row in the text table and the line record are tied together by the
        // id kp_hello. A change to one has to be made in all three.
        const int row = texts->AddRow();
        texts->SetElementStringValue(row, 0, "kp_hello");
        texts->SetElementStringValue(row, 1, "Good evening.");

        DialogFileWriter file(1);
        // The line stands before the offer, so the notepad has to wait until it has been said.
        file.Concept(kQi).Condition(-1).Reaction(206, kHelloLine).Reaction(202, kLamp2);
        file.Concept(kLamp2).Condition(-1).Reaction(204, 0, 7);
        file.Concept(kQf).Condition(-1).Reaction(209);
        file.EndConcepts();
        DialogLineRecord hello; // speaker 300: the heroine says it
        hello.id = kHelloLine;
        hello.stringId = "kp_hello";
        file.Line(hello);
        WriteDialog("Keeper", file.End());
    }
    void TearDown() override {
        // m_Link is destroyed with the fixture, so the global pointer to it is dropped first.
        SetDialogLink(nullptr);
        ConversationTest::TearDown();
    }
    // One frame of the pump with the sound engine moving on and the heroine
    // speaking.
    void SpokenFrame() {
        // Each call moves the sound engine on by 10 milliseconds, so a second of speech takes 100
        // calls. Sound and speech go before the dialogue's own steps, which can then see in the
        // same frame that the line is over.
        m_Context.GetSoundManager()->Advance(10.0f);
        g_SoundManager.Process();
        g_Nirelia.UpdateSpeech();
        GameFrame();
    }

    SpokenLineLink m_Link;
};

TEST_F(VoicedConversationTest, AResetWhileALineIsSpokenStopsItAndTheNextDialogueRuns) {
    // The notepad's reset alone, and in the engine's order: the sounds first,
    // then the notepad, then the dialogue reactor.
    for (const bool engineOrder : {false, true}) {
        SCOPED_TRACE(engineOrder ? "in the engine's order" : "the notepad alone");
        g_NotepadManager.StartDialog("Keeper");
        // Five frames are 50 of the line's 1000 milliseconds, so the reset below falls well inside
        // it.
        for (int frame = 0; frame < 5; ++frame)
            SpokenFrame();
        const CSpokenLine *line = g_Nirelia.GetLine();
        ASSERT_NE(line, nullptr);
        ASSERT_FALSE(line->IsFinished());
        EXPECT_NEAR(line->GetDuration(), 1000.0f, 1.0f) << "the length of its sound";
        ASSERT_EQ(g_SoundManager.GetSounds().size(), 1u);
        ASSERT_NE(g_DialogReactor.GetCurrentLine(), nullptr);
        ASSERT_TRUE(g_UserInputManager.IsLinePlaying());

        if (engineOrder)
            g_SoundManager.OnCKReset();
        // Has to stop the line before the dialogue goes, since the heroine, the sound manager and
        // the reactor can each still be pointing into it.
        g_NotepadManager.OnCKReset();
        // The line stopped, and neither the heroine nor a sound holds it.
        EXPECT_EQ(g_Nirelia.GetLine(), nullptr);
        EXPECT_TRUE(g_SoundManager.GetSounds().empty());
        EXPECT_FALSE(g_UserInputManager.IsLinePlaying());
        // Nothing of the deleted dialogue is left to run.
        EXPECT_EQ(g_DialogReactor.GetCurrentDialog(), nullptr);
        EXPECT_EQ(g_DialogReactor.GetCurrentLine(), nullptr);
        EXPECT_FALSE(g_DialogReactor.IsBusy());
        // The engine resets the reactor last, when the notepad's reset has already emptied it.
        // This second clearing must find nothing left to delete.
        if (engineOrder)
            g_DialogReactor.CKReset();
        EXPECT_EQ(Notepad(), nullptr);
        EXPECT_EQ(g_NotepadManager.GetDialog(), nullptr);
        EXPECT_EQ(g_NotepadManager.GetLineCount(), 0);
        // -1 stands for no choice, because 0 is a real row, the opening concept. The close request
        // is a flag and goes back to 0.
        EXPECT_EQ(*g_NotepadManager.GetChosenConceptPtr(), -1);
        EXPECT_EQ(*g_NotepadManager.GetCloseRequestPtr(), 0);
        // The pump keeps running after a reset, with no group and no dialogue. These frames would
        // trip over a leftover pointer.
        for (int frame = 0; frame < 5; ++frame)
            SpokenFrame();

        // The next dialogue says its line to the end, then waits for a topic.
        g_NotepadManager.Init();
        m_Capture.Take();
        g_NotepadManager.StartDialog("Keeper");
        // A dialogue left over from before the reset would have this start refused with that
        // message.
        EXPECT_EQ(m_Capture.Take().find("already playing"), std::string::npos);
        ASSERT_NE(g_NotepadManager.GetDialog(), nullptr);
        int frames = 0;
        // The limit of 200 frames is twice the length of the line. A dialogue that got stuck then
        // fails the check below instead of hanging the test.
        while (!g_NotepadManager.IsVisible() && frames < 200) {
            SpokenFrame();
            ++frames;
        }
        ASSERT_TRUE(g_NotepadManager.IsVisible());
        // The line takes 1000 / 10 = 100 frames. Fewer would mean that it was cut short, as by a
        // finished flag left from the first run.
        EXPECT_GE(frames, 100) << "the whole second of the line";
        EXPECT_EQ(LineNames(), (std::vector<std::string>{"lamp@111"}));
        Click(110, 375); // Back
        GameFrame();
        GameFrame();
        EXPECT_EQ(g_DialogReactor.GetCurrentDialog(), nullptr);
        EXPECT_NE(m_Capture.Take().find("StartDialog: dialog 'Keeper' done.\n"), std::string::npos);
        // The lamp was offered but not chosen, so it is still active. The second pass has to start
        // as the first did.
        g_ArrayManager.SetConceptActivityFromIndex(kLamp2, 0);
    }
}

// ---- The phone ---------------------------------------------------------------------------------

class PhoneTest : public ConversationTest {
protected:
    void SetUp() override {
        ConversationTest::SetUp();
        auto *contacts =
            static_cast<CKDataArray *>(m_Context.CreateObject(CKCID_DATAARRAY, "CellphoneArray"));
        contacts->InsertColumn(-1, CKARRAYTYPE_STRING, "number");
        contacts->InsertColumn(-1, CKARRAYTYPE_STRING, "name");
        contacts->InsertColumn(-1, CKARRAYTYPE_INT, "call");
        // Number and name of each contact; entries 0 and 2 have no name and are skipped in
        // browsing. The third column is 10 plus the row, so calling the Keeper, row 1, gives 11.
        const char *rows[][2] = {{"111", ""}, {"222", "Keeper"}, {"333", ""}, {"444", "Mayor"}};
        for (int i = 0; i < 4; ++i) {
            const int row = contacts->AddRow();
            contacts->SetElementStringValue(row, 0, rows[i][0]);
            contacts->SetElementStringValue(row, 1, rows[i][1]);
            contacts->SetElementValue(row, 2, 10 + i);
        }
        g_CellphoneManager.Init();
        g_CellphoneManager.ShowPanel();
        m_Capture.Take();
    }

    // Puts the key where the manager looks for it and lets it act at once, without the mouse or a
    // frame. One Process handles one key.
    void Press(int key) {
        *g_CellphoneManager.GetPendingKeyPtr() = key;
        g_CellphoneManager.Process();
    }
    // The question mark tells a missing display from an empty one. The group itself must exist, so
    // the phone has to be initialised first.
    std::string Display() const {
        auto *text = dynamic_cast<CTextStatic *>(
            g_InterfaceManager.GetGroup("CellphoneGroup")->GetObject("PhoneText"));
        return text ? text->GetText() : "?";
    }
};

TEST_F(PhoneTest, TheKeypadTakesEightCharactersByClicksAndClearDeletesTheLast) {
    // The keys as drawn, moved with the panel by (-45, -120): 1 at (49, 318).
    const int x[] = {49, 97, 142}, y[] = {318, 346, 376};
    // Three keys to a row: digit 5 is column (5 - 1) % 3 = 1 and row (5 - 1) / 3 = 1, drawn at
    // (97, 346). Moved by (-45, -120) and with (30, 16) added to get inside the key, the click
    // lands at (82, 242).
    for (int digit = 1; digit <= 9; ++digit) {
        Click(x[(digit - 1) % 3] - 45 + 30, y[(digit - 1) / 3] - 120 + 16);
        g_CellphoneManager.Process();
    }
    // All nine digits were clicked; the number is full at eight and the 9 is dropped.
    EXPECT_EQ(g_CellphoneManager.GetNumber(), "12345678");
    EXPECT_EQ(Display(), "12345678");
    Click(136 - 45 + 30, 290 - 120 + 16); // clear
    g_CellphoneManager.Process();
    EXPECT_EQ(Display(), "1234567");
}

TEST_F(PhoneTest, BrowsingSkipsUnnamedEntriesAndADigitAfterItStartsAFreshNumber) {
    std::vector<std::string> shown;
    // Up goes through the named entries only and starts again after the last: 222, 444, then 222.
    for (int key : {kCellKeyUp, kCellKeyUp, kCellKeyUp}) {
        Press(key);
        shown.push_back(Display());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"222", "444", "222"}));
    g_CellphoneManager.Hide();
    g_CellphoneManager.ShowPanel();
    Press(kCellKeyDown);
    EXPECT_EQ(Display(), "444");
    // A digit after browsing replaces the entry shown: the display reads 5 and not 4445.
    Press(kCellKey0 + 5);
    EXPECT_EQ(Display(), "5");

    // No named entry: nothing is shown.
    auto *contacts =
        static_cast<CKDataArray *>(m_Context.GetObjectByNameAndClass("CellphoneArray", CKCID_DATAARRAY));
    for (int row = 0; row < 4; ++row)
        contacts->SetElementStringValue(row, 1, "");
    // Changing the array is not enough: the manager works from what it last read and has to be
    // told to read again.
    g_CellphoneManager.ParseUnlockedNumbers();
    // With nothing to go to, the key leaves the typed 5 alone.
    Press(kCellKeyUp);
    EXPECT_EQ(Display(), "5");
}

TEST_F(PhoneTest, ACallWritesTheCalledPartyAndNotifiesTheScriptWhileItsBlockLives) {
    CKBehavior *notifier = m_Blocks.Make(FillBehaviorCellphoneNotifierDecl);
    // The notifier fires nothing yet. It stays active and waits for a call.
    EXPECT_EQ(Step(notifier, 0), CKBR_ACTIVATENEXTFRAME);
    // Up picks the first named entry, 222, the Keeper, whose call value is 11.
    Press(kCellKeyUp);
    Press(kCellKeySend);
    EXPECT_EQ(g_ArrayManager.GetGameState("g_cellout"), 11);
    // Read from the block directly and without another Step: sending the call is what fires the
    // output.
    EXPECT_TRUE(notifier->IsOutputActive(0));
    EXPECT_FALSE(g_CellphoneManager.IsPanelVisible());
    EXPECT_TRUE(g_UserInputManager.IsPhoneClosing());
    EXPECT_NE(m_Capture.Take().find("  Cellphone: Sending call, CellOut=11\n"), std::string::npos);

    CKBehavior *reset = m_Blocks.Make(FillBehaviorCellphoneResetDecl);
    // The reset block brings the panel back and ends the closing state, without which the phone
    // could not be used for the second call.
    Step(reset, 0);
    EXPECT_EQ(FiredOutput(reset), 0);
    EXPECT_TRUE(g_CellphoneManager.IsPanelVisible());
    EXPECT_FALSE(g_UserInputManager.IsPhoneClosing());

    // The notifier's scene is gone: the call is placed all the same.
    m_Context.DestroyObject(notifier);
    // No contact has the number 99, so the called party is written as -1. int{} gives the send key
    // the type of the sums beside it, as the elements of a braced list must all have one type.
    for (int key : {kCellKey0 + 9, kCellKey0 + 9, int{kCellKeySend}})
        Press(key);
    EXPECT_EQ(g_ArrayManager.GetGameState("g_cellout"), -1);
}

TEST_F(PhoneTest, SendOrEndDuringTheTakeOutWaitForItsEnd) {
    g_CellphoneManager.Hide();
    // Stands for the heroine's arm still moving. While it is set the take-out counts as
    // unfinished, and Send and End are held back.
    g_UserInputManager.SetActionInProgress(true);
    g_CellphoneManager.Show(true);
    EXPECT_TRUE(g_CellphoneManager.IsTakingOut());
    for (int key : {kCellKey0 + 2, kCellKey0 + 2, kCellKey0 + 2, int{kCellKeySend}})
        Press(key);
    // One more step with the action still going on: the waiting call must not slip out.
    g_CellphoneManager.Process();
    EXPECT_EQ(m_Capture.Take().find("Sending call"), std::string::npos);
    g_UserInputManager.SetActionInProgress(false);
    // The held call goes out on the first step after the action ends, without the key being
    // pressed again. 222 is the Keeper, hence 11.
    g_CellphoneManager.Process();
    EXPECT_NE(m_Capture.Take().find("  Cellphone: Sending call, CellOut=11\n"), std::string::npos);

    g_UserInputManager.SetActionInProgress(true);
    g_CellphoneManager.ShowPanel();
    g_CellphoneManager.StartTakeOut();
    // End waits in the same way: putting the phone away begins only once the take-out is done.
    Press(kCellKeyEnd);
    EXPECT_FALSE(g_CellphoneManager.IsPuttingAway());
    g_UserInputManager.SetActionInProgress(false);
    g_CellphoneManager.Process();
    EXPECT_TRUE(g_CellphoneManager.IsPuttingAway());
}

TEST_F(PhoneTest, ALineWithoutItsSoundStopsAtOnceAndANewLineStopsTheOldOne) {
    CSpokenLine missing(g_ArrayManager.GetIndexFromGameStringId("tt_menu_close"), 1, -1, 0, 0, 0);
    CSpokenLine silent(-1, 1, -1, 0, 0, 0);
    g_UserInputManager.SetLinePlaying(false);
    g_CellphoneManager.PlayLine(&silent, "keeper");
    EXPECT_EQ(g_CellphoneManager.GetLine(), &silent);
    // The Keeper's colour in kTables is 10 20 30, which is 0A 14 1E in hexadecimal, behind a full
    // alpha of FF.
    EXPECT_EQ(g_CellphoneManager.GetSpeakerSubtitleColor(), 0xFF0A141Eu);
    m_Capture.Take();
    CSpokenLine other(-1, 1, -1, 0, 0, 0);
    // The new line is not refused. The manager reports the clash, stops the old line and takes the
    // new one in its place.
    g_CellphoneManager.PlayLine(&other, "keeper");
    EXPECT_TRUE(silent.IsFinished()) << "the old line is stopped";
    EXPECT_EQ(g_CellphoneManager.GetLine(), &other);
    EXPECT_EQ(m_Capture.Take(), "Assert: CCellphoneManager::PlayLine: I'm already saying something!\n");
    // Without a sound there is nothing to wait for, so one step finishes the line. The manager
    // must let go of it too, as the lines here are locals that die with the test.
    g_CellphoneManager.Process();
    EXPECT_EQ(g_CellphoneManager.GetLine(), nullptr) << "a line without sound is over at once";
    EXPECT_TRUE(other.IsFinished());
    (void)missing;
}

// Saved scripts find a block by its GUID and its inputs and outputs by position, so a change to
// any of these breaks them. The order here also explains the numbers used above: for StartDialog,
// input 1 is Resume, output 0 is Done and output 1 is Temporary Exit.
TEST(ConversationBlocks, DeclarationsAreTheScriptsOwn) {
    ExpectDeclaration({FillBehaviorStartDialogDecl,
                       "StartDialog",
                       {0x511c4fc9, 0x288400a1},
                       "Morvane/Dialog",
                       CKCID_BEOBJECT,
                       "Start a Morvane dialog",
                       {"Start", "Resume"},
                       {"Done", "Temporary Exit"},
                       {{"Dialog Name", CKPGUID_STRING, nullptr}},
                       {{"Exit Code", CKPGUID_INT, "0"}, {"Exit (Cinematic Name)", CKPGUID_STRING, nullptr}},
                       {{"WasInCSMode", CKPGUID_BOOL, nullptr}}});
    ExpectDeclaration({FillBehaviorCellphoneNotifierDecl,
                       "CellphoneNotifier",
                       {0x265774f8, 0x4ffa6255},
                       "Morvane/Dialog",
                       CKCID_BEOBJECT,
                       "Notifies the Base script that a cellphone call has been made",
                       {"In"},
                       {"Out"},
                       {},
                       {}});
    ExpectDeclaration({FillBehaviorCellphoneResetDecl,
                       "CellphoneReset",
                       {0x45df6e54, 0x38b26878},
                       "Morvane/Dialog",
                       CKCID_BEOBJECT,
                       "Resets the cellphone to allow the user to reuse it",
                       {"In"},
                       {"Out"},
                       {},
                       {}});
}

} // namespace
