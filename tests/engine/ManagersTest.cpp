/*
 * Drives a whole CKContext through its public calls and checks what its managers, levels, groups,
 * scripts and compositions report afterwards. Most tests build a fresh context, create objects in
 * it, then call Play and Process, since messages, requested scene changes and scripts take effect
 * during a processed frame. Scripts are stood in for by behaviours with a small function that says
 * whether to run again next frame. Composition tests feed text or files to the loader and look
 * objects up by name. Clock tests replace real time with a driven or stepped one, so the waits are
 * exact.
 */
#include "engine/CKAll.h"
#include "engine/CKSoundManager.h"
#include "os/Clock.h"
#include "support/Capture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

TEST(Managers, FoundByTheirGuids) {
    CKContext ctx;
    const CKGUID guids[] = {INPUT_MANAGER_GUID,    SOUND_MANAGER_GUID,   ATTRIBUTE_MANAGER_GUID,
                            MESSAGE_MANAGER_GUID,  FLOOR_MANAGER_GUID,   TIME_MANAGER_GUID,
                            VARIABLE_MANAGER_GUID, BEHAVIOR_MANAGER_GUID};
    for (CKGUID g : guids)
        EXPECT_NE(ctx.GetManagerByGuid(g), nullptr) << std::hex << g.d1;
    // The input manager is compared as a CKBaseManager pointer, the type the lookup by guid
    // returns.
    EXPECT_EQ(ctx.GetManagerByGuid(INPUT_MANAGER_GUID), static_cast<CKBaseManager *>(ctx.GetInputManager()));
    EXPECT_EQ(ctx.GetManagerByGuid(CKGUID(0xf787c904, 1)), nullptr);
    EXPECT_EQ(ctx.GetPluginManager(), CKGetPluginManager());
}

TEST(Managers, TimeLimitsAndFactor) {
    CKContext ctx;
    CKTimeManager *tm = ctx.GetTimeManager();
    tm->SetMinimumDeltaTime(1.0f);
    tm->SetMaximumDeltaTime(66.0f);
    struct Case {
        float measured, factor, expected;
    } cases[] = {{0.2f, 1.0f, 1.0f}, {16.0f, 1.0f, 16.0f}, {500.0f, 1.0f, 66.0f}, {16.0f, 0.5f, 8.0f}};
    // The measured time is held between 1 and 66, so 0.2 gives 1 and 500 gives 66. The factor is
    // set after the time, and the last case still gives 16 * 0.5 = 8, so a new factor applies to a
    // time already recorded.
    for (const Case &c : cases) {
        tm->SetLastDeltaTime(c.measured);
        tm->SetTimeScaleFactor(c.factor);
        EXPECT_FLOAT_EQ(tm->GetLastDeltaTime(), c.expected) << c.measured;
    }
    // The wait is what is missing to the minimum: 1 - 0.25 = 0.75. Past the minimum it is zero,
    // not negative. The factor is still 0.5 here and does not shorten the wait.
    EXPECT_FLOAT_EQ(tm->GetTimeToWaitForLimits(0.25f), 0.75f);
    EXPECT_FLOAT_EQ(tm->GetTimeToWaitForLimits(5.0f), 0.0f);
}

TEST(Managers, InputIsWhatTheHostSet) {
    CKContext ctx;
    CKInputManager *im = ctx.GetInputManager();
    ctx.Play();
    // Input is set before Process, as the frame being processed is the one that must see it.
    im->SetKeyDown(57, true); // space
    im->SetMouseButton(0, true);
    im->AddWheel(120);
    ctx.Process();
    EXPECT_TRUE(im->IsKeyDown(57));
    EXPECT_FALSE(im->IsKeyDown(1));
    // A number with no key behind it reads as not down.
    EXPECT_FALSE(im->IsKeyDown(999));
    EXPECT_EQ(im->GetMouseWheel(), 120);
    ctx.Process();
    // Still down, no longer new; the wheel moved only once.
    EXPECT_TRUE(im->IsKeyDown(57));
    EXPECT_FALSE(im->IsKeyToggled(57));
    EXPECT_FALSE(im->IsMouseClicked(0));
    EXPECT_EQ(im->GetMouseWheel(), 0);
    im->SetJoystickButtons(0, 0x100);
    EXPECT_EQ(im->GetJoystickButtonsState(0), 0u); // none attached
    // The buttons set while the joystick was detached were kept: attaching it makes 0x100 readable
    // without setting them again.
    im->SetJoystickAttached(0, true);
    EXPECT_EQ(im->GetJoystickButtonsState(0), 0x100u);
}

TEST(Managers, VariablesByName) {
    CKContext ctx;
    CKVariableManager *vm = ctx.GetVariableManager();
    int v = 7;
    EXPECT_EQ(vm->GetValue("Morvane/Missing", &v), CKERR_NOTFOUND);
    // A failed lookup leaves the caller's variable as it was, so a default put there beforehand
    // survives.
    EXPECT_EQ(v, 7);
    // The sound manager publishes its output.
    EXPECT_EQ(vm->GetValue("Morvane/DirectSound", &v), CK_OK);
    // The variable holds an integer handle, which FromOutputHandle turns back into the manager.
    // Zero and a number that was not handed out give null.
    EXPECT_EQ(CKSoundManager::FromOutputHandle(v), ctx.GetSoundManager());
    EXPECT_EQ(CKSoundManager::FromOutputHandle(0), nullptr);
    EXPECT_EQ(CKSoundManager::FromOutputHandle(v + 1000), nullptr);
    vm->SetValue("CK2_3D/DisableAnimationSorting", 1);
    EXPECT_EQ(vm->GetValue("CK2_3D/DisableAnimationSorting", &v), CK_OK);
    EXPECT_EQ(v, 1);
    vm->SetValue("Name", "text");
    std::string s;
    EXPECT_EQ(vm->GetValue("Name", &s), CK_OK);
    EXPECT_EQ(s, "text");
    // Asking for a text as an integer gives the same error as a name that does not exist.
    EXPECT_EQ(vm->GetValue("Name", &v), CKERR_NOTFOUND); // not an integer
}

TEST(Managers, MessagesArriveTheNextFrameForOneFrame) {
    CKContext ctx;
    CKMessageManager *mm = ctx.GetMessageManager();
    const CKMessageType t = mm->AddMessageType("OnClick");
    // Adding a name a second time returns the type it already has, so callers can register without
    // looking first.
    EXPECT_EQ(mm->AddMessageType("OnClick"), t);
    EXPECT_EQ(mm->GetMessageTypeByName("Nope"), -1);
    auto *a = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP, "a"));
    auto *b = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP, "b"));
    // A type number that was not registered is refused at the send.
    EXPECT_FALSE(mm->SendMessageSingle(99, a));
    EXPECT_TRUE(mm->SendMessageSingle(t, a, b));
    EXPECT_FALSE(mm->HasReceived(a, t));
    ctx.Play();
    ctx.Process();
    ASSERT_EQ(mm->GetReceivedCount(a), 1);
    // The message keeps its sender as an id, not as a pointer.
    EXPECT_EQ(mm->GetReceived(a, 0)->sender, b->GetID());
    EXPECT_EQ(mm->GetReceivedCount(b), 0);
    ctx.Process();
    EXPECT_EQ(mm->GetReceivedCount(a), 0);
}

TEST(Levels, ScenesStartAndStopTheirObjectsScripts) {
    CKContext ctx;
    auto *level = static_cast<CKLevel *>(ctx.CreateObject(CKCID_LEVEL, "Level"));
    ctx.SetCurrentLevel(level);
    auto *scene = static_cast<CKScene *>(ctx.CreateObject(CKCID_SCENE, "Scene21030"));
    level->AddScene(scene);
    auto *always = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP, "Always"));
    auto *local = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP, "Local"));
    level->AddObject(always);
    scene->AddObjectToScene(local);
    // The owners are already in their scenes when the scripts are attached. The scripts must
    // follow them in, or launching the scene would not start them.
    auto script = [&](CKBeObject *owner) {
        auto *s = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR, "S"));
        s->AddInput("Start");
        // Scripts that keep running: one with nothing left to run ends.
        s->SetFunction([](const CKBehaviorContext &) { return int(CKBR_ACTIVATENEXTFRAME); });
        owner->AddScript(s);
        return s;
    };
    CKBehavior *s1 = script(always);
    CKBehavior *s2 = script(local);
    // Launching null starts the level scene, and at once, without waiting for a frame.
    level->LaunchScene(nullptr);
    EXPECT_EQ(level->GetCurrentScene(), level->GetLevelScene());
    EXPECT_TRUE(s1->IsActive());
    EXPECT_FALSE(s2->IsActive());
    // A scene change waits for the next frame.
    level->SetNextActiveScene(scene, CK_SCENEOBJECTACTIVITY_SCENEDEFAULT, CK_SCENEOBJECTRESET_RESET);
    EXPECT_EQ(level->GetCurrentScene(), level->GetLevelScene());
    ctx.Play();
    ctx.Process();
    EXPECT_EQ(level->GetCurrentScene(), scene);
    EXPECT_TRUE(s2->IsActive());
    // The level scene's script keeps running beside the new scene's own, hence two.
    EXPECT_EQ(ctx.GetBehaviorManager()->GetActiveScriptCount(), 2);
    // Going back to the level scene stops what belonged only to the scene being left; the script
    // of the level scene runs on.
    level->LaunchScene(nullptr);
    EXPECT_FALSE(s2->IsActive());
    EXPECT_TRUE(s1->IsActive());
    // Removing with dependencies takes the scripts out of the scene too.
    scene->RemoveObjectFromScene(local);
    EXPECT_FALSE(scene->IsObjectHere(local));
    EXPECT_FALSE(scene->IsObjectHere(s2));
    // Destroying an owner destroys its scripts.
    const CK_ID s1id = s1->GetID();
    // The id was taken first because s1 dangles once its owner is destroyed. With s2 already
    // stopped, no active script remains.
    ctx.DestroyObject(always);
    EXPECT_EQ(ctx.GetObject(s1id), nullptr);
    EXPECT_EQ(ctx.GetBehaviorManager()->GetActiveScriptCount(), 0);
}

// A script that the scenes were told to keep stopped (flag 0x10, as a
// multi-scene script manager sets it in every scene) stays stopped when one
// of them starts with its defaults, even if it ran before; the other flags,
// or an explicit activation, start it.
TEST(Levels, ASceneStartsItsScriptsAsTheirFlagsInItSay) {
    CKContext ctx;
    auto *level = static_cast<CKLevel *>(ctx.CreateObject(CKCID_LEVEL, "Level"));
    ctx.SetCurrentLevel(level);
    auto *scene = static_cast<CKScene *>(ctx.CreateObject(CKCID_SCENE, "Scene21030"));
    level->AddScene(scene);
    auto *holder = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP, "Holder"));
    auto *script = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR, "Multi"));
    script->AddInput("Start");
    script->SetFunction([](const CKBehaviorContext &) { return int(CKBR_ACTIVATENEXTFRAME); });
    holder->AddScript(script);
    scene->AddObjectToScene(holder);
    // The first four cases vary only the flags of a default start: 0x10 alone keeps the script
    // stopped, while adding the activate flag, using it alone or having no flags starts it. 0x29
    // does not contain 0x10, so it starts too. The last case repeats the first with an explicit
    // activation, which overrides the flag.
    struct Case {
        CKDWORD flags;
        CKDWORD activity;
        bool running;
    } cases[] = {
        {CK_SCENEOBJECT_START_RESET, CK_SCENEOBJECTACTIVITY_SCENEDEFAULT, false},
        {CK_SCENEOBJECT_START_RESET | CK_SCENEOBJECT_START_ACTIVATE, CK_SCENEOBJECTACTIVITY_SCENEDEFAULT,
         true},
        {CK_SCENEOBJECT_START_ACTIVATE, CK_SCENEOBJECTACTIVITY_SCENEDEFAULT, true},
        {0, CK_SCENEOBJECTACTIVITY_SCENEDEFAULT, true},
        {0x29, CK_SCENEOBJECTACTIVITY_SCENEDEFAULT, true},
        {CK_SCENEOBJECT_START_RESET, CK_SCENEOBJECTACTIVITY_ACTIVATE, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.activity);
        // Each pass leaves the scene and activates the script by hand. A script found stopped at
        // the end was therefore stopped by the scene's start, and the scene change happens again
        // for every case.
        level->LaunchScene(nullptr);
        script->Activate(true, true);
        // The flags are set on the script itself, which came into the scene with its holder; those
        // of the holder are left alone.
        scene->SetObjectFlags(script, c.flags);
        level->SetNextActiveScene(scene, c.activity, CK_SCENEOBJECTRESET_SCENEDEFAULT);
        ctx.Play();
        ctx.Process();
        ASSERT_EQ(level->GetCurrentScene(), scene);
        EXPECT_EQ(script->IsActive(), c.running);
    }
}

// Objects added inside an add sequence join the level scene together, with
// their scripts, once it ends; what was removed or destroyed meanwhile never
// joins, and an object added twice is there once.
TEST(Levels, AnAddSequencePutsItsObjectsInTheLevelSceneWhenItEnds) {
    CKContext ctx;
    auto *level = static_cast<CKLevel *>(ctx.CreateObject(CKCID_LEVEL, "Level"));
    ctx.SetCurrentLevel(level);
    auto *before = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP, "Before"));
    level->AddObject(before);
    auto *kept = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP, "Kept"));
    auto *script = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR, "Kept Script"));
    script->AddInput("Start");
    script->SetFunction([](const CKBehaviorContext &) { return int(CKBR_ACTIVATENEXTFRAME); });
    kept->AddScript(script);
    CKObject *destroyed = ctx.CreateObject(CKCID_GROUP, "Destroyed");
    CKObject *removed = ctx.CreateObject(CKCID_GROUP, "Removed");
    CKScene *levelScene = level->GetLevelScene();
    // Taken after "Before" has joined, so the later count shows only what the sequence added.
    const int membersBefore = levelScene->GetObjectCount();

    ASSERT_EQ(level->BeginAddSequence(), CK_OK);
    EXPECT_TRUE(level->IsInAddSequence());
    // The list mixes an object given twice with one that is a member already. Both are accepted
    // here, and the duplicates must be sorted out by the end of the sequence.
    for (CKObject *o : {static_cast<CKObject *>(kept), destroyed, removed, static_cast<CKObject *>(kept),
                        static_cast<CKObject *>(before)})
        EXPECT_EQ(level->AddObject(o), CK_OK);
    EXPECT_FALSE(levelScene->IsObjectHere(kept));
    // The id is copied while the object exists, as the pointer cannot be used after the
    // destruction.
    const CK_ID destroyedId = destroyed->GetID();
    ctx.DestroyObject(destroyed);
    level->RemoveObject(removed);
    ASSERT_EQ(level->EndAddSequence(), CK_OK);

    EXPECT_FALSE(level->IsInAddSequence());
    EXPECT_TRUE(levelScene->IsObjectHere(kept));
    EXPECT_TRUE(levelScene->IsObjectHere(script));
    EXPECT_FALSE(levelScene->IsObjectHere(removed));
    EXPECT_EQ(levelScene->GetObjectCount(), membersBefore + 2); // the object and its script, once
    // A destroyed object must leave neither an empty slot nor its id behind among the members.
    for (int i = 0; i < levelScene->GetObjectCount(); ++i) {
        ASSERT_NE(levelScene->GetObject(i), nullptr);
        EXPECT_NE(levelScene->GetObject(i)->GetID(), destroyedId);
    }
    // A script that joined through a sequence starts with the level scene like any other member.
    level->LaunchScene(nullptr);
    EXPECT_TRUE(script->IsActive());
    // Outside a sequence an object joins at once.
    level->AddObject(removed);
    EXPECT_TRUE(levelScene->IsObjectHere(removed));
    EXPECT_TRUE(ctx.TakeConsoleLines().empty());
}

// Sequences do not nest: a second begin, an end too many, or one on a level
// without any, is told and refused; the open sequence goes on unharmed.
TEST(Levels, UnbalancedAddSequencesAreToldAndRefused) {
    CKContext ctx;
    auto *level = static_cast<CKLevel *>(ctx.CreateObject(CKCID_LEVEL, "Town"));
    ctx.SetCurrentLevel(level);
    CKObject *early = ctx.CreateObject(CKCID_GROUP, "Early");
    CKObject *late = ctx.CreateObject(CKCID_GROUP, "Late");
    const std::string noSequence = "EndAddSequence: level 'Town' has no add sequence open";

    EXPECT_EQ(level->EndAddSequence(), CKERR_INVALIDOPERATION);
    // Taking the console lines also empties them, so each check compares only what was said since
    // the one before.
    EXPECT_EQ(ctx.TakeConsoleLines(), std::vector<std::string>{noSequence});
    ASSERT_EQ(level->BeginAddSequence(), CK_OK);
    level->AddObject(early);
    EXPECT_EQ(level->BeginAddSequence(), CKERR_INVALIDOPERATION);
    EXPECT_EQ(ctx.TakeConsoleLines(),
              std::vector<std::string>{"BeginAddSequence: level 'Town' already has an add sequence open"});
    EXPECT_TRUE(level->IsInAddSequence());
    level->AddObject(late);
    // The refused second begin neither closed the sequence nor put its objects in the scene:
    // "Early" still waits for the end, together with "Late", which was added after the refusal.
    EXPECT_FALSE(level->GetLevelScene()->IsObjectHere(early));
    EXPECT_EQ(level->EndAddSequence(), CK_OK);
    EXPECT_TRUE(level->GetLevelScene()->IsObjectHere(early));
    EXPECT_TRUE(level->GetLevelScene()->IsObjectHere(late));
    EXPECT_EQ(level->EndAddSequence(), CKERR_INVALIDOPERATION);
    EXPECT_EQ(ctx.TakeConsoleLines(), std::vector<std::string>{noSequence});
    // A level destroyed with a sequence open takes it along.
    ASSERT_EQ(level->BeginAddSequence(), CK_OK);
    level->AddObject(early);
    ctx.DestroyObject(level);
    // The waiting objects belong to the context, not to the level, so they outlive it.
    EXPECT_EQ(ctx.GetObject(early->GetID()), early);
}

// A reset takes away what was made while playing: loaded or created as
// dynamic objects, after the managers (and so the behaviours) heard of it.
TEST(Contexts, AResetDestroysTheDynamicObjectsAndKeepsTheOthers) {
    CKContext ctx;
    auto *level = static_cast<CKLevel *>(ctx.CreateObject(CKCID_LEVEL, "Level"));
    ctx.SetCurrentLevel(level);
    CKObject *kept = ctx.CreateObject(CKCID_GROUP, "Kept");
    CKObject *made = ctx.CreateObject(CKCID_SPRITE, "Made", CK_OBJECTCREATION_DYNAMIC);
    auto *listener =
        static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR, "Listener", CK_OBJECTCREATION_DYNAMIC));
    // Static because the callback captures nothing and can reach only such a variable. It is
    // cleared explicitly so that running the test again starts from zero.
    static int resetsHeard = 0;
    resetsHeard = 0;
    listener->SetCallbackFunction([](const CKBehaviorContext &context) {
        // Adds one for the reset message only; other messages the behaviour gets add nothing.
        resetsHeard += context.CallbackMessage == CKM_BEHAVIORRESET;
        return CKERROR(CK_OK);
    });
    ASSERT_EQ(ctx.LoadFromText(R"({"format": "morvane-composition", "version": 1, "objects": [
      {"id": 1, "class": "Scene", "name": "Scene21031"}]})",
                               nullptr, CK_LOAD_DEFAULT | CK_LOAD_AS_DYNAMIC_OBJECT),
              CK_OK);
    auto *loaded = static_cast<CKScene *>(ctx.GetObjectByNameAndClass("Scene21031", CKCID_SCENE));
    ASSERT_NE(loaded, nullptr);
    level->AddScene(loaded);
    // Ids are kept because both pointers dangle after the reset.
    const CK_ID madeId = made->GetID(), loadedId = loaded->GetID();
    ctx.Play();
    EXPECT_EQ(ctx.Reset(), CK_OK);
    // The listener is dynamic itself, so it could hear the reset only if the message went out
    // before the dynamic objects were destroyed.
    EXPECT_EQ(resetsHeard, 1);
    EXPECT_EQ(ctx.GetObject(madeId), nullptr);
    EXPECT_EQ(ctx.GetObject(loadedId), nullptr);
    EXPECT_EQ(ctx.GetObjectByNameAndClass("Kept", CKCID_GROUP), kept);
    EXPECT_EQ(ctx.GetCurrentLevel(), level);
    // The level was created normally and stays, but it must let go of the destroyed scene it had
    // been given.
    EXPECT_EQ(level->GetScene(0), nullptr);
    EXPECT_TRUE(ctx.IsReseted());
}

TEST(Groups, MembersAndDestroyedMembers) {
    CKContext ctx;
    auto *g = static_cast<CKGroup *>(ctx.CreateObject(CKCID_GROUP, "BaseAlphaTextures"));
    auto *a = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP, "a"));
    auto *b = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP, "b"));
    EXPECT_EQ(g->AddObject(a), CK_OK);
    // A group takes a member once and does not take itself; both attempts give an error and leave
    // the count alone.
    EXPECT_EQ(g->AddObject(a), CKERR_INVALIDPARAMETER);
    EXPECT_EQ(g->AddObject(g), CKERR_INVALIDPARAMETER);
    g->AddObject(b);
    EXPECT_EQ(g->GetObjectCount(), 2);
    ctx.DestroyObject(a);
    EXPECT_EQ(g->GetObjectCount(), 1);
    // The destroyed member leaves no gap: b moves from index 1 to 0, and index 1 now gives null.
    EXPECT_EQ(g->GetObject(0), b);
    EXPECT_EQ(g->GetObject(1), nullptr);
}

TEST(Engine, StartUpContextAndShutDown) {
    // The engine is started before a context is asked for, and the render engine plugin must
    // already be counted by then.
    ASSERT_EQ(CKStartUp(), CK_OK);
    EXPECT_GE(CKGetPluginManager()->GetPluginCount(CKPLUGIN_RENDERENGINE_DLL), 1);
    CKContext *ctx = nullptr;
    ASSERT_EQ(CKCreateContext(&ctx), CK_OK);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(CKCreateContext(nullptr), CKERR_INVALIDPARAMETER);
    EXPECT_EQ(CKCloseContext(ctx), CK_OK);
    // A folder with no libraries adds nothing.
    testing_support::TempFolder folder;
    folder.Write("readme.txt", "not a library");
    folder.Write("fake.so", "not a library either");
    // The second file has the ending of a library but not its content, so the name alone must not
    // count as a plugin.
    EXPECT_EQ(CKGetPluginManager()->ParsePlugins(folder.Path().string()), 0);
}

TEST(Compositions, LoadedFromAFileThroughThePathResolver) {
    testing_support::TempFolder folder;
    folder.Write("Cmo/Base.cmo", R"({"format":"morvane-composition","version":1,"objects":[
        {"id":1,"class":"Data Array","name":"FogArray","columns":[{"name":"scene","type":"int"}],"rows":[[21030]]},
        {"id":2,"class":"Level","name":"Level","scenes":[3]},
        {"id":3,"class":"Scene","name":"Scene21030","objects":[1]}]})");
    testing_support::CurrentFolder here(folder.Path());
    CKContext ctx;
    std::string error;
    std::vector<CKObject *> loaded;
    // The path differs from the file on disk, "Cmo/Base.cmo", in case and in its separator, and
    // must be found all the same.
    ASSERT_EQ(ctx.Load("cmo\\BASE.CMO", &loaded, CK_LOAD_AS_DYNAMIC_OBJECT, &error), CK_OK) << error;
    EXPECT_EQ(loaded.size(), 3u);
    // Nothing sets the current level here: loading a level into a context without one makes it
    // current.
    CKLevel *level = ctx.GetCurrentLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->GetName(), "Level");
    ASSERT_EQ(level->GetSceneCount(), 1);
    EXPECT_TRUE(level->GetScene(0)->IsObjectHere(ctx.GetObjectByName("FogArray")));
    // The file lists the array only under the scene, yet the level scene must hold it too.
    EXPECT_TRUE(level->GetLevelScene()->IsObjectHere(ctx.GetObjectByName("FogArray")));
    EXPECT_TRUE(ctx.GetObjectByName("FogArray")->IsDynamic());
    // Saved and read back through the same resolver.
    ASSERT_EQ(ctx.Save("Cmo\\Saved.cmo", loaded), CK_OK);
    CKContext other;
    EXPECT_EQ(other.Load("cmo/saved.cmo", nullptr, 0, &error), CK_OK) << error;
    EXPECT_NE(other.GetObjectByNameAndClass("FogArray", CKCID_DATAARRAY), nullptr);
}

TEST(Managers, ChronometersPaceOnTheProcessClock) {
    // The driven clock moves only when advanced, so the waits below come out exact however slowly
    // the test runs.
    testing_support::DrivenClock clock(1000);
    CKContext ctx;
    CKTimeManager *tm = ctx.GetTimeManager();
    tm->SetMinimumDeltaTime(10.0f);
    tm->SetMaximumDeltaTime(66.0f);
    float render = -1, behaviours = -1;
    tm->GetTimeToWaitForLimits(render, behaviours);
    // Before the first reset of the chronometers there is nothing to measure from, and no wait is
    // asked for.
    EXPECT_EQ(render, 0.0f);
    tm->ResetChronos(true, true);
    clock.Advance(4);
    tm->GetTimeToWaitForLimits(render, behaviours);
    // 4 ms of the 10 ms minimum have passed, which leaves 6.
    EXPECT_FLOAT_EQ(render, 6.0f);
    EXPECT_FLOAT_EQ(behaviours, 6.0f);
    clock.Advance(16);
    tm->GetTimeToWaitForLimits(render, behaviours);
    EXPECT_EQ(behaviours, 0.0f);
    tm->ResetChronos(false, true);
    // The time runs from one reset to the next: 4 + 16 = 20 ms, asking for the waits in between
    // did not restart it.
    EXPECT_FLOAT_EQ(tm->GetLastDeltaTime(), 20.0f);
    clock.Advance(500);
    tm->ResetChronos(true, true);
    EXPECT_FLOAT_EQ(tm->GetLastDeltaTime(), 66.0f); // limited
}

// The player synchronises frames to the display: however fast the machine,
// a frame waits for the next refresh (60 Hz), and behaviour delays counted
// in frames take the same time everywhere. A stepped clock is the refresh.
TEST(Managers, FramesSynchronisedToTheDisplayWaitForTheRefresh) {
    CKContext ctx;
    CKTimeManager *tm = ctx.GetTimeManager();
    tm->SetMinimumDeltaTime(1.0f);
    EXPECT_FLOAT_EQ(tm->GetTimeToWaitForLimits(4.0f), 0.0f); // free
    tm->ChangeLimitOptions(CK_FRAMERATE_SYNC, CK_BEHRATE_SYNC);
    // One refresh at 60 Hz lasts 1000 / 60, about 16.67 ms, so 12.67 are left after 4. After 17 ms
    // the refresh has passed and nothing is left.
    EXPECT_NEAR(tm->GetTimeToWaitForLimits(4.0f), 1000.0f / 60 - 4, 1e-3);
    EXPECT_FLOAT_EQ(tm->GetTimeToWaitForLimits(17.0f), 0.0f);
    os::StepClock(10);
    // With a clock stepping by 10 ms the refresh period is 10 instead of 16.67, so 10 - 4 = 6.
    EXPECT_FLOAT_EQ(tm->GetTimeToWaitForLimits(4.0f), 6.0f);
    EXPECT_FLOAT_EQ(tm->GetTimeToWaitForLimits(10.0f), 0.0f);
    // The step is set outside the context and would carry over into other tests, so it is put back
    // to zero.
    os::StepClock(0);
    tm->ChangeLimitOptions(CK_FRAMERATE_LIMIT, CK_BEHRATE_SYNC);
    // With the frame option back to a limit, the 1 ms minimum counts again and 4 ms is past it,
    // although the behaviour option still says to synchronise.
    EXPECT_FLOAT_EQ(tm->GetTimeToWaitForLimits(4.0f), 0.0f);
}

TEST(Scripts, AScriptWithNothingLeftToRunEndsUntilActivatedAgain) {
    CKContext ctx;
    auto *level = static_cast<CKLevel *>(ctx.CreateObject(CKCID_LEVEL, "Level"));
    ctx.SetCurrentLevel(level);
    auto *owner = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP, "Owner"));
    level->AddObject(owner);
    auto *s = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR, "S"));
    s->AddInput("Start");
    static int framesLeft;
    // Two frames: the first call brings the count to 1 and asks for another frame, the second
    // brings it to 0 and returns CKBR_OK, which ends the script.
    framesLeft = 2;
    s->SetFunction(
        [](const CKBehaviorContext &) { return int(--framesLeft > 0 ? CKBR_ACTIVATENEXTFRAME : CKBR_OK); });
    owner->AddScript(s);
    level->LaunchScene(nullptr);
    ctx.Play();
    ctx.Process();
    EXPECT_TRUE(s->IsActive());
    ctx.Process();
    EXPECT_FALSE(s->IsActive());
    EXPECT_EQ(ctx.GetBehaviorManager()->GetActiveScriptCount(), 0);
    framesLeft = 1;
    s->Activate(true);
    ctx.Process();
    // Activating the ended script runs its function once more, taking 1 to 0, and it ends again in
    // that same frame.
    EXPECT_EQ(framesLeft, 0);
    EXPECT_FALSE(s->IsActive());
}

TEST(Compositions, AttributesCarryValuesOfTheirRegisteredType) {
    CKContext ctx;
    CKAttributeManager *attributes = ctx.GetAttributeManager();
    // Registered before the load, so that the text "6" in the file is read as an integer. "Floor"
    // and "Surface" are not registered by the test and come into being with the load.
    const CKAttributeType floorType = attributes->RegisterNewAttributeType("FloorType", CKPGUID_INT);
    const char *const kFloor = R"({"format": "morvane-composition", "version": 1, "objects": [
      {"id": 1, "class": "3D Object", "name": "snow",
       "attributes": ["Floor", {"name": "FloorType", "value": "6"}, {"name": "Surface", "value": "soft"}]}]})";
    std::string error;
    std::vector<CKObject *> loaded;
    ASSERT_EQ(ctx.LoadFromText(kFloor, &loaded, CK_LOAD_DEFAULT, &error), CK_OK) << error;
    auto *snow = static_cast<CKBeObject *>(ctx.GetObjectByName("snow"));
    ASSERT_NE(snow, nullptr);
    EXPECT_TRUE(snow->HasAttribute(attributes->GetAttributeTypeByName("Floor")));
    ASSERT_NE(snow->GetAttributeParameter(floorType), nullptr);
    int value = 0;
    snow->GetAttributeParameter(floorType)->GetValue(&value);
    EXPECT_EQ(value, 6);
    // An attribute first seen with a value keeps it as a text.
    const CKAttributeType surface = attributes->GetAttributeTypeByName("Surface");
    ASSERT_NE(snow->GetAttributeParameter(surface), nullptr);
    EXPECT_EQ(snow->GetAttributeParameter(surface)->GetStringValue(), "soft");

    // Saved and read back, the values come along.
    CKContext other;
    // Attribute types belong to a context, so the second one needs its own registration, and the
    // type is looked up by name there rather than reusing floorType.
    other.GetAttributeManager()->RegisterNewAttributeType("FloorType", CKPGUID_INT);
    ASSERT_EQ(other.LoadFromText(ctx.SaveToText(loaded), nullptr, CK_LOAD_DEFAULT, &error), CK_OK) << error;
    auto *copy = static_cast<CKBeObject *>(other.GetObjectByName("snow"));
    ASSERT_NE(copy, nullptr);
    const CKParameter *copied =
        copy->GetAttributeParameter(other.GetAttributeManager()->GetAttributeTypeByName("FloorType"));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetStringValue(), "6");
}

TEST(Compositions, AnAttributeValueThatDoesNotFitFailsTheWholeLoad) {
    const char *const kBad[] = {
        R"({"name": "FloorType", "value": "deep"})", // not an int
        R"({"name": "FloorType", "value": 6})",      // not a text
        R"({"name": "Floor", "value": "1"})",        // registered without a value
        R"({"value": "1"})",                         // no name
        R"({"name": "FloorType", "value": "6", "colour": "red"})",
    };
    for (const char *attribute : kBad) {
        // A new context for each case, so that nothing left by one entry can influence the next.
        CKContext ctx;
        ctx.GetAttributeManager()->RegisterNewAttributeType("FloorType", CKPGUID_INT);
        ctx.GetAttributeManager()->RegisterNewAttributeType("Floor", CKPGUID_NONE);
        const std::string text = std::string(R"({"format": "morvane-composition", "version": 1, "objects": [
          {"id": 1, "class": "3D Object", "name": "snow", "attributes": [)") +
                                 attribute + "]}]}";
        std::string error;
        EXPECT_EQ(ctx.LoadFromText(text, nullptr, CK_LOAD_DEFAULT, &error), CKERR_INVALIDFILE) << attribute;
        EXPECT_FALSE(error.empty()) << attribute;
        // The object's own entry is sound and only its attribute is not; still no object may
        // remain after the refusal.
        EXPECT_EQ(ctx.GetObjectByName("snow"), nullptr) << attribute;
    }
}
