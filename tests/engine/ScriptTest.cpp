/*
 * Runs behaviour scripts from loading to saving, and checks the plug-in, prototype, parameter and
 * attribute services they rest on. Blocks come from a test plug-in that is parsed once per
 * process, so tests that need them call the loader first, while each builds its own context. A
 * composition is JSON text in which objects refer to each other by id. It is loaded, its scene
 * launched and play started, and then each Process call advances one frame. Results are read from
 * output parameters and console lines, and saved text is loaded into a second context to compare.
 */
#include "engine/CKAll.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKBehavior.h"
#include "engine/CKLevel.h"
#include "engine/CKMessageManager.h"
#include "engine/CKParameter.h"
#include "engine/CKPluginManager.h"
#include "engine/CKTimeManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// The compositions below write these identifiers as pairs of decimal numbers: 0x7e570001 is
// 2119630849, so [2119630849, 1] is this block and [2119630850, 2] the next one. A change here has
// to be made in the texts as well.
constexpr CKGUID kCounter(0x7e570001, 0x1);
constexpr CKGUID kWaiter(0x7e570002, 0x2);

// Makes the plug-in's blocks available, whichever test runs first. A failed assertion leaves this
// function but not the calling test, and the flag stays false, so the next caller tries again.
void LoadTestPlugin() {
    CKStartUp();
    static bool parsed = false;
    // Parsing the same directory again finds nothing new and returns 0, which would fail the
    // assertion below; hence the flag.
    if (!parsed) {
        ASSERT_GE(CKGetPluginManager()->ParsePlugins(MORVANE_TEST_PLUGIN_DIR), 1);
        parsed = true;
    }
}

// Counts whole lines that are equal to the text, not lines that contain it, so "message 1" doesn't
// match "message 11".
int Count(const std::vector<std::string> &lines, const std::string &text) {
    return int(std::count(lines.begin(), lines.end(), text));
}

// A level with one entity carrying the given composition's script.
const char *kScript = R"({
  "format": "morvane-composition", "version": 1,
  "objects": [
    {"id": 1, "class": "Group", "name": "Holder", "attributes": ["Marked"]},
    {"id": 2, "class": "Behavior", "name": "Script", "script": true, "owner": 1,
     "inputs": ["Start"], "behaviors": [3, 4, 5],
     "links": [{"from": [2, 0], "to": [3, 0]},
               {"from": [3, 0], "to": [4, 0]},
               {"from": [4, 0], "to": [5, 0], "delay": 1}]},
    {"id": 3, "class": "Behavior", "name": "First", "guid": [2119630849, 1], "params": ["5"]},
    {"id": 4, "class": "Behavior", "name": "Wait", "guid": [2119630850, 2], "locals": [null, "2"], "target": 1},
    {"id": 5, "class": "Behavior", "name": "Second", "guid": [2119630849, 1], "params": ["7"]}
  ]
})";

} // namespace

TEST(Plugins, ParsePluginsStoresDeclarationsInOrderOnce) {
    LoadTestPlugin();
    CKPluginManager *pm = CKGetPluginManager();
    EXPECT_EQ(pm->GetPluginCount(CKPLUGIN_BEHAVIOR_DLL), 1);
    EXPECT_GE(pm->GetPluginCount(CKPLUGIN_RENDERENGINE_DLL), 1);
    // The plug-in's declarations, in the order it stored them (other tests may
    // have registered blocks of their own in this process).
    int first = -1;
    // Searches by identifier because the index depends on what was registered before. It stays -1
    // when the block isn't there, and the assertion stops the test before that is used as an
    // index.
    for (int i = 0; i < pm->GetDeclarationCount(); ++i)
        if (pm->GetDeclaration(i)->GetGuid() == kCounter)
            first = i;
    ASSERT_GE(first, 0);
    EXPECT_STREQ(pm->GetDeclaration(first)->GetName(), "Counter");
    // The next index could lie past the end, so the pointer is checked before its name is read.
    ASSERT_NE(pm->GetDeclaration(first + 1), nullptr);
    EXPECT_STREQ(pm->GetDeclaration(first + 1)->GetName(), "Waiter");
    // Looking up by identifier and by index leads to the same declaration object, not to an equal
    // copy.
    EXPECT_EQ(pm->GetDeclarationByGuid(kWaiter), pm->GetDeclaration(first + 1));
    EXPECT_EQ(pm->GetDeclaration(first)->GetCompatibleClassId(), CKCID_BEOBJECT);
    const int declarations = pm->GetDeclarationCount();
    // The same file again is the same instance: nothing new.
    const int libraries = pm->GetLibraryCount();
    // The result counts what was newly loaded, so 0 is the right answer for a repeat and not a
    // failure. The two totals confirm that nothing was stored twice.
    EXPECT_EQ(pm->ParsePlugins(MORVANE_TEST_PLUGIN_DIR), 0);
    EXPECT_EQ(pm->GetLibraryCount(), libraries);
    EXPECT_EQ(pm->GetDeclarationCount(), declarations);
}

TEST(Prototypes, DefaultsAndSettingsFromThePrototype) {
    LoadTestPlugin();
    CKContext ctx;
    auto *b = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR));
    // Sets up an empty behaviour from its prototype. The name, version, flags and local parameters
    // checked below all come from there.
    ASSERT_EQ(b->InitFromGuid(kWaiter), CK_OK);
    EXPECT_STREQ(b->GetName(), "Waiter");
    EXPECT_EQ(b->GetVersion(), 0x10000u);
    EXPECT_TRUE(b->IsTargetable());
    // Local 1 is a setting and local 0 is a plain local parameter, which is why the scripts give
    // their locals as [null, "2"]: null passes over the first.
    EXPECT_TRUE(b->IsLocalParameterSetting(1));
    EXPECT_FALSE(b->IsLocalParameterSetting(0));
    EXPECT_EQ(b->GetLocalParameterByName("Frames"), 1);
    int frames = 0;
    EXPECT_EQ(b->GetLocalParameterValue(1, &frames), CK_OK);
    // The default is the prototype's text converted to an int. The variable starts at 0, so 2 must
    // have been written by the call.
    EXPECT_EQ(frames, 2);
    // An index past the last local gives an error code.
    EXPECT_EQ(b->GetLocalParameterValue(9, &frames), CKERR_INVALIDPARAMETER);
    EXPECT_EQ(b->InitFromGuid(kCounter), CKERR_INVALIDOPERATION); // already set up
    // A second, empty behaviour is needed: the first would be refused for being set up already,
    // before or instead of reporting the unknown identifier.
    auto *c = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR));
    EXPECT_EQ(c->InitFromGuid(CKGUID(1, 2)), CKERR_NOTFOUND);

    // The switch is global to the process, so it must be turned off again or later tests couldn't
    // create prototypes.
    CKSetPrototypeCreationFailure(true);
    EXPECT_EQ(CreateCKBehaviorPrototype("x"), nullptr);
    CKSetPrototypeCreationFailure(false);
}

TEST(Parameters, TextDefaultsParse) {
    struct Case {
        CKGUID type;
        const char *text;
        std::vector<float> floats;
    };
    // An angle is written as turns:degrees and stored in radians, so "0:150" is about 2.618 and
    // "1:0" a full 6.283. Time is stored in milliseconds: 10 * 1000 + 5 = 10005. Percentages are
    // divided by 100 and colour channels by 255.
    const Case cases[] = {
        {CKPGUID_FLOAT, "10.0", {10.0f}},
        {CKPGUID_ANGLE, "0:150", {150.0f * 3.14159265358979323846f / 180.0f}},
        {CKPGUID_ANGLE, "1:0", {360.0f * 3.14159265358979323846f / 180.0f}},
        {CKPGUID_TIME, "0m 10s 5ms", {10005.0f}},
        {CKPGUID_PERCENTAGE, "50", {0.5f}},
        {CKPGUID_PERCENTAGE, "20.0f", {0.2f}},
        {CKPGUID_VECTOR, "0,0,-1", {0.0f, 0.0f, -1.0f}},
        {CKPGUID_2DVECTOR, "1,1", {1.0f, 1.0f}},
        {CKPGUID_COLOR, "255,255,255,255", {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const Case &c : cases) {
        std::vector<CKBYTE> bytes;
        ASSERT_TRUE(CKParseParameterText(*CKGetParameterType(c.type), c.text, bytes)) << c.text;
        // The size is checked first, so the copy below can't read past the end, and a value with
        // too many or too few components is noticed.
        ASSERT_EQ(bytes.size(), c.floats.size() * 4) << c.text;
        for (std::size_t i = 0; i < c.floats.size(); ++i) {
            // Copied byte by byte because a byte buffer is no float object and promises no
            // particular layout for one.
            float v;
            std::memcpy(&v, bytes.data() + i * 4, 4);
            EXPECT_FLOAT_EQ(v, c.floats[i]) << c.text;
        }
    }
    std::vector<CKBYTE> b;
    // The whole text has to be used up: digits followed by a letter are refused. A single trailing
    // f is allowed for floats, as in "20.0f" above, but a second one isn't.
    EXPECT_FALSE(CKParseParameterText(*CKGetParameterType(CKPGUID_INT), "12x", b));
    EXPECT_FALSE(CKParseParameterText(*CKGetParameterType(CKPGUID_FLOAT), "2.0ff", b));
    // A vector takes exactly three numbers here, so a fourth is an error and isn't dropped.
    EXPECT_FALSE(CKParseParameterText(*CKGetParameterType(CKPGUID_VECTOR), "1,2,3,4", b));
    EXPECT_FALSE(CKParseParameterText(*CKGetParameterType(CKPGUID_BOOL), "maybe", b));
    ASSERT_TRUE(CKParseParameterText(*CKGetParameterType(CKPGUID_BOOL), "TRUE", b));
    EXPECT_EQ(b[0], 1);

    // Strings read through GetValue are cut to 255 characters.
    CKContext ctx;
    auto *p = static_cast<CKParameter *>(ctx.CreateObject(CKCID_PARAMETER));
    p->SetGUID(CKPGUID_STRING);
    p->SetStringValue(std::string(400, 'a'));
    // Exactly 255 characters and the terminator. GetValue isn't told the size of the buffer, so a
    // caller reading a string has to provide this much.
    char buf[256];
    p->GetValue(buf);
    EXPECT_EQ(std::strlen(buf), 255u);
}

TEST(Scripts, CompositionScriptRunsOverFrames) {
    // The script holds two counters with a waiting block between them. Start leads to First, First
    // to Wait, and Wait to Second over a link that takes one frame.
    LoadTestPlugin();
    CKContext ctx;
    std::string error;
    std::vector<CKObject *> loaded;
    ASSERT_EQ(ctx.LoadFromText(kScript, &loaded, 0, &error), CK_OK) << error;
    // The holder, the script and its three blocks: the loaded list includes nested behaviours, not
    // just the top-level objects.
    EXPECT_EQ(loaded.size(), 5u);
    auto lines = ctx.TakeConsoleLines();
    // Both counters have been told about the load once, by the time LoadFromText returns.
    EXPECT_EQ(Count(lines, "Counter First message 11"), 1);
    EXPECT_EQ(Count(lines, "Counter Second message 11"), 1);

    auto *holder = static_cast<CKBeObject *>(ctx.GetObjectByName("Holder"));
    CKAttributeManager *am = ctx.GetAttributeManager();
    EXPECT_TRUE(holder->HasAttribute(am->GetAttributeTypeByName("Marked")));
    ASSERT_EQ(holder->GetScriptCount(), 1);
    CKBehavior *script = holder->GetScript(0);
    auto *first = static_cast<CKBehavior *>(ctx.GetObjectByName("First"));
    auto *wait = static_cast<CKBehavior *>(ctx.GetObjectByName("Wait"));
    auto *second = static_cast<CKBehavior *>(ctx.GetObjectByName("Second"));
    // The composition names object 1 as the target, and the ids are resolved to pointers during
    // loading.
    EXPECT_EQ(wait->GetTarget(), holder);
    // The blocks give no owner in the text. They get the holder through the script that contains
    // them.
    EXPECT_EQ(first->GetOwner(), holder);
    EXPECT_EQ(first->GetOwnerScript(), script);

    // Launching activates the script, but nothing runs until play is started and a frame is
    // processed.
    ctx.GetCurrentLevel()->LaunchScene(nullptr);
    EXPECT_TRUE(script->IsActive());
    ctx.Play();
    auto total = [](CKBehavior *b) {
        // A failed read would leave -1, which can't be mistaken for a counter that is still at 0.
        int v = -1;
        b->GetOutputParameterValue(0, &v);
        return v;
    };
    // Frame 1: Start -> First (5) -> Wait starts (2 frames left).
    ctx.GetTimeManager()->SetLastDeltaTime(16.0f);
    ctx.Process();
    EXPECT_EQ(total(first), 5);
    // The waiting block asks to be run again by itself, with no new signal arriving at its input.
    EXPECT_TRUE(wait->WillRunNextFrame());
    EXPECT_EQ(total(second), 0);
    // Frames 2, 3: waiting; frame 3 fires Done through a one-frame link.
    ctx.Process();
    ctx.Process();
    EXPECT_EQ(total(second), 0);
    // Frame 4: the delayed link arrives.
    ctx.Process();
    EXPECT_EQ(total(second), 7);
    // One more frame shows that each signal is used up: the delayed link doesn't fire twice, and
    // First isn't started again and stays at 5.
    ctx.Process();
    EXPECT_EQ(total(second), 7);
    EXPECT_EQ(total(first), 5);

    // Pause, resume and reset reach the callbacks whose mask takes them.
    ctx.TakeConsoleLines();
    ctx.Pause();
    ctx.Play();
    ctx.Reset();
    // Pause gives message 5 and Reset gives message 9. Play after a pause gives message 6, which
    // the counter doesn't receive.
    lines = ctx.TakeConsoleLines();
    EXPECT_EQ(Count(lines, "Counter First message 5"), 1);
    EXPECT_EQ(Count(lines, "Counter First message 6"), 0); // resume is not in its mask
    EXPECT_EQ(Count(lines, "Counter Second message 9"), 1);

    // Saved and loaded again, the script is the same.
    std::vector<CKObject *> all{holder, script, first, wait, second};
    const std::string saved = ctx.SaveToText(all);
    CKContext again;
    // The flag marks what is loaded as dynamic, which the holder confirms below. The saved text
    // goes into the failure message to show what couldn't be read.
    ASSERT_EQ(again.LoadFromText(saved, nullptr, CK_LOAD_AS_DYNAMIC_OBJECT, &error), CK_OK) << error << saved;
    auto *h2 = static_cast<CKBeObject *>(again.GetObjectByName("Holder"));
    ASSERT_NE(h2, nullptr);
    EXPECT_TRUE(h2->IsDynamic());
    ASSERT_EQ(h2->GetScriptCount(), 1);
    // Blocks and links are counted apart, since a block can be restored without the links that
    // lead to it.
    EXPECT_EQ(h2->GetScript(0)->GetSubBehaviorCount(), 3);
    EXPECT_EQ(h2->GetScript(0)->GetLinkCount(), 3);
    again.GetCurrentLevel()->LaunchScene(nullptr);
    again.Play();
    again.Process();
    int v = 0;
    static_cast<CKBehavior *>(again.GetObjectByName("First"))->GetOutputParameterValue(0, &v);
    // The saved total of 5 is the starting point and one run adds 5 more.
    EXPECT_EQ(v, 10); // local parameters keep the value they were saved with
}

TEST(Compositions, MalformedFilesLoadNothing) {
    LoadTestPlugin();
    // Each text fails at a different stage: not JSON or not an object, a missing list or another
    // format, an unknown class, a repeated or undefined id, a wrong value type, an unknown block,
    // a link to input 4 of a block that lacks it, a behaviour containing itself, and a class that
    // can't stand alone.
    const char *bad[] = {
        "",
        "[]",
        "{\"format\": \"morvane-composition\", \"version\": 1}",
        "{\"format\": \"other\", \"version\": 1, \"objects\": []}",
        R"({"format": "morvane-composition", "version": 1, "objects": [{"id": 1, "class": "Nope"}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [{"id": 1, "class": "Group"}, {"id": 1, "class": "Group"}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [{"id": 1, "class": "Group", "members": [7]}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [{"id": 1, "class": "Group", "name": 5}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [{"id": 1, "class": "Group"},
            {"id": 2, "class": "Behavior", "guid": [2119630849, 1], "params": ["x"]}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [{"id": 1, "class": "Behavior", "guid": [1, 2]}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 2, "class": "Behavior", "script": true, "inputs": ["Start"], "behaviors": [3],
             "links": [{"from": [2, 0], "to": [3, 4]}]},
            {"id": 3, "class": "Behavior", "guid": [2119630849, 1]}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 2, "class": "Behavior", "script": true, "behaviors": [2]}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [{"id": 1, "class": "Parameter"}]})",
    };
    // A new context for each text makes the final count meaningful. In several texts the first
    // object is fine and the second isn't, so 0 shows that objects already made are taken away
    // again.
    for (const char *text : bad) {
        CKContext ctx;
        std::string error;
        EXPECT_EQ(ctx.LoadFromText(text, nullptr, 0, &error), CKERR_INVALIDFILE) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(ctx.GetObjectCount(), 0) << text;
    }
    // Deep nesting is refused before it costs stack.
    std::string deep = R"({"format": "morvane-composition", "version": 1, "objects": [], "x": )";
    // The brackets are balanced, so the text is well-formed JSON and it's the depth of 100000
    // levels that makes it a problem.
    deep += std::string(100000, '[') + std::string(100000, ']') + "}";
    CKContext ctx;
    std::string error;
    EXPECT_EQ(ctx.LoadFromText(deep, nullptr, 0, &error), CKERR_INVALIDFILE);
    EXPECT_EQ(ctx.GetObjectCount(), 0);
    // A file that can't be opened gives the same code as one with bad contents.
    EXPECT_EQ(ctx.Load("no/such/file.cmo", nullptr, 0, &error), CKERR_INVALIDFILE);
}

TEST(Attributes, RegisterSetMigrateUnregister) {
    CKContext ctx;
    CKAttributeManager *am = ctx.GetAttributeManager();
    EXPECT_EQ(am->GetAttributeTypeByName("ExcludeFromFog"), -1);
    // The type registered here is unregistered further down, after two groups have come to carry
    // it.
    const CKAttributeType old =
        am->RegisterNewAttributeType("ExcludeFromFog", CKPGUID_NONE, CKCID_BEOBJECT, 0x20);
    // A known name gives back the existing type, even though the class and flags are left out this
    // time.
    EXPECT_EQ(am->RegisterNewAttributeType("ExcludeFromFog", CKPGUID_NONE), old);
    auto *a = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP, "a"));
    auto *b = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP, "b"));
    EXPECT_TRUE(a->SetAttribute(old));
    // Setting an attribute that is already there reports false, so the result tells whether
    // anything changed.
    EXPECT_FALSE(a->SetAttribute(old));
    EXPECT_TRUE(b->SetAttribute(old));
    // Static because the callback below is a lambda without captures, as a plain function pointer
    // requires, and such a lambda can still reach a static variable.
    static int calls = 0;
    const CKAttributeType neu =
        am->RegisterNewAttributeType("ExcludeFromFog2", CKPGUID_NONE, CKCID_RENDEROBJECT, 0x20);
    am->SetAttributeCallbackFunction(
        neu, [](CKAttributeType, bool, CKBeObject *, void *) { ++calls; }, nullptr);
    // The attribute was registered for render objects, so the class of the entity is checked
    // before anything is stored. The count of 0 further down shows that a refused attribute
    // doesn't reach the callback.
    EXPECT_FALSE(a->SetAttribute(neu)); // a group is no render object
    am->AddCategory("Morvane");
    am->SetAttributeCategory(old, "Morvane");
    EXPECT_EQ(am->GetAttributeCategory(old), am->GetCategoryByName("Morvane"));
    ASSERT_EQ(am->GetAttributeListPtr(old).size(), 2u);
    // Unregistering works in both directions: the name is forgotten, and the groups that carried
    // the attribute lose it too.
    am->UnRegisterAttribute(old);
    EXPECT_EQ(am->GetAttributeTypeByName("ExcludeFromFog"), -1);
    EXPECT_FALSE(a->HasAttribute(old));
    EXPECT_TRUE(am->GetAttributeListPtr(old).empty());
    EXPECT_EQ(calls, 0);
    // Destroying a holder takes it off the list.
    const CKAttributeType t = am->RegisterNewAttributeType("T", CKPGUID_INT);
    a->SetAttribute(t);
    // An attribute with a value type gets a parameter of its own for each holder.
    ASSERT_NE(a->GetAttributeParameter(t), nullptr);
    // The pointer is invalid from here on, so the check goes through the manager's list instead.
    ctx.DestroyObject(a);
    EXPECT_TRUE(am->GetAttributeListPtr(t).empty());
}

TEST(Scripts, InputParametersReadOtherBlocksOutputs) {
    LoadTestPlugin();
    // In Second, {"source": [3, 0]} takes the place of a value and refers to output parameter 0 of
    // object 3, the total of First.
    const char *text = R"({"format": "morvane-composition", "version": 1, "objects": [
        {"id": 1, "class": "Group", "name": "Holder"},
        {"id": 2, "class": "Behavior", "script": true, "owner": 1, "inputs": ["Start"], "behaviors": [3, 4],
         "links": [{"from": [2, 0], "to": [3, 0]}, {"from": [3, 0], "to": [4, 0]}]},
        {"id": 3, "class": "Behavior", "name": "First", "guid": [2119630849, 1], "params": ["5"]},
        {"id": 4, "class": "Behavior", "name": "Second", "guid": [2119630849, 1], "params": [{"source": [3, 0]}]}]})";
    CKContext ctx;
    std::string error;
    std::vector<CKObject *> loaded;
    ASSERT_EQ(ctx.LoadFromText(text, &loaded, 0, &error), CK_OK) << error;
    ctx.GetCurrentLevel()->LaunchScene(nullptr);
    ctx.Play();
    // After the first frame First holds 5 and Second 0 + 5 = 5. The second pass reads 10, so 15
    // shows that the source is read at each run and wasn't copied at load.
    ctx.Process();
    ctx.GetCurrentLevel()->LaunchScene(nullptr); // start again: First 10, Second 5 + 10
    ctx.Process();
    int v = 0;
    static_cast<CKBehavior *>(ctx.GetObjectByName("Second"))->GetOutputParameterValue(0, &v);
    EXPECT_EQ(v, 15);
    // The link survives a save.
    const std::string saved = ctx.SaveToText(loaded);
    // The connection itself must be written; saving the current value in its place would load
    // without an error but no longer follow First.
    EXPECT_NE(saved.find("\"source\""), std::string::npos);
    CKContext again;
    ASSERT_EQ(again.LoadFromText(saved, nullptr, 0, &error), CK_OK) << error;
    auto *second = static_cast<CKBehavior *>(again.GetObjectByName("Second"));
    // Compared as pointers within the second context, so the ids were resolved to the new objects
    // there.
    EXPECT_EQ(second->GetInputParameter(0)->GetRealSource(),
              static_cast<CKBehavior *>(again.GetObjectByName("First"))->GetOutputParameter(0));

    // A source must be an output parameter that exists.
    const char *bad = R"({"format": "morvane-composition", "version": 1, "objects": [
        {"id": 3, "class": "Behavior", "guid": [2119630850, 2]},
        {"id": 4, "class": "Behavior", "guid": [2119630849, 1], "params": [{"source": [3, 0]}]}]})";
    CKContext c;
    EXPECT_EQ(c.LoadFromText(bad, nullptr, 0, &error), CKERR_INVALIDFILE);
    EXPECT_EQ(c.GetObjectCount(), 0);
}

// A block with variable inputs keeps the parameters added to its prototype's
// (a morpher's further meshes): each with its name, type and value or source,
// through a load, a run, a save and a second load.
TEST(Compositions, AddedInputParametersLoadRunAndSaveAgain) {
    LoadTestPlugin();
    // The first value belongs to the prototype's own parameter and may be bare. Each further one
    // is an object with a name and a type, and the pair [1515656957, 1155692247] is the integer
    // type.
    const char *text = R"({"format": "morvane-composition", "version": 1, "objects": [
        {"id": 1, "class": "Group", "name": "Holder"},
        {"id": 2, "class": "Behavior", "script": true, "owner": 1, "inputs": ["Start"], "behaviors": [3, 4],
         "links": [{"from": [2, 0], "to": [3, 0]}, {"from": [3, 0], "to": [4, 0]}]},
        {"id": 3, "class": "Behavior", "name": "Count", "guid": [2119630849, 1], "params": ["7"]},
        {"id": 4, "class": "Behavior", "name": "Sum", "guid": [2119630851, 3],
         "params": ["2", {"name": "Term 2", "type": [1515656957, 1155692247], "value": "5"},
                    {"name": "Term 3", "type": [1515656957, 1155692247], "source": [3, 0]},
                    {"name": "Term 4", "type": [1515656957, 1155692247]}]}]})";
    // Runs one frame and returns the sum. Count and Sum are joined by a link without delay, so
    // both run in this frame and Sum reads the total Count has just reached.
    auto sumAfterAFrame = [](CKContext &ctx) {
        ctx.GetCurrentLevel()->LaunchScene(nullptr);
        ctx.Play();
        ctx.Process();
        int sum = -1;
        static_cast<CKBehavior *>(ctx.GetObjectByName("Sum"))->GetOutputParameterValue(0, &sum);
        return sum;
    };
    auto names = [](CKContext &ctx) {
        std::vector<std::string> out;
        auto *sum = static_cast<CKBehavior *>(ctx.GetObjectByName("Sum"));
        // The check for null makes a missing block give an empty list, which fails the comparison
        // instead of crashing.
        for (int i = 0; sum && i < sum->GetInputParameterCount(); ++i)
            out.push_back(sum->GetInputParameter(i)->GetName());
        return out;
    };
    const std::vector<std::string> expected{"Term 1", "Term 2", "Term 3", "Term 4"};
    CKContext ctx;
    std::string error;
    std::vector<CKObject *> loaded;
    ASSERT_EQ(ctx.LoadFromText(text, &loaded, 0, &error), CK_OK) << error;
    EXPECT_EQ(names(ctx), expected);
    // Term 4 has neither value nor source and adds nothing: 2 + 5 + 7 + 0 = 14.
    EXPECT_EQ(sumAfterAFrame(ctx), 2 + 5 + 7);

    const std::string saved = ctx.SaveToText(loaded);
    CKContext again;
    ASSERT_EQ(again.LoadFromText(saved, nullptr, 0, &error), CK_OK) << error << saved;
    EXPECT_EQ(names(again), expected);
    // Count was saved at 7 and adds 7 again, so Term 3 reads 14 and the sum is 2 + 5 + 14 = 21.
    // The sum is worked out afresh and doesn't build on the 14 it was saved with.
    EXPECT_EQ(sumAfterAFrame(again), 2 + 5 + 7 + 7) << saved; // the counter's own total went on
    auto *sum = static_cast<CKBehavior *>(again.GetObjectByName("Sum"));
    EXPECT_EQ(sum->GetInputParameter(2)->GetRealSource(),
              static_cast<CKBehavior *>(again.GetObjectByName("Count"))->GetOutputParameter(0));
    // The type survives the save for a parameter that had no value to write.
    EXPECT_EQ(sum->GetInputParameter(3)->GetGUID(), CKPGUID_INT);
}

TEST(Compositions, MessageParametersTakeTheMessagesName) {
    LoadTestPlugin();
    // The value is written as a name, but a parameter of this type holds a number that is valid
    // within one context.
    const char *text = R"({"format": "morvane-composition", "version": 1, "objects": [
        {"id": 1, "class": "Behavior", "name": "Sum", "guid": [2119630851, 3],
         "params": ["2", {"name": "Knock", "type": [59252242, 1537429035], "value": "DoorKnock"}]}]})";
    CKContext ctx;
    std::string error;
    ASSERT_EQ(ctx.LoadFromText(text, nullptr, 0, &error), CK_OK) << error;
    // Nothing in the test registers this name, so finding it shows that the load did.
    const CKMessageType knock = ctx.GetMessageManager()->GetMessageTypeByName("DoorKnock");
    ASSERT_GE(knock, 0) << "the name is registered as a message type";
    int value = -1;
    // Index 1 is the added parameter, after the one from the prototype. It must hold the same
    // number that the message manager gives for the name.
    static_cast<CKBehavior *>(ctx.GetObjectByName("Sum"))->GetInputParameterValue(1, &value);
    EXPECT_EQ(value, knock);
}

TEST(Compositions, AddedInputParametersThatDoNotFitLoadNothing) {
    LoadTestPlugin();
    // The opening shared by all cases. It's left unclosed on purpose: the loop adds one block and
    // the closing brackets. Object 1 is a valid group, so a reference to it can't fail for lack of
    // a target.
    const std::string head = R"({"format": "morvane-composition", "version": 1, "objects": [
        {"id": 1, "class": "Group", "name": "Holder"},)";
    // The first field names the case in failure output, and the last is a piece of the expected
    // error text.
    struct Case {
        const char *why;
        std::string block;
        const char *reason;
    };
    const std::string intType = R"("type": [1515656957, 1155692247])";
    // Each block breaks one rule and is valid otherwise, so the error can be tied to it. The
    // number 4294967296 is 2 to the power of 32, the first that no longer fits in 32 bits. Sources
    // of the form [2, 0] point to the block's own output, which exists, so what is refused is the
    // combination with a value or the differing type.
    const Case cases[] = {
        {"a block without variable inputs",
         R"({"id": 2, "class": "Behavior", "guid": [2119630849, 1], "params": ["1", {"name": "More", )" +
             intType + R"(, "value": "1"}]})",
         "must be a list of at most 1 values"},
        {"no name",
         R"({"id": 2, "class": "Behavior", "guid": [2119630851, 3], "params": ["1", {)" + intType +
             R"(, "value": "1"}]})",
         "needs a \"name\" and a known \"type\""},
        {"an unknown type", R"({"id": 2, "class": "Behavior", "guid": [2119630851, 3],
             "params": ["1", {"name": "More", "type": [1, 2], "value": "1"}]})",
         "needs a \"name\" and a known \"type\""},
        {"a type that is no pair of 32-bit words", R"({"id": 2, "class": "Behavior", "guid": [2119630851, 3],
             "params": ["1", {"name": "More", "type": [4294967296, 1155692247]}]})",
         "needs a \"name\" and a known \"type\""},
        {"a value that does not fit",
         R"({"id": 2, "class": "Behavior", "guid": [2119630851, 3],
             "params": ["1", {"name": "More", )" +
             intType + R"(, "value": "x"}]})",
         "value does not fit type"},
        {"an object for a number",
         R"({"id": 2, "class": "Behavior", "guid": [2119630851, 3],
             "params": ["1", {"name": "More", )" +
             intType + R"(, "value": {"object": 1}}]})",
         "not an object parameter"},
        {"a value and a source",
         R"({"id": 2, "class": "Behavior", "guid": [2119630851, 3],
             "params": ["1", {"name": "More", )" +
             intType + R"(, "value": "1", "source": [2, 0]}]})",
         "not both"},
        {"a source of another type", R"({"id": 2, "class": "Behavior", "guid": [2119630851, 3],
             "params": ["1", {"name": "More", "type": [1200114751, 1126968352], "source": [2, 0]}]})",
         "source has another type"},
        {"a bare value", R"({"id": 2, "class": "Behavior", "guid": [2119630851, 3], "params": ["1", "2"]})",
         "needs a \"name\" and a known \"type\""},
    };
    for (const Case &c : cases) {
        const std::string text = head + c.block + "]}";
        CKContext ctx;
        std::string error;
        EXPECT_EQ(ctx.LoadFromText(text, nullptr, 0, &error), CKERR_INVALIDFILE) << c.why;
        // The error code is the same for every case, so the reason is what shows that the intended
        // check refused the text and not an earlier one.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.why << ": " << error;
        // The group from the shared opening is valid, yet it must be gone as well: a load succeeds
        // as a whole or leaves nothing behind.
        EXPECT_EQ(ctx.GetObjectCount(), 0) << c.why;
    }
}
