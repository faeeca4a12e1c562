/*
 * Loads small composition files through LoadDynamic and switches scripts through
 * SetScriptActiveInAllScenes, then checks the engine's state. The fixture gives the engine a
 * current level, publishes the context in g_NemoContext and writes a composition into a temporary
 * game folder. Both functions reach the engine through that global, so the fixture must set it
 * before a test calls them. A successful load replaces the caller's id list, while a failed one
 * leaves it as it was.
 */
#include "plugin/framework/DynamicLoad.h"

#include "engine/CKBehavior.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderManager.h"
#include "plugin/core/Globals.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using testing_support::CurrentFolder;
using testing_support::DebugCapture;
using testing_support::TempFolder;

namespace {

// Three objects, so a successful load must return three ids. The script is owned by the group,
// object 1.
constexpr const char *kSceneComposition = R"({"format": "morvane-composition", "version": 1, "objects": [
  {"id": 1, "class": "Group", "name": "Props"},
  {"id": 2, "class": "Scene", "name": "Scene21030"},
  {"id": 3, "class": "Behavior", "name": "Props Script", "script": true, "owner": 1, "inputs": ["Start"]}
]})";

class DynamicLoadTest : public testing::Test {
protected:
    void SetUp() override {
        m_Level = static_cast<CKLevel *>(m_Context.CreateObject(CKCID_LEVEL, "Level"));
        m_Context.SetCurrentLevel(m_Level);
        g_NemoContext = &m_Context;
        // Stored under Cmo, while the tests pass just the file name: LoadDynamic puts the folder
        // in front itself.
        m_Folder.Write("Cmo/Town.cmo", kSceneComposition);
    }
    DebugCapture m_Debug;
    TempFolder m_Folder;
    // Must follow m_Folder, whose path it needs when it is constructed.
    CurrentFolder m_Current{m_Folder.Path()};
    CKContext m_Context;
    CKLevel *m_Level = nullptr;
    // Declared after the context and therefore destroyed first, while the context that
    // g_NemoContext points to still exists.
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST_F(DynamicLoadTest, LoadReplacesTheListWithDynamicObjectsAndAddsScenesToTheLevel) {
    CKObject *earlier = m_Context.CreateObject(CKCID_GROUP, "Earlier");
    std::vector<std::uint32_t> list{earlier->GetID()};
    // 77 matches neither of the values expected below, so the later checks prove that the load
    // itself set the option.
    m_Context.GetRenderManager()->SetRenderOptions("Antialias", 77);
    g_GameOptions.SetAntiAlias(1);

    ASSERT_TRUE(LoadDynamic("Town.cmo", list));
    // The list began with one id. Three ids now mean that it was replaced; adding to it would have
    // given four.
    ASSERT_EQ(list.size(), 3u);
    for (std::uint32_t id : list) {
        CKObject *object = m_Context.GetObject(id);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->IsDynamic()) << object->Name();
    }
    // The earlier object is not destroyed here.
    EXPECT_EQ(m_Context.GetObject(earlier->GetID()), earlier);
    auto *scene = static_cast<CKScene *>(m_Context.GetObjectByNameAndClass("Scene21030", CKCID_SCENE));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(m_Level->GetSceneCount(), 1);
    EXPECT_EQ(m_Level->GetScene(0), scene);
    EXPECT_TRUE(m_Level->GetLevelScene()->IsObjectHere(m_Context.GetObjectByName("Props")));
    // Antialiasing switched on in the game options becomes 4 in the render manager, and switched
    // off it becomes 0.
    EXPECT_EQ(m_Context.GetRenderManager()->GetRenderOptions("Antialias"), 4u);
    for (int kind = 0; kind < 4; ++kind) {
        EXPECT_EQ(m_Context.GetAutomaticLoadMode(kind), 0);
    }

    g_GameOptions.SetAntiAlias(0);
    // The file name is accepted in capitals too, and a second load of the same objects must pass
    // without console lines or debug reports.
    ASSERT_TRUE(LoadDynamic("TOWN.CMO", list));
    EXPECT_EQ(m_Context.GetRenderManager()->GetRenderOptions("Antialias"), 0u);
    // The load ends the add sequence that it began itself.
    EXPECT_FALSE(m_Level->IsInAddSequence());
    EXPECT_TRUE(m_Context.TakeConsoleLines().empty());
    EXPECT_EQ(m_Debug.Take(), "");
}

// A load inside an add sequence that someone else opened leaves it to them:
// the loaded objects join the level when they end it.
TEST_F(DynamicLoadTest, AnAddSequenceOpenedBeforeIsLeftToItsOwner) {
    std::vector<std::uint32_t> list;
    ASSERT_EQ(m_Level->BeginAddSequence(), CK_OK);
    ASSERT_TRUE(LoadDynamic("Town.cmo", list));
    EXPECT_TRUE(m_Level->IsInAddSequence());
    CKObject *props = m_Context.GetObjectByName("Props");
    // The load has succeeded, but the group joins the level scene only when the sequence is ended.
    EXPECT_FALSE(m_Level->GetLevelScene()->IsObjectHere(props));
    EXPECT_EQ(m_Level->EndAddSequence(), CK_OK);
    EXPECT_TRUE(m_Level->GetLevelScene()->IsObjectHere(props));
    EXPECT_EQ(m_Level->GetSceneCount(), 1);
    EXPECT_TRUE(m_Context.TakeConsoleLines().empty());
}

TEST_F(DynamicLoadTest, FailedLoadLeavesTheListAndReportsThePath) {
    // The closing brace is missing, so this file can be opened but not parsed.
    m_Folder.Write("Cmo/Broken.cmo", "{\"format\": \"morvane-composition\"");
    for (const char *file : {"Missing.cmo", "Broken.cmo"}) {
        // The 42 is a placeholder entry: it must survive both kinds of failure.
        std::vector<std::uint32_t> list{42};
        EXPECT_FALSE(LoadDynamic(file, list));
        EXPECT_EQ(list, std::vector<std::uint32_t>{42});
        const std::string path = std::string("cmo\\") + file;
        const auto console = m_Context.TakeConsoleLines();
        ASSERT_FALSE(console.empty());
        // Looks at the last line only, since other messages may come before it.
        EXPECT_EQ(console.back(), "LoadDynamic: Could not load file '" + path + "'");
        EXPECT_NE(m_Debug.Take().find("Assert: NmoLoad: Could not load file '" + path + "'\n"),
                  std::string::npos);
    }
    // Two failed loads, one beep each.
    EXPECT_EQ(m_Context.GetBeepCount(), 2);
    EXPECT_EQ(m_Context.GetObjectsCountByClassID(CKCID_SCENE), 0);
}

TEST_F(DynamicLoadTest, ScriptIsSwitchedInEveryScene) {
    std::vector<std::uint32_t> list;
    ASSERT_TRUE(LoadDynamic("Town.cmo", list));
    // With one loaded scene the test could not tell "every scene" from "the first scene".
    auto *second = static_cast<CKScene *>(m_Context.CreateObject(CKCID_SCENE, "Scene21031"));
    m_Level->AddScene(second);
    auto *script = static_cast<CKBehavior *>(m_Context.GetObjectByName("Props Script"));
    ASSERT_NE(script, nullptr);
    for (int i = 0; i < m_Level->GetSceneCount(); ++i) {
        m_Level->GetScene(i)->AddObjectToScene(script);
    }
    // The first scene runs; the script follows it there.
    m_Level->LaunchScene(m_Level->GetScene(0));

    SetScriptActiveInAllScenes(script, false);
    EXPECT_FALSE(script->IsActive());
    // The flags are compared as whole values: 0x10 after switching off and 1 after switching on,
    // so no bit of the earlier state may remain.
    for (int i = 0; i < m_Level->GetSceneCount(); ++i) {
        EXPECT_EQ(m_Level->GetScene(i)->GetObjectFlags(script), 0x10u);
    }
    SetScriptActiveInAllScenes(script, true);
    EXPECT_TRUE(script->IsActive());
    for (int i = 0; i < m_Level->GetSceneCount(); ++i) {
        EXPECT_EQ(m_Level->GetScene(i)->GetObjectFlags(script), 1u);
    }
}

TEST_F(DynamicLoadTest, NothingHappensBeforeTheEngineIsKnown) {
    auto *script = static_cast<CKBehavior *>(m_Context.CreateObject(CKCID_BEHAVIOR, "S"));
    // The context object still exists and Town.cmo is on disk, so the cleared global is what makes
    // the load fail.
    g_NemoContext = nullptr;
    SetScriptActiveInAllScenes(script, true);
    std::vector<std::uint32_t> list{1};
    EXPECT_FALSE(LoadDynamic("Town.cmo", list));
    EXPECT_EQ(list, std::vector<std::uint32_t>{1});
}

} // namespace
