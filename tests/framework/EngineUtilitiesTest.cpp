#include "plugin/framework/Boot.h"
#include "plugin/framework/Globals.h"

#include "engine/CKAll.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKBehavior.h"
#include "engine/CKClass.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"

#include <gtest/gtest.h>

namespace {

// Until the engine has characters and keyed animations of its own, plain
// behavioural objects stand in for them under their class ids.
void StandInFor(CK_CLASSID cid, const char *name) {
    if (!CKGetClassDesc(cid))
        CKRegisterClass(CKClassDesc{cid, CKCID_BEOBJECT, name, &CKMakeObject<CKBeObject>});
}

class EngineUtilitiesTest : public testing::Test {
protected:
    void SetUp() override {
        StandInFor(CKCID_CHARACTER, "Character");
        StandInFor(CKCID_KEYEDANIMATION, "Keyed Animation");
        g_NemoContext = &m_Context;
        g_AttributeManager = m_Context.GetAttributeManager();
    }
    void TearDown() override { ClearCachedEnginePointers(); }

    template <class T = CKBeObject> T *Make(CK_CLASSID cid, const char *name) {
        return static_cast<T *>(m_Context.CreateObject(cid, name));
    }

    CKContext m_Context;
};

TEST_F(EngineUtilitiesTest, HeroineCopiesLeaveEveryNamedSceneOfTheLevel) {
    auto *level = Make<CKLevel>(CKCID_LEVEL, "Level");
    m_Context.SetCurrentLevel(level);
    auto *first = Make<CKScene>(CKCID_SCENE, "Scene21030");
    auto *second = Make<CKScene>(CKCID_SCENE, "Scene21040");
    level->AddScene(first);
    level->AddScene(second);
    CKBeObject *nirel = Make(CKCID_CHARACTER, "Nirel");
    CKBeObject *monk = Make(CKCID_CHARACTER, "NirelMoine");
    CKBeObject *orrun = Make(CKCID_CHARACTER, "Orrun");
    CKBeObject *lower = Make(CKCID_CHARACTER, "nirel"); // the test is case-sensitive
    for (CKScene *scene : {first, second})
        for (CKBeObject *character : {nirel, monk, orrun, lower})
            scene->AddObjectToScene(character);

    RemoveHeroineCopies();
    for (CKScene *scene : {first, second}) {
        EXPECT_FALSE(scene->IsObjectHere(nirel));
        EXPECT_FALSE(scene->IsObjectHere(monk));
        EXPECT_TRUE(scene->IsObjectHere(orrun));
        EXPECT_TRUE(scene->IsObjectHere(lower));
    }
}

TEST_F(EngineUtilitiesTest, OnlyAnimationsLoadedByCharactersAreDestroyed) {
    CKObject *loaded = Make<CKObject>(CKCID_KEYEDANIMATION, "walk");
    CKObject *other = Make<CKObject>(CKCID_KEYEDANIMATION, "idle");
    CKObject *loadedToo = Make<CKObject>(CKCID_KEYEDANIMATION, "run");
    CKObject *plain = Make<CKObject>(CKCID_KEYEDANIMATION, "authored");
    loaded->SetAppData(reinterpret_cast<void *>(1));
    loadedToo->SetAppData(reinterpret_cast<void *>(1));
    other->SetAppData(reinterpret_cast<void *>(2));
    const CK_ID ids[] = {loaded->GetID(), other->GetID(), loadedToo->GetID(), plain->GetID()};

    DestroyLoadedAnimations(&m_Context);
    EXPECT_EQ(m_Context.GetObject(ids[0]), nullptr);
    EXPECT_NE(m_Context.GetObject(ids[1]), nullptr);
    EXPECT_EQ(m_Context.GetObject(ids[2]), nullptr);
    EXPECT_NE(m_Context.GetObject(ids[3]), nullptr);
}

TEST_F(EngineUtilitiesTest, MigrateAndReapplyAttributes) {
    CKAttributeManager *attributes = m_Context.GetAttributeManager();
    const CKAttributeType old = attributes->RegisterNewAttributeType("Old", CKPGUID_NONE);
    const CKAttributeType renewed = attributes->RegisterNewAttributeType("New", CKPGUID_NONE);
    CKBeObject *holder = Make(CKCID_GROUP, "Holder");
    CKBeObject *bystander = Make(CKCID_GROUP, "Bystander");
    holder->SetAttribute(old);

    MigrateAttribute("Missing", renewed);
    EXPECT_FALSE(holder->HasAttribute(renewed));
    MigrateAttribute("Old", renewed);
    EXPECT_TRUE(holder->HasAttribute(renewed));
    EXPECT_FALSE(bystander->HasAttribute(renewed));
    EXPECT_EQ(attributes->GetAttributeTypeByName("Old"), -1);

    // Reapplying runs the attribute's callback again for every holder.
    static std::vector<std::pair<bool, CKBeObject *>> calls;
    calls.clear();
    attributes->SetAttributeCallbackFunction(
        renewed,
        [](CKAttributeType, bool set, CKBeObject *object, void *) { calls.emplace_back(set, object); },
        nullptr);
    bystander->SetAttribute(renewed);
    calls.clear();
    ReapplyAttribute(renewed);
    const std::vector<std::pair<bool, CKBeObject *>> expected = {
        {false, holder}, {true, holder}, {false, bystander}, {true, bystander}};
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(holder->HasAttribute(renewed));
    EXPECT_TRUE(bystander->HasAttribute(renewed));
}

TEST_F(EngineUtilitiesTest, LocalParametersAreFoundByExactName) {
    auto *behavior = Make<CKBehavior>(CKCID_BEHAVIOR, "Block");
    behavior->CreateLocalParameter("Item", CKPGUID_POINTER);
    behavior->CreateLocalParameter("Count", CKPGUID_INT);
    behavior->CreateLocalParameter("Count", CKPGUID_FLOAT);
    EXPECT_EQ(GetLocalParameterByName(behavior, "Count"), behavior->GetLocalParameter(1));
    EXPECT_EQ(GetLocalParameterByName(behavior, "item"), nullptr);
    EXPECT_EQ(GetLocalParameterByName(behavior, nullptr), nullptr);
    EXPECT_EQ(GetLocalParameterByName(nullptr, "Item"), nullptr);
}

} // namespace
