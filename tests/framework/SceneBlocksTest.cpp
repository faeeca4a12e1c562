/*
 * Checks five scene blocks: their declarations against literal tables, and their behaviour by
 * stepping them by hand in a context built for the test. The shared fixture writes small game
 * tables and compositions to a temporary folder, makes that the current folder and points the
 * plugin's globals at its own context. A block is started by stepping it with an input number and
 * then stepped without one until it returns CKBR_OK. Where a scene change is involved, each frame
 * also advances the global scene manager and the fade. The fixture must be set up before a block
 * is made, because the blocks work through those globals.
 */
#include "BlockHarness.h"
#include "TableFixtures.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/Orrun.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/SceneManager.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/interface/FadeManager.h"
#include "plugin/tables/ArrayManager.h"
#include "support/Capture.h"
#include "support/GameTables.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include "engine/CKAnimation.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKCharacter.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTimeManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace {

using namespace block_harness;
using testing_support::CurrentFolder;
using testing_support::DebugCapture;
using testing_support::TempFolder;

TEST(SceneBlocks, DeclarationsAreExact) {
    // Rows are written out as literals rather than taken from the blocks, so a changed GUID, name,
    // default or parameter order fails here. The order matters to the other tests too: they
    // address inputs, outputs and parameters by index, such as input 1 for "Unload".
    const Declaration declarations[] = {
        {FillBehaviorGotoSceneDecl,
         "GotoScene",
         {0x18e65ee8, 0x3dba798a},
         "Morvane/Base",
         CKCID_BEOBJECT,
         "Go to the scene (warning: takes more than 1 frame)",
         {"In"},
         {"Scene Loaded", "Scene Ready"},
         {{"Scene number", CKPGUID_INT, "0"},
          {"FadeIn/Out", CKPGUID_BOOL, "FALSE"},
          {"Also fade music?", CKPGUID_BOOL, "FALSE"}},
         {},
         {{"", CKPGUID_BOOL, "FALSE"}}},
        {FillBehaviorSceneBootDecl,
         "SceneBoot",
         {0x0ed04617, 0x15295888},
         "Morvane/Game system",
         CKCID_BEOBJECT,
         "SceneBoot Block",
         {"Start"},
         {"Ok"},
         {},
         {{"Nirel", CKPGUID_CHARACTER, nullptr},
          {"Nirel Head", CKPGUID_3DENTITY, nullptr},
          {"Nirel Right Hand", CKPGUID_3DENTITY, nullptr},
          {"Nirel Left Hand", CKPGUID_3DENTITY, nullptr},
          {"Nirel Right Foot", CKPGUID_3DENTITY, nullptr},
          {"Nirel Left Foot", CKPGUID_3DENTITY, nullptr},
          {"g_SceneNumber", CKPGUID_INT, nullptr},
          {"g_LastSceneNumber", CKPGUID_INT, nullptr},
          {"Orrun", CKPGUID_CHARACTER, nullptr}}},
        {FillBehaviorNmoLoadDecl,
         "NmoLoad",
         {0x77ce31fb, 0x3ef52a93},
         "Morvane/ZPosthume",
         CKCID_BEOBJECT,
         "Dynamic load a NMO file",
         {"Load", "Unload"},
         {"Loaded", "Unloaded"},
         {{"File", CKPGUID_STRING, nullptr}},
         {{"Loaded Objects", CKPGUID_OBJECTARRAY, nullptr}},
         {},
         0,
         CK_BEHAVIORPROTOTYPE_NORMAL,
         "Nmo Load"},
        {FillBehaviorMegaScriptActiverDecl,
         "MegaScriptActiver",
         {0x5f1913f5, 0x6e5d5ed5},
         "Morvane/Cutscenes",
         CKCID_BEOBJECT,
         "Activate or deactivate a script in ALL scene",
         {"In"},
         {"Out"},
         {{"Script", CKPGUID_SCRIPT, nullptr}, {"Active / Deactivate", CKPGUID_BOOL, "TRUE"}},
         {}},
        {FillBehaviorMegaScriptManagerDecl,
         "MegaScriptManager",
         {0x40e90065, 0x0ead3eb7},
         "Morvane/Cutscenes",
         CKCID_BEOBJECT,
         "Drop this on a multi-scene script",
         {},
         {},
         {},
         {}},
    };
    for (const Declaration &expected : declarations)
        ExpectDeclaration(expected);
    // These blocks do part of their work in engine callbacks, so their prototypes must ask for the
    // whole behaviour message mask. The tests below send such messages directly with
    // CallCallbackFunction and would not notice a mask that is too narrow.
    for (auto fill :
         {FillBehaviorSceneBootDecl, FillBehaviorNmoLoadDecl, FillBehaviorMegaScriptManagerDecl}) {
        // The fill function hands over a new declaration, and the unique_ptr frees it at the end
        // of the turn.
        std::unique_ptr<CKObjectDeclaration> od(fill());
        EXPECT_EQ(od->GetProto()->GetBehaviorCallbackMask(), CKCB_BEHAVIORALL) << od->GetName();
    }
    std::unique_ptr<CKObjectDeclaration> manager(FillBehaviorMegaScriptManagerDecl());
    // The manager has no function to run per frame; what it does to its script happens through
    // callbacks alone.
    EXPECT_EQ(manager->GetProto()->GetFunction(), nullptr);
}

// Both scenes belong to the area Town, so one composition, Cmo/Town.cmo, serves them both.
constexpr std::string_view kTables = R"(area Town
scene 21030 0 Town 10
scene 21031 0 Town 10
)";

// The numbers in the nested "objects" lists are ids from this same text: Scene21030 holds object
// 1, its camera, and Scene21031 holds object 2.
constexpr const char *kTown = R"({"format": "morvane-composition", "version": 1, "objects": [
  {"id": 1, "class": "Camera", "name": "Camera21030"},
  {"id": 2, "class": "Camera", "name": "Camera21031"},
  {"id": 3, "class": "Scene", "name": "Scene21030", "objects": [1]},
  {"id": 4, "class": "Scene", "name": "Scene21031", "objects": [2]}
]})";

// Two objects and no scene, which is why the NmoLoad tests expect a list of exactly two ids.
constexpr const char *kProps = R"({"format": "morvane-composition", "version": 1, "objects": [
  {"id": 1, "class": "Group", "name": "Crate"},
  {"id": 2, "class": "Group", "name": "Barrel"}
]})";

class SceneBlockTest : public testing::Test {
protected:
    // The order matters: the level and the game tables exist and the files are written before
    // g_ArrayManager.Init() runs, and g_NemoContext already points to this context by then.
    void SetUp() override {
        m_Render = m_Context.GetRenderManager()->CreateRenderContext(800, 600);
        m_Level = static_cast<CKLevel *>(m_Context.CreateObject(CKCID_LEVEL, "Level"));
        m_Context.SetCurrentLevel(m_Level);
        testing_support::CreateGameTables(m_Context);
        g_NemoContext = &m_Context;
        const auto tables = table_fixtures::GlobalListsBytes(kTables);
        m_Folder.Write("Data/GlobalLists.dat", std::string(tables.begin(), tables.end()));
        m_Folder.Write("Cmo/Town.cmo", kTown);
        m_Folder.Write("Cmo/Props.cmo", kProps);
        g_ArrayManager.Init();
        // A fixed 125 ms step makes fades last the same number of frames on every run, whatever
        // the speed of the machine.
        m_Context.GetTimeManager()->SetLastDeltaTime(125.0f);
        // Throws away what the set-up printed, so that a later Take() returns only the text of the
        // test itself.
        m_Debug.Take();
    }
    // One frame: the block, then the game's scene step and fade check.
    int Frame(CKBehavior *block, int input = -1) {
        // The block runs before the manager, so it sees the state the previous frame left. Its
        // result is kept and returned after the other two steps, which cannot change it.
        const int result = Step(block, input);
        g_SceneManager.Process();
        g_FadeManager.CheckFinished();
        return result;
    }

    // Member order is part of the set-up. m_Current needs the folder's path, and blocks needs the
    // context. Destruction runs backwards, so the globals guard goes first, while m_Context still
    // exists, and the folder goes last.
    TempFolder m_Folder;
    CurrentFolder m_Current{m_Folder.Path()};
    DebugCapture m_Debug;
    CKContext m_Context;
    CKRenderContext *m_Render = nullptr;
    CKLevel *m_Level = nullptr;
    Blocks blocks{m_Context};
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST_F(SceneBlockTest, GotoSceneReportsLoadedThenReadyOnLaterFrames) {
    CKBehavior *block = blocks.Make(FillBehaviorGotoSceneDecl);
    SetInt(block, 0, 21030);
    // Holds one entry per frame, with -1 for a frame in which no output fired. The order of the
    // two outputs can then be checked after the loop.
    std::vector<int> fired;
    int frames = 0;
    // Without a fade the warp happens within this first frame, so the scene number is already the
    // new one on the next line.
    int result = Frame(block, 0);
    EXPECT_EQ(g_SceneNumber, 21030);
    while (true) {
        fired.push_back(FiredOutput(block));
        EXPECT_NE(fired.back(), -2);
        if (result == CKBR_OK)
            break;
        // The bound turns a block that never returns CKBR_OK into a failure instead of an endless
        // loop.
        ASSERT_LT(++frames, 30);
        result = Frame(block);
    }
    // Loaded once, ready once, on different frames, ready last.
    EXPECT_EQ(std::count(fired.begin(), fired.end(), 0), 1);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), 1), 1);
    // The loop stops at the call that returned CKBR_OK, so this also shows that the block ends on
    // the same call that fires "Scene Ready".
    EXPECT_EQ(fired.back(), 1);
    EXPECT_FALSE(g_SceneManager.IsChangingScene());
    // The log gives the file name in lower case, although both the table and the file on disk
    // spell it "Town".
    const std::string log = m_Debug.Take();
    EXPECT_NE(log.find("Loaded 'town.cmo'"), std::string::npos) << log;
}

TEST_F(SceneBlockTest, GotoSceneStartedDuringAChangeWaitsThenRequestsItsScene) {
    // Started on the manager itself, so the block finds a change under way that is not its own.
    g_SceneManager.StartSceneChange(21030);
    CKBehavior *block = blocks.Make(FillBehaviorGotoSceneDecl);
    SetInt(block, 0, 21031);
    EXPECT_EQ(Frame(block, 0), CKBR_ACTIVATENEXTFRAME);
    // The block keeps its input active as the sign that its request is still waiting. The loop
    // below relies on this to find the frame in which the request goes out.
    EXPECT_TRUE(block->IsInputActive(0));
    EXPECT_EQ(FiredOutput(block), -1);
    int frames = 0;
    while (block->IsInputActive(0)) {
        // Until then the block must leave the first change alone: the scene number stays 21030 and
        // no output fires, so a script cannot mistake the first scene's load for its own.
        EXPECT_EQ(g_SceneNumber, 21030);
        EXPECT_EQ(FiredOutput(block), -1);
        ASSERT_LT(++frames, 30);
        Frame(block);
    }
    // The request went out once the first change had ended.
    EXPECT_EQ(g_SceneNumber, 21031);
    EXPECT_EQ(g_LastSceneNumber, 21030);
    // The frame that ended the loop above also made the request, so its output is the first to be
    // recorded.
    std::vector<int> fired{FiredOutput(block)};
    while (Frame(block) != CKBR_OK) {
        fired.push_back(FiredOutput(block));
        // The counter runs on from the first loop, so 60 is the limit for the waiting and the
        // second change together.
        ASSERT_LT(++frames, 60);
    }
    // The loop leaves on CKBR_OK before it records that frame, so the last output is added here.
    fired.push_back(FiredOutput(block));
    EXPECT_EQ(std::count(fired.begin(), fired.end(), 0), 1);
    EXPECT_EQ(fired.back(), 1);
}

TEST_F(SceneBlockTest, GotoSceneWithTwoParametersFadesWithoutTheMusic) {
    CKBehavior *older = blocks.Make(FillBehaviorGotoSceneDecl);
    SetInt(older, 0, 21030);
    SetInt(older, 1, 1);
    SetInt(older, 2, 1);
    // Taking the third input away leaves a block with just the scene number and the fade. The
    // value set for the music goes with the parameter, so the block has to do without it.
    m_Context.DestroyObject(older->RemoveInputParameter(2));
    // Set to true beforehand, so the false expected below can come only from the block's own
    // request.
    g_FadeManager.SetFadeMusic(true);
    Frame(older, 0);
    EXPECT_FALSE(g_FadeManager.IsFadeMusic());
    // Runs the first change until the block has finished. A block that neither runs again nor has
    // a change in progress would never get there, and the assertion stops the test in that case.
    while (Frame(older) != CKBR_OK)
        ASSERT_TRUE(g_SceneManager.IsChangingScene() || older->WillRunNextFrame());

    CKBehavior *current = blocks.Make(FillBehaviorGotoSceneDecl);
    SetInt(current, 0, 21031);
    SetInt(current, 1, 1);
    SetInt(current, 2, 1);
    Frame(current, 0);
    // The new block may find the older change still fading in and wait with its input active. If
    // the request goes out at once, the loop has nothing to do.
    for (int frames = 0; current->IsInputActive(0); ++frames) {
        ASSERT_LT(frames, 30);
        Frame(current);
    }
    EXPECT_TRUE(g_FadeManager.IsFadeMusic());
}

class NmoLoadTest : public SceneBlockTest {
protected:
    // Returns a copy of the ids in "Loaded Objects", so a caller can keep the list of one load
    // after the next load has replaced it.
    std::vector<CK_ID> Listed(CKBehavior *block) { return block->GetOutputParameter(0)->GetObjectArray(); }
    // The change count shows that the list was written again even when its content is the same,
    // for example an empty list over an empty one.
    unsigned Changes(CKBehavior *block) { return block->GetOutputParameter(0)->GetChangeCount(); }
};

TEST_F(NmoLoadTest, LoadTwiceDestroysTheFirstLoadAndUnloadDestroysTheSecond) {
    CKBehavior *block = blocks.Make(FillBehaviorNmoLoadDecl);
    SetText(block, 0, "Props.cmo");
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 0);
    const std::vector<CK_ID> first = Listed(block);
    ASSERT_EQ(first.size(), 2u);
    // A second load without an unload between them: the block has to destroy the earlier objects
    // itself, or they would stay in the context with nothing listing them.
    Step(block, 0);
    // Ids are looked up instead of keeping pointers, because a pointer to a destroyed object could
    // not be tested.
    for (CK_ID id : first)
        EXPECT_EQ(m_Context.GetObject(id), nullptr);
    const std::vector<CK_ID> second = Listed(block);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_NE(m_Context.GetObject(second[0]), nullptr);
    Step(block, 1);
    EXPECT_EQ(FiredOutput(block), 1);
    EXPECT_TRUE(Listed(block).empty());
    for (CK_ID id : second)
        EXPECT_EQ(m_Context.GetObject(id), nullptr);
}

TEST_F(NmoLoadTest, AFailedLoadEmptiesTheListFiresNothingAndStillSignals) {
    CKBehavior *block = blocks.Make(FillBehaviorNmoLoadDecl);
    SetText(block, 0, "Props.cmo");
    Step(block, 0);
    const CK_ID earlier = Listed(block).at(0);
    // A missing file, paths that climb out of the folder, absolute paths with either slash, a
    // drive letter and an empty name. Seen from the Cmo folder, "../Cmo/Props.cmo" leads back to a
    // file that exists, so its failure comes from the form of the path and not from an absent
    // file.
    for (const char *file : {"Missing.cmo", "../Cmo/Props.cmo", "/etc/passwd", "Sub\\..\\..\\Props.cmo",
                             "C:\\Props.cmo", "\\Props.cmo", ""}) {
        // Read again for each name. From the second name on the list is already empty, and the
        // block must still write it once so that whatever watches the parameter is told.
        const unsigned before = Changes(block);
        SetText(block, 0, file);
        EXPECT_EQ(Step(block, 0), CKBR_OK) << file;
        // A failed load has no output of its own: the block returns CKBR_OK, and a script sees
        // neither "Loaded" nor "Unloaded".
        EXPECT_EQ(FiredOutput(block), -1) << file;
        EXPECT_TRUE(Listed(block).empty()) << file;
        EXPECT_EQ(Changes(block), before + 1) << file;
        // Take() also empties the capture, so the message found belongs to this name and not to an
        // earlier one.
        EXPECT_NE(m_Debug.Take().find("NmoLoad: Could not load file 'cmo\\"), std::string::npos) << file;
    }
    // The objects of the last good load are gone although nothing replaced them: failing to load
    // does not keep the old ones.
    EXPECT_EQ(m_Context.GetObject(earlier), nullptr);
}

TEST_F(NmoLoadTest, AfterAnEngineResetTheListIsEmptyAndUnloadDestroysNothing) {
    CKBehavior *block = blocks.Make(FillBehaviorNmoLoadDecl);
    SetText(block, 0, "Props.cmo");
    Step(block, 0);
    const std::vector<CK_ID> loaded = Listed(block);
    const unsigned before = Changes(block);
    // On a reset the block forgets its list without destroying the objects. The unload that
    // follows therefore has nothing to destroy, yet still fires "Unloaded", so a script waiting
    // for it goes on.
    block->CallCallbackFunction(CKM_BEHAVIORRESET);
    EXPECT_TRUE(Listed(block).empty());
    EXPECT_EQ(Changes(block), before + 1);
    EXPECT_NE(m_Context.GetObject(loaded[0]), nullptr);
    Step(block, 1);
    EXPECT_EQ(FiredOutput(block), 1);
    EXPECT_NE(m_Context.GetObject(loaded[0]), nullptr);
}

class MegaScriptTest : public SceneBlockTest {
protected:
    // A level object with a script holding MegaScriptManager and a block that
    // runs for the given number of frames.
    CKBehavior *MultiSceneScript(int frames) {
        auto *owner = static_cast<CKBeObject *>(m_Context.CreateObject(CKCID_GROUP, "Cutscene"));
        m_Scene = static_cast<CKScene *>(m_Context.CreateObject(CKCID_SCENE, "Scene21030"));
        m_Level->AddScene(m_Scene);
        auto *script = static_cast<CKBehavior *>(m_Context.CreateObject(CKCID_BEHAVIOR, "Multi"));
        script->SetFlags(script->GetFlags() | CKBEHAVIOR_SCRIPT);
        script->AddInput("Start");
        // The counter is static because the runner's function is a lambda without captures, which
        // cannot carry the number itself.
        s_FramesLeft = frames;
        auto *runner = static_cast<CKBehavior *>(m_Context.CreateObject(CKCID_BEHAVIOR, "Runner"));
        runner->AddInput("In");
        runner->SetFunction([](const CKBehaviorContext &context) {
            // The runner takes its input back at once; after that its return value decides whether
            // it runs on.
            context.Behavior->ActivateInput(0, false);
            // The count drops before the comparison: 3 becomes 2 and 1, which ask for another
            // frame, then 0, which ends the runner after three frames.
            return int(--s_FramesLeft > 0 ? CKBR_ACTIVATENEXTFRAME : CKBR_OK);
        });
        script->AddSubBehavior(runner);
        // The link starts at the script's own input 0, so starting the script starts the runner.
        script->AddLink(script, 0, runner, 0);
        // The declaration is kept in a member so that the prototype the manager was made from
        // lives as long as the test.
        m_Declaration.reset(FillBehaviorMegaScriptManagerDecl());
        m_Manager = static_cast<CKBehavior *>(m_Context.CreateObject(CKCID_BEHAVIOR, "MegaScriptManager"));
        m_Manager->InitFromPrototype(m_Declaration->GetProto());
        script->AddSubBehavior(m_Manager);
        owner->AddScript(script);
        m_Scene->AddObjectToScene(owner);
        m_Level->LaunchScene(m_Scene);
        m_Context.Play();
        return script;
    }
    static int s_FramesLeft;
    std::unique_ptr<CKObjectDeclaration> m_Declaration;
    CKBehavior *m_Manager = nullptr;
    CKScene *m_Scene = nullptr;
};
int MegaScriptTest::s_FramesLeft = 0;

TEST_F(MegaScriptTest, ManagerKeepsItsScriptOffAndActiverRunsItToItsEnd) {
    CKBehavior *script = MultiSceneScript(3);
    ASSERT_TRUE(script->IsActive());
    // The script is switched on again before each message, so each of the three has to switch it
    // off by itself.
    for (CKDWORD message : {CKM_BEHAVIORLOAD, CKM_BEHAVIORRESET, CKM_BEHAVIORATTACH}) {
        script->Activate(true);
        m_Manager->CallCallbackFunction(message);
        EXPECT_FALSE(script->IsActive()) << message;
        EXPECT_EQ(m_Scene->GetObjectFlags(script), 0x10u);
    }
    script->Activate(true);
    // A pause must leave a running script alone, while detaching the manager switches it off.
    m_Manager->CallCallbackFunction(CKM_BEHAVIORPAUSE);
    EXPECT_TRUE(script->IsActive());
    m_Manager->CallCallbackFunction(CKM_BEHAVIORDETACH);
    EXPECT_FALSE(script->IsActive());

    CKBehavior *activer = blocks.Make(FillBehaviorMegaScriptActiverDecl);
    activer->GetInputParameter(0)->SetValueObject(script);
    // The first call only starts the script and asks for another frame. The later calls watch it
    // and fire the output once it has stopped.
    EXPECT_EQ(Step(activer, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(script->IsActive());
    // The scene's flags for the script move with its state: 0x10 while the manager holds it off, 1
    // once the activer has switched it on.
    EXPECT_EQ(m_Scene->GetObjectFlags(script), 1u);
    int frames = 0;
    while (Step(activer) == CKBR_ACTIVATENEXTFRAME) {
        EXPECT_EQ(FiredOutput(activer), -1);
        // The script advances in the engine's own step. Without it the activer would wait until
        // the frame limit.
        m_Context.Process();
        ASSERT_LT(++frames, 20);
    }
    EXPECT_EQ(FiredOutput(activer), 0);
    EXPECT_FALSE(script->IsActive());
    // Zero shows that the runner used up its three frames, so the script ended by itself and was
    // not cut short by the activer.
    EXPECT_EQ(s_FramesLeft, 0);
}

TEST_F(MegaScriptTest, ActiverWithFalseOrWithoutAScriptFiresOnItsNextCall) {
    // With 100 frames to go the script could not reach its end within this test, so the activer's
    // quick finish is not due to that.
    CKBehavior *script = MultiSceneScript(100);
    CKBehavior *activer = blocks.Make(FillBehaviorMegaScriptActiverDecl);
    activer->GetInputParameter(0)->SetValueObject(script);
    SetInt(activer, 1, 0);
    EXPECT_EQ(Step(activer, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_FALSE(script->IsActive());
    EXPECT_EQ(Step(activer), CKBR_OK);
    EXPECT_EQ(FiredOutput(activer), 0);

    // Here the script parameter is left empty. The block must take the same two calls as before
    // instead of waiting for a script that is not there.
    CKBehavior *empty = blocks.Make(FillBehaviorMegaScriptActiverDecl);
    EXPECT_EQ(Step(empty, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(Step(empty), CKBR_OK);
    EXPECT_EQ(FiredOutput(empty), 0);
}

TEST_F(SceneBlockTest, SceneBootMigratesAttributesAndPublishesTheScenesEveryFrame) {
    CKAttributeManager *attributes = m_Context.GetAttributeManager();
    g_AttributeManager = attributes;
    // The holder gets the attribute under its old name. The block's first call must carry it over
    // to the V2 type and remove the old name, so objects from compositions with the old type keep
    // their attribute.
    const CKAttributeType old =
        attributes->RegisterNewAttributeType("Shadow Caster Receiver", CKPGUID_NONE, CKCID_BEOBJECT, 0);
    auto *holder = static_cast<CKBeObject *>(m_Context.CreateObject(CKCID_GROUP, "Wall"));
    holder->SetAttribute(old);

    CKBehavior *block = blocks.Make(FillBehaviorSceneBootDecl);
    g_SceneNumber = 21030;
    g_LastSceneNumber = 21040;
    // The block asks for another frame on every call, but "Ok" fires on the first one alone: the
    // second call below returns the same result with no output.
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(FiredOutput(block), 0);
    const CKAttributeType migrated = attributes->GetAttributeTypeByName("Shadow Caster Receiver V2");
    // Stops here if the type is missing, because the number is used as an index in the lines that
    // follow.
    ASSERT_GE(migrated, 0);
    EXPECT_TRUE(holder->HasAttribute(migrated));
    EXPECT_EQ(attributes->GetAttributeTypeByName("Shadow Caster Receiver"), -1);
    EXPECT_STREQ(attributes->GetCategoryName(attributes->GetAttributeCategory(migrated)), "Morvane");
    EXPECT_EQ(attributes->GetAttributeFlags(migrated), 0x20u);
    EXPECT_EQ(OutInt(block, 6), 21030);
    EXPECT_EQ(OutInt(block, 7), 21040);
    EXPECT_EQ(block->GetOutputParameterObject(8), nullptr);

    // The second call gets no input and must still publish the new number, so scripts can read the
    // output in any frame.
    g_SceneNumber = 21031;
    EXPECT_EQ(Step(block), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(FiredOutput(block), -1);
    EXPECT_EQ(OutInt(block, 6), 21031);
    // The companion's character once it exists, and none again after it.
    auto *dog = static_cast<CKCharacter *>(m_Context.CreateObject(CKCID_CHARACTER, "Orrun"));
    {
        // The companion lives only in this block. While it exists its character appears on output
        // 8; once it is destroyed the next step must publish null and not the old pointer.
        COrrun companion;
        companion.SetCharacterObject(dog);
        Step(block);
        EXPECT_EQ(block->GetOutputParameterObject(8), dog);
    }
    Step(block);
    EXPECT_EQ(block->GetOutputParameterObject(8), nullptr);

    // The heroine and her body parts, by their bones' names.
    auto *heroine = static_cast<CKCharacter *>(m_Context.CreateObject(CKCID_CHARACTER, "Nirel"));
    // Same order as outputs 1 to 5 of the declaration. For example, index 1, "Bip01 R Hand", must
    // arrive at output 2, "Nirel Right Hand".
    const char *bones[] = {"Bip01 Head", "Bip01 R Hand", "Bip01 L Hand", "Bip01 R Foot", "Bip01 L Foot"};
    std::vector<CKBodyPart *> parts;
    for (const char *bone : bones) {
        parts.push_back(static_cast<CKBodyPart *>(m_Context.CreateObject(CKCID_BODYPART, bone)));
        heroine->AddBodyPart(parts.back());
    }
    g_Nirelia.AttachCharacter(heroine);
    Step(block);
    EXPECT_EQ(block->GetOutputParameterObject(0), heroine);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(block->GetOutputParameterObject(1 + i), parts[static_cast<std::size_t>(i)]) << bones[i];
    g_AttributeManager = nullptr;
}

TEST_F(SceneBlockTest, SceneBootPreSaveDestroysOnlyTheAnimationsTheGameLoaded) {
    CKObject *loaded = m_Context.CreateObject(CKCID_KEYEDANIMATION, "walk");
    // Apart from their names, the two animations differ in this non-null app data, which marks the
    // one the game loaded. The value is a mark and does not point to anything.
    loaded->SetAppData(reinterpret_cast<void *>(1));
    CKObject *authored = m_Context.CreateObject(CKCID_KEYEDANIMATION, "door");
    const CK_ID loadedId = loaded->GetID();
    CKBehavior *block = blocks.Make(FillBehaviorSceneBootDecl);
    // Loading must leave the marked animation alone; it is removed only when the composition is
    // about to be saved.
    block->CallCallbackFunction(CKM_BEHAVIORLOAD);
    EXPECT_NE(m_Context.GetObject(loadedId), nullptr);
    block->CallCallbackFunction(CKM_BEHAVIORPRESAVE);
    EXPECT_EQ(m_Context.GetObject(loadedId), nullptr);
    EXPECT_EQ(m_Context.GetObject(authored->GetID()), authored);
}

// Saving a composition that holds the boot block cleans it on the way: the
// particle systems are switched on and the object animations no keyed
// animation lists are dropped, from the file as from the context.
TEST_F(SceneBlockTest, SavingWithSceneBootCleansTheComposition) {
    auto *particles =
        static_cast<CKBehavior *>(m_Context.CreateObject(CKCID_BEHAVIOR, "Snow ParticleSystem"));
    // Seventeen parameters make index 16 the last one, which is the one the saving must set to 1.
    for (int i = 0; i < 17; ++i)
        particles->CreateLocalParameter("p", CKPGUID_INT);
    auto *keyed = static_cast<CKKeyedAnimation *>(m_Context.CreateObject(CKCID_KEYEDANIMATION, "Open"));
    auto *used = static_cast<CKObjectAnimation *>(m_Context.CreateObject(CKCID_OBJECTANIMATION, "Used"));
    keyed->AddAnimation(used);
    // One orphan is created and listed before the block and the other after it, so both must be
    // dropped wherever they stand relative to the block that does the cleaning.
    CKObject *before = m_Context.CreateObject(CKCID_OBJECTANIMATION, "Orphan before");
    CKBehavior *block = blocks.Make(FillBehaviorSceneBootDecl);
    CKObject *after = m_Context.CreateObject(CKCID_OBJECTANIMATION, "Orphan after");
    const std::vector<CKObject *> objects{before, block->GetOwnerScript(), block, particles, keyed, used,
                                          after};
    // Empties the capture, since the whole text is compared at the end and not searched.
    m_Debug.Take();

    // Saving destroys the two orphans while their pointers are still in the list, so nothing below
    // may use before or after.
    const nlohmann::json saved = nlohmann::json::parse(m_Context.SaveToText(objects));
    std::vector<std::string> names;
    for (const auto &entry : saved["objects"])
        names.push_back(entry.value("name", ""));
    EXPECT_EQ(names,
              (std::vector<std::string>{"Script01", "SceneBoot", "Snow ParticleSystem", "Open", "Used"}));
    int on = 0;
    particles->GetLocalParameterValue(16, &on);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(m_Debug.Take(), "Warning: Destroyed 2 useless object animation in this CMO\n");
}

} // namespace
