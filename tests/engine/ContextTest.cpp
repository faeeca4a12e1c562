/*
 * Tests the class registry and the CKContext that creates, finds and destroys objects by class,
 * name and id. Two small classes and a counting manager make effects visible: static counters
 * record destructions, and the manager counts frames and destroyed objects. The registry is shared
 * by the whole process, so tests that add classes also take them out again. Objects belong to
 * their context, and the later tests check that raw pointers, ids and CKHandle values left over
 * from a destroyed object or context lead to nothing instead of to a newer object.
 */
#include "engine/CKBeObject.h"
#include "engine/CKClass.h"
#include "engine/CKContext.h"
#include "engine/CKHandle.h"
#include "os/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace {

// Two throw-away classes in a private id range, registered the way every
// engine class registers itself.
constexpr CK_CLASSID kTestBase = 900;
constexpr CK_CLASSID kTestDerived = 901;
// The counters are static and so shared by the tests in this process; a test that reads them sets
// them to zero first. TestDerived inherits the destructor's count, so destroying either class adds
// one.
class TestBase : public CKBeObject {
public:
    using CKBeObject::CKBeObject;
    ~TestBase() override { ++s_Destroyed; }
    void PreDelete() override { ++s_PreDeleted; }
    static inline int s_Destroyed = 0;
    static inline int s_PreDeleted = 0;
};
class TestDerived : public TestBase {
public:
    using TestBase::TestBase;
};
// The third argument is the parent id, which gives the chain 901 to 900 to CKCID_BEOBJECT that the
// derivation tests walk.
CK_REGISTER_CLASS(TestBase, kTestBase, CKCID_BEOBJECT, "Test Base");
CK_REGISTER_CLASS(TestDerived, kTestDerived, kTestBase, "Test Derived");

// The GUID is fixed, so a second instance in the same context collides with the first; one test
// relies on that refusal.
class CountingManager : public CKBaseManager {
public:
    explicit CountingManager(CKContext *c) : CKBaseManager(c, CKGUID(0x1234, 0x5678), "Counting") {}
    CKERROR PreProcess() override {
        ++pre;
        return CK_OK;
    }
    CKERROR PostProcess() override {
        ++post;
        return CK_OK;
    }
    void OnObjectDestroyed(CKObject *) override { ++destroyed; }
    int pre = 0, post = 0, destroyed = 0;
};

} // namespace

TEST(ClassRegistry, ChildClassesAndNames) {
    EXPECT_TRUE(CKIsChildClassOf(kTestDerived, kTestBase));
    EXPECT_TRUE(CKIsChildClassOf(kTestDerived, CKCID_OBJECT));
    EXPECT_FALSE(CKIsChildClassOf(kTestBase, kTestDerived));
    // An id that was never registered derives from nothing, not even from the root class.
    EXPECT_FALSE(CKIsChildClassOf(12345, CKCID_OBJECT));
    EXPECT_STREQ(CKClassIDToString(kTestDerived), "Test Derived");
    EXPECT_EQ(CKGetClassDescByName("Test Base")->id, kTestBase);
    // An id already taken is refused even when the parent and the name differ.
    EXPECT_FALSE(CKRegisterClass(CKClassDesc{kTestBase, CKCID_OBJECT, "Again", nullptr}));
}

// Derivation answers the same for the engine's classes, for classes with
// small ids registered later (over an engine class or a large-id class) and
// after they leave.
TEST(ClassRegistry, DerivationHoldsForEveryKindOfClassId) {
    // The pairs cover a direct and a distant parent, the reversed direction, a class against
    // itself, and ids that name no class. A class counts as derived from itself, yet 0 against 0
    // is false.
    const struct {
        CK_CLASSID child, parent;
        bool derived;
    } engineCases[] = {
        {CKCID_BODYPART, CKCID_3DOBJECT, true},
        {CKCID_BODYPART, CKCID_OBJECT, true},
        {CKCID_3DOBJECT, CKCID_BODYPART, false},
        {CKCID_WAVESOUND, CKCID_BEOBJECT, true},
        {CKCID_PARAMETER, CKCID_BEOBJECT, false},
        {CKCID_CAMERA, CKCID_CAMERA, true},
        {CKCID_CAMERA, 0, false},
        {CKCID_CAMERA, kTestBase, false},
        {0, 0, false},
        {-3, CKCID_OBJECT, false},
    };
    for (const auto &c : engineCases)
        EXPECT_EQ(CKIsChildClassOf(c.child, c.parent), c.derived) << c.child << " of " << c.parent;

    // The two small ids hang from different kinds of parent: 62 from the large-id test class and
    // 61 from an engine class. For 62 the walk up to CKCID_BEOBJECT has to pass through id 900.
    const CKClassDesc underTestBase{62, kTestBase, "Small Under Test Base", nullptr};
    const CKClassDesc underEntity{61, CKCID_3DENTITY, "Small Under Entity", nullptr};
    ASSERT_TRUE(CKRegisterClass(underTestBase));
    ASSERT_TRUE(CKRegisterClass(underEntity));
    EXPECT_TRUE(CKIsChildClassOf(62, kTestBase));
    EXPECT_TRUE(CKIsChildClassOf(62, CKCID_BEOBJECT));
    EXPECT_FALSE(CKIsChildClassOf(62, CKCID_3DENTITY));
    EXPECT_TRUE(CKIsChildClassOf(61, CKCID_RENDEROBJECT));
    EXPECT_FALSE(CKIsChildClassOf(61, CKCID_CAMERA));
    // Removing both keeps the process-wide registry as other tests expect it, and lets the checks
    // below confirm that the derivation answers go too.
    ASSERT_TRUE(CKUnregisterClass(underTestBase));
    ASSERT_TRUE(CKUnregisterClass(underEntity));
    EXPECT_FALSE(CKIsChildClassOf(62, kTestBase));
    EXPECT_FALSE(CKIsChildClassOf(61, CKCID_3DENTITY));
    // The id is unregistered by now, but comparing a positive id with itself still holds.
    EXPECT_TRUE(CKIsChildClassOf(61, 61));
}

// The class and the manager of a library leave the registry when it is
// unloaded: a later load must not read their names or call their factories.
TEST(ClassRegistry, ALibrarysClassesAndManagersLeaveWithIt) {
    constexpr std::string_view kLantern = R"({"format": "morvane-composition", "version": 1, "objects": [
      {"id": 1, "class": "Test Lantern", "name": "Lantern"}]})";
    const CKGUID lanternManager(0x4c616e74, 0x65726e4d);
    // Each call uses a fresh context and returns two facts: whether the composition loaded with
    // its object present, and whether the context received the library's manager. The context is
    // destroyed before the lambda returns.
    const auto loadLantern = [&] {
        CKContext context("lantern");
        const CKERROR result = context.LoadFromText(kLantern);
        const bool found = context.GetObjectByName("Lantern") != nullptr;
        return std::pair{result == CK_OK && found, context.GetManagerByGuid(lanternManager) != nullptr};
    };
    ASSERT_EQ(CKGetClassDescByName("Test Lantern"), nullptr);
    // The second round shows that unloading leaves the registry fit for the same library to
    // register again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        os::DynamicLibrary library;
        // Opening the library is enough to make its class known; no registration function is
        // called here.
        ASSERT_TRUE(library.Open(MORVANE_TEST_CLASSES)) << library.Error();
        ASSERT_NE(CKGetClassDescByName("Test Lantern"), nullptr);
        EXPECT_EQ(loadLantern(), std::pair(true, true));
        // No object or manager made from the library may outlive this call, since its code goes
        // away with it. The context inside loadLantern is already gone by now.
        library.Close();
        EXPECT_EQ(CKGetClassDescByName("Test Lantern"), nullptr);
        EXPECT_EQ(CKGetClassDesc(4000), nullptr);
        EXPECT_EQ(loadLantern(), std::pair(false, false));
    }
}

TEST(Context, CreateFindAndReuseByName) {
    CKContext ctx("test");
    CKObject *a = ctx.CreateObject(kTestBase, "Thing");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetClassID(), kTestBase);
    EXPECT_STREQ(a->GetName(), "Thing");
    EXPECT_FALSE(a->IsDynamic());

    // Receives what CreateObject decided. With USECURRENT and a matching object, the existing one
    // comes back and nothing new is made.
    CK_CREATIONMODE mode;
    CKObject *again =
        ctx.CreateObject(kTestBase, "Thing", CK_OBJECTCREATION_USECURRENT | CK_OBJECTCREATION_DYNAMIC, &mode);
    EXPECT_EQ(again, a);
    EXPECT_EQ(mode, CKLOAD_USECURRENT);

    // Without USECURRENT a name may be shared: this makes a second, separate "Thing" of the
    // derived class.
    CKObject *b = ctx.CreateObject(kTestDerived, "Thing", CK_OBJECTCREATION_DYNAMIC);
    EXPECT_TRUE(b->IsDynamic());
    EXPECT_NE(b->GetID(), a->GetID());

    EXPECT_EQ(ctx.GetObjectByName("Thing"), a);
    // The second argument is the object to continue after, so repeated calls step through objects
    // of the same name in creation order.
    EXPECT_EQ(ctx.GetObjectByName("Thing", a), b);
    EXPECT_EQ(ctx.GetObjectByName("thing"), nullptr); // names are case-sensitive
    EXPECT_EQ(ctx.GetObjectByNameAndClass("Thing", kTestDerived), b);
    // This lookup wants the exact class, so a base class finds nothing; the ParentClass variant
    // below accepts derived objects.
    EXPECT_EQ(ctx.GetObjectByNameAndClass("Thing", CKCID_BEOBJECT), nullptr);
    EXPECT_EQ(ctx.GetObjectByNameAndParentClass("Thing", CKCID_BEOBJECT), a);
    EXPECT_EQ(ctx.GetObjectByNameAndParentClass("Thing", CKCID_BEOBJECT, a), b);

    // Exact listing leaves out derived classes; derived listing keeps creation order.
    EXPECT_EQ(ctx.GetObjectsCountByClassID(kTestBase), 1);
    auto all = ctx.GetObjectListByType(kTestBase, true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], a);
    EXPECT_EQ(all[1], b);
    EXPECT_EQ(ctx.GetObjectListByType(kTestBase, false).size(), 1u);

    // Renaming keeps the index right.
    a->SetName("Other");
    EXPECT_EQ(ctx.GetObjectByName("Thing"), b);
    EXPECT_EQ(ctx.GetObjectByName("Other"), a);
}

TEST(Context, CreationRulesForAnExistingName) {
    CKContext ctx;
    CKObject *a = ctx.CreateObject(kTestBase, "N");
    // Saved now because REPLACE destroys the object below, after which the pointer can no longer
    // be asked for its id.
    CK_ID aId = a->GetID();
    CK_CREATIONMODE mode;
    CKObject *r = ctx.CreateObject(kTestBase, "N", CK_OBJECTCREATION_RENAME, &mode);
    EXPECT_EQ(mode, CKLOAD_RENAME);
    // "N" is taken, so the new object gets a number appended, giving "N1", and the first object
    // keeps its name.
    EXPECT_STREQ(r->GetName(), "N1");
    CKObject *rep = ctx.CreateObject(kTestBase, "N", CK_OBJECTCREATION_REPLACE, &mode);
    EXPECT_EQ(mode, CKLOAD_REPLACE);
    EXPECT_EQ(ctx.GetObject(aId), nullptr);
    EXPECT_EQ(ctx.GetObjectByName("N"), rep);
    // Both calls give null: one class is known but cannot be instantiated, the other id is not
    // registered.
    EXPECT_EQ(ctx.CreateObject(CKCID_BEOBJECT, "abstract"), nullptr);
    EXPECT_EQ(ctx.CreateObject(7777, "unknown"), nullptr);
}

TEST(Context, DestroyedIdsGiveNullAndAreNotReused) {
    CKContext ctx;
    CountingManager *m = nullptr;
    {
        // Ownership moves into the context on registration; m stays behind as a plain observer for
        // reading the counters, valid as long as ctx lives.
        auto owned = std::make_unique<CountingManager>(&ctx);
        m = owned.get();
        ASSERT_EQ(ctx.RegisterNewManager(std::move(owned)), CK_OK);
    }
    EXPECT_EQ(ctx.GetManagerByGuid(CKGUID(0x1234, 0x5678)), m);
    EXPECT_EQ(ctx.RegisterNewManager(std::make_unique<CountingManager>(&ctx)), CKERR_ALREADYPRESENT);

    TestBase::s_Destroyed = TestBase::s_PreDeleted = 0;
    CKObject *a = ctx.CreateObject(kTestBase, "A");
    CK_ID id = a->GetID();
    // Destruction is immediate: PreDelete, the destructor and the manager's notice have each run
    // once when the call returns.
    EXPECT_EQ(ctx.DestroyObject(a), CK_OK);
    EXPECT_EQ(TestBase::s_PreDeleted, 1);
    EXPECT_EQ(TestBase::s_Destroyed, 1);
    EXPECT_EQ(m->destroyed, 1);
    EXPECT_EQ(ctx.GetObject(id), nullptr);
    EXPECT_EQ(ctx.GetObjectByName("A"), nullptr);
    EXPECT_EQ(ctx.GetObjectsCountByClassID(kTestBase), 0);
    EXPECT_EQ(ctx.DestroyObject(id), CKERR_INVALIDPARAMETER);
    CKObject *b = ctx.CreateObject(kTestBase, "A");
    // Ids keep growing. If the freed id were handed out again, an old id could reach the new
    // object of the same name.
    EXPECT_GT(b->GetID(), id);

    ctx.Play();
    ctx.Process();
    EXPECT_EQ(m->pre, 1);
    EXPECT_EQ(m->post, 1);
    // While paused, Process does not run the manager, so the count stays at 1.
    ctx.Pause();
    ctx.Process();
    EXPECT_EQ(m->pre, 1);

    ctx.ClearAll();
    EXPECT_EQ(ctx.GetObjectCount(), 0);
    // One from the explicit destroy and one from ClearAll, which removed the second "A".
    EXPECT_EQ(TestBase::s_Destroyed, 2);
}

TEST(Context, DestroyingAnObjectTwiceByItsPointerIsRefused) {
    // The second call gets a pointer to freed memory: it must be refused
    // without being read (the sanitizer build catches any read).
    CKContext ctx;
    TestBase::s_Destroyed = 0;
    CKObject *a = ctx.CreateObject(kTestBase, "A");
    CKObject *keep = ctx.CreateObject(kTestBase, "Keep");
    ASSERT_EQ(ctx.DestroyObject(a), CK_OK);
    EXPECT_EQ(ctx.DestroyObject(a), CKERR_INVALIDPARAMETER);

    CKObject *b = ctx.CreateObject(kTestBase, "B");
    ctx.ClearAll();
    EXPECT_EQ(ctx.DestroyObject(b), CKERR_INVALIDPARAMETER);
    EXPECT_EQ(ctx.DestroyObject(keep), CKERR_INVALIDPARAMETER);
    // Three objects were created and each destructor ran once, so the refused calls destroyed
    // nothing.
    EXPECT_EQ(TestBase::s_Destroyed, 3);
}

TEST(Context, AHandleToADestroyedObjectStaysEmptyWhenANewObjectTakesItsMemory) {
    CKContext ctx;
    CKObject *first = ctx.CreateObject(kTestBase, "First");
    const CKHandle<CKObject> remembered(first);
    ASSERT_EQ(remembered.Get(), first);
    ASSERT_EQ(ctx.DestroyObject(first), CK_OK); // freed at once: no frame runs
    // Same class, same size: the allocator may well hand out the same block.
    CKObject *second = ctx.CreateObject(kTestBase, "Second");
    EXPECT_EQ(remembered.Get(), nullptr);
    // The handle still holds the old id. Destroying by that id must fail instead of removing the
    // second object.
    EXPECT_EQ(ctx.DestroyObject(remembered.GetID()), CKERR_INVALIDPARAMETER);
    EXPECT_EQ(ctx.GetObjectByName("Second"), second);
    EXPECT_EQ(CKHandle<CKObject>(second).Get(), second);
}

TEST(Context, AHandleFromAContextThatIsGoneFindsNothingInTheNextOne) {
    // The second context is built in the first one's memory and makes an
    // object of the same id and class: only the generation tells them apart.
    std::optional<CKContext> ctx;
    ctx.emplace("first");
    const CKHandle<CKObject> remembered(ctx->CreateObject(kTestBase, "Thing"));
    const CKDWORD firstGeneration = ctx->GetGeneration();
    ctx.reset();
    ctx.emplace("second");
    CKObject *thing = ctx->CreateObject(kTestBase, "Thing");
    // A precondition, hence ASSERT: with different ids the handle would come back empty for that
    // reason and the generation would go untested.
    ASSERT_EQ(thing->GetID(), remembered.GetID());
    EXPECT_NE(ctx->GetGeneration(), firstGeneration);
    EXPECT_EQ(CKContext::FromGeneration(firstGeneration), nullptr);
    EXPECT_EQ(remembered.Get(), nullptr);
    EXPECT_EQ(CKHandle<CKObject>(thing).Get(), thing);
}

TEST(Context, ConsoleIsCaptured) {
    CKContext ctx;
    ctx.OutputToConsole("hello", true);
    ctx.OutputToConsoleEx("n=%d", 3);
    auto lines = ctx.TakeConsoleLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "hello");
    EXPECT_EQ(lines[1], "n=3");
    // Only the first line asked for a beep through its second argument.
    EXPECT_EQ(ctx.GetBeepCount(), 1);
    // Taking the lines empties the store, so a second take returns none.
    EXPECT_TRUE(ctx.TakeConsoleLines().empty());
}
