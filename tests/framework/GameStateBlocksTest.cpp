/*
 * Tests the script blocks that read and write the game's tables, along with a few system and
 * gameplay blocks. A test makes a block from its declaration function, fills its input parameters,
 * steps it with or without an active input, then checks which output fired, what the output
 * parameters hold and what changed in the globals behind it. The blocks share state through
 * g_ArrayManager and other plugin globals, so a value written by one block is read back by
 * another. A common fixture loads the tables before each such test; two tests run without it, one
 * for the declarations and one for the plain comparison function.
 */
#include "BlockHarness.h"
#include "TableFixtures.h"
#include "os/System.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/UserInputManager.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/tables/ArrayManager.h"
#include "plugin/tables/GameTable.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/GameTables.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include "engine/CKDataArray.h"

#include <gtest/gtest.h>

namespace {

using namespace block_harness;
using testing_support::CurrentFolder;
using testing_support::DebugCapture;
using testing_support::TempFolder;

// Category shared by the blocks that work on the tables; rows for sound, system and gameplay
// blocks spell out their own category instead.
constexpr const char *kArrays = "Morvane/Array Management";

TEST(GameStateBlocks, DeclarationsAreExact) {
    // Each row gives the declaration function, then the block's name, GUID, category, class and
    // description, then its inputs, outputs, input parameters and output parameters. The order of
    // the parameters matters beyond this table, because the tests below address them by index.
    // IfGameStatesEqual is the only row that goes on with local parameters and flags, since its
    // number of pairs can be edited. The leading spaces in "  To value" are part of that
    // parameter's name.
    const Declaration declarations[] = {
        {FillBehaviorGetGameStateDecl,
         "GetGameState",
         {0x640010a6, 0x1ba95c20},
         kArrays,
         CKCID_BEOBJECT,
         "Get the value of a gamestate (global array)",
         {"In"},
         {"Out"},
         {{"GameState Name", CKPGUID_STRING, nullptr}},
         {{"Value", CKPGUID_INT, nullptr}}},
        {FillBehaviorSetGameStateDecl,
         "SetGameState",
         {0x59243b3b, 0x3eb6402c},
         kArrays,
         CKCID_BEOBJECT,
         "Set the value of a gamestate (global array)",
         {"In"},
         {"Out"},
         {{"GameState Name", CKPGUID_STRING, nullptr}, {"Value", CKPGUID_INT, nullptr}},
         {}},
        {FillBehaviorGetItemStateDecl,
         "GetItemState",
         {0x47d028ee, 0x2e99094e},
         kArrays,
         CKCID_BEOBJECT,
         "Queries the state of an object from the global item array",
         {"In"},
         {"Out"},
         {{"Item Name", CKPGUID_STRING, nullptr}},
         {{"Value", CKPGUID_INT, nullptr}}},
        {FillBehaviorGetSceneStateDecl,
         "GetSceneState",
         {0x74ac04d6, 0x31490409},
         kArrays,
         CKCID_BEOBJECT,
         "Queries the state of a scene from its id",
         {"In"},
         {"Out"},
         {{"Scene No", CKPGUID_INT, nullptr}},
         {{"Value", CKPGUID_INT, nullptr}}},
        {FillBehaviorHasVisitedSceneDecl,
         "HasVisitedScene",
         {0x20db573c, 0x08de05ac},
         kArrays,
         CKCID_BEOBJECT,
         "Returns if the scene has been visited already or not",
         {"In"},
         {"True", "False"},
         {{"Scene No", CKPGUID_INT, nullptr}},
         {{"Value", CKPGUID_INT, nullptr}}},
        {FillBehaviorIsConceptActiveDecl,
         "IsConceptActive",
         {0x5ce17e28, 0x09960e87},
         kArrays,
         CKCID_BEOBJECT,
         "Returns if concept is currently activated or not",
         {"In"},
         {"True", "False"},
         {{"Concept name", CKPGUID_STRING, nullptr}},
         {{"Value", CKPGUID_INT, nullptr}}},
        {FillBehaviorSetConceptActivityDecl,
         "SetConceptActivity",
         {0x605f7bc4, 0x40fd2fbe},
         kArrays,
         CKCID_BEOBJECT,
         "Sets the activity of a concept in the global concept array",
         {"In"},
         {"Out"},
         {{"Concept Name", CKPGUID_STRING, nullptr}, {"IsActive", CKPGUID_INT, nullptr}},
         {}},
        {FillBehaviorSetItemStateDecl,
         "SetItemState",
         {0x722031bb, 0x08c01ed4},
         kArrays,
         CKCID_BEOBJECT,
         "Set the state of an Item (global array)",
         {"In"},
         {"Out"},
         {{"Item Name", CKPGUID_STRING, nullptr},
          {"State Value", CKPGUID_INT, nullptr},
          {"Fade Item Icon", CKPGUID_BOOL, "TRUE"}},
         {}},
        {FillBehaviorSetSceneStateDecl,
         "SetSceneState",
         {0x669e72b6, 0x6f182bed},
         kArrays,
         CKCID_BEOBJECT,
         "Set the state value of a scene",
         {"In"},
         {"Out"},
         {{"Scene No", CKPGUID_INT, nullptr}, {"State Value", CKPGUID_INT, nullptr}},
         {}},
        {FillBehaviorSetConceptSpokenDecl,
         "SetConceptSpoken",
         {0x73ad3c6d, 0x50652b04},
         kArrays,
         CKCID_BEOBJECT,
         "Set the concept has been said",
         {"In"},
         {"Out"},
         {{"Concept Name", CKPGUID_STRING, nullptr}},
         {}},
        {FillBehaviorHasTalkedToAboutDecl,
         "HasTalkedToAbout",
         {0x68533bd6, 0x6c85210c},
         kArrays,
         CKCID_BEOBJECT,
         "Returns if the given concept has been brought in that dialog already",
         {"In"},
         {"True", "False"},
         {{"Concept Name", CKPGUID_STRING, nullptr}},
         {{"HasTalkedToAbout", CKPGUID_INT, nullptr}}},
        {FillBehaviorHasTalkedToDecl,
         "HasTalkedTo",
         {0x0a205f29, 0x6ee87c12},
         kArrays,
         CKCID_BEOBJECT,
         "Returns if the player has done a specific dialog",
         {"In"},
         {"True", "False"},
         {{"Dialog Name", CKPGUID_STRING, nullptr}},
         {{"HasTalkedTo", CKPGUID_INT, nullptr}}},
        {FillBehaviorSetSceneVisitedDecl,
         "SetSceneVisited",
         {0x49b52775, 0x58d01fc7},
         kArrays,
         CKCID_BEOBJECT,
         "Sets a scene as having been visited",
         {"In"},
         {"Out"},
         {{"Scene No", CKPGUID_INT, nullptr}},
         {}},
        {FillBehaviorGetGameStringDecl,
         "GetGameString",
         {0x679a0e1d, 0x44247f1a},
         kArrays,
         CKCID_BEOBJECT,
         "Get the localised string from an id",
         {"In"},
         {"Out"},
         {{"String Name", CKPGUID_STRING, nullptr}},
         {{"String", CKPGUID_STRING, nullptr}}},
        {FillBehaviorTestGameStateDecl,
         "TestGameState",
         {0x2a41694e, 0x61d105d2},
         kArrays,
         CKCID_BEOBJECT,
         "Tests a game state value with a comparison operator and a value",
         {"In"},
         {"True", "False"},
         {{"GameState Name", CKPGUID_STRING, nullptr},
          {"Test", CKPGUID_COMPOPERATOR, "Greater than"},
          {"Value", CKPGUID_INT, "0"}},
         {{"Result", CKPGUID_INT, nullptr}, {"GameState Value", CKPGUID_INT, nullptr}}},
        {FillBehaviorIfGameStatesEqualDecl,
         "IfGameStatesEqual",
         {0x0f125029, 0x6e336171},
         kArrays,
         CKCID_BEOBJECT,
         "Tests an editable number of game states and values",
         {"In"},
         {"True", "False"},
         {{"GameState 1 Name", CKPGUID_STRING, nullptr}, {"Value 1", CKPGUID_INT, nullptr}},
         {{"Result", CKPGUID_INT, nullptr}, {"GameState 1 Value", CKPGUID_INT, nullptr}},
         {{"Number of GameStates", CKPGUID_INT, "1"}, {"GameStates", CKPGUID_INT, "1"}},
         0x0C000000,
         0},
        {FillBehaviorSetCinematicPlayedDecl,
         "SetCinematicPlayed",
         {0x2d3d755c, 0x494a5b6e},
         kArrays,
         CKCID_BEOBJECT,
         "Set the value of a cinematic (global array)",
         {"In"},
         {"Out"},
         {{"Cinematic Name", CKPGUID_STRING, nullptr}, {"Value", CKPGUID_INT, nullptr}},
         {}},
        {FillBehaviorGetCinematicPlayedDecl,
         "GetCinematicPlayed",
         {0x235e3a4e, 0x60cd2eb5},
         kArrays,
         CKCID_BEOBJECT,
         "Get the value of a cinematic (global array)",
         {"In"},
         {"Out"},
         {{"Cinematic Name", CKPGUID_STRING, nullptr}},
         {{"Value", CKPGUID_INT, nullptr}}},
        {FillBehaviorSwitchItemStateDecl,
         "SwitchItemState",
         {0x28b61d70, 0x76c672d8},
         kArrays,
         CKCID_BEOBJECT,
         "Switch the state of all items in the global item array",
         {"In"},
         {"Out"},
         {{"Change state from value", CKPGUID_INT, nullptr}, {"  To value", CKPGUID_INT, nullptr}},
         {}},
        {FillBehaviorActivateSoundDebugDecl,
         "ActivateSoundDebug",
         {0x36727019, 0x3c917baf},
         "Morvane/Sound",
         CKCID_BEOBJECT,
         "Turn On animation debug information report in debug.log",
         {"On", "Off"},
         {},
         {},
         {}},
        {FillBehaviorCheckGraphicOptionDecl,
         "CheckGraphicOption",
         {0x3bc57be6, 0x382f5701},
         "Morvane/Game system",
         CKCID_BEOBJECT,
         "Check if the graphic detail are set to (HIGH/MEDIUM) or (LOW)",
         {"In"},
         {"High", "Medium", "Low"},
         {},
         {}},
        {FillBehaviorIsInPlayerModeDecl,
         "IsInPlayerMode",
         {0x0c3545e8, 0x1a763cc1},
         "Morvane/Game system",
         CKCID_BEOBJECT,
         "Check if we're in player mode",
         {"In"},
         {"True", "False"},
         {},
         {}},
        {FillBehaviorIsItemInInventoryDecl,
         "IsItemInInventory",
         {0x2f6d20e4, 0x5f55252b},
         kArrays,
         CKCID_BEOBJECT,
         "Queries the state of an object from the global item array",
         {"In"},
         {"True", "False"},
         {{"Item Name", CKPGUID_STRING, nullptr}},
         {}},
        {FillBehaviorIsKeyboardControlDecl,
         "IsKeyboardControl",
         {0x00316b8a, 0x0cc05c18},
         "Morvane/Game system",
         CKCID_BEOBJECT,
         "Returns if the user is in Keyboard control or Mouse Control",
         {"In"},
         {"True (Keyboard)", "False (Mouse)"},
         {},
         {{"Value", CKPGUID_BOOL, nullptr}}},
        {FillBehaviorIsSceneCloseUpDecl,
         "IsSceneCloseUp",
         {0x598a3efc, 0x07f7563e},
         kArrays,
         CKCID_BEOBJECT,
         "Returns if the scene is a close up or not",
         {"In"},
         {"True", "False"},
         {{"Scene No", CKPGUID_INT, nullptr}},
         {{"Value", CKPGUID_INT, nullptr}}},
        {FillBehaviorQuitGameDecl,
         "QuitGame",
         {0x10962c4b, 0x72b05d52},
         "Morvane/Game system",
         CKCID_BEOBJECT,
         "Tells the player that it's time to quit the game",
         {"In"},
         {"Out"},
         {},
         {}},
        {FillBehaviorPlayBinkDecl,
         "PlayBink",
         {0x7fe11c55, 0x35f0699f},
         "Morvane/Gameplay",
         CKCID_BEOBJECT,
         "Instructs the player to play a bink",
         {"In"},
         {"Out"},
         {{"Bink Name", CKPGUID_STRING, ""}, {"Bink Gain (0..1)", CKPGUID_FLOAT, "1"}},
         {}},
        {FillBehaviorDeselectCurrentItemDecl,
         "DeselectCurrentItem",
         {0x38b8410e, 0x4c7a791b},
         "Morvane/Gameplay",
         CKCID_BEOBJECT,
         "Deselect the item presently held by the player",
         {"In"},
         {"Out"},
         {},
         {}},
        {FillBehaviorHasObjectInHandDecl,
         "HasObjectInHand",
         {0x7a10277d, 0x751520d1},
         "Morvane/Gameplay",
         CKCID_BEOBJECT,
         "Check if the user has an item in hand, and if it is the requested one",
         {"In"},
         {"Player has the object in hand", "Player has another object in hand",
          "Player has no object in hand"},
         {{"Item Name", CKPGUID_STRING, nullptr}},
         {}},
    };
    for (const Declaration &expected : declarations)
        ExpectDeclaration(expected);
}

// Kept at file level because the notice is a plain function with no context argument to carry a
// list. The fixture's constructor clears it, so names from an earlier test do not leak into the
// next one.
std::vector<std::string> g_NoticedItems;
// Installed through SetItemNotice. It stores a copy of the text, so the recorded names stay valid
// whatever happens to the caller's pointer.
void NoticeItem(const char *name) {
    g_NoticedItems.push_back(name);
}

// The full table fixture loaded into the game's tables, one string.
class GameStateBlockTest : public testing::Test {
protected:
    // The order of these steps counts. The tables must exist in the context before FindArrays
    // looks them up, and must be found before GlobalArrayLoad fills them. The string file is
    // written before FillTextArray, so that ID_Hello has a text. The notice goes in after loading,
    // which leaves the list of noticed items to the test itself.
    GameStateBlockTest() {
        testing_support::CreateGameTables(context);
        g_NemoContext = &context;
        g_NoticedItems.clear();
        const auto bytes = table_fixtures::GlobalListsBytes(table_fixtures::kFullSource);
        folder.Write("Data/string.dat",
                     std::string_view(reinterpret_cast<const char *>(strings.data()), strings.size()));
        g_ArrayManager.FindArrays();
        g_ArrayManager.GlobalArrayLoad(bytes);
        g_ArrayManager.FillTextArray();
        g_ArrayManager.SetItemNotice(NoticeItem);
        // Throws away whatever the setup logged, so that a later Take returns only text produced
        // by the test.
        debugger.Take();
    }

    // Holds the bytes of the string file with a single id. The members are initialised before the
    // constructor's body runs, so this is ready when the body writes it to disk.
    std::vector<std::uint8_t> strings = table_fixtures::StringFileBytes("ID_Hello Hello there\n");
    TempFolder folder;
    // Takes its path from the folder, so it has to stay declared below it. Members are destroyed
    // in reverse order, which also ends this one while the folder object still exists.
    CurrentFolder current{folder.Path()};
    DebugCapture debugger;
    CKContext context;
    // Built on the context and therefore declared after it. Tests get their blocks from here and
    // never delete them themselves.
    Blocks blocks{context};
    // Declared last and so destroyed first, while the context that g_NemoContext points to is
    // still alive.
    testing_support::PluginGlobalsGuard globals;
};

// Writes through one block and reads through its counterpart, so a pair that disagreed about the
// table or the column would show up here.
TEST_F(GameStateBlockTest, GetAndSetPassTheTablesThrough) {
    CKBehavior *set = blocks.Make(FillBehaviorSetGameStateDecl);
    SetText(set, 0, "TideLevel");
    SetInt(set, 1, 7);
    EXPECT_EQ(Step(set, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(set), 0);
    // The block has to switch its own input off; an input left on would look like a fresh request
    // at the next step.
    EXPECT_FALSE(set->IsInputActive(0));

    CKBehavior *get = blocks.Make(FillBehaviorGetGameStateDecl);
    SetText(get, 0, "TideLevel");
    Step(get, 0);
    EXPECT_EQ(OutInt(get, 0), 7);
    EXPECT_EQ(FiredOutput(get), 0);
    // Without its input the block does nothing.
    EXPECT_EQ(Step(get), CKBR_OK);
    // FiredOutput answers -1 when no output is active, which keeps "nothing fired" apart from
    // output 0.
    EXPECT_EQ(FiredOutput(get), -1);
    // A missing state gives the table's neutral value and still fires.
    SetText(get, 0, "NoSuchState");
    Step(get, 0);
    EXPECT_EQ(OutInt(get, 0), -1);
    EXPECT_EQ(FiredOutput(get), 0);

    CKBehavior *cinematic = blocks.Make(FillBehaviorSetCinematicPlayedDecl);
    SetText(cinematic, 0, "Intro");
    SetInt(cinematic, 1, 1);
    Step(cinematic, 0);
    // A separate block does the reading, so the 1 has to come from the table and not from anything
    // the writing block kept.
    CKBehavior *played = blocks.Make(FillBehaviorGetCinematicPlayedDecl);
    SetText(played, 0, "Intro");
    Step(played, 0);
    EXPECT_EQ(OutInt(played, 0), 1);

    CKBehavior *visit = blocks.Make(FillBehaviorSetSceneVisitedDecl);
    SetInt(visit, 0, 101);
    Step(visit, 0);
    CKBehavior *visited = blocks.Make(FillBehaviorHasVisitedSceneDecl);
    SetInt(visited, 0, 101);
    Step(visited, 0);
    EXPECT_EQ(OutInt(visited, 0), 1);
    EXPECT_EQ(FiredOutput(visited), 0);
    // Scene 102 was not marked, so the same block now takes its second output, False. This also
    // shows that the scene number is read again at every step.
    SetInt(visited, 0, 102);
    Step(visited, 0);
    EXPECT_EQ(FiredOutput(visited), 1);
}

TEST_F(GameStateBlockTest, GetGameStringOfAMissingIdGivesEmptyTextAndFires) {
    CKBehavior *block = blocks.Make(FillBehaviorGetGameStringDecl);
    SetText(block, 0, "ID_Hello");
    // The known id goes first on purpose: it leaves "Hello there" in the output parameter, so the
    // second half can tell a text that was overwritten from one that was merely left untouched.
    Step(block, 0);
    EXPECT_EQ(block->GetOutputParameter(0)->GetStringValue(), "Hello there");
    SetText(block, 0, "ID_Missing");
    Step(block, 0);
    EXPECT_EQ(block->GetOutputParameter(0)->GetStringValue(), "");
    EXPECT_EQ(FiredOutput(block), 0);
}

// Only the name is set; the operator and the reference value keep their declared defaults,
// "Greater than" and 0. Door_Open starts at 0, and 0 > 0 is false, so output 1 fires with a result
// of 0. After the state becomes 3, 3 > 0 holds, so output 0 fires with a result of 1. The second
// output parameter carries the state's value in both cases.
TEST_F(GameStateBlockTest, TestGameStateByDefaultAsksGreaterThanZero) {
    CKBehavior *block = blocks.Make(FillBehaviorTestGameStateDecl);
    SetText(block, 0, "Door_Open");
    Step(block, 0);
    EXPECT_EQ(FiredOutput(block), 1);
    EXPECT_EQ(OutInt(block, 0), 0);
    EXPECT_EQ(OutInt(block, 1), 0);
    g_ArrayManager.SetGameState("Door_Open", 3);
    Step(block, 0);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_EQ(OutInt(block, 0), 1);
    EXPECT_EQ(OutInt(block, 1), 3);
}

TEST(TestGameStateFunction, ComparesByOperator) {
    // This test does not use the fixture, so it needs its own capture for the error text.
    DebugCapture debugger;
    struct Case {
        int value, op, reference;
        bool expected;
    };
    // Operators 1 to 6 stand for equal, not equal, less, less or equal, greater, and greater or
    // equal. Each has one case that holds and one that fails, chosen at the boundary where
    // possible: 3 against 3 is false for operator 3 but true for operator 4. The last three cases,
    // 0, 7 and -1, lie outside that range and must give false.
    const Case cases[] = {{2, 1, 2, true},  {2, 1, 3, false}, {2, 2, 3, true},  {2, 2, 2, false},
                          {2, 3, 3, true},  {3, 3, 3, false}, {3, 4, 3, true},  {4, 4, 3, false},
                          {4, 5, 3, true},  {3, 5, 3, false}, {3, 6, 3, true},  {2, 6, 3, false},
                          {3, 0, 3, false}, {3, 7, 3, false}, {3, -1, 3, false}};
    for (const Case &c : cases)
        EXPECT_EQ(TestGameState(c.value, c.op, c.reference), c.expected) << c.value << " " << c.op;
    // The log is read once after all the cases, so this proves that the message appeared for at
    // least one invalid operator, not for each of them.
    EXPECT_NE(debugger.Take().find("TestGameState: Error! Invalid comparison operator!"), std::string::npos);
}

TEST_F(GameStateBlockTest, ConceptBlocksReportValuesOtherThanZeroOrOne) {
    g_ArrayManager.SetConceptActivity("Storm", 1);
    // A stored 2 is neither active nor inactive to IsConceptActive: it takes the False output and
    // leaves a message naming the concept.
    g_ArrayManager.SetConceptActivity("Lamp", 2); // a used concept
    CKBehavior *active = blocks.Make(FillBehaviorIsConceptActiveDecl);
    SetText(active, 0, "Storm");
    Step(active, 0);
    EXPECT_EQ(FiredOutput(active), 0);
    EXPECT_EQ(OutInt(active, 0), 1);

    SetText(active, 0, "Lamp");
    Step(active, 0);
    EXPECT_EQ(FiredOutput(active), 1);
    EXPECT_NE(debugger.Take().find("IsConceptActive: array value for concept id Lamp is not 0 or 1!"),
              std::string::npos);

    // Sets Tide through a block and reads it back with the IsConceptActive block used above, which
    // has just answered False for Lamp and must now answer True.
    CKBehavior *activity = blocks.Make(FillBehaviorSetConceptActivityDecl);
    SetText(activity, 0, "Tide");
    SetInt(activity, 1, 1);
    Step(activity, 0);
    SetText(active, 0, "Tide");
    Step(active, 0);
    EXPECT_EQ(FiredOutput(active), 0);

    // Tide is active at this point but has not been spoken, so the answer is False. Being active
    // and having been talked about are separate questions, and only SetConceptSpoken changes the
    // second answer.
    CKBehavior *about = blocks.Make(FillBehaviorHasTalkedToAboutDecl);
    SetText(about, 0, "Tide");
    Step(about, 0);
    EXPECT_EQ(FiredOutput(about), 1);
    CKBehavior *spoken = blocks.Make(FillBehaviorSetConceptSpokenDecl);
    SetText(spoken, 0, "Tide");
    Step(spoken, 0);
    Step(about, 0);
    EXPECT_EQ(FiredOutput(about), 0);
    EXPECT_EQ(OutInt(about, 0), 1);
    SetText(about, 0, "Nothing");
    Step(about, 0);
    // An unknown concept fires False just as an unspoken one does; the -1 in the output parameter
    // is what gives it away. A script that needs the difference has to look at the value, not at
    // the output.
    EXPECT_EQ(OutInt(about, 0), -1);
    EXPECT_EQ(FiredOutput(about), 1);

    // Both dialogs come from the loaded tables with their values already in place, as the test
    // sets neither: Keeper_Main gives 1 and True, Keeper_Late gives 0 and False.
    CKBehavior *talked = blocks.Make(FillBehaviorHasTalkedToDecl);
    SetText(talked, 0, "Keeper_Main");
    Step(talked, 0);
    EXPECT_EQ(FiredOutput(talked), 0);
    EXPECT_EQ(OutInt(talked, 0), 1);
    SetText(talked, 0, "Keeper_Late");
    Step(talked, 0);
    EXPECT_EQ(FiredOutput(talked), 1);
    EXPECT_EQ(OutInt(talked, 0), 0);
}

TEST_F(GameStateBlockTest, SetItemStateNotifiesUnlessTheFadeIsOff) {
    g_SceneNumber = 100;
    CKBehavior *block = blocks.Make(FillBehaviorSetItemStateDecl);
    SetText(block, 0, "Key");
    SetInt(block, 1, 1);
    // The third input is the fade flag, declared as TRUE. It has to be turned off explicitly here,
    // or the item would be noticed.
    SetInt(block, 2, 0);
    Step(block, 0);
    EXPECT_EQ(g_ArrayManager.GetItemState("Key"), 1);
    // The state was stored all the same, so the flag governs the notice and not the write.
    EXPECT_TRUE(g_NoticedItems.empty());

    // An older instance without the fade flag always notifies.
    CKBehavior *older = blocks.Make(FillBehaviorSetItemStateDecl);
    // RemoveInputParameter hands the detached parameter back, and it is destroyed here. The block
    // is left with the name and the state, so it must check how many inputs it has before it reads
    // the third.
    context.DestroyObject(older->RemoveInputParameter(2));
    SetText(older, 0, "Old Letter");
    SetInt(older, 1, 1);
    Step(older, 0);
    EXPECT_EQ(g_NoticedItems, std::vector<std::string>{"Old Letter"});

    CKBehavior *get = blocks.Make(FillBehaviorGetItemStateDecl);
    SetText(get, 0, "Old Letter");
    Step(get, 0);
    EXPECT_EQ(OutInt(get, 0), 1);

    // Key and Old Letter both stand at 1 by now, each set by one of the blocks above. One step
    // turns every 1 into 4, so both items have to follow without being named.
    CKBehavior *swap = blocks.Make(FillBehaviorSwitchItemStateDecl);
    SetInt(swap, 0, 1);
    SetInt(swap, 1, 4);
    Step(swap, 0);
    EXPECT_EQ(g_ArrayManager.GetItemState("Key"), 4);
    EXPECT_EQ(g_ArrayManager.GetItemState("Old Letter"), 4);
}

TEST_F(GameStateBlockTest, SetSceneStateRebuildsLayersOnlyForTheCurrentSceneAndAChange) {
    // One background layer for scene 100, which no picture exists for: each
    // rebuild says so in the log.
    CKDataArray *pans = game_table::FindTable(&context, "ScenePanArray");
    // The row has to be in place before the first step, because the log line that reveals a
    // rebuild comes from this layer.
    const int row = pans->AddRow();
    const int values[] = {100, 0, 0, 0, 1, 800, 600};
    // The bound of 7 matches the length of the array above; a column added there needs a change
    // here too.
    for (int column = 0; column < 7; ++column)
        pans->SetElementValue(row, column, values[column]);
    g_GameOptions.SetDetailLevel(2);
    // Makes 100 the current scene, against which the block compares the scene number it is given.
    g_SceneNumber = 100;
    CKBehavior *block = blocks.Make(FillBehaviorSetSceneStateDecl);
    const std::string rebuilt = "Sprite for scene '100'";
    struct Change {
        int scene, state;
        bool rebuilds;
    };
    // The four steps build on each other. Scene 100 going to 2 is a change in the current scene,
    // so it rebuilds. Setting 2 again changes nothing, so it does not. Scene 101 changes to 3 but
    // is not current, so it does not. Scene 100 then goes from 2 back to 0 and rebuilds again.
    // Reordering the steps would alter what counts as a change.
    for (const Change &step :
         {Change{100, 2, true}, Change{100, 2, false}, Change{101, 3, false}, Change{100, 0, true}}) {
        SetInt(block, 0, step.scene);
        SetInt(block, 1, step.state);
        Step(block, 0);
        // The state must be stored at each step, including those that rebuild nothing.
        EXPECT_EQ(g_ArrayManager.GetSceneStateInternal(step.scene), step.state);
        // Take also empties the log, so a rebuild is counted only for the step that caused it.
        EXPECT_EQ(debugger.Take().find(rebuilt) != std::string::npos, step.rebuilds)
            << step.scene << " " << step.state;
        EXPECT_EQ(FiredOutput(block), 0);
    }
}

// Adds helpers for a block whose parameters grow and shrink. Two local parameters are involved:
// "Number of GameStates" is the count a user asks for, and "GameStates" is the count the block
// works with. They agree after an accepted edit, and may differ until the block has handled one.
class IfGameStatesEqualTest : public GameStateBlockTest {
protected:
    CKBehavior *WithPairs(int pairs) {
        CKBehavior *block = blocks.Make(FillBehaviorIfGameStatesEqualDecl);
        Edit(block, pairs);
        return block;
    }
    // Imitates a user changing the setting. Storing the number does nothing by itself; it is the
    // settings-edited message that makes the block add or remove parameters, so the value has to
    // be stored before the call.
    static void Edit(CKBehavior *block, int pairs) {
        block->SetLocalParameterValue(block->GetLocalParameterByName("Number of GameStates"), &pairs);
        block->CallCallbackFunction(CKM_BEHAVIORSETTINGSEDITED);
    }
    // Reads the count in effect rather than the requested one, which lets a test see whether an
    // edit was taken up.
    static int Pairs(CKBehavior *block) {
        int pairs = 0;
        block->GetLocalParameterValue(block->GetLocalParameterByName("GameStates"), &pairs);
        return pairs;
    }
    // Returns the names in parameter order, so a comparison also catches pairs that were added in
    // the wrong place.
    static std::vector<std::string> InNames(CKBehavior *block) {
        std::vector<std::string> names;
        for (int i = 0; i < block->GetInputParameterCount(); ++i)
            names.push_back(block->GetInputParameter(i)->Name());
        return names;
    }
    // The first name is that of the overall result; the values of the pairs follow it, so pair n
    // sits at index n.
    static std::vector<std::string> OutNames(CKBehavior *block) {
        std::vector<std::string> names;
        for (int i = 0; i < block->GetOutputParameterCount(); ++i)
            names.push_back(block->GetOutputParameter(i)->Name());
        return names;
    }
};

TEST_F(IfGameStatesEqualTest, SettingGrowsAndShrinksThePairs) {
    // Three pairs need 2 * 3 = 6 inputs, a name and a value for each, and 1 + 3 = 4 outputs.
    CKBehavior *block = WithPairs(3);
    EXPECT_EQ(Pairs(block), 3);
    EXPECT_EQ(InNames(block), (std::vector<std::string>{"GameState 1 Name", "Value 1", "GameState 2 Name",
                                                        "Value 2", "GameState 3 Name", "Value 3"}));
    EXPECT_EQ(OutNames(block), (std::vector<std::string>{"Result", "GameState 1 Value", "GameState 2 Value",
                                                         "GameState 3 Value"}));
    // Pair 3 starts at index 2 * 2 = 4. Added parameters need the right types as well as the right
    // names: a string for the name, an integer for the value.
    EXPECT_EQ(block->GetInputParameter(4)->GetGUID(), CKPGUID_STRING);
    EXPECT_EQ(block->GetInputParameter(5)->GetGUID(), CKPGUID_INT);
    // The name of pair 2, which the next edit removes. Its id is kept instead of the pointer,
    // because the pointer would dangle once the object is gone.
    const CK_ID removed = block->GetInputParameter(2)->GetID();

    Edit(block, 1);
    EXPECT_EQ(Pairs(block), 1);
    EXPECT_EQ(InNames(block), (std::vector<std::string>{"GameState 1 Name", "Value 1"}));
    EXPECT_EQ(OutNames(block), (std::vector<std::string>{"Result", "GameState 1 Value"}));
    // A null lookup shows that shrinking destroys the parameter and does not just detach it from
    // the block.
    EXPECT_EQ(context.GetObject(removed), nullptr);
}

TEST_F(IfGameStatesEqualTest, OutOfRangeCountsAreRefusedOnTheConsole) {
    CKBehavior *block = WithPairs(2);
    // Empties the console, so that the comparison below sees only the two refusals.
    context.TakeConsoleLines();
    const int beeps = context.GetBeepCount();
    // The accepted range is 1 to 9, and 10 and 0 lie just outside its two ends. After each refusal
    // the setting itself must be back at 2, not only the pairs, and the inputs must still number 2
    // * 2 = 4.
    for (int wanted : {10, 0}) {
        Edit(block, wanted);
        int setting = 0;
        block->GetLocalParameterValue(block->GetLocalParameterByName("Number of GameStates"), &setting);
        EXPECT_EQ(setting, 2) << wanted;
        EXPECT_EQ(Pairs(block), 2);
        EXPECT_EQ(block->GetInputParameterCount(), 4);
    }
    // The lines come in the order of the loop: the upper limit for 10, then the lower one for 0.
    EXPECT_EQ(
        context.TakeConsoleLines(),
        (std::vector<std::string>{"Can't set more than 9 states for this block, use two if really needed",
                                  "Cannot set less than 1 game state to check"}));
    // One beep for each refusal, measured from the count taken earlier so that beeps from the
    // setup do not matter.
    EXPECT_EQ(context.GetBeepCount(), beeps + 2);
    // Other messages leave the pairs alone.
    const int five = 5;
    // Five would be a valid count, so the pairs stay at 2 because of the message sent and not
    // because the number was refused.
    block->SetLocalParameterValue(block->GetLocalParameterByName("Number of GameStates"), &five);
    block->CallCallbackFunction(CKM_BEHAVIORLOAD);
    EXPECT_EQ(Pairs(block), 2);
}

TEST_F(IfGameStatesEqualTest, EveryPairIsPublishedEvenAfterAFailure) {
    g_ArrayManager.SetGameState("Door_Open", 1);
    g_ArrayManager.SetGameState("TideLevel", 4);
    CKBehavior *block = WithPairs(3);
    const char *names[] = {"Door_Open", "TideLevel", "Door_Open"};
    // The second pair is made to fail: TideLevel is 4 but 5 is expected. The pairs on either side
    // match, since Door_Open is 1.
    const int expected[] = {1, 5, 1};
    for (int i = 0; i < 3; ++i) {
        // Pair i, counted from 0, has its name at input 2 * i and its expected value at 2 * i + 1.
        SetText(block, 2 * i, names[i]);
        SetInt(block, 2 * i + 1, expected[i]);
    }
    Step(block, 0);
    EXPECT_EQ(FiredOutput(block), 1);
    EXPECT_EQ(OutInt(block, 0), 0);
    EXPECT_EQ(OutInt(block, 1), 1);
    EXPECT_EQ(OutInt(block, 2), 4);
    // The third pair comes after the failed one, so this value is there only if the block goes on
    // reading instead of stopping at the first mismatch.
    EXPECT_EQ(OutInt(block, 3), 1);
    // Input 3 is the expected value of the second pair. With 4 there, all three pairs match and
    // the result turns to 1.
    SetInt(block, 3, 4);
    Step(block, 0);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_EQ(OutInt(block, 0), 1);
}

TEST_F(IfGameStatesEqualTest, ACountLargerThanThePairsPresentReadsOnlyThosePresent) {
    // A composition saying three pairs while holding one.
    CKBehavior *block = blocks.Make(FillBehaviorIfGameStatesEqualDecl);
    const int three = 3;
    // Writes the count in effect directly and sends no message, so no parameters are added: the
    // block claims three pairs but has inputs 0 and 1 only. Trusting the count would make it reach
    // for inputs 2 to 5, which do not exist. Door_Open is 0 as expected, so the one real pair
    // decides the answer.
    block->SetLocalParameterValue(block->GetLocalParameterByName("GameStates"), &three);
    SetText(block, 0, "Door_Open");
    SetInt(block, 1, 0);
    Step(block, 0);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_EQ(OutInt(block, 1), 0);
}

TEST_F(GameStateBlockTest, SystemBlocksAnswerFromTheGameState) {
    CKBehavior *option = blocks.Make(FillBehaviorCheckGraphicOptionDecl);
    // The outputs run High, Medium, Low while the levels rise, so 0 gives output 2 and 2 gives
    // output 0. A level of 7 is treated as High.
    for (const auto &[detail, output] : {std::pair{0, 2}, {1, 1}, {2, 0}, {7, 0}}) {
        g_GameOptions.SetDetailLevel(detail);
        Step(option, 0);
        EXPECT_EQ(FiredOutput(option), output) << detail;
    }
    // Older instances with two outputs: high, low.
    std::unique_ptr<CKObjectDeclaration> od(FillBehaviorCheckGraphicOptionDecl());
    // The prototype is reached through the declaration held by od, so od has to stay alive while
    // it is used.
    CKBehaviorPrototype *proto = od->GetProto();
    // Put together by hand, since a block made from the declaration would have three outputs. Only
    // the function is borrowed from the prototype, and it has to choose by the number of outputs
    // it finds.
    auto *twoOutputs = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, "CheckGraphicOption"));
    twoOutputs->AddInput("In");
    twoOutputs->AddOutput("High");
    twoOutputs->AddOutput("Low");
    twoOutputs->SetFunction(proto->GetFunction());
    // Without a Medium output, level 1 joins High: only level 0 gives Low, which is now output 1
    // instead of 2.
    for (const auto &[detail, output] : {std::pair{0, 1}, {1, 0}, {2, 0}}) {
        g_GameOptions.SetDetailLevel(detail);
        Step(twoOutputs, 0);
        EXPECT_EQ(FiredOutput(twoOutputs), output) << detail;
    }

    CKBehavior *player = blocks.Make(FillBehaviorIsInPlayerModeDecl);
    g_IsInPlayerMode = true;
    Step(player, 0);
    EXPECT_EQ(FiredOutput(player), 0);
    g_IsInPlayerMode = false;
    Step(player, 0);
    EXPECT_EQ(FiredOutput(player), 1);

    CKBehavior *inventory = blocks.Make(FillBehaviorIsItemInInventoryDecl);
    for (const auto &[item, output] : {std::pair{"Key", 1}, {"Unknown thing", 0}}) {
        SetText(inventory, 0, item);
        Step(inventory, 0);
        EXPECT_EQ(FiredOutput(inventory), output) << item;
    }
    // A state of 2 also fires True, so the block does not insist on exactly 1.
    g_ArrayManager.SetItemState("Key", 2, false);
    SetText(inventory, 0, "Key");
    Step(inventory, 0);
    EXPECT_EQ(FiredOutput(inventory), 0);

    CKBehavior *closeUp = blocks.Make(FillBehaviorIsSceneCloseUpDecl);
    // The answers come from the scene data in the loaded tables: 101 is a close-up, 100 is not.
    for (const auto &[scene, output] : {std::pair{101, 0}, {100, 1}}) {
        SetInt(closeUp, 0, scene);
        Step(closeUp, 0);
        EXPECT_EQ(FiredOutput(closeUp), output) << scene;
    }

    CKBehavior *keyboard = blocks.Make(FillBehaviorIsKeyboardControlDecl);
    Step(keyboard, 0);
    // The test does not choose the control mode, so it derives what to expect from the manager.
    // The block answers the opposite question: under mouse control it fires output 1 and reports
    // 0.
    const bool mouse = g_UserInputManager.IsMouseControl();
    EXPECT_EQ(FiredOutput(keyboard), mouse ? 1 : 0);
    EXPECT_EQ(OutInt(keyboard, 0), mouse ? 0 : 1);
}

TEST_F(GameStateBlockTest, QuitGameRequestsTheQuitAndNeverFires) {
    CKBehavior *block = blocks.Make(FillBehaviorQuitGameDecl);
    // Stepped without its input first, to show that the request comes from the input and not from
    // the mere call.
    Step(block);
    EXPECT_EQ(g_QuitRequested, 0);
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    EXPECT_EQ(g_QuitRequested, 1);
    // Although the block has an output, it stays silent, so nothing wired after it runs.
    EXPECT_EQ(FiredOutput(block), -1);
}

// Unlocking a cinematic saves the options: into the test's folder.
struct DocumentsInFolder {
    // The redirection must come first, otherwise the save would go to the user's real documents
    // folder.
    explicit DocumentsInFolder(const TempFolder &folder) {
        os::SetDocumentsFolder(folder.Path());
        GetMyDocumentsFolder("Saves");
        g_GameOptions.Save(); // makes the folder
    }
    // Clears the redirection, so that later tests do not save into this test's folder.
    ~DocumentsInFolder() { os::SetDocumentsFolder(std::nullopt); }
};

TEST_F(GameStateBlockTest, PlayBinkRequestsTheCinematicAndWaitsForThePlayer) {
    DocumentsInFolder documents(folder);
    // Making the folder and saving may log, and the comparisons below want the exact text.
    debugger.Take();
    // In player mode somebody else plays the film, so the block has to wait for it to finish.
    g_IsInPlayerMode = true;
    CKBehavior *block = blocks.Make(FillBehaviorPlayBinkDecl);
    SetText(block, 0, "CI_Harbour.bik");
    float gain = 1.5f;
    block->GetInputParameter(1)->SetValue(&gain, sizeof gain);
    // The return code asks the engine to call the block again next frame. The input is cleared at
    // the same time, so those later calls are seen as waiting and not as a new request.
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_FALSE(block->IsInputActive(0));
    EXPECT_EQ(g_BinkRequested, BinkRequest::FromScript);
    EXPECT_EQ(g_BinkName, "CI_Harbour.bik");
    EXPECT_EQ(g_BinkGain, 1.0f) << "held to 0..1";
    EXPECT_TRUE(g_GameOptions.IsCinematicUnlocked("CI_Harbour.bik"));
    // No line break yet: the text stays open until playback ends, and the "done" checked at the
    // end completes it.
    EXPECT_EQ(debugger.Take(), "  Starting cinematic playback 'CI_Harbour.bik'...");

    // A second request fails and leaves the first one alone.
    CKBehavior *second = blocks.Make(FillBehaviorPlayBinkDecl);
    SetText(second, 0, "CI_Storm.bik");
    // The request is still pending from the first block, so the second must return the error
    // without overwriting the name. The refusal appears in the log twice, once plainly and once as
    // an assert, and beeps once.
    EXPECT_EQ(Step(second, 0), 0xA008);
    EXPECT_EQ(g_BinkName, "CI_Harbour.bik");
    EXPECT_EQ(debugger.Take(), "Bink was requested while a bink was already requested\n"
                               "Assert: Bink was requested while a bink was already requested\n");
    EXPECT_EQ(context.GetBeepCount(), 1);

    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(Step(block), CKBR_ACTIVATENEXTFRAME) << "waits while the player plays";
    EXPECT_EQ(FiredOutput(block), -1);
    // The test plays the part of the player here: resetting the request is the signal the waiting
    // block looks for at each step.
    g_BinkRequested = BinkRequest::None; // the player is done
    EXPECT_EQ(Step(block), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_EQ(debugger.Take(), "done\n");
}

TEST_F(GameStateBlockTest, PlayBinkOutsideThePlayerGoesOnAtOnce) {
    DocumentsInFolder documents(folder);
    debugger.Take();
    g_IsInPlayerMode = false;
    CKBehavior *block = blocks.Make(FillBehaviorPlayBinkDecl);
    SetText(block, 0, "CI_Storm.bik");
    float gain = -2.0f;
    block->GetInputParameter(1)->SetValue(&gain, sizeof gain);
    Step(block, 0);
    // A gain of -2 is raised to 0, the lower end of the range whose upper end the previous test
    // checks.
    EXPECT_EQ(g_BinkGain, 0.0f);
    // Nobody resets the request in between. Outside player mode the block finishes on its second
    // call and clears the request itself, or the next film would be refused as already requested.
    EXPECT_EQ(Step(block), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_EQ(g_BinkRequested, BinkRequest::None);
    EXPECT_EQ(debugger.Take(), "  Starting cinematic playback 'CI_Storm.bik'...done\n");
}

TEST_F(GameStateBlockTest, SoundDebugSwitchesOnAndOffOffLast) {
    CKBehavior *block = blocks.Make(FillBehaviorActivateSoundDebugDecl);
    Step(block, 0);
    EXPECT_TRUE(g_SoundDebug);
    // Turns On active by hand while the next step activates Off, so both inputs are on in a single
    // call. Off is handled last and wins, and both inputs must be cleared, or the leftover On
    // would switch the debug output back on.
    block->ActivateInput(0);
    Step(block, 1);
    EXPECT_FALSE(g_SoundDebug);
    EXPECT_FALSE(block->IsInputActive(0));
    EXPECT_FALSE(block->IsInputActive(1));
}

TEST_F(GameStateBlockTest, HasObjectInHandComparesIgnoringCaseOnEveryCall) {
    CKBehavior *hand = blocks.Make(FillBehaviorHasObjectInHandDecl);
    SetText(hand, 0, "key");
    Step(hand); // no input needed
    EXPECT_EQ(FiredOutput(hand), 2);
    // The stored name is "Key" while the block asks for "key", so the match below depends on
    // ignoring case.
    g_ArrayManager.SetItemState("Key", 1, false);
    g_InventoryManager.Init();
    g_InventoryManager.SetCurrentItem("Key");
    Step(hand);
    EXPECT_EQ(FiredOutput(hand), 0);
    // An item is still held but under another name, which picks the second output. The input is
    // active this time, and the block must clear it even though it does not need it to run.
    SetText(hand, 0, "lantern");
    Step(hand, 0);
    EXPECT_EQ(FiredOutput(hand), 1);
    EXPECT_FALSE(hand->IsInputActive(0));
    SetText(hand, 0, "");
    Step(hand);
    EXPECT_EQ(FiredOutput(hand), 1);

    CKBehavior *deselect = blocks.Make(FillBehaviorDeselectCurrentItemDecl);
    Step(deselect, 0);
    EXPECT_EQ(FiredOutput(deselect), 0);
    // With nothing selected the manager returns a null name, so code that compares the name has to
    // test for null first. The last step shows the block doing so and falling back to the third
    // output.
    EXPECT_EQ(g_InventoryManager.GetCurrentItemName(), nullptr);
    Step(hand);
    EXPECT_EQ(FiredOutput(hand), 2);
}

} // namespace
