/*
 * Takes the boot block through its life in an engine context: loading, start, frames, pause, save,
 * detach and reset. BootTest loads a small composition whose script starts the block, then
 * compares three records with what is expected: the trace of step names in m_Steps, the debug log,
 * and the plugin's global variables. Load comes first, Start adds the launch and Play, and each
 * Frame runs the engine once. PumpTest calls the per-frame function directly, with no context, to
 * check which steps run in which state.
 */
#include "plugin/framework/Boot.h"
#include "plugin/core/EngineReset.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/BootSetup.h"
#include "plugin/framework/blocks/Blocks.h"

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/framework/BlockRegistry.h"
#include "plugin/media/MirrorManager.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKBehavior.h"
#include "engine/CKInputManager.h"
#include "engine/CKLevel.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"
#include "engine/CKPluginManager.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTimeManager.h"
#include "engine/CKVariableManager.h"
#include "engine/VxBigFile.h"
#include "os/Files.h"
#include "os/System.h"
#include "shared/DebugLog.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_support::CurrentFolder;
using testing_support::DebugCapture;
using testing_support::TempFolder;

namespace {

// Pieces of the log, not all whole lines: the third and fourth entries together form one line. The
// first entry belongs to a boot outside player mode, and the 512 comes from the memory size set in
// SetUp.
const std::vector<std::string> kBootLines = {
    "No BigFile detected. This is a development version.\n",
    "MorvaneBootInit: Preload\n",
    "High memory machine detected: ",
    "512 MB of physical RAM\n",
    "MorvaneBootInit: Mirror Manager\n",
    "MorvaneBootInit: Floor\n",
    "MorvaneBootInit: Array\n",
    "MorvaneBootInit: Perso Manager\n",
    "MorvaneBootInit: Option\n",
    "MorvaneBootInit: g_SoundManager\n",
    "MorvaneBootInit: g_InterfaceManager\n",
    "MorvaneBootInit: g_InteractManager\n",
    "MorvaneBootInit: Set stuff\n",
    "MorvaneBootInit: Done\n",
};

// The steps that announce themselves in the log during a reset. The reset steps without a log line
// reach only the trace and have a test of their own.
const std::vector<std::string> kResetLines = {
    "-- g_DynamicArray.Clear()\n",          "-- g_SceneManager.OnCKReset()\n",
    "-- g_SoundManager.OnCKReset()\n",      "-- g_InventoryManager.OnCKReset()\n",
    "-- g_NotepadManager.OnCKReset()\n",    "-- g_CellphoneManager.OnCKReset()\n",
    "-- g_InGameMenuManager.OnCKReset()\n", "-- g_InteractManager.OnCKReset()\n",
    "-- g_FloorManager.OnCKReset()\n",      "-- g_Nirelia.OnCKReset()\n",
    "-- g_UserInputManager.OnCKReset()\n",  "-- g_PersoManager.OnCKReset()\n",
    "-- g_DialogReactor.CKReset()\n",       "-- g_PanManager.OnCKReset()\n",
    "-- g_MainMenuManager.OnCKReset()\n",   "-- g_InterfaceManager.OnCKReset()\n",
    "-- g_BinkManager.OnCKReset()\n",       "-- g_MultiPanEffectManager.OnCKReset()\n",
};

// The order matters twice: the whole list is the pump during a game, and its first ten entries, up
// to CMainMenuManager::Process, are what still runs when g_InGame is 0. A new step has to go on
// the correct side of that border.
const std::vector<std::string> kPumpSteps = {
    "CSceneManager::Process",    "CUserInputManager::Process",      "CMorvaneSoundManager::Process",
    "CPersoManager::Process",    "CInteractManager::Process",       "CUserInputManager::ProcessActivation",
    "CPanManager::Process",      "CMultiPanEffectManager::Process", "BinkManager::Process",
    "CMainMenuManager::Process", "CDialogReactor::Process",         "CInventoryManager::Process",
    "CNotepadManager::Process",  "CCellphoneManager::Process",
};

// The log holds the pieces in order; whole lines that other parts of the game
// write between them are passed over.
::testing::AssertionResult LogHoldsInOrder(const std::string &log, const std::vector<std::string> &pieces) {
    // This is either the start of a line or the end of the last matched piece, and it does not
    // pass the end of the log, so compare gets a valid position.
    std::size_t at = 0;
    for (const std::string &piece : pieces) {
        // For the log "x\nA\n" and the piece "A\n", the first compare fails, the newline at 1
        // moves the position to 2, the piece matches there, and the position ends at 4, the size
        // of the log.
        while (log.compare(at, piece.size(), piece) != 0) {
            const std::size_t end = log.find('\n', at);
            if (end == std::string::npos)
                return ::testing::AssertionFailure() << "missing '" << piece << "' in:\n" << log;
            at = end + 1;
        }
        at += piece.size();
    }
    // Foreign lines are passed over only in front of a piece; text after the last one is a
    // failure.
    if (at != log.size())
        return ::testing::AssertionFailure() << "more after the last piece:\n" << log.substr(at);
    return ::testing::AssertionSuccess();
}

// The first list is taken by value, so the shared constants are not changed by the insert.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The base composition's part that matters here: an object whose script
// starts the boot block.
constexpr const char *kBaseComposition = R"({
  "format": "morvane-composition", "version": 1,
  "objects": [
    {"id": 1, "class": "Group", "name": "Game"},
    {"id": 2, "class": "Behavior", "name": "Game Script", "script": true, "owner": 1,
     "inputs": ["Start"], "behaviors": [3],
     "links": [{"from": [2, 0], "to": [3, 0]}]},
    {"id": 3, "class": "Behavior", "name": "Morvane2 Boot", "guid": [1704269373, 1614901444]}
  ]
})";

// The game's blocks as this test program has them, registered once with the
// engine, so that compositions run the code the test can watch.
void RegisterGameBlocks() {
    // SetUp calls this before each test, but the engine start and the registration may happen only
    // once in the process.
    static bool registered = false;
    if (registered)
        return;
    CKStartUp();
    XObjectDeclarationArray declarations;
    RegisterMorvaneBlocks(&declarations);
    CKGetPluginManager()->RegisterDeclarations(declarations);
    registered = true;
}

class BootTest : public testing::Test {
protected:
    // Puts the executable, the documents folder, the ini file and the log in one temporary folder,
    // so a test does not depend on the machine it runs on.
    void SetUp() override {
        RegisterGameBlocks();
        os::SetExecutablePath(m_Folder.Path() / "player");
        // 512 shifted by 20 bits is 536870912 bytes, which the boot reports as 512 MB.
        os::SetPhysicalMemoryBytes(std::uint64_t{512} << 20);
        os::SetDocumentsFolder(m_Folder.Path());
        m_Folder.Write("morvane2.ini", m_Folder.Path().string() + "\r\n");
        // The view is copied into a string, as the text behind it need not outlast the call.
        SetBootTrace([this](std::string_view step) { m_Steps.emplace_back(step); });
    }

    void TearDown() override {
        // A context that still plays, or a boot that was not reset, is reset here. Tests that load
        // or boot without playing set g_ResetDone themselves at their end to skip this.
        if (m_Context.IsPlaying() || !g_ResetDone)
            m_Context.Reset();
        // These overrides hold for the whole process, so they are dropped before the next test.
        os::SetExecutablePath(std::nullopt);
        os::SetPhysicalMemoryBytes(std::nullopt);
        os::SetDocumentsFolder(std::nullopt);
    }

    // Loading alone already reaches the boot block: it caches the context, sets its priority and
    // clears values of an earlier run. Tests of that stage use this without Start.
    void Load() {
        std::string error;
        ASSERT_EQ(m_Context.LoadFromText(kBaseComposition, nullptr, 0, &error), CK_OK) << error;
        m_Boot = static_cast<CKBehavior *>(m_Context.GetObjectByName("Morvane2 Boot"));
        ASSERT_NE(m_Boot, nullptr);
    }

    // Leaves the context playing. One Frame after this gives one boot and one pump.
    void Start() {
        Load();
        m_Context.GetCurrentLevel()->LaunchScene(nullptr);
        m_Context.Play();
    }

    void Frame() {
        // A fixed delta that lies inside the limits of 1 and 66 that the boot sets.
        m_Context.GetTimeManager()->SetLastDeltaTime(16.0f);
        m_Context.Process();
    }

    // A log that does not exist reads as empty, so the test fails on its content with a readable
    // message.
    std::string Log() const { return os::ReadTextFile(m_Folder.Path() / "debug.log").value_or(""); }

    int Count(std::string_view step) const {
        return static_cast<int>(std::count(m_Steps.begin(), m_Steps.end(), step));
    }

    TempFolder m_Folder;
    // Built from the path of m_Folder, so it must be declared after it; members are destroyed in
    // reverse order, so it also goes before the folder does.
    CurrentFolder m_Restore{m_Folder.Path()};
    DebugCapture m_Debugger;
    CKContext m_Context;
    CKBehavior *m_Boot = nullptr;
    std::vector<std::string> m_Steps;
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST_F(BootTest, StartStepAndResetWriteTheBootAndResetLinesInOrder) {
    Start();
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    // Three frames give one initialisation but three pumps.
    EXPECT_EQ(Count("CFadeManager::Init"), 1);
    EXPECT_FALSE(g_MirrorManager.HasStencilBuffer()); // no render context here
    EXPECT_EQ(g_InputManager, m_Context.GetInputManager());
    EXPECT_FALSE(m_Context.GetInputManager()->IsKeyboardRepetitionEnabled());
    EXPECT_EQ(g_LevelScene, m_Context.GetCurrentLevel()->GetLevelScene());
    int sorting = 0;
    EXPECT_EQ(m_Context.GetVariableManager()->GetValue("CK2_3D/DisableAnimationSorting", &sorting), CK_OK);
    EXPECT_EQ(sorting, 1);
    EXPECT_EQ(m_Context.GetTimeManager()->GetMinimumDeltaTime(), 1.0f);
    EXPECT_EQ(m_Context.GetTimeManager()->GetMaximumDeltaTime(), 66.0f);
    EXPECT_EQ(g_NemoContext, &m_Context);
    EXPECT_FALSE(g_ResetDone);
    EXPECT_EQ(Count("CSceneManager::Process"), 3);

    m_Context.Reset();
    EXPECT_TRUE(g_ResetDone);
    // Read after the reset, so that the one log must hold the boot lines followed by the reset
    // lines and end there.
    EXPECT_TRUE(LogHoldsInOrder(Log(), Concat(kBootLines, kResetLines)));
    EXPECT_FALSE(IsDebugLogOpen());
    EXPECT_EQ(g_BigFileMode, kBigFileDevelopment);
    EXPECT_FALSE(g_LowMemory);
}

TEST_F(BootTest, TheUnloggedResetStepsComeBetweenTheVideoAndMultiPanLines) {
    Start();
    Frame();
    // Drops the steps of the boot and the first pump, so that the comparison below sees the reset
    // alone. Being an exact match, it also shows that the steps with a log line do not appear in
    // the trace.
    m_Steps.clear();
    m_Context.Reset();
    const std::vector<std::string> unlogged = {"CFadeManager::Reset", "CSaveGameManager::OnCKReset",
                                               "CPreloadManager::OnCKReset", "WaterEffect::Clear"};
    EXPECT_EQ(m_Steps, unlogged);
}

TEST_F(BootTest, ThePartsHearTheirResetWhileTheEngineIsResetting) {
    Start();
    Frame();
    EXPECT_FALSE(IsEngineResetting());
    std::vector<bool> resetting;
    // Replaces the trace of the fixture with one that records the engine's state at each step.
    SetBootTrace([&resetting](std::string_view) { resetting.push_back(IsEngineResetting()); });
    m_Context.Reset();
    // The lambda above refers to a local vector, so it must be replaced before the test returns;
    // TearDown or a later step could otherwise write to a dead object.
    SetBootTrace([this](std::string_view step) { m_Steps.emplace_back(step); });
    // Without a single recorded step, the count of false values below would be 0 and prove
    // nothing.
    EXPECT_FALSE(resetting.empty());
    EXPECT_EQ(std::count(resetting.begin(), resetting.end(), false), 0);
    EXPECT_FALSE(IsEngineResetting());
}

TEST_F(BootTest, TheFirstPumpRunsInTheCallThatBoots) {
    Start();
    Frame();
    EXPECT_EQ(Count("CMorvaneSoundManager::Init"), 1);
    EXPECT_EQ(Count("CSceneManager::Process"), 1);
    const auto init = std::find(m_Steps.begin(), m_Steps.end(), "CFadeManager::Init");
    const auto pump = std::find(m_Steps.begin(), m_Steps.end(), "CSceneManager::Process");
    // If the first step is missing, find gives end(), which is not less than any position, so the
    // check fails as it should.
    EXPECT_LT(init, pump);
}

// Fixes the border between low and high memory: 110 MB is high, 109 MB is low.
TEST_F(BootTest, MemoryOf110MegabytesCountsAsHigh) {
    struct Case {
        std::uint64_t megabytes;
        bool low;
        const char *lines;
    };
    const Case cases[] = {
        {110, false, "High memory machine detected: 110 MB of physical RAM\n"},
        {109, true, "Low memory machine detected: 109 MB of physical RAM\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.megabytes);
        // Whole megabytes: a few bytes more do not change the answer.
        os::SetPhysicalMemoryBytes((c.megabytes << 20) + 1000);
        // The boot function is called directly, without Load, so the context that loading would
        // have cached is set by hand.
        g_NemoContext = &m_Context;
        MorvaneBootInit();
        // Closed before it is read and removed, so that the next case starts with a log of its
        // own.
        CloseDebugLog();
        EXPECT_EQ(g_LowMemory, c.low);
        EXPECT_NE(Log().find(c.lines), std::string::npos) << Log();
        std::filesystem::remove(m_Folder.Path() / "debug.log");
    }
    // Nothing was played here, so the reset in TearDown is not wanted.
    g_ResetDone = true;
}

TEST_F(BootTest, ThePlayerUsesTheGameBigFileAndTheResetClosesIt) {
    m_Folder.Write("source.txt", "x");
    std::filesystem::create_directories(m_Folder.Path() / "Data");
    VxBigFile out;
    // Append answers with 0 when it fails.
    ASSERT_NE(out.Append("a.txt", m_Folder.Path() / "source.txt"), 0);
    ASSERT_TRUE(out.Save(m_Folder.Path() / "Data" / "Demo.mvn"));
    // Must be set before the boot, which chooses the big file mode from it.
    g_IsInPlayerMode = true;

    Start();
    Frame();
    EXPECT_EQ(g_BigFileMode, kBigFileGame);
    ASSERT_TRUE(g_GameBigFile);
    EXPECT_TRUE(g_GameBigFile->Contains("a.txt"));
    // rfind with position 0 can match only at index 0, so this tests that the log begins with
    // these two lines.
    EXPECT_EQ(Log().rfind("Using Bigfile: Demo detected.\nMorvaneBootInit: Preload\n", 0), 0u) << Log();

    m_Context.Reset();
    EXPECT_FALSE(g_GameBigFile);
}

TEST_F(BootTest, WithoutThePlayerThereIsNoBigFile) {
    std::filesystem::create_directories(m_Folder.Path() / "Data");
    m_Folder.Write("Data/Demo.mvn", "not read outside the player");
    Start();
    Frame();
    EXPECT_EQ(g_BigFileMode, kBigFileDevelopment);
    EXPECT_FALSE(g_GameBigFile);
}

TEST_F(BootTest, ALoadedCompositionForgetsThePreviousRunAndRegistersTheFogAttribute) {
    CKAttributeManager *attributes = m_Context.GetAttributeManager();
    // Sets up a composition that still uses the old attribute name. Loading must remove that type,
    // register ExcludeFromFog2 and give it to the objects that carried the old one.
    const CKAttributeType old =
        attributes->RegisterNewAttributeType("ExcludeFromFog", CKPGUID_NONE, CKCID_BEOBJECT);
    auto *veiled = static_cast<CKBeObject *>(m_Context.CreateObject(CKCID_3DOBJECT, "Veiled"));
    ASSERT_TRUE(veiled->SetAttribute(old));
    // The new type accepts only render objects, so the object must be one for the attribute to be
    // carried over.
    ASSERT_TRUE(veiled->IsInstanceOf(CKCID_RENDEROBJECT));
    // Values as a previous run could leave them; Load has to put each back to its idle value.
    g_SceneNumber = 21030;
    g_BinkRequested = BinkRequest::FromScript;
    g_BinkName = "Intro.bik";

    Load();
    EXPECT_EQ(g_SceneNumber, -1);
    EXPECT_EQ(g_BinkRequested, BinkRequest::None);
    EXPECT_EQ(g_BinkName, "");
    EXPECT_EQ(g_NemoContext, &m_Context);
    EXPECT_EQ(g_AttributeManager, attributes);
    EXPECT_EQ(m_Boot->GetPriority(), 1000);
    // -1 means that no type of this name exists any more.
    EXPECT_EQ(attributes->GetAttributeTypeByName("ExcludeFromFog"), -1);
    const CKAttributeType type = attributes->GetAttributeTypeByName("ExcludeFromFog2");
    ASSERT_GE(type, 0);
    EXPECT_TRUE(veiled->HasAttribute(type));
    EXPECT_EQ(attributes->GetAttributeParameterGUID(type), CKPGUID_NONE);
    EXPECT_EQ(attributes->GetAttributeCompatibleClassId(type), CKCID_RENDEROBJECT);
    EXPECT_EQ(attributes->GetAttributeFlags(type), 0x20u);
    EXPECT_STREQ(attributes->GetCategoryName(attributes->GetAttributeCategory(type)), "Morvane");
    g_ResetDone = true;
}

// Detaching drops the cached context. A reset that finds none must run no step and write nothing,
// yet still set the mark.
TEST_F(BootTest, ResetWithoutACachedContextOnlyMarksTheReset) {
    Load();
    m_Boot->CallCallbackFunction(CKM_BEHAVIORDETACH);
    // Take also empties the capture, so the later check sees only what the reset writes.
    m_Debugger.Take();
    m_Steps.clear();
    g_ResetDone = false;
    m_Boot->CallCallbackFunction(CKM_BEHAVIORRESET);
    EXPECT_TRUE(g_ResetDone);
    EXPECT_TRUE(m_Steps.empty());
    EXPECT_EQ(m_Debugger.Take(), "");
}

// Load has cached the context, so the reset lines are all written even though the block has not
// booted.
TEST_F(BootTest, AResetAfterLoadButBeforeStartRunsTheWholeSequence) {
    Load();
    m_Boot->CallCallbackFunction(CKM_BEHAVIORRESET);
    EXPECT_TRUE(g_ResetDone);
    EXPECT_TRUE(LogHoldsInOrder(m_Debugger.Take(), kResetLines));
}

// The warning needs two things at once: editor mode and a missing reset. The first case has both,
// the second is in player mode, and the third has its reset done.
TEST_F(BootTest, DetachBeforeAResetWarnsTheEditorOnly) {
    const std::string warning =
        "Assert: WARNING!! You forgot to RESET before deleting the script with MorvaneBoot!!\nFrom now on, "
        "everything will crash!\nYou must quit Nemo and restart to clean your mess!\n";
    Start();
    Frame();
    m_Debugger.Take();
    m_Boot->CallCallbackFunction(CKM_BEHAVIORDETACH);
    EXPECT_EQ(m_Debugger.Take(), warning);
    EXPECT_EQ(g_NemoContext, nullptr);

    g_IsInPlayerMode = true;
    g_ResetDone = false;
    m_Boot->CallCallbackFunction(CKM_BEHAVIORDETACH);
    EXPECT_EQ(m_Debugger.Take(), "");

    g_IsInPlayerMode = false;
    g_ResetDone = true;
    m_Boot->CallCallbackFunction(CKM_BEHAVIORDETACH);
    EXPECT_EQ(m_Debugger.Take(), "");
}

TEST_F(BootTest, PauseAndResumeReachSoundInterfaceAndBackgrounds) {
    Start();
    Frame();
    m_Steps.clear();
    m_Context.Pause();
    // The exact lists fix the order of the calls and show that Play after Pause resumes without
    // another boot or pump step.
    EXPECT_EQ(m_Steps, (std::vector<std::string>{"CMorvaneSoundManager::PauseAll",
                                                 "CInterfaceManager::EnablePausableGroups(false)",
                                                 "CMultiPanEffectManager::OnPause"}));
    m_Steps.clear();
    m_Context.Play();
    EXPECT_EQ(m_Steps, (std::vector<std::string>{"CMorvaneSoundManager::ResumeAll",
                                                 "CInterfaceManager::EnablePausableGroups(true)",
                                                 "CMultiPanEffectManager::OnResume"}));
}

TEST_F(BootTest, PausingThePlayerEmptiesThePointMeshesOnly) {
    auto *points = static_cast<CKMesh *>(m_Context.CreateObject(CKCID_MESH, "Point Mesh"));
    // The name begins with that of the other mesh, which shows that the whole name must match and
    // not just its beginning.
    auto *body = static_cast<CKMesh *>(m_Context.CreateObject(CKCID_MESH, "Point Mesh Body"));
    points->SetVertexCount(12);
    body->SetVertexCount(12);
    Start();
    Frame();
    m_Context.Pause(); // inside the editor: untouched
    // Play ends the first pause, so that the Pause in player mode below is a new one.
    m_Context.Play();
    EXPECT_EQ(points->GetVertexCount(), 12);
    g_IsInPlayerMode = true;
    m_Context.Pause();
    EXPECT_EQ(points->GetVertexCount(), 0);
    EXPECT_EQ(body->GetVertexCount(), 12);
}

TEST_F(BootTest, StartingTwiceBootsAfreshWithOneOfEverything) {
    Start();
    Frame();
    // Activates the start input again without a reset. The sound manager is initialised a second
    // time, but g_Nirelia must not be entered twice in the list of persos.
    m_Boot->ActivateInput(0);
    Frame();
    EXPECT_EQ(Count("CMorvaneSoundManager::Init"), 2);
    EXPECT_EQ(std::count(g_PersoManager.GetPersos().begin(), g_PersoManager.GetPersos().end(), &g_Nirelia),
              1);
}

TEST_F(BootTest, PreSaveClearsTheTablesOnlyWithoutASceneBoot) {
    const std::string cleared = "OnPreSave: SceneBoot was not detected, clearing all global array.\n";
    Load();
    m_Debugger.Take();
    m_Boot->CallCallbackFunction(CKM_BEHAVIORPRESAVE);
    EXPECT_EQ(m_Debugger.Take(), cleared);

    // A scene boot block that belongs to nothing does not count.
    auto *sceneBoot = static_cast<CKBehavior *>(m_Context.CreateObject(CKCID_BEHAVIOR, "SceneBoot"));
    m_Boot->CallCallbackFunction(CKM_BEHAVIORPRESAVE);
    EXPECT_EQ(m_Debugger.Take(), cleared);

    // Once the block has an owner it counts as a scene boot, and saving leaves the arrays alone.
    sceneBoot->SetOwner(static_cast<CKBeObject *>(m_Context.GetObjectByName("Game")));
    m_Boot->CallCallbackFunction(CKM_BEHAVIORPRESAVE);
    EXPECT_EQ(m_Debugger.Take(), "");
    g_ResetDone = true;
}

TEST_F(BootTest, TheRenderCallbacksAreInstalledOnceAndRemovedByTheReset) {
    CKRenderContext *render = m_Context.GetRenderManager()->CreateRenderContext(1024, 768);
    ASSERT_NE(render, nullptr);
    // Deliberately larger than the 800 by 600 view that the boot must set.
    render->SetViewRect(VxRect(0.0f, 0.0f, 1024.0f, 768.0f));
    Start();
    Frame();
    m_Boot->ActivateInput(0); // a second Start without a reset
    Frame();
    const VxRect &view = render->GetViewRect();
    EXPECT_EQ(view.right, 800.0f);
    EXPECT_EQ(view.bottom, 600.0f);

    m_Steps.clear();
    render->Render();
    // Each callback appears once although the block was started twice; a second installation would
    // show as repeated steps.
    EXPECT_EQ(m_Steps,
              (std::vector<std::string>{"CPanManager::ApplyCameraOffset", "CFadeManager::CheckFinished"}));

    m_Context.Reset();
    m_Steps.clear();
    render->Render();
    // A render after the reset must reach no callback of the plugin, since the managers behind
    // them have been reset.
    EXPECT_TRUE(m_Steps.empty());
}

TEST_F(BootTest, TheWorldReferentialIsOneFrameEntityAndLoadingMakesPlainEntitiesFrames) {
    auto *plain = CKCast<CK3dEntity>(m_Context.CreateObject(CKCID_3DENTITY, "Marker"), CKCID_3DENTITY);
    auto *camera = CKCast<CK3dEntity>(m_Context.CreateObject(CKCID_CAMERA, "Camera21030"), CKCID_CAMERA);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(camera, nullptr);
    Start();
    // Checked before the first Frame, because loading sets the flag and not the boot.
    EXPECT_TRUE(plain->GetFlags() & CK_3DENTITY_FRAME);
    EXPECT_FALSE(camera->GetFlags() & CK_3DENTITY_FRAME); // only the plain entity class
    Frame();
    ASSERT_NE(g_WorldReferential, nullptr);
    EXPECT_STREQ(g_WorldReferential->GetName(), "WorldReferential");
    EXPECT_TRUE(g_WorldReferential->IsDynamic());
    EXPECT_TRUE(g_WorldReferential->GetFlags() & CK_3DENTITY_FRAME);
    CK3dEntity *first = g_WorldReferential;
    m_Boot->ActivateInput(0);
    Frame();
    // The second boot must reuse the entity it finds; a new one would leave two with the same
    // name.
    EXPECT_EQ(g_WorldReferential, first);
}

// Calls the pump alone, so no composition or engine context is needed. The first test relies on
// the starting values of the globals: g_InGame is not 0 and no video is requested.
class PumpTest : public testing::Test {
protected:
    void SetUp() override {
        SetBootTrace([this](std::string_view step) { m_Steps.emplace_back(step); });
    }
    std::vector<std::string> m_Steps;
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST_F(PumpTest, StepsEverySingletonInOrderWhileAGameIsPlayed) {
    MorvaneBootProcess();
    EXPECT_EQ(m_Steps, kPumpSteps);
}

TEST_F(PumpTest, MenusStopTheGameHalfOfThePump) {
    g_InGame = 0;
    MorvaneBootProcess();
    EXPECT_EQ(m_Steps, std::vector<std::string>(kPumpSteps.begin(), kPumpSteps.begin() + 10));
}

TEST_F(PumpTest, NothingRunsWhileAVideoIsRequested) {
    // Both sources of a request must stop the pump. The steps gather over both rounds, so one
    // check after the loop covers them.
    for (BinkRequest request : {BinkRequest::FromScript, BinkRequest::FromMainMenu}) {
        g_BinkRequested = request;
        MorvaneBootProcess();
    }
    EXPECT_TRUE(m_Steps.empty());
}

} // namespace
