// Initial conditions a scene keeps for its objects: taken, put back when the
// scene starts with a reset for the object, dropped with the object, and kept
// in compositions.

#include "engine/CK3dEntity.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKBehavior.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct World {
    CKContext ctx;
    CKLevel *level = nullptr;
    CKScene *scene = nullptr;
    CK3dEntity *door = nullptr;
    CK3dEntity *frame = nullptr;

    World() {
        level = static_cast<CKLevel *>(ctx.CreateObject(CKCID_LEVEL, "Level"));
        ctx.SetCurrentLevel(level);
        scene = static_cast<CKScene *>(ctx.CreateObject(CKCID_SCENE, "Scene21030"));
        level->AddScene(scene);
        frame = static_cast<CK3dEntity *>(ctx.CreateObject(CKCID_3DENTITY, "Frame"));
        door = static_cast<CK3dEntity *>(ctx.CreateObject(CKCID_3DOBJECT, "Door"));
        const VxVector framePosition(100, 0, 0);
        frame->SetPosition(&framePosition);
        door->SetParent(frame, false);
        Place(door, 1, 2, 3);
        level->AddObject(frame);
        level->AddObject(door);
        scene->AddObjectToScene(door);
    }

    static void Place(CK3dEntity *entity, float x, float y, float z) {
        const VxVector p(x, y, z);
        entity->SetPosition(&p, entity->GetParent());
    }

    // The door moved away from where its conditions were taken: elsewhere,
    // hidden, marked, and without its frame.
    void Disturb() {
        Place(door, 7, 8, 9);
        door->Show(CKHIDE);
        CKAttributeManager *am = ctx.GetAttributeManager();
        door->SetAttribute(am->RegisterNewAttributeType("Opened", CKPGUID_NONE, CKCID_BEOBJECT));
        door->SetParent(nullptr, true);
    }

    bool AtStart() const {
        VxVector world;
        door->GetPosition(&world);
        return door->GetParent() == frame && door->IsVisible() && door->GetAttributeCount() == 0 &&
               world.x == 101.0f && world.y == 2.0f && world.z == 3.0f;
    }
};

std::vector<CKObject *> Everything(CKContext &ctx) {
    std::vector<CKObject *> all;
    for (CKObject *o : ctx.GetObjectListByType(CKCID_OBJECT, true))
        all.push_back(o);
    return all;
}

} // namespace

TEST(InitialConditions, AResetStartPutsTheObjectBackAsKept) {
    World w;
    ASSERT_TRUE(w.scene->SetObjectInitialConditions(w.door));
    EXPECT_TRUE(w.scene->HasObjectInitialConditions(w.door));
    w.Disturb();
    ASSERT_FALSE(w.AtStart());
    w.level->LaunchScene(w.scene, CK_SCENEOBJECTACTIVITY_SCENEDEFAULT, CK_SCENEOBJECTRESET_RESET);
    EXPECT_TRUE(w.AtStart());
    // Kept conditions serve again.
    w.Disturb();
    w.level->LaunchScene(w.scene, CK_SCENEOBJECTACTIVITY_SCENEDEFAULT, CK_SCENEOBJECTRESET_RESET);
    EXPECT_TRUE(w.AtStart());
}

// With the scene's defaults, the object's flags decide; a start that asks
// for no reset never restores; an object without conditions stays as it is.
TEST(InitialConditions, TheStartsResetAndTheObjectsFlagsDecideWhetherTheyAreRestored) {
    struct Case {
        CKDWORD flags;
        CKDWORD reset;
        bool restored;
    } cases[] = {
        {CK_SCENEOBJECT_START_RESET | CK_SCENEOBJECT_IC, CK_SCENEOBJECTRESET_SCENEDEFAULT, true},
        {CK_SCENEOBJECT_START_ACTIVATE | CK_SCENEOBJECT_IC, CK_SCENEOBJECTRESET_SCENEDEFAULT, false},
        {CK_SCENEOBJECT_START_ACTIVATE | CK_SCENEOBJECT_IC, CK_SCENEOBJECTRESET_RESET, true},
        {CK_SCENEOBJECT_START_RESET | CK_SCENEOBJECT_IC, CK_SCENEOBJECTRESET_DONOTHING, false},
        {CK_SCENEOBJECT_START_RESET, CK_SCENEOBJECTRESET_RESET, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.reset);
        World w;
        w.scene->SetObjectFlags(w.door, c.flags);
        w.Disturb();
        w.level->SetNextActiveScene(w.scene, CK_SCENEOBJECTACTIVITY_SCENEDEFAULT, c.reset);
        w.ctx.Play();
        w.ctx.Process();
        ASSERT_EQ(w.level->GetCurrentScene(), w.scene);
        EXPECT_EQ(w.AtStart(), c.restored);
    }
}

// An object in a scene and in the level scene is restored as the scene it
// starts in says, the new scene before the level scene.
TEST(InitialConditions, TheSceneHoldingTheObjectDecides) {
    World w;
    CKScene *levelScene = w.level->GetLevelScene();
    levelScene->SetObjectFlags(w.door, 80);
    w.scene->SetObjectFlags(w.door, 65);
    EXPECT_EQ(levelScene->GetObjectFlags(w.door), 80u);
    EXPECT_EQ(w.scene->GetObjectFlags(w.door), 65u);
    w.Disturb();
    w.level->LaunchScene(w.scene, CK_SCENEOBJECTACTIVITY_SCENEDEFAULT, CK_SCENEOBJECTRESET_SCENEDEFAULT);
    EXPECT_FALSE(w.AtStart());
    auto *other = static_cast<CKScene *>(w.ctx.CreateObject(CKCID_SCENE, "Scene21040"));
    w.level->AddScene(other);
    w.level->LaunchScene(other, CK_SCENEOBJECTACTIVITY_SCENEDEFAULT, CK_SCENEOBJECTRESET_SCENEDEFAULT);
    EXPECT_TRUE(w.AtStart());
}

// The conditions bit of the flags reads whether the scene keeps them; flags
// without it leave them kept. Objects that are not drawn (behaviours, groups)
// and objects outside the scene keep none.
TEST(InitialConditions, FlagsCarryingTheBitTakeThemAndOnlyRenderObjectsInTheSceneHaveThem) {
    World w;
    w.scene->SetObjectFlags(w.door, 80);
    EXPECT_TRUE(w.scene->HasObjectInitialConditions(w.door));
    w.Disturb();
    w.scene->SetObjectFlags(w.door, 80); // kept ones are not taken again
    w.scene->SetObjectFlags(w.door, CK_SCENEOBJECT_START_RESET);
    EXPECT_EQ(w.scene->GetObjectFlags(w.door), 80u);
    EXPECT_TRUE(w.scene->RestoreObjectInitialConditions(w.door));
    EXPECT_TRUE(w.AtStart());
    w.scene->RemoveObjectInitialConditions(w.door);
    EXPECT_EQ(w.scene->GetObjectFlags(w.door), CKDWORD(CK_SCENEOBJECT_START_RESET));
    EXPECT_FALSE(w.scene->RestoreObjectInitialConditions(w.door));

    auto *group = static_cast<CKBeObject *>(w.ctx.CreateObject(CKCID_GROUP, "Doors"));
    auto *script = static_cast<CKBehavior *>(w.ctx.CreateObject(CKCID_BEHAVIOR, "Door Script"));
    for (CKObject *o : std::vector<CKObject *>{group, script}) {
        w.scene->AddObjectToScene(o, false);
        w.scene->SetObjectFlags(o, 65);
        EXPECT_FALSE(w.scene->HasObjectInitialConditions(o)) << o->GetName();
        EXPECT_EQ(w.scene->GetObjectFlags(o), 1u) << o->GetName();
    }
    EXPECT_FALSE(w.scene->SetObjectInitialConditions(w.frame)); // in the level scene only
    EXPECT_FALSE(w.scene->SetObjectInitialConditions(nullptr));
}

TEST(InitialConditions, TheyGoWhenTheObjectLeavesTheSceneOrIsDestroyed) {
    World w;
    w.scene->SetObjectInitialConditions(w.door);
    w.scene->RemoveObjectFromScene(w.door);
    w.scene->AddObjectToScene(w.door);
    EXPECT_FALSE(w.scene->HasObjectInitialConditions(w.door));

    w.scene->SetObjectInitialConditions(w.door);
    w.ctx.DestroyObject(w.door);
    w.level->LaunchScene(w.scene, CK_SCENEOBJECTACTIVITY_SCENEDEFAULT, CK_SCENEOBJECTRESET_RESET);
    EXPECT_EQ(w.ctx.SaveToText(Everything(w.ctx)).find("initialConditions"), std::string::npos);
}

// Conditions naming an object that is gone are not restored: the console
// says why and the object stays as it is.
TEST(InitialConditions, ConditionsNamingAGoneObjectAreToldAndChangeNothing) {
    World w;
    w.scene->SetObjectInitialConditions(w.door);
    w.door->SetParent(nullptr, true);
    w.ctx.DestroyObject(w.frame);
    w.ctx.TakeConsoleLines();
    EXPECT_FALSE(w.scene->RestoreObjectInitialConditions(w.door));
    EXPECT_EQ(w.door->GetParent(), nullptr);
    VxVector world;
    w.door->GetPosition(&world);
    EXPECT_EQ(world.x, 101.0f);
    const std::vector<std::string> lines = w.ctx.TakeConsoleLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("initial conditions of 'Door' not restored"), std::string::npos) << lines[0];
}

// Saved and loaded again, a scene keeps its objects' flags and conditions,
// which still name the right objects.
TEST(InitialConditions, ACompositionKeepsFlagsAndConditions) {
    World w;
    w.scene->SetObjectFlags(w.door, 80);
    w.Disturb();
    const std::string text = w.ctx.SaveToText({w.scene, w.frame, w.door});

    CKContext again;
    std::vector<CKObject *> loaded;
    std::string error;
    ASSERT_EQ(again.LoadFromText(text, &loaded, 0, &error), CK_OK) << error;
    auto *scene = static_cast<CKScene *>(again.GetObjectByName("Scene21030"));
    auto *door = static_cast<CK3dEntity *>(again.GetObjectByName("Door"));
    ASSERT_TRUE(scene && door);
    EXPECT_EQ(scene->GetObjectFlags(door), 80u);
    EXPECT_EQ(door->GetParent(), nullptr);
    // Ids in a file are the saving context's: a second round gives the same text.
    const std::string second = again.SaveToText(loaded);
    CKContext third;
    std::vector<CKObject *> reloaded;
    ASSERT_EQ(third.LoadFromText(second, &reloaded, 0, &error), CK_OK) << error;
    EXPECT_EQ(third.SaveToText(reloaded), second);
    ASSERT_TRUE(scene->RestoreObjectInitialConditions(door));
    EXPECT_EQ(door->GetParent(), again.GetObjectByName("Frame"));
    VxVector world;
    door->GetPosition(&world);
    EXPECT_EQ(world.x, 101.0f);
}

// A bad entry refuses the whole file with a reason, as any bad field does.
TEST(InitialConditions, ABadEntryRefusesTheComposition) {
    const std::string head = R"({"format": "morvane-composition", "version": 1, "objects": [
        {"id": 1, "class": "3D Object", "name": "Door"},
        {"id": 2, "class": "Group", "name": "Doors"},
        {"id": 3, "class": "Scene", "name": "Scene21030", "objects": [1, 2], )";
    const struct {
        const char *scene;
        const char *reason;
    } cases[] = {
        {R"("flags": [[1]])", "\"flags\""},
        {R"("flags": [[1, -1]])", "\"flags\""},
        {R"("flags": [[9, 16]])", "names no object"},
        {R"("initialConditions": {})", "must be a list"},
        {R"("initialConditions": [{"object": 1, "state": [], "refs": []}])", "entries must be"},
        {R"("initialConditions": [{"object": 1, "state": {}}])", "entries must be"},
        {R"("initialConditions": [{"object": 2, "state": {}, "refs": []}])", "wrong class"},
        {R"("initialConditions": [{"object": 4, "state": {}, "refs": []}])", "not in the scene"},
        {R"("initialConditions": [{"object": 1, "state": {}, "refs": []},
                                  {"object": 1, "state": {}, "refs": []}])",
         "twice"},
        {R"("initialConditions": [{"object": 1, "state": {}, "refs": [9]}])", "\"refs\""},
        {R"("initialConditions": [{"object": 1, "state": {"matrix": "x"}, "refs": []}])", "\"matrix\""},
        {R"("initialConditions": [{"object": 1, "state": {"parent": 1}, "refs": []}])", "names no object"},
        {R"("initialConditions": [{"object": 1, "state": {"parent": 1}, "refs": [2]}])", "wrong class"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scene);
        CKContext ctx;
        std::string error;
        EXPECT_EQ(ctx.LoadFromText(head + c.scene + R"(},
            {"id": 4, "class": "3D Object", "name": "Outside"}]})",
                                   nullptr, 0, &error),
                  CKERR_INVALIDFILE);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(ctx.GetObjectCount(), 0);
    }
}
