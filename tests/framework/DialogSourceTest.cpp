/*
 * Compiles dialogue sources written as text and checks the resulting bytes, or the line number of
 * the error. Globals parses one shared set of global lists, and ParseDialogSource uses it to turn
 * names into row numbers. DialogFileWriter builds the expected bytes call by call, so a good
 * source is checked by comparing whole files. Bad sources are checked only for refusal, line
 * number and a non-empty message.
 */
#include "tools/tables/DialogSource.h"

#include "support/DialogFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::DialogFileWriter;
using testing_support::DialogLineRecord;

namespace {

// Rows: expressions calm 0, glad 1; items rope 0, key 1; game states tide 0,
// Bell 1; cinematics intro 0, storm 1; characters nirel 0 (anims nod 0, wave
// 1), keeper 1 (anims point 2, shrug 3); dialogs keeper 0 (concepts
// keeper_qi 4, Kp_Lamp 5, keeper_qf 6), other 1 (concept Ot_Storm 2).
constexpr std::string_view kGlobals = R"(expression calm
expression glad
area quay
item rope 0
item key 0
gamestate tide
gamestate Bell
cinematic intro 1
cinematic storm 2
scene 100 0 quay 10
character nirel 255 255 255
anim nod 1
anim wave 0
character keeper 1 2 3
anim point 1
anim shrug 0
dialog keeper
concept keeper_qi 4
concept Kp_Lamp
concept keeper_qf
dialog other
concept Ot_Storm 2
)";

// Parses the lists anew for each call. The number after an item or a cinematic is not its row:
// intro 1 is row 0. A concept's number is its row, and concepts without one count on from the one
// before, so Kp_Lamp after 4 gets 5.
GlobalListsFile Globals() {
    GlobalListsFile globals;
    tables::SourceError error;
    // EXPECT_TRUE is used because the ASSERT macros cannot stand in a function that returns a
    // value.
    EXPECT_TRUE(tables::ParseGlobalListsSource(kGlobals, globals, error)) << error.message;
    return globals;
}

TEST(DialogSourceTest, NamesBecomeTheRowsOfTheGlobalLists) {
    const std::string source = R"(# the keeper
character Keeper
concept keeper_qi
  case prologue
    activate kp_lamp
  case
    when not carries key
    when state tide > 2
    give rope
    take key
    done Ot_Storm
    set tide 7
    add bell -1
    or bell 4
    random tide
    say 12
    wait 5
    cinematic storm
    idle keeper shrug
    close
concept Kp_Lamp
  case
    when visited 100
    when talked other
    when said Ot_Storm
    when played intro
    when state bell = 1
    when state bell < 3
    end
  case epilogue
    wait 1
concept keeper_qf
line 12 character Keeper_Hi anim=point face=glad frame=3 heroine_anim=wave heroine_face=calm extra=250 scene=100
line 3 silent Nirel_Hum heroine_frame=2
)";
    // The argument is the character's row, 1 for keeper. A Condition call after a Reaction call
    // stands for the next case of the same concept.
    DialogFileWriter expected(1);
    // The word after case becomes a condition kind: prologue gives -2 and epilogue -3.
    expected.Concept(4).Condition(-2).Reaction(202, 5);
    // The second case already has conditions of its own, so no always true condition is written
    // for it. The final 1 is the negate flag from "not".
    expected.Condition(100, 1, 0, 1).Condition(103, 0, 2);
    expected.Reaction(200, 0).Reaction(201, 1).Reaction(203, 2).Reaction(204, 0, 7).Reaction(205, 1, -1);
    expected.Reaction(213, 1, 4).Reaction(214, 0).Reaction(206, 12).Reaction(207, 5).Reaction(211, 1);
    // Animation rows run on across characters, so keeper's shrug is row 3, not 1.
    expected.Reaction(216, 1, 3).Reaction(215);
    // A scene is stored by its number, 100, while the dialogue, concept and cinematic become rows.
    expected.Concept(5).Condition(101, 100).Condition(105, 1).Condition(106, 2).Condition(107, 0);
    expected.Condition(102, 1, 1).Condition(104, 1, 3).Reaction(209);
    expected.Condition(-3).Reaction(207, 1);
    // A concept without cases still gets its entry.
    expected.Concept(6).EndConcepts();
    // Lines in the order of their ids.
    expected.Line({.id = 3, .speaker = 302, .stringId = "Nirel_Hum", .heroineFrame = 2});
    expected.Line({.id = 12,
                   .speaker = 301,
                   .stringId = "Keeper_Hi",
                   .scene = 100,
                   .heroineAnim = 1,
                   .heroineExpression = 0,
                   .characterAnim = 2,
                   .characterExpression = 1,
                   .characterFrame = 3,
                   .extraTime = 250});
    expected.End();

    std::vector<std::uint8_t> bytes;
    tables::SourceError error;
    ASSERT_TRUE(tables::ParseDialogSource(source, Globals(), bytes, error))
        << error.line << ": " << error.message;
    EXPECT_EQ(bytes, expected.Bytes());
}

TEST(DialogSourceTest, AnEmptyCaseIsAnAlwaysCaseAndNoConceptsStillEndsTheFile) {
    std::vector<std::uint8_t> bytes;
    tables::SourceError error;
    ASSERT_TRUE(tables::ParseDialogSource("character nirel\n", Globals(), bytes, error)) << error.message;
    EXPECT_EQ(bytes, DialogFileWriter(0).EndConcepts().End().Bytes());
    // Here "end" is the reaction that ends the dialogue, 209, and not a closing word for the case.
    // The same vector is passed again, so the parser has to replace its contents and not append.
    ASSERT_TRUE(
        tables::ParseDialogSource("character nirel\nconcept Kp_Lamp\ncase\nend\n", Globals(), bytes, error))
        << error.message;
    EXPECT_EQ(bytes, DialogFileWriter(0).Concept(5).Condition(-1).Reaction(209).EndConcepts().End().Bytes());
}

TEST(DialogSourceTest, BadSourcesAreRefusedWithTheirLineNumber) {
    struct Case {
        const char *source;
        int line;
    };
    const Case cases[] = {
        {"concept Kp_Lamp\n", 1},                                   // no character first
        {"character nobody\n", 1},                                  // unknown character
        {"character nirel\ncharacter keeper\n", 2},                 // twice
        {"character nirel\ncase\n", 2},                             // a case outside a concept
        {"character nirel\nconcept Kp_Lamp\ngive rope\n", 3},       // a reaction outside a case
        {"character nirel\nconcept Kp_Nothing\n", 2},               // unknown concept
        {"character nirel\nconcept Kp_Lamp\ncase\n", 3},            // a case without reaction
        {"character nirel\nconcept Kp_Lamp\ncase\ngive lamp\n", 4}, // unknown item
        {"character nirel\nconcept Kp_Lamp\ncase\nset tide\n", 4},  // a value missing
        {"character nirel\nconcept Kp_Lamp\ncase\nwait soon\n", 4}, // not a number
        {"character nirel\nconcept Kp_Lamp\ncase\ndance\n", 4},     // unknown reaction
        {"character nirel\nconcept Kp_Lamp\ncase later\n", 3},      // unknown case kind
        {"character nirel\nconcept Kp_Lamp\ncase\nwhen state tide >= 1\n", 4},
        {"character nirel\nconcept Kp_Lamp\ncase\nwhen visited 200\n", 4}, // unlisted scene
        {"character nirel\nconcept Kp_Lamp\ncase\nend\nwhen said Kp_Lamp\n", 5},
        {"character nirel\nconcept Kp_Lamp\ncase\nidle keeper nod\n", 4}, // nirel's anim
        {"character nirel\nline 1 heroine Hi\nconcept Kp_Lamp\n", 3},     // concepts come first
        {"character nirel\nline 1 heroine Hi\nline 1 heroine Ho\n", 3},   // the same id twice
        {"character nirel\nline 1 nobody Hi\n", 2},
        {"character nirel\nline 1 heroine 123456789012345678901234\n", 2},
        {"character nirel\nline 1 heroine Hi colour=red\n", 2},
        {"character nirel\nline 1 heroine Hi face=sad\n", 2},
    };
    for (const Case &c : cases) {
        // Fresh outputs for each case keep an earlier line number or message from passing for the
        // current one.
        std::vector<std::uint8_t> bytes;
        tables::SourceError error;
        EXPECT_FALSE(tables::ParseDialogSource(c.source, Globals(), bytes, error)) << c.source;
        EXPECT_EQ(error.line, c.line) << c.source;
        EXPECT_FALSE(error.message.empty()) << c.source;
    }
}

} // namespace
