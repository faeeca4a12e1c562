/*
 * Drives a scene manager frame by frame through its changes, from the request and the warp to
 * loading, activating, setting up and the final fade, and checks phase, scene number, camera,
 * render options, fog and log after chosen steps. A step runs the manager and then the fade check,
 * so a fade that reaches its end in one step is acted on in the next. The tables give areas with a
 * composition, without a file, and with a file that lacks the scene, which covers the failing
 * paths. A derived fixture boots the game's panels as well and checks what a change closes, ends
 * or keeps when a scene is left.
 */
#include "plugin/framework/SceneManager.h"

#include "TableFixtures.h"
#include "engine/CKAll.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTimeManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/core/Globals.h"
#include "plugin/dialogue/Dialog.h"
#include "plugin/dialogue/DialogCondition.h"
#include "plugin/dialogue/DialogReactor.h"
#include "plugin/framework/HostInterface.h"
#include "plugin/framework/PreloadManager.h"
#include "plugin/framework/UserInputManager.h"
#include "plugin/interface/CellphoneManager.h"
#include "plugin/interface/FadeManager.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/NotepadManager.h"
#include "plugin/tables/ArrayManager.h"
#include "support/Capture.h"
#include "support/GameTables.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::CurrentFolder;
using testing_support::DebugCapture;
using testing_support::TempFolder;

namespace {

// The set-up writes a file for Town and for Empty but none for Missing, so scene 21040 is known to
// the tables and cannot be loaded.
constexpr std::string_view kTables = R"(area Town
area Missing
area Empty
scene 21030 0 Town 10
scene 21031 0 Town 10
scene 21040 0 Missing 10
scene 21050 0 Empty 10
)";

// Two scenes, their cameras (one of them outside its scene) and the fog of
// the first.
constexpr const char *kTown = R"({"format": "morvane-composition", "version": 1, "objects": [
  {"id": 1, "class": "Camera", "name": "Camera21030"},
  {"id": 2, "class": "Camera", "name": "Camera21031"},
  {"id": 3, "class": "Scene", "name": "Scene21030", "objects": [1]},
  {"id": 4, "class": "Scene", "name": "Scene21031"},
  {"id": 5, "class": "Data Array", "name": "FogArray",
   "columns": [{"name": "scene", "type": "int"}, {"name": "start", "type": "int"}, {"name": "end", "type": "int"},
               {"name": "r", "type": "int"}, {"name": "g", "type": "int"}, {"name": "b", "type": "int"}],
   "rows": [[21031, 1, 2, 0, 0, 0], [21030, 15, 400, 16, 32, 48]]}
]})";

// A composition that loads without error but has no Scene21050 in it.
constexpr const char *kEmpty = R"({"format": "morvane-composition", "version": 1, "objects": [
  {"id": 1, "class": "Group", "name": "Nothing"}
]})";

// Built from the iterators, so zero bytes inside the table data do not cut the string short.
std::string Bytes(const std::vector<std::uint8_t> &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class SceneManagerTest : public testing::Test {
protected:
    void SetUp() override {
        m_Render = m_Context.GetRenderManager()->CreateRenderContext(800, 600);
        ASSERT_NE(m_Render, nullptr);
        m_Level = static_cast<CKLevel *>(m_Context.CreateObject(CKCID_LEVEL, "Level"));
        m_Context.SetCurrentLevel(m_Level);
        testing_support::CreateGameTables(m_Context);
        g_NemoContext = &m_Context;
        m_Folder.Write("Data/GlobalLists.dat", Bytes(table_fixtures::GlobalListsBytes(kTables)));
        m_Folder.Write("Cmo/Town.cmo", kTown);
        m_Folder.Write("Cmo/Empty.cmo", kEmpty);
        g_ArrayManager.Init();
        // These two cameras belong to the base level and not to a loaded composition: one is for
        // menu scenes, the other is the fallback when a load fails.
        m_Menu = static_cast<CKCamera *>(m_Context.CreateObject(CKCID_CAMERA, "Camera-0003"));
        m_Perspective = static_cast<CKCamera *>(m_Context.CreateObject(CKCID_CAMERA, "Perspective View"));
        m_Context.GetTimeManager()->SetLastDeltaTime(125.0f);
        // Comes after the context, the tables and the cameras are in place; the text printed so
        // far is then dropped so that the tests see their own output.
        m_Manager.Init();
        m_Debug.Take();
    }
    // Runs before the members are destroyed, so a change left halfway is dropped while its context
    // still exists.
    void TearDown() override { m_Manager.OnCKReset(); }
    // One frame: the scene manager's step, then the render's fade check.
    void Step() {
        // The fade check comes second, as in a real frame, so the manager learns of a finished
        // fade one step later.
        m_Manager.Process();
        g_FadeManager.CheckFinished();
    }
    // Steps until the change is over; the number of steps.
    int Finish(int limit = 50) {
        int steps = 0;
        // The limit stops a change that never ends. Callers then notice through the returned count
        // or through IsChangingScene().
        while (m_Manager.IsChangingScene() && steps < limit) {
            Step();
            ++steps;
        }
        return steps;
    }
    CKScene *Scene(const char *name) {
        return static_cast<CKScene *>(m_Context.GetObjectByNameAndClass(name, CKCID_SCENE));
    }

    TempFolder m_Folder;
    CurrentFolder m_Current{m_Folder.Path()};
    DebugCapture m_Debug;
    CKContext m_Context;
    CKRenderContext *m_Render = nullptr;
    CKLevel *m_Level = nullptr;
    CKCamera *m_Menu = nullptr;
    CKCamera *m_Perspective = nullptr;
    // The tests use a manager of their own instead of the global one. Code that reads
    // g_SceneManager does not see it unless a test copies it there.
    CSceneManager m_Manager;
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST(SceneNames, FiveDigitsAndTheSignOfMenuScenes) {
    // The number is padded to five places, and a minus sign takes one of them: -3 gives "-0003"
    // and 5 gives "00005".
    EXPECT_STREQ(SceneObjectName(21030).data(), "Scene21030");
    EXPECT_STREQ(SceneObjectName(-3).data(), "Scene-0003");
    EXPECT_STREQ(SceneCameraName(-3).data(), "Camera-0003");
    EXPECT_STREQ(SceneCameraName(5).data(), "Camera00005");
}

TEST_F(SceneManagerTest, ChangeWithoutFadeStepsThroughEveryPhase) {
    // Gives the warp a scene to leave, so that g_LastSceneNumber and the log have a known value to
    // show.
    g_SceneNumber = 100;
    m_Manager.StartSceneChange(21030);
    // The warp happened inside the request.
    EXPECT_EQ(g_SceneNumber, 21030);
    EXPECT_EQ(g_LastSceneNumber, 100);
    EXPECT_EQ(m_Render->GetCurrentRenderOptions(), kRenderOptionsWarp);
    EXPECT_EQ(m_Debug.Take(), "  Warping from 100 to 21030");
    EXPECT_EQ(m_Manager.GetPhase(), SceneChangePhase::Warped);
    EXPECT_TRUE(m_Manager.IsChangingScene());
    EXPECT_FALSE(m_Manager.IsSceneLoaded());

    using enum SceneChangePhase;
    // One row per step after the warp. Loaded becomes true with the second step and ready with the
    // fifth, one step before the change is over.
    struct After {
        SceneChangePhase phase;
        bool loaded, ready;
    } expected[] = {{Loading, false, false},  {Activating, true, false}, {Loaded, true, false},
                    {SettingUp, true, false}, {Finishing, true, true},   {Idle, true, true}};
    std::string log;
    for (const After &after : expected) {
        Step();
        SCOPED_TRACE(static_cast<int>(after.phase));
        EXPECT_EQ(m_Manager.GetPhase(), after.phase);
        EXPECT_EQ(m_Manager.IsSceneLoaded(), after.loaded);
        EXPECT_EQ(m_Manager.IsSceneReady(), after.ready);
        if (after.phase != Idle) {
            // GetSceneNumber() reads the global manager, so the current state is copied there
            // first. It must answer -1 in every phase but Idle, even though g_SceneNumber already
            // holds the new scene.
            g_SceneManager = m_Manager;
            EXPECT_EQ(GetSceneNumber(), -1);
        }
        log += m_Debug.Take();
    }
    g_SceneManager = m_Manager;
    EXPECT_EQ(GetSceneNumber(), 21030);
    ASSERT_EQ(log.substr(0, 1), ".");
    EXPECT_EQ(log.substr(1, 23), "Loaded 'town.cmo', Time");
    // The marker "..Ok\n" is 5 characters long. The message searched for afterwards must begin 8
    // characters behind it, which is the length of the "Assert: " prefix, so nothing else is
    // printed between the two.
    const std::size_t loaded = log.find("..Ok\n");
    ASSERT_NE(loaded, std::string::npos);
    // Setting up resets the print systems, which this composition lacks.
    EXPECT_EQ(log.find("CFootPrintManager: Cannot find object 'RenderFootPrint'!", loaded + 5),
              loaded + 5 + 8);

    CKScene *scene = Scene("Scene21030");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(m_Manager.GetSceneObject(), scene);
    // Five is the number of objects in kTown, fog array and both scenes included.
    EXPECT_EQ(g_DynamicArray.size(), 5u);
    EXPECT_EQ(m_Level->GetSceneCount(), 2);
    EXPECT_EQ(m_Render->GetAttachedCamera(), m_Context.GetObjectByNameAndClass("Camera21030", CKCID_CAMERA));
    EXPECT_EQ(m_Render->GetCurrentRenderOptions(), kRenderOptionsPlay);
    EXPECT_EQ(m_Render->GetFogMode(), 3);
    EXPECT_EQ(m_Render->GetState(CKRS_FOGENABLE), 1u);
    // The start and end columns hold tenths: 15 becomes 1.5 and 400 becomes 40. The row for 21030
    // is the second one, so it has to be found by scene number and not by position.
    EXPECT_FLOAT_EQ(m_Render->GetFogStart(), 1.5f);
    EXPECT_FLOAT_EQ(m_Render->GetFogEnd(), 40.0f);
    // The colour columns 16, 32 and 48 are 0x10, 0x20 and 0x30, packed in the order red, green,
    // blue.
    EXPECT_EQ(m_Render->GetFogColor(), 0x102030u);
    auto *fog = m_Context.GetObjectByNameAndClass("FogArray", CKCID_DATAARRAY);
    // In the file the scene lists its camera alone, so the array can be in the scene with these
    // flags only because the manager put it there.
    EXPECT_EQ(scene->GetObjectFlags(fog), kSceneObjectFlags);
    EXPECT_EQ(g_ArrayManager.IsSceneVisitedInternal(21030), 1);
    // Reading the flag clears it: the first call reports the load and the second returns false. A
    // caller that needs the answer twice has to keep it.
    EXPECT_TRUE(m_Manager.IsCMOLoaded());
    EXPECT_FALSE(m_Manager.IsCMOLoaded());
    // Leaves a fresh manager in the global, so it keeps no pointer to the scene of a context that
    // is about to go.
    g_SceneManager = CSceneManager();
}

TEST_F(SceneManagerTest, FadedChangeWaitsForTheFadeOutAndFadesInAtTheEnd) {
    m_Manager.StartSceneChange(21030, {.fade = true, .fadeMusic = true});
    EXPECT_EQ(m_Manager.GetFadeState(), SceneFadeState::FadingOut);
    // With a fade the warp is put off until the screen is black, so the scene number is still the
    // one from before the request.
    EXPECT_EQ(g_SceneNumber, -1);
    EXPECT_TRUE(g_FadeManager.IsFadeMusic());
    // 300 ms at 125 ms a frame.
    for (int frame = 0; frame < 2; ++frame) {
        Step();
        EXPECT_EQ(g_SceneNumber, -1);
        EXPECT_EQ(m_Manager.GetPhase(), SceneChangePhase::Warped);
    }
    Step(); // reaches black; the render's check marks the fade finished
    EXPECT_TRUE(g_FadeManager.IsBlack());
    EXPECT_EQ(g_SceneNumber, -1);
    Step();
    EXPECT_EQ(g_SceneNumber, 21030);
    EXPECT_EQ(m_Manager.GetFadeState(), SceneFadeState::FadeInPending);
    // The step that warps also takes the first phase, so no frame is lost between black and
    // loading.
    EXPECT_EQ(m_Manager.GetPhase(), SceneChangePhase::Loading);
    // In the table of the first change test four steps lead from Loading to Finishing; after the
    // fifth the fade-in is running as well.
    for (int frame = 0; frame < 5; ++frame) {
        Step();
    }
    EXPECT_EQ(m_Manager.GetPhase(), SceneChangePhase::Finishing);
    EXPECT_EQ(m_Manager.GetFadeState(), SceneFadeState::FadingIn);
    EXPECT_FALSE(g_FadeManager.IsFinished());
    EXPECT_TRUE(g_FadeManager.IsFadeMusic());
    // 500 ms of fade-in, then one step ends the change.
    EXPECT_EQ(Finish(), 5);
    EXPECT_EQ(m_Manager.GetFadeState(), SceneFadeState::None);
    EXPECT_EQ(g_FadeManager.GetLevel(), 0.0f);
}

TEST_F(SceneManagerTest, FadeRequestOnABlackScreenWarpsAtOnceAndStillFadesIn) {
    // A fade of no duration still needs an update and a check before it counts as black.
    g_FadeManager.FadeOut(0.0f);
    g_FadeManager.Update();
    g_FadeManager.CheckFinished();
    ASSERT_TRUE(g_FadeManager.IsBlack());
    // The screen is already dark, so the warp happens inside the request, as it does without a
    // fade. The fade-in still has to follow, or the new scene would stay hidden.
    m_Manager.StartSceneChange(21030, {.fade = true});
    EXPECT_EQ(g_SceneNumber, 21030);
    EXPECT_EQ(m_Manager.GetFadeState(), SceneFadeState::FadeInPending);
    for (int frame = 0; frame < 6; ++frame) {
        Step();
    }
    EXPECT_EQ(m_Manager.GetFadeState(), SceneFadeState::FadingIn);
    EXPECT_TRUE(m_Manager.IsChangingScene());
    Finish();
    EXPECT_FALSE(m_Manager.IsChangingScene());
}

TEST_F(SceneManagerTest, RequestsDuringAChange) {
    m_Manager.StartSceneChange(21030);
    Step();
    // The scene asked for is the one already on its way, so the request is ignored even with
    // reload set. A second warp would have moved 21030 into g_LastSceneNumber and put the phase
    // back to Warped.
    m_Manager.StartSceneChange(21030, {.reload = true});
    EXPECT_EQ(m_Manager.GetPhase(), SceneChangePhase::Loading);
    EXPECT_EQ(g_LastSceneNumber, -1);
    m_Debug.Take();
    // A different scene is not ignored: the running change is reported as unfinished and replaced
    // at once, and the new request's options take over.
    m_Manager.StartSceneChange(21031, {.restoreCompanion = true});
    EXPECT_EQ(m_Debug.Take(),
              "Assert: CSceneManager::StartSceneChange: error: previous loading wasn't finished\n"
              "  Warping from 21030 to 21031");
    EXPECT_EQ(m_Manager.GetPhase(), SceneChangePhase::Warped);
    EXPECT_TRUE(m_Manager.IsRestoreCompanion());
    Finish();
    EXPECT_EQ(g_SceneNumber, 21031);
}

// A new request restarts the change whatever the fade of the one it cuts
// short: one warp, every phase, the new scene's camera and a visible screen.
TEST_F(SceneManagerTest, RequestDuringEachFadeStateOfAnotherChangeRestartsIt) {
    using enum SceneFadeState;
    // stepsIntoIt counts the steps of the first change before the second request. With a fade, the
    // warp comes in step 4, Finishing is reached in step 8, and the fade-in still runs after step
    // 10.
    struct Case {
        SceneFadeState cutShort;
        int stepsIntoIt;
        bool fade;
    } cases[] = {{None, 1, false},      {None, 1, true},           {FadingOut, 0, false},
                 {FadingOut, 1, true},  {FadeInPending, 4, false}, {FadeInPending, 4, true},
                 {FadingIn, 10, false}, {FadingIn, 10, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.cutShort) << (c.fade ? " fade" : " cut"));
        // Reloading makes each round start from a full load, whatever the round before it left in
        // memory.
        m_Manager.StartSceneChange(21030, {.fade = c.cutShort != None, .reload = true});
        for (int step = 0; step < c.stepsIntoIt; ++step) {
            Step();
        }
        ASSERT_TRUE(m_Manager.IsChangingScene());
        // Confirms that the step count really led to the state this row is about; otherwise the
        // rest would test something else.
        ASSERT_EQ(m_Manager.GetFadeState(), c.cutShort);
        // Drops the first change's output, warp included, so that the count below concerns the
        // second request.
        m_Debug.Take();

        m_Manager.StartSceneChange(21031, {.fade = c.fade});
        Finish();
        const std::string log = m_Debug.Take();
        EXPECT_FALSE(m_Manager.IsChangingScene());
        EXPECT_EQ(g_SceneNumber, 21031);
        // The first and the last match being at the same place means there is no second warp. That
        // there was one at all follows from the scene number checked above.
        EXPECT_EQ(log.find("Warping"), log.rfind("Warping"));
        EXPECT_EQ(m_Render->GetAttachedCamera(),
                  m_Context.GetObjectByNameAndClass("Camera21031", CKCID_CAMERA));
        EXPECT_EQ(m_Render->GetCurrentRenderOptions(), kRenderOptionsPlay);
        EXPECT_EQ(g_FadeManager.GetLevel(), 0.0f);
        EXPECT_EQ(m_Manager.GetFadeState(), None);
    }
}

TEST_F(SceneManagerTest, WarpInALevelWithoutItsOwnSceneGoesOn) {
    if (CKScene *own = m_Level->GetLevelScene()) {
        // The warp must cope with a level that has no scene of its own while a heroine is
        // attached.
        m_Context.DestroyObject(own);
    }
    ASSERT_EQ(m_Level->GetLevelScene(), nullptr);
    g_Nirelia.AttachCharacter(static_cast<CKCharacter *>(m_Context.CreateObject(CKCID_CHARACTER, "Nirelia")));
    m_Manager.StartSceneChange(21030);
    Finish();
    // The global heroine must let go of a character that belongs to this test's context.
    g_Nirelia.AttachCharacter(nullptr);
    EXPECT_EQ(g_SceneNumber, 21030);
    EXPECT_EQ(m_Render->GetCurrentRenderOptions(), kRenderOptionsPlay);
}

TEST_F(SceneManagerTest, ReenteringALoadedSceneReusesItsComposition) {
    m_Manager.StartSceneChange(21030);
    Finish();
    // Uses up the flag the first load set, so a true later on would mean a second load.
    m_Manager.IsCMOLoaded();
    const auto loaded = g_DynamicArray;
    m_Debug.Take();
    m_Manager.StartSceneChange(21031);
    // The composition is already in memory, so the scene is found during the request, before a
    // single step.
    EXPECT_EQ(m_Manager.GetSceneObject(), Scene("Scene21031"));
    Finish();
    EXPECT_EQ(g_DynamicArray, loaded);
    EXPECT_FALSE(m_Manager.IsCMOLoaded());
    EXPECT_FALSE(m_Manager.IsLoadingScreenActive());
    const std::string log = m_Debug.Take();
    EXPECT_EQ(log.find("Loaded"), std::string::npos);
    // The composition's camera of 21031 is not in its scene.
    EXPECT_NE(
        log.find("Assert: CSceneManager: Problem: the camera 'Camera21031' is not present in this scene\n"),
        std::string::npos);
}

TEST_F(SceneManagerTest, ReloadDropsTheLoadedObjectsAndLoadsAgain) {
    m_Manager.StartSceneChange(21030);
    Finish();
    const auto first = g_DynamicArray;
    m_Manager.StartSceneChange(21031, {.reload = true});
    // Without a fade the old objects are destroyed within the request itself, so they are gone
    // before the first step.
    for (std::uint32_t id : first) {
        EXPECT_EQ(m_Context.GetObject(id), nullptr);
    }
    Finish();
    EXPECT_EQ(g_DynamicArray.size(), 5u);
    // The same five objects come back under new ids, so ids and pointers kept from before a reload
    // are no longer valid.
    EXPECT_NE(g_DynamicArray, first);
    EXPECT_TRUE(m_Manager.IsCMOLoaded());
}

TEST_F(SceneManagerTest, SceneMergedInAStayingCompositionIsWarned) {
    // The scene belongs to the base composition, not to the dynamic list.
    auto *scene = static_cast<CKScene *>(m_Context.CreateObject(CKCID_SCENE, "Scene21030"));
    m_Level->AddScene(scene);
    m_Manager.StartSceneChange(21030, {.reload = true});
    Finish();
    EXPECT_NE(m_Debug.Take().find(
                  "Assert: CSceneManager: Warning: the scene 21030 is merged in this CMO:\nNewGame and "
                  "LoadGame won't reset I.C.!\n"),
              std::string::npos);
    EXPECT_EQ(m_Manager.GetSceneObject(), scene);
    // Nothing was loaded: the scene was found in the level, and a reload drops only what the
    // dynamic list holds.
    EXPECT_TRUE(g_DynamicArray.empty());
}

// The merged scene is not loaded again, so its objects are not reset as a
// fresh load would: entering it with its defaults puts back only the objects
// whose flags there ask for a reset at start.
TEST_F(SceneManagerTest, AMergedSceneResetsOnlyWhatItsFlagsAskFor) {
    auto *scene = static_cast<CKScene *>(m_Context.CreateObject(CKCID_SCENE, "Scene21030"));
    m_Level->AddScene(scene);
    auto *door = static_cast<CK3dEntity *>(m_Context.CreateObject(CKCID_3DOBJECT, "Door"));
    auto *lamp = static_cast<CK3dEntity *>(m_Context.CreateObject(CKCID_3DOBJECT, "Lamp"));
    scene->AddObjectToScene(door);
    scene->AddObjectToScene(lamp);
    // Just the door asks for a reset at start. The lamp has initial conditions too, but its flags
    // only ask for activation.
    scene->SetObjectFlags(door, CK_SCENEOBJECT_START_RESET | CK_SCENEOBJECT_IC);
    scene->SetObjectFlags(lamp, CK_SCENEOBJECT_START_ACTIVATE | CK_SCENEOBJECT_IC);
    const VxVector moved(5.0f, 0.0f, 0.0f);
    // Moved after the flags are set, so x = 0 is the initial state and x = 5 the changed one. The
    // door must return to 0 and the lamp must stay at 5.
    door->SetPosition(&moved);
    lamp->SetPosition(&moved);
    m_Manager.StartSceneChange(21030, {.reload = true});
    Finish();
    // The manager's steps do not run the engine's own frame, so the level's pending switch to the
    // new scene is applied by hand.
    m_Level->ApplyNextActiveScene();
    EXPECT_NE(m_Debug.Take().find("NewGame and LoadGame won't reset I.C.!"), std::string::npos);
    ASSERT_EQ(m_Level->GetCurrentScene(), scene);
    VxVector p;
    door->GetPosition(&p);
    EXPECT_EQ(p.x, 0.0f);
    lamp->GetPosition(&p);
    EXPECT_EQ(p.x, 5.0f);
}

TEST_F(SceneManagerTest, MissingCompositionFallsBackToThePerspectiveView) {
    m_Manager.StartSceneChange(21040);
    // The first step enters Loading. The second finds no composition and ends the change right
    // there, with a camera and the play options set so that the screen is not left as the warp
    // made it.
    Step();
    Step();
    EXPECT_FALSE(m_Manager.IsChangingScene());
    EXPECT_EQ(m_Render->GetAttachedCamera(), m_Perspective);
    EXPECT_EQ(m_Render->GetCurrentRenderOptions(), kRenderOptionsPlay);
    const auto console = m_Context.TakeConsoleLines();
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back(), "CSceneManager::DoPhase1: can't find the CMO containing the scene 21040");
    // A scene that could not be loaded is not marked as visited.
    EXPECT_EQ(g_ArrayManager.IsSceneVisitedInternal(21040), 0);
}

TEST_F(SceneManagerTest, CompositionWithoutTheSceneSkipsTheSetUp) {
    m_Manager.StartSceneChange(21050);
    Step();
    Step();
    // The phases in between are left out, because there is no scene to activate or set up. One
    // more step ends the change.
    EXPECT_EQ(m_Manager.GetPhase(), SceneChangePhase::Finishing);
    EXPECT_NE(m_Debug.Take().find("Assert: GotoScene: Can't find the scene '21050' in this level\n"),
              std::string::npos);
    Step();
    EXPECT_FALSE(m_Manager.IsChangingScene());
    EXPECT_EQ(m_Render->GetAttachedCamera(), nullptr);
    // Unlike the missing file above, a composition that loads without its scene still counts as a
    // visit.
    EXPECT_EQ(g_ArrayManager.IsSceneVisitedInternal(21050), 1);
}

TEST_F(SceneManagerTest, MenuScenesLoadNothingFlushTheCacheAndUseTheMenuCamera) {
    const CK_ID sprite = m_Context.CreateObject(CKCID_SPRITE, "sc00001-0")->GetID();
    g_PreloadManager.SetCacheSize(10);
    // This cache entry covers the sprite created above: flushing the cache also destroys the
    // sprite, which is checked through its id.
    g_PreloadManager.AddSpriteScene({1, 0, -1});
    // No camera for -4 is created, so both menu scenes have to end up with Camera-0003.
    for (int scene : {-3, -4}) {
        SCOPED_TRACE(scene);
        m_Render->SetState(CKRS_FOGENABLE, 1); // left on by a fogged scene
        m_Manager.StartSceneChange(scene);
        // The change ends with the menu's own fade-in.
        EXPECT_EQ(Finish(), 14);
        EXPECT_EQ(m_Render->GetAttachedCamera(), m_Menu);
        EXPECT_TRUE(g_DynamicArray.empty());
        EXPECT_EQ(m_Render->GetFogMode(), 0);
        EXPECT_EQ(m_Render->GetState(CKRS_FOGENABLE), 0u);
    }
    EXPECT_EQ(g_PreloadManager.GetCount(), 0);
    EXPECT_EQ(m_Context.GetObject(sprite), nullptr);
    EXPECT_EQ(m_Debug.Take().find("Loaded"), std::string::npos);
}

TEST_F(SceneManagerTest, LowMemoryMachinesFlushTheSpriteCacheAtEveryChange) {
    const CK_ID sprite = m_Context.CreateObject(CKCID_SPRITE, "sc00001-0")->GetID();
    g_PreloadManager.SetCacheSize(10);
    g_PreloadManager.AddSpriteScene({1, 0, -1});
    m_Manager.StartSceneChange(21030);
    Finish();
    // On a normal machine a change between game scenes keeps the cached sprites, so the flush
    // below is due to g_LowMemory alone.
    EXPECT_EQ(g_PreloadManager.GetCount(), 1);
    g_LowMemory = true;
    m_Manager.StartSceneChange(21031);
    Finish();
    g_LowMemory = false;
    EXPECT_EQ(g_PreloadManager.GetCount(), 0);
    EXPECT_EQ(m_Context.GetObject(sprite), nullptr);
}

TEST_F(SceneManagerTest, AddObjectToSceneMarksTheObjectAndItsScripts) {
    auto *holder = static_cast<CKBeObject *>(m_Context.CreateObject(CKCID_GROUP, "Holder"));
    m_Manager.AddObjectToScene(holder); // no scene held: nothing
    m_Manager.StartSceneChange(21030);
    // The manager holds a scene from the second step on, once the composition is loaded. Before
    // that the call above has nothing to add to.
    Step();
    Step();
    CKScene *scene = m_Manager.GetSceneObject();
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(scene->IsObjectHere(holder));
    // Null is accepted and ignored, so callers need not check an object they looked up.
    m_Manager.AddObjectToScene(nullptr);
    m_Manager.AddObjectToScene(holder);
    EXPECT_TRUE(scene->IsObjectHere(holder));
    EXPECT_EQ(scene->GetObjectFlags(holder), kSceneObjectFlags);
}

// The engine's loading callback of the test below: steps the loading picture
// as media's callback does in the game, and notes where it stands.
CSceneManager *loadingManager = nullptr;
// Shared through globals because the engine's callback is a plain function with no room for extra
// data. The test clears the list before it installs the callback.
std::vector<int> loadingPictures;
int StepLoadingPicture(int) {
    // Advances first and notes afterwards, so the first value recorded is 1 and not 0.
    loadingManager->UpdateLoadingScreen();
    loadingPictures.push_back(loadingManager->GetLoadingPictureIndex());
    return 0;
}

TEST_F(SceneManagerTest, LoadingPictureAdvancesOnlyWhileActive) {
    m_Manager.UpdateLoadingScreen();
    EXPECT_EQ(m_Manager.GetLoadingPictureIndex(), 0);
    m_Manager.StartSceneChange(21030);
    m_Manager.UpdateLoadingScreen(); // changing, but no composition loading yet
    EXPECT_EQ(m_Manager.GetLoadingPictureIndex(), 0);

    // Must be set before the callback is installed, since the callback uses it without a check.
    loadingManager = &m_Manager;
    loadingPictures.clear();
    m_Context.SetLoadingCallback(StepLoadingPicture);
    Finish();
    // Removed again before the test ends, because the callback points to this test's manager.
    m_Context.SetLoadingCallback(nullptr);
    ASSERT_TRUE(m_Manager.IsSceneReady());

    // One step for each object of the scene's composition, round the four pictures.
    ASSERT_GE(loadingPictures.size(), 5u);
    // Gives 1, 2, 3, 0, 1 and so on. At least five entries are needed to see the index go round.
    for (std::size_t i = 0; i < loadingPictures.size(); ++i)
        EXPECT_EQ(loadingPictures[i], static_cast<int>((i + 1) % 4)) << i;

    // Loaded: the picture stays where the load left it.
    const int last = m_Manager.GetLoadingPictureIndex();
    m_Manager.UpdateLoadingScreen();
    EXPECT_EQ(m_Manager.GetLoadingPictureIndex(), last);
}

// The game's panels booted over the scene manager's level.
class SceneLeavingTest : public SceneManagerTest {
protected:
    void SetUp() override {
        // The base set-up comes first: the panels need its context, level and tables.
        SceneManagerTest::SetUp();
        g_InterfaceManager.Init();
        g_InventoryManager.Init();
        g_NotepadManager.Init();
        g_CellphoneManager.Init();
        g_InGame = true;
        g_SceneNumber = 21031;
        m_Debug.Take();
    }
    void TearDown() override {
        // Dialogues in these tests are local variables, so the reactor must not keep a pointer to
        // one. Clearing it here also covers a test that stopped early.
        g_DialogReactor.SetCurrentDialog(nullptr);
        SceneManagerTest::TearDown();
    }
};

// A call that set the cut-scene, a close-up that a scene opened with the close-up
// scene's own back button, the notepad and the keypad: none of the scripts that
// would close them runs once their scene is left.
TEST_F(SceneLeavingTest, ASceneChangeClosesWhatTheSceneLeftOpenAndGivesTheControlBack) {
    g_UserInputManager.SetCutSceneMode(true);
    // The scene shows the button once and the close-up takes a second reference, hence the 2
    // below. The warp has to give back both: one left over would keep the button on screen.
    g_InventoryManager.ShowBackButton(true);
    g_InventoryManager.ShowItemCloseUp("letter", false);
    g_NotepadManager.Show(true);
    g_CellphoneManager.ShowPanel();
    ASSERT_EQ(g_InventoryManager.GetBackButtonReferences(), 2);

    m_Manager.StartSceneChange(21030, {.fade = true});
    EXPECT_TRUE(g_UserInputManager.IsCutSceneMode()) << "nothing goes before the screen is dark";
    Finish();

    EXPECT_FALSE(g_UserInputManager.IsCutSceneMode());
    EXPECT_FALSE(g_UserInputManager.IsCloseUpOpen());
    EXPECT_EQ(g_InventoryManager.GetState(), 0);
    EXPECT_EQ(g_InterfaceManager.GetGroup("CloseUpGroup"), nullptr);
    EXPECT_EQ(g_InterfaceManager.GetGroup("BackButtonGroup"), nullptr);
    EXPECT_EQ(g_InventoryManager.GetBackButtonReferences(), 0);
    EXPECT_FALSE(g_NotepadManager.IsVisible());
    EXPECT_FALSE(g_CellphoneManager.IsPanelVisible());
    EXPECT_EQ(g_SceneNumber, 21030);
    EXPECT_TRUE(g_UserInputManager.CanPlayerAct());
    // The count must reach zero without being lowered once too often, which would print this
    // message.
    EXPECT_EQ(m_Debug.Take().find("Invalid refcount"), std::string::npos);
}

TEST_F(SceneLeavingTest, TheCloseUpClosedByTheWarpLeavesTheWarpsRenderOptions) {
    g_InventoryManager.ShowItemCloseUp("letter", false);
    m_Manager.StartSceneChange(21030);
    EXPECT_FALSE(g_UserInputManager.IsCloseUpOpen());
    // Checked straight after the request, before any step could set the options again. Closing the
    // close-up inside the warp must not put back the options of normal play.
    EXPECT_EQ(m_Render->GetCurrentRenderOptions(), kRenderOptionsWarp);
}

TEST_F(SceneLeavingTest, ADialogueWaitingForAChoiceEndsWithItsScene) {
    CMorvaneDialog dialogue("keeper", g_DialogReactor, g_DialogConditionEvaluator);
    g_DialogReactor.SetCurrentDialog(&dialogue);
    g_UserInputManager.SetCutSceneMode(true);
    // The open notepad is what tells this dialogue from the one in the next test: it shows a
    // choice that can no longer be made once the scene is gone.
    g_NotepadManager.Show(true);

    m_Manager.StartSceneChange(21030);

    EXPECT_EQ(g_DialogReactor.GetCurrentDialog(), nullptr);
    EXPECT_FALSE(g_NotepadManager.IsVisible());
    EXPECT_FALSE(g_UserInputManager.IsCutSceneMode());
}

TEST_F(SceneLeavingTest, ADialogueWhoseLineAskedForTheChangeGoesOnWithItsCutScene) {
    CMorvaneDialog dialogue("keeper", g_DialogReactor, g_DialogConditionEvaluator);
    g_DialogReactor.SetCurrentDialog(&dialogue);
    g_UserInputManager.SetCutSceneMode(true);

    // No notepad is open, so the dialogue is in the middle of a line. It stays current through the
    // whole change and keeps the cut-scene mode it still needs.
    m_Manager.StartSceneChange(21030);
    Finish();

    EXPECT_EQ(g_DialogReactor.GetCurrentDialog(), &dialogue);
    EXPECT_TRUE(g_UserInputManager.IsCutSceneMode());
}

// The scene's script that would end the call stops with it: the heroine
// comes into the next scene with her plain idle, the phone in her coat. A
// dialogue that goes on keeps its call.
TEST_F(SceneLeavingTest, AHeroineLeftOnThePhoneArrivesWithHerPlainIdle) {
    for (const bool dialogueGoesOn : {false, true}) {
        SCOPED_TRACE(dialogueGoesOn ? "a dialogue goes on" : "no dialogue");
        CMorvaneDialog dialogue("keeper", g_DialogReactor, g_DialogConditionEvaluator);
        g_DialogReactor.SetCurrentDialog(dialogueGoesOn ? &dialogue : nullptr);
        g_Nirelia.SetIdleAnimation(55); // the phone at her ear
        g_UserInputManager.SetCutSceneMode(true);

        // The target alternates so that both rounds leave a scene: the first goes from 21031 to
        // 21030 and the second back again.
        m_Manager.StartSceneChange(g_SceneNumber == 21030 ? 21031 : 21030);
        Finish();

        EXPECT_EQ(g_Nirelia.GetIdleAnimation(), dialogueGoesOn ? 55 : 0);
        // The dialogue ends with this turn of the loop, so the reactor lets go of it first.
        g_DialogReactor.SetCurrentDialog(nullptr);
    }
}

TEST_F(SceneManagerTest, ResetSetsTheResetRenderOptions) {
    m_Manager.StartSceneChange(21030);
    // Resets right after the warp, in the middle of a change: the change is given up rather than
    // finished, and the render options are those of a reset and not of play.
    m_Manager.OnCKReset();
    EXPECT_FALSE(m_Manager.IsChangingScene());
    EXPECT_EQ(m_Manager.GetFadeState(), SceneFadeState::None);
    EXPECT_EQ(m_Render->GetCurrentRenderOptions(), kRenderOptionsReset);
}

} // namespace
