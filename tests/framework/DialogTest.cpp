/*
 * Builds dialogue files in memory with DialogFileWriter, loads them into a CMorvaneDialog and
 * checks what comes out: the concepts with their cases and reactions, the spoken lines, the
 * reactor's queue and the exact debug reports. The game tables have to be loaded before a
 * dialogue, because the tests compare its names and lines with rows in those tables. FakeTester
 * stands in for the game when a condition is tested, and CDialogReactor gathers the reactions that
 * a played concept queues. Reading the reports also empties them, so a check covers just what
 * happened since the last read.
 */
#include "plugin/dialogue/Dialog.h"

#include "DialogTables.h"
#include "plugin/dialogue/DialogCondition.h"
#include "plugin/dialogue/DialogLine.h"
#include "plugin/dialogue/DialogReaction.h"
#include "plugin/dialogue/DialogReactor.h"
#include "plugin/tables/ByteReader.h"
#include "support/DialogFile.h"

#include "os/Files.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using testing_support::DialogFileWriter;
using testing_support::DialogLineRecord;

namespace {

// These are rows in the tables of DialogTables.h, so they must follow the order of its source
// text. Row 4 is left out on purpose: it is the concept Storm, which the keeper's test dialogue
// lacks.
constexpr int kKeeperRow = 1;
constexpr int kConceptQi = 0, kConceptTide = 1, kConceptLamp = 2, kConceptQf = 3, kConceptShort = 5;

// Answers every test with the value set for it and counts the questions.
class FakeTester : public CDialogConditionTester {
public:
    bool AlwaysTrue() override { return Ask(true); }
    bool IsItemHeld(int) override { return Ask(item); }
    bool IsSceneVisited(int) override { return Ask(scene); }
    bool IsGameStateEqual(int, int) override { return Ask(gameState); }
    bool IsGameStateGreater(int, int) override { return Ask(gameState); }
    bool IsGameStateLess(int, int) override { return Ask(gameState); }
    bool HasTalkedTo(int) override { return Ask(true); }
    bool IsConceptSaid(int) override { return Ask(true); }
    bool IsCinematicPlayed(int) override { return Ask(true); }

    // Tests flip these to make a condition fail. The equal, greater and less questions share
    // gameState, so one flag decides them together.
    bool item = true, scene = true, gameState = true;
    // Shows how far a case was tested: a case that stops at its first failing condition raises
    // this by one.
    int questions = 0;

private:
    bool Ask(bool answer) {
        ++questions;
        return answer;
    }
};

using Queued = std::vector<std::pair<int, int>>; // type and first argument; -1, -1 for an empty entry

// Flattens the queue into pairs that can be compared in one assertion. The null check matters
// because an unknown reaction sits in the queue as a null entry.
Queued QueueOf(const CDialogReactor &reactor) {
    Queued queued;
    for (const CDialogReaction *reaction : reactor.GetQueue())
        queued.emplace_back(reaction ? reaction->GetType() : -1, reaction ? reaction->GetA() : -1);
    return queued;
}

// The keeper's dialogue: an opening concept whose three cases hold, a concept
// with prologue, a failing case, a case that ends the dialogue twice and an
// epilogue, a concept without cases, a closing concept and a concept with
// a short id that have only a prologue, and four lines.
DialogFileWriter KeeperDialog() {
    // A condition is written as type, two arguments and a negate flag. Type -2 marks a prologue,
    // -3 an epilogue and -1 a case that holds without looking at the game, while 100, 101 and 102
    // ask about an item, a scene and a game state. Reaction 209 is the one that ends the dialogue.
    DialogFileWriter file(kKeeperRow);
    // The second case carries the prologue marker, yet in the opening concept it is queued like
    // its neighbours. The third has two conditions, and both must hold.
    file.Concept(kConceptQi)
        .Condition(-1)
        .Reaction(204, 0, 1)
        .Condition(-2)
        .Reaction(204, 0, 2)
        .Condition(101, 100)
        .Condition(100, 1)
        .Reaction(204, 0, 3);
    // The game state case stands before the default one, so it wins whenever it holds. The two 209
    // reactions in the default case make the epilogue appear three times when that case is played.
    file.Concept(kConceptTide)
        .Condition(-2)
        .Reaction(202, 2)
        .Condition(102, 0, 5)
        .Reaction(200, 0)
        .Condition(-1)
        .Reaction(206, 7)
        .Reaction(209)
        .Reaction(206, 8)
        .Reaction(209)
        .Condition(-3)
        .Reaction(203, 1);
    file.Concept(kConceptLamp);
    file.Concept(kConceptQf).Condition(-2).Reaction(215);
    file.Concept(kConceptShort).Condition(-2).Reaction(207, 5);
    file.EndConcepts();
    // The speaker decides which side gets the text: 300 gives it to the heroine, 301 to the
    // character and 302 to neither.
    DialogLineRecord hello;
    hello.id = 7;
    hello.speaker = 300;
    hello.stringId = "Line_Hello";
    hello.scene = 101;
    hello.heroineAnim = 0;
    hello.heroineExpression = 1;
    hello.heroineFrame = 3;
    hello.characterAnim = 1;
    hello.characterExpression = 0;
    hello.characterFrame = 4;
    hello.extraTime = 500;
    file.Line(hello);
    DialogLineRecord bye;
    bye.id = 8;
    bye.speaker = 301;
    // Spelled in lower case while the table has Line_Bye. The load must still find row 1, so the
    // lookup has to ignore case.
    bye.stringId = "line_bye";
    bye.extraTime = 250;
    file.Line(bye);
    DialogLineRecord again = bye;
    // Takes the id that the first line already has. Four records are written, and three lines are
    // expected after the load.
    again.id = 7;
    file.Line(again);
    // Keeps the string id of the first line, so an empty text row can come only from the speaker
    // value.
    DialogLineRecord silent = hello;
    silent.id = 9;
    silent.speaker = 302;
    file.Line(silent);
    return file.End();
}

// Members are built in the order of declaration, so the tables and globals are ready before the
// reactor and the tester, and they outlive both.
class DialogTest : public testing::Test {
protected:
    // The bytes are handed over directly, so no file has to exist at this path.
    bool Load(CMorvaneDialog &dialog, const DialogFileWriter &file) {
        return dialog.Load(file.Bytes(), "Data\\dialogs\\Keeper.dlg");
    }

    dialog_tables::Tables m_Tables;
    CDialogReactor m_Reactor;
    FakeTester m_Tester;
};

TEST_F(DialogTest, LoadKeepsConceptsCasesAndLinesOfTheFileWithTheOpeningAndClosingConcepts) {
    CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
    ASSERT_TRUE(Load(dialog, KeeperDialog()));
    // The dropped duplicate and the line without a speaking side are both accepted without a
    // report.
    EXPECT_EQ(m_Tables.Reports(), "");

    EXPECT_EQ(dialog.GetCharacterIndex(), kKeeperRow);
    EXPECT_EQ(dialog.GetOpeningConceptRow(), kConceptQi);
    EXPECT_EQ(dialog.GetClosingConceptRow(), kConceptQf);
    // The list keeps file order, so an index into it is a position and not a table row. Position 4
    // holds the concept of row 5, for example.
    ASSERT_EQ(dialog.GetConcepts().size(), 5u);
    EXPECT_EQ(dialog.GetConcepts()[0]->GetCases().size(), 3u);
    EXPECT_EQ(dialog.GetConcepts()[0]->GetCases()[2]->GetConditions().size(), 2u);
    EXPECT_EQ(dialog.GetConcepts()[1]->GetCases().size(), 4u);
    // Sequences run parallel to cases: sequence 2 holds the reactions of case 2, here 206, 209,
    // 206 and 209.
    EXPECT_EQ(dialog.GetConcepts()[1]->GetSequences()[2]->GetReactions().size(), 4u);
    EXPECT_TRUE(dialog.GetConcepts()[1]->GetCases()[0]->IsPrologue());
    EXPECT_TRUE(dialog.GetConcepts()[1]->GetCases()[3]->IsEpilogue());
    EXPECT_TRUE(dialog.GetConcepts()[2]->GetCases().empty());
    EXPECT_TRUE(dialog.HasConcept(kConceptLamp));
    EXPECT_FALSE(dialog.HasConcept(4));

    // The first line of id 7 stays; the later one is dropped.
    ASSERT_EQ(dialog.GetLines().size(), 3u);
    CDialogLine *hello = dialog.GetLine(7);
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->GetSceneToChangeTo(), 101);
    const SDialogLineSide &heroine = hello->GetHeroineSide();
    EXPECT_EQ(heroine.textRow, 0);
    EXPECT_EQ(heroine.characterRow, 0);
    EXPECT_EQ(heroine.animRow, 0);
    EXPECT_EQ(heroine.expressionRow, 1);
    EXPECT_EQ(heroine.extraTime, 500);
    EXPECT_EQ(heroine.startFrame, 3);
    const SDialogLineSide &keeper = hello->GetCharacterSide();
    // The heroine speaks this line, so the character's side has neither a text nor extra time,
    // though it keeps its own animation and start frame.
    EXPECT_EQ(keeper.textRow, -1);
    EXPECT_EQ(keeper.characterRow, kKeeperRow);
    EXPECT_EQ(keeper.animRow, 1);
    EXPECT_EQ(keeper.extraTime, 0);
    EXPECT_EQ(keeper.startFrame, 4);

    // The character speaks line 8: the text and the extra time are its own.
    CDialogLine *bye = dialog.GetLine(8);
    ASSERT_NE(bye, nullptr);
    EXPECT_EQ(bye->GetHeroineSide().textRow, -1);
    EXPECT_EQ(bye->GetHeroineSide().extraTime, 0);
    EXPECT_EQ(bye->GetCharacterSide().textRow, 1);
    EXPECT_EQ(bye->GetCharacterSide().extraTime, 250);

    // The heroine's silent side has no text even with a string id given.
    CDialogLine *silent = dialog.GetLine(9);
    ASSERT_NE(silent, nullptr);
    EXPECT_EQ(silent->GetHeroineSide().textRow, -1);
    EXPECT_EQ(silent->GetCharacterSide().textRow, -1);
    // Extra time goes to the heroine's side here although nobody has a text; only for speaker 301
    // does it move to the character.
    EXPECT_EQ(silent->GetHeroineSide().extraTime, 500);
    EXPECT_EQ(m_Tables.Reports(), "");

    EXPECT_EQ(dialog.GetLine(10), nullptr);
    EXPECT_EQ(
        m_Tables.Reports(),
        "Assert: CMorvaneDialog: The queried line was not found in the line list of the current dialog\n");
}

TEST_F(DialogTest, AnOpeningConceptQueuesEveryCaseThatHoldsInFileOrder) {
    CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
    ASSERT_TRUE(Load(dialog, KeeperDialog()));
    // The qualified name runs the base class version, which queues the reactions without the
    // "selected" report that a plain PlayConcept call adds.
    dialog.DialogBase::PlayConcept(kConceptQi);
    EXPECT_EQ(QueueOf(m_Reactor), (Queued{{204, 0}, {204, 0}, {204, 0}}));
    // The three pairs above look the same, since their reactions differ only in the second
    // argument. Comparing the pointer proves that the last entry really comes from the last case.
    EXPECT_EQ(m_Reactor.GetQueue()[2], dialog.GetConcepts()[0]->GetSequences()[2]->GetReactions()[0].get());

    CDialogReactor reactor;
    // Fails condition 101 in the third case, so two of the three cases remain. The second reactor
    // starts empty and keeps the count apart from the first run.
    m_Tester.scene = false;
    dialog.GetConcepts()[0]->Play(reactor, m_Tester);
    EXPECT_EQ(reactor.GetQueue().size(), 2u);
}

TEST_F(DialogTest, AConceptQueuesItsPrologueThenTheChosenCaseWithTheEpilogueBeforeEachEndAndAfterIt) {
    CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
    ASSERT_TRUE(Load(dialog, KeeperDialog()));
    // Makes condition 102 fail, which leaves the default case as the one to choose.
    m_Tester.gameState = false;
    dialog.DialogBase::PlayConcept(kConceptTide);
    // Prologue 202 comes first. Then 206 with 7 is followed by epilogue 203 and the first 209, and
    // 206 with 8 by 203 and the second 209. A last 203 closes the queue, which makes eight
    // entries.
    EXPECT_EQ(QueueOf(m_Reactor),
              (Queued{{202, 2}, {206, 7}, {203, 1}, {209, 0}, {206, 8}, {203, 1}, {209, 0}, {203, 1}}));
    EXPECT_EQ(m_Tables.Reports(), "");

    // The first case that holds wins.
    CDialogReactor reactor;
    m_Tester.gameState = true;
    dialog.GetConcepts()[1]->Play(reactor, m_Tester);
    // The chosen case has no 209, so the epilogue is queued once, at the end.
    EXPECT_EQ(QueueOf(reactor), (Queued{{202, 2}, {200, 0}, {203, 1}}));
}

TEST_F(DialogTest, AConceptWithOnlyAProloguePlaysItAndReportsTheMissingCaseUnlessItClosesTheDialogue) {
    CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
    ASSERT_TRUE(Load(dialog, KeeperDialog()));
    // This is the closing concept, which may consist of a prologue alone, so no missing default is
    // reported.
    dialog.DialogBase::PlayConcept(kConceptQf);
    EXPECT_EQ(QueueOf(m_Reactor), (Queued{{215, 0}}));
    EXPECT_EQ(m_Tables.Reports(), "");

    dialog.DialogBase::PlayConcept(kConceptShort);
    // Playing does not clear the queue: the 215 from the concept before is still in front.
    EXPECT_EQ(QueueOf(m_Reactor), (Queued{{215, 0}, {207, 5}}));
    EXPECT_EQ(m_Tables.Reports(), "Assert: There was no default condition for the concept 'f'!\n");

    // No case at all: nothing queued, and the choice reports the empty list.
    dialog.DialogBase::PlayConcept(kConceptLamp);
    EXPECT_EQ(m_Reactor.GetQueue().size(), 2u);
    // A result of -1 means that no case was chosen. The reports are read after both calls, and a
    // single line is expected for the two together.
    EXPECT_EQ(dialog.GetConcepts()[2]->ChooseCase(m_Tester), -1);
    EXPECT_EQ(m_Tables.Reports(), "Assert: the case vector is empty! (that's wrong...)\n");
}

TEST_F(DialogTest, PlayingAConceptMarksItSaidAndUsedEvenWhenTheDialogueLacksIt) {
    CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
    ASSERT_TRUE(Load(dialog, KeeperDialog()));
    // Starts from 1, so the 2 expected below must come from playing the concept.
    g_ArrayManager.SetConceptActivityFromIndex(kConceptLamp, 1);
    dialog.PlayConcept(kConceptLamp);
    EXPECT_EQ(g_ArrayManager.GetConceptHasBeenSaidFromIndex(kConceptLamp), 1);
    EXPECT_EQ(g_ArrayManager.GetConceptActivityFromIndex(kConceptLamp), 2);
    // Names come back in lower case, although the table source spells this one Lamp.
    EXPECT_EQ(m_Tables.Reports(), "  Dialog 'Keeper', concept 'lamp' selected.\n");

    // Row 4 belongs to the other dialogue. The concept is still marked as said, and the report
    // that it is missing comes before the line about the selection.
    dialog.PlayConcept(4);
    EXPECT_EQ(g_ArrayManager.GetConceptHasBeenSaidFromIndex(4), 1);
    EXPECT_EQ(m_Tables.Reports(), "Assert: Concept 'storm' was not found in dialog\n"
                                  "  Dialog 'Keeper', concept 'storm' selected.\n");
    EXPECT_TRUE(m_Reactor.GetQueue().empty());
}

TEST_F(DialogTest, ACaseStopsAtItsFirstFailingConditionAndAnUnknownConditionNeverHolds) {
    DialogFileWriter file(kKeeperRow);
    // The first case is a negated prologue marker followed by the unknown type 99. The second
    // needs an item and a scene, and the third begins with the unknown type 108.
    file.Concept(kConceptTide)
        .Condition(-2, 0, 0, 1)
        .Condition(99)
        .Reaction(999)
        .Reaction(209)
        .Condition(100, 0)
        .Condition(101, 100)
        .Reaction(200)
        .Condition(108)
        .Condition(-1)
        .Reaction(201);
    file.EndConcepts().End();
    CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
    ASSERT_TRUE(Load(dialog, file));
    // Reports follow file order. An unknown condition gives two lines, one for the type and one
    // for the failed creation, while an unknown reaction gives one.
    EXPECT_EQ(m_Tables.Reports(),
              "Assert: The condition type is unknown!\nAssert: Condition creation failed\n"
              "Assert: This reaction type does not exist!\n"
              "Assert: The condition type is unknown!\nAssert: Condition creation failed\n");
    const CDialogConcept &concept_ = *dialog.GetConcepts()[0];

    m_Tester.item = false;
    EXPECT_FALSE(concept_.GetCases()[1]->Test(m_Tester));
    // The item question failed, so the scene condition after it was never asked.
    EXPECT_EQ(m_Tester.questions, 1);
    // An unknown first condition marks no prologue or epilogue.
    EXPECT_EQ(concept_.GetCases()[2]->GetConditions()[0], nullptr);
    EXPECT_FALSE(concept_.GetCases()[2]->IsPrologue());
    // The second condition, -1, would hold, but the unknown one before it already fails the case.
    EXPECT_FALSE(concept_.GetCases()[2]->Test(m_Tester));
    // A negated prologue marker still holds, but a prologue is never chosen.
    EXPECT_TRUE(concept_.GetCases()[0]->IsPrologue());
    // No case is left to choose: the first is a prologue, the second lacks its item and the third
    // starts with an unknown condition.
    EXPECT_EQ(concept_.ChooseCase(m_Tester), -1);
    m_Tables.Reports();

    // The prologue is queued with its unknown reaction as an empty entry.
    dialog.DialogBase::PlayConcept(kConceptTide);
    EXPECT_EQ(QueueOf(m_Reactor), (Queued{{-1, -1}, {209, 0}}));
}

TEST_F(DialogTest, OddTagsAreReportedAndReadOnOrEndTheLoad) {
    {
        // Neither a concept tag nor a condition tag stops the reading.
        DialogFileWriter file(kKeeperRow);
        // Here 7 stands in place of the concept tag and 5 in place of the condition tag. The
        // values after them are still taken as a concept row and a condition record.
        file.Int(7).Int(kConceptLamp).Int(5).Int(-1).Int(0).Int(0);
        file.Int(3).Int(204).Int(0).Int(1).EndConcepts().End();
        // The negate byte of the condition after tag 5.
        std::vector<std::uint8_t> bytes = file.Bytes();
        // The offset is the four-byte character row plus the six integers written above: 4 + 6 * 4
        // = 28. Adding or removing an integer there moves this position.
        bytes.insert(bytes.begin() + 28, 0);
        CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
        EXPECT_TRUE(dialog.Load(bytes, "x.dlg"));
        EXPECT_EQ(m_Tables.Reports(), "Assert: Current entry is not a concept!\n"
                                      "Assert: Entry tag must be a condition!\n");
        ASSERT_EQ(dialog.GetConcepts().size(), 1u);
        EXPECT_EQ(dialog.GetConcepts()[0]->GetCases().size(), 1u);
    }
    {
        // A case whose conditions are followed by something else than a
        // reaction tag still reads its reactions.
        DialogFileWriter file(kKeeperRow);
        // The 6 stands where the reaction tag 3 belongs, and the next three integers are still
        // read as one reaction.
        file.Concept(kConceptLamp).Condition(-1).Int(6).Int(204).Int(0).Int(1).EndConcepts().End();
        CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
        EXPECT_TRUE(Load(dialog, file));
        EXPECT_EQ(m_Tables.Reports(), "Assert: Next entry should be a reaction!\n");
        EXPECT_EQ(dialog.GetConcepts()[0]->GetSequences()[0]->GetReactions().size(), 1u);
    }
    {
        DialogFileWriter file(kKeeperRow);
        // After the concepts the reader is strict: a tag that is neither a line nor the end makes
        // the load fail, unlike the odd tags above.
        file.EndConcepts().Int(5).End();
        CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
        EXPECT_FALSE(Load(dialog, file));
        EXPECT_EQ(m_Tables.Reports(), "Assert: Current entry should be a line\n");
    }
}

TEST_F(DialogTest, NegativeTagsAreReadOnAndOnlyAFailedReadEndsTheLoad) {
    {
        // A case ended by tag -4 still reads its reactions; a sequence ended
        // by tag -7 is followed by another case.
        DialogFileWriter head(kKeeperRow);
        // The last three integers begin a second case with a prologue condition. It still lacks
        // its negate byte, which is a single byte and so cannot be written with Int.
        head.Concept(kConceptLamp).Condition(-1).Int(-4).Int(204).Int(0).Int(1).Int(-7).Int(-2).Int(0).Int(0);
        // The constructor writes its argument as the first integer, so a second writer can supply
        // the bare tag 3 in the middle of the file.
        DialogFileWriter tail(3); // the tag after the condition
        tail.Int(215).Int(0).Int(0).EndConcepts().End();
        std::vector<std::uint8_t> bytes = head.Bytes();
        bytes.push_back(0); // the negate byte
        bytes.insert(bytes.end(), tail.Bytes().begin(), tail.Bytes().end());
        CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
        EXPECT_TRUE(dialog.Load(bytes, "x.dlg"));
        EXPECT_EQ(m_Tables.Reports(), "Assert: Next entry should be a reaction!\n"
                                      "Assert: Entry tag must be a condition!\n");
        ASSERT_EQ(dialog.GetConcepts().size(), 1u);
        const CDialogConcept &lamp = *dialog.GetConcepts()[0];
        ASSERT_EQ(lamp.GetCases().size(), 2u);
        EXPECT_TRUE(lamp.GetCases()[1]->IsPrologue());
        ASSERT_EQ(lamp.GetSequences()[1]->GetReactions().size(), 1u);
        EXPECT_EQ(lamp.GetSequences()[1]->GetReactions()[0]->GetType(), 215);
    }
    {
        // A condition record cut short is reported by the factory and the case.
        DialogFileWriter file(kKeeperRow);
        // The data ends after the type and the first argument, so the second argument and the
        // negate byte are missing.
        file.Concept(kConceptLamp).Int(2).Int(-1).Int(0);
        CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
        EXPECT_FALSE(Load(dialog, file));
        EXPECT_EQ(m_Tables.Reports(), "Assert: file is corrupt!\n"
                                      "Assert: Condition creation failed\n");
    }
}

TEST_F(DialogTest, EveryTruncationOfTheFileFailsTheLoadAndBytesAfterTheEndAreIgnored) {
    const std::vector<std::uint8_t> whole = KeeperDialog().Bytes();
    // Sizes run from 0 to one byte short of the whole file, so even losing part of the end tag
    // must fail the load. A new dialogue for each size keeps one attempt from affecting the next.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
        EXPECT_FALSE(dialog.Load(std::span(whole.data(), size), "cut.dlg")) << size;
        const std::string reports = m_Tables.Reports();
        EXPECT_NE(reports, "") << size;
    }
    std::vector<std::uint8_t> longer = whole;
    // Reading stops at the end tag, so these five bytes change neither the result nor the three
    // lines.
    longer.insert(longer.end(), {1, 2, 3, 4, 5});
    CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
    EXPECT_TRUE(dialog.Load(longer, "long.dlg"));
    EXPECT_EQ(dialog.GetLines().size(), 3u);
}

TEST_F(DialogTest, TheSmallestFileIsADialogueWithoutConceptsOrLines) {
    DialogFileWriter file(kKeeperRow);
    file.EndConcepts().End();
    // Written in lower case with forward slashes but opened below with backslashes and a capital
    // K, so the path handling has to bridge both differences. This test goes through the overload
    // that reads from disk.
    m_Tables.Folder().Write("Data/dialogs/keeper.dlg", file.Text());
    CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
    EXPECT_TRUE(dialog.Load("Data\\dialogs\\Keeper.dlg"));
    EXPECT_EQ(m_Tables.Reports(), "");
    EXPECT_TRUE(dialog.GetConcepts().empty());
    EXPECT_TRUE(dialog.GetLines().empty());
    EXPECT_EQ(dialog.GetCharacterIndex(), kKeeperRow);
}

TEST_F(DialogTest, FilesThatCannotBeOpenedOrLieOutsideTheGameFolderAreReported) {
    m_Tables.Folder().Write("outside.dlg", DialogFileWriter(0).EndConcepts().End().Text());
    // Gives Data/dialogs an entry, so that Missing.dlg fails because of the file and not because
    // of its folder.
    m_Tables.Folder().Write("Data/dialogs/x", "");
    for (const char *path :
         {"Data\\dialogs\\Missing.dlg", "Data\\dialogs\\..\\..\\..\\outside.dlg", "/etc/passwd"}) {
        CMorvaneDialog dialog("Missing", m_Reactor, m_Tester);
        EXPECT_FALSE(dialog.Load(path));
        // The report repeats the path exactly as it was passed in.
        EXPECT_EQ(m_Tables.Reports(), std::string("Assert: File open failed: ") + path + "\n");
    }
    {
        // Short files: the character row or the first tag cannot be read.
        m_Tables.Folder().Write("Data/dialogs/short.dlg", std::string("\1\0\0\0\142\0", 6));
        CMorvaneDialog dialog("Short", m_Reactor, m_Tester);
        // The six bytes hold the complete character row 1 and then two of the four bytes of the
        // next tag, so the load stops in the middle of that tag.
        EXPECT_FALSE(dialog.Load("Data\\dialogs\\short.dlg"));
        EXPECT_EQ(m_Tables.Reports(), "Assert: Corrupted file: Data\\dialogs\\short.dlg\n");
    }
}

TEST_F(DialogTest, ATelephoneLineNeverChangesTheScene) {
    // Row 2 is Cellulaire, the character whose lines must not change the scene.
    DialogFileWriter file(2);
    DialogLineRecord call;
    call.id = 1;
    call.speaker = 301;
    call.stringId = "Line_Bye";
    // Scene 100 is in the tables, so the -1 expected below cannot be blamed on a failed lookup.
    call.scene = 100;
    file.EndConcepts().Line(call).End();
    CMorvaneDialog dialog("Phone", m_Reactor, m_Tester);
    ASSERT_TRUE(Load(dialog, file));
    EXPECT_EQ(dialog.GetLine(1)->GetSceneToChangeTo(), -1);
    m_Tables.Reports();
}

TEST_F(DialogTest, AStringIdFillingItsWholeFieldIsReadWithoutATerminator) {
    DialogFileWriter file(kKeeperRow);
    DialogLineRecord line;
    line.id = 1;
    line.stringId = std::string(23, 'x');
    file.EndConcepts().Line(line).End();
    CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
    ASSERT_TRUE(Load(dialog, file));
    EXPECT_EQ(dialog.GetLine(1)->GetHeroineSide().textRow, -1);
    const std::string reports = m_Tables.Reports();
    // The closing quote right after the 23rd letter shows that the read stopped at the end of the
    // field and took nothing from the bytes behind it.
    EXPECT_NE(reports.find("'" + std::string(23, 'x') + "'"), std::string::npos) << reports;
}

TEST_F(DialogTest, ALongNameIsCutToThirtyOneCharacters) {
    const std::string name(40, 'n');
    CMorvaneDialog dialog(name, m_Reactor, m_Tester);
    EXPECT_EQ(dialog.GetName(), std::string(31, 'n'));
    // The shortening is not silent: some report must be made when a name is cut.
    EXPECT_NE(m_Tables.Reports(), "");
}

TEST_F(DialogTest, TheAnalysisFileHasItsHeadingOnly) {
    CMorvaneDialog dialog("Keeper", m_Reactor, m_Tester);
    ASSERT_TRUE(Load(dialog, KeeperDialog()));
    // The name is relative, and the fixture makes its temporary folder the current one, so the
    // file lands there.
    dialog.WriteAnalysis("analysis.txt");
    EXPECT_EQ(os::ReadTextFile(m_Tables.Folder().Path() / "analysis.txt"),
              "Morvane Dialog Analysis.\nConcept events list\n******************");
    // The folder does not exist, so nothing can be written, and the failure passes without a
    // report.
    dialog.WriteAnalysis("no/such/folder/analysis.txt");
    EXPECT_EQ(m_Tables.Reports(), "");
}

} // namespace
