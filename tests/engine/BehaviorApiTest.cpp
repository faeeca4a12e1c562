// Behaviour calls of the blocks: removing parameters, shared sources,
// activity in a scene, waiting for messages, the rectangle type.

#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMessageManager.h"
#include "engine/CKParameter.h"
#include "engine/VxMath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

// Removing a parameter only takes it out of the list and clears its owner. The object lives on
// until the caller destroys it.
TEST(BehaviorApi, RemovedParametersAreDetachedAndReturnedByPosition) {
    CKContext ctx;
    auto *b = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR));
    b->CreateInputParameter("A", CKPGUID_INT);
    b->CreateInputParameter("B", CKPGUID_FLOAT);
    b->CreateOutputParameter("Out", CKPGUID_INT);
    CKParameterIn *second = b->GetInputParameter(1);
    // With two inputs the valid positions are 0 and 1, so 2 is just past the end. A bad position
    // gives null and leaves the list as it was.
    EXPECT_EQ(b->RemoveInputParameter(2), nullptr);
    EXPECT_EQ(b->RemoveInputParameter(-1), nullptr);
    ASSERT_EQ(b->RemoveInputParameter(1), second);
    EXPECT_EQ(second->GetOwner(), nullptr);
    EXPECT_EQ(b->GetInputParameterCount(), 1);
    EXPECT_STREQ(b->GetInputParameter(0)->GetName(), "A");
    // The caller destroys it; the behaviour goes on without it.
    ctx.DestroyObject(second);
    CKParameterOut *out = b->RemoveOutputParameter(0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(b->GetOutputParameterCount(), 0);
    ctx.DestroyObject(out);
    ctx.DestroyObject(b);
    // "A" was never removed, so reaching 0 shows that destroying the behaviour destroys the
    // parameters still in its lists.
    EXPECT_EQ(ctx.GetObjectCount(), 0);
}

// The direct and shared getters report only the parameter's own link, while the real source is
// found by walking the chain, here from second to first to value.
TEST(BehaviorApi, RealSourceFollowsSharedSources) {
    CKContext ctx;
    auto *value = static_cast<CKParameter *>(ctx.CreateObject(CKCID_PARAMETEROUT));
    value->SetGUID(CKPGUID_INT);
    const int seven = 7;
    value->SetValue(&seven);
    auto *first = static_cast<CKParameterIn *>(ctx.CreateObject(CKCID_PARAMETERIN));
    auto *second = static_cast<CKParameterIn *>(ctx.CreateObject(CKCID_PARAMETERIN));
    first->SetGUID(CKPGUID_INT);
    second->SetGUID(CKPGUID_INT);
    first->SetDirectSource(value);
    second->SetSharedSource(first);
    EXPECT_EQ(first->GetDirectSource(), value);
    EXPECT_EQ(second->GetDirectSource(), nullptr);
    EXPECT_EQ(second->GetSharedSource(), first);
    EXPECT_EQ(second->GetRealSource(), value);
    int got = 0;
    second->GetValue(&got);
    EXPECT_EQ(got, 7);
    // A shared source without a source of its own is the real one.
    first->SetDirectSource(nullptr);
    // The walk now stops at first, which has neither kind of source.
    EXPECT_EQ(second->GetRealSource(), first);
    // A loop ends.
    first->SetSharedSource(second);
    // First and second now share each other. Where the walk stops is left open; what counts is
    // that it returns, and with a parameter.
    EXPECT_NE(second->GetRealSource(), nullptr);
}

// A block has no scene of its own. The answer comes from the script above it, which must have its
// active flag set, and from the script's owner, which must be in the scene or in the level scene.
TEST(BehaviorApi, ScriptsAreActiveInTheScenesOfTheirOwner) {
    CKContext ctx;
    auto *level = static_cast<CKLevel *>(ctx.CreateObject(CKCID_LEVEL, "Level"));
    ctx.SetCurrentLevel(level);
    auto *scene = static_cast<CKScene *>(ctx.CreateObject(CKCID_SCENE, "Scene1"));
    auto *other = static_cast<CKScene *>(ctx.CreateObject(CKCID_SCENE, "Scene2"));
    level->AddScene(scene);
    level->AddScene(other);
    auto *owner = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP, "Owner"));
    auto *script = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR, "Script"));
    script->SetFlags(script->GetFlags() | CKBEHAVIOR_SCRIPT);
    owner->AddScript(script);
    auto *block = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR));
    script->AddSubBehavior(block);
    scene->AddObjectToScene(owner);
    script->SetFlags(script->GetFlags() | CKBEHAVIOR_ACTIVE);
    // The test sets no flag on the block itself; the script's flag and the owner's place in Scene1
    // are enough.
    EXPECT_TRUE(block->IsActiveInScene(scene));
    EXPECT_FALSE(block->IsActiveInScene(other));
    EXPECT_FALSE(block->IsActiveInScene(nullptr));
    level->AddObject(owner); // into the level scene
    // The owner was never added to Scene2, but being in the level scene counts for the other
    // scenes of the level.
    EXPECT_TRUE(block->IsActiveInScene(other));
    // The owner is still in Scene1, so the flag alone decides here.
    script->SetFlags(script->GetFlags() & ~CKBEHAVIOR_ACTIVE);
    EXPECT_FALSE(block->IsActiveInScene(scene));
}

// Waiting is a count and not a switch, so one block that stops does not end the wait of another.
// Two starts and one stop leave 1, still waiting.
TEST(BehaviorApi, WaitingForMessagesCountsEachBlock) {
    CKContext ctx;
    auto *target = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP));
    EXPECT_FALSE(target->IsWaitingForMessages());
    target->WaitForMessages(true);
    target->WaitForMessages(true);
    target->WaitForMessages(false);
    EXPECT_TRUE(target->IsWaitingForMessages());
    target->WaitForMessages(false);
    // This stop comes when the count is already 0 and must not make the object look as if it were
    // waiting.
    target->WaitForMessages(false);
    EXPECT_FALSE(target->IsWaitingForMessages());
}

// The text gives four floats in order, and the value turns back into the same text. The numbers
// used are exact in binary, so no rounding shows up in the string.
TEST(BehaviorApi, RectangleParameters) {
    CKContext ctx;
    auto *p = static_cast<CKParameter *>(ctx.CreateObject(CKCID_PARAMETER));
    p->SetGUID(CKPGUID_RECT);
    ASSERT_TRUE(p->SetStringValue("0.25,0,0.5,1"));
    float r[4] = {};
    p->GetValue(r);
    EXPECT_FLOAT_EQ(r[0], 0.25f);
    EXPECT_FLOAT_EQ(r[2], 0.5f);
    EXPECT_FLOAT_EQ(r[3], 1.0f);
    EXPECT_EQ(p->GetStringValue(), "0.25,0,0.5,1");
}

namespace {

// Switches off the inputs that started the block and fires all its outputs, so that what reaches
// the graph depends on the links alone.
int FireEveryOutput(const CKBehaviorContext &bc) {
    for (int i = 0; i < bc.Behavior->GetInputCount(); ++i)
        bc.Behavior->ActivateInput(i, false);
    for (int i = 0; i < bc.Behavior->GetOutputCount(); ++i)
        bc.Behavior->ActivateOutput(i);
    return CKBR_OK;
}

// Reads the outputs and switches each one off, so the next run starts clean. Call it once after
// each Execute, or an output left on from one run would count in the next.
std::vector<bool> ActiveOutputs(CKBehavior *b) {
    std::vector<bool> active;
    for (int i = 0; i < b->GetOutputCount(); ++i) {
        active.push_back(b->IsOutputActive(i));
        b->ActivateOutput(i, false);
    }
    return active;
}

} // namespace

// The graph's input leads to input 1 of the block, and the block's outputs 0, 1 and 2 lead to the
// graph's outputs of the same number: four links. Links are made by position, so each deletion has
// to drop the links of what it removes and renumber those of what moves down.
TEST(BehaviorApi, DeletedInputsAndOutputsTakeTheirLinksAlong) {
    CKContext ctx;
    auto *graph = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR, "graph"));
    auto *a = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR, "a"));
    graph->AddInput("In");
    a->AddInput("x");
    a->AddInput("y");
    a->SetFunction(FireEveryOutput);
    for (const char *name : {"0", "1", "2"}) {
        graph->AddOutput(name);
        a->AddOutput(name);
    }
    graph->AddSubBehavior(a);
    ASSERT_EQ(graph->AddLink(graph, 0, a, 1), CK_OK);
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(graph->AddLink(a, k, graph, k), CK_OK);

    EXPECT_TRUE(a->DeleteInput(0));  // "y" moves to 0 with its link
    EXPECT_TRUE(a->DeleteOutput(1)); // its link goes; "2" moves to 1 with its link
    // Two outputs are left, at 0 and 1, so position 2 no longer exists.
    EXPECT_FALSE(a->DeleteOutput(2));
    EXPECT_STREQ(a->GetInputName(0), "y");
    EXPECT_STREQ(a->GetOutputName(1), "2");
    // Four links less the one of the deleted output. Input "x" had none to lose.
    EXPECT_EQ(graph->GetLinkCount(), 3);
    graph->ActivateInput(0);
    graph->Execute(20.0f);
    // The block's output "2" sits at position 1 now but still feeds the graph's output 2. The
    // graph's output 1 has lost its only link.
    EXPECT_EQ(ActiveOutputs(graph), (std::vector<bool>{true, false, true}));

    // The same holds for the graph's own outputs: the link into 0 goes, and the two that remain
    // move down to 0 and 1. Only the old output 2 was still fed, so the next run shows false,
    // true.
    EXPECT_TRUE(graph->DeleteOutput(0));
    graph->ActivateInput(0);
    graph->Execute(20.0f);
    EXPECT_EQ(ActiveOutputs(graph), (std::vector<bool>{false, true}));
    EXPECT_TRUE(graph->DeleteInput(0));
    // Of the two links left, the one from the deleted input goes too.
    EXPECT_EQ(graph->GetLinkCount(), 1);
    // The new input takes position 0, where the deleted one was. It must not inherit the old link,
    // so the block is not started and no output fires.
    graph->AddInput("again");
    graph->ActivateInput(0);
    graph->Execute(20.0f);
    EXPECT_EQ(ActiveOutputs(graph), (std::vector<bool>{false, false}));

    EXPECT_TRUE(a->SetInputName(0, "renamed"));
    EXPECT_TRUE(a->SetOutputName(1, "two"));
    EXPECT_FALSE(a->SetOutputName(5, "none"));
    EXPECT_STREQ(a->GetInputName(0), "renamed");
    EXPECT_STREQ(a->GetOutputName(1), "two");
}

// Both types store a number and are read or written as text. A direction takes its name in either
// case, with or without a plus sign, or its bare code.
TEST(BehaviorApi, DirectionsAndMessagesReadTheirNames) {
    CKContext ctx;
    auto *p = static_cast<CKParameterIn *>(ctx.CreateObject(CKCID_PARAMETERIN, "p"));
    p->SetGUID(CKPGUID_DIRECTION);
    const std::pair<const char *, int> directions[] = {{"X", 1},  {"+X", 1}, {"-X", 2}, {"Y", 3},
                                                       {"-y", 4}, {"Z", 5},  {"-Z", 6}, {"4", 4}};
    for (const auto &[text, code] : directions) {
        ASSERT_TRUE(p->SetStringValue(text)) << text;
        int value = 0;
        p->GetValue(&value);
        EXPECT_EQ(value, code) << text;
    }
    // The last case set the value by its code, "4", and the text comes back as the name in
    // capitals.
    EXPECT_EQ(p->GetStringValue(), "-Y");
    EXPECT_FALSE(p->SetStringValue("W"));

    p->SetGUID(CKPGUID_MESSAGE);
    ASSERT_TRUE(p->SetStringValue("OnClick"));
    int type = -1;
    p->GetValue(&type);
    // The value is the number the message manager gave the name, so it is looked up and not
    // written as a constant.
    EXPECT_EQ(type, ctx.GetMessageManager()->GetMessageTypeByName("OnClick"));
    EXPECT_EQ(p->GetStringValue(), "OnClick");
    // An empty message names none, never the first registered one (type 0).
    for (const char *empty : {"", "  "}) {
        ASSERT_TRUE(p->SetStringValue(empty));
        p->GetValue(&type);
        EXPECT_EQ(type, -1) << '"' << empty << '"';
        EXPECT_EQ(p->GetStringValue(), "");
    }
    p->SetGUID(CKPGUID_MESSAGE);
    p->GetValue(&type);
    EXPECT_EQ(type, -1) << "a message parameter starts unset";

    EXPECT_TRUE(p->IsEnabled());
    p->Enable(false);
    // Being disabled is kept as a bit of the object flags: set while the parameter is off, clear
    // while it is on.
    EXPECT_EQ(p->GetObjectFlags() & 0x1000000u, 0x1000000u);
    EXPECT_FALSE(p->IsEnabled());
    p->Enable(true);
    EXPECT_TRUE(p->IsEnabled());
}

// Reads answer from each list by position while the lists change and while
// the parameters' objects are destroyed under the behaviour: a destroyed
// parameter reads as missing, never through the object it was.
TEST(BehaviorApi, ParameterReadsFollowListChangesAndDestroyedObjects) {
    CKContext ctx;
    auto *b = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR));
    // Relies on CreateInputParameter returning the position of the new parameter.
    const auto input = [&](CKSTRING name, int value) {
        const int at = b->CreateInputParameter(name, CKPGUID_INT);
        b->GetInputParameter(at)->SetValue(&value);
    };
    input("A", 1);
    input("B", 2);
    b->CreateLocalParameter("Local", CKPGUID_INT);
    const int localValue = 7;
    b->SetLocalParameterValue(0, &localValue);
    b->CreateOutputParameter("Out", CKPGUID_INT);
    // A failed read gives -1, so no parameter here is given that value.
    const auto read = [&](int index) {
        int value = -1;
        return b->GetInputParameterValue(index, &value) == CK_OK ? value : -1;
    };
    ASSERT_EQ(read(1), 2); // the behaviour has taken its parameters' objects

    ctx.DestroyObject(b->RemoveInputParameter(0));
    // "B" has moved from 1 to 0, so position 1 is past the end until "C" is added there.
    EXPECT_EQ(read(0), 2);
    EXPECT_EQ(read(1), -1);
    input("C", 3);
    EXPECT_EQ(read(1), 3);
    int local = 0;
    // The input list changed twice, yet the local parameter, and the output below, must still be
    // reached by their own positions.
    EXPECT_EQ(b->GetLocalParameterValue(0, &local), CK_OK);
    EXPECT_EQ(local, 7);
    const int written = 9;
    EXPECT_EQ(b->SetOutputParameterValue(0, &written), CK_OK);

    // Destroyed while still in the list: missing from then on.
    ctx.DestroyObject(b->GetInputParameter(0));
    EXPECT_EQ(read(0), -1);
    // Destroying a parameter in place leaves a hole, so "C" stays at 1. RemoveInputParameter, in
    // contrast, moves the later ones down.
    EXPECT_EQ(read(1), 3);
    EXPECT_EQ(b->GetInputParameter(0), nullptr);
    EXPECT_EQ(b->GetLocalParameterValue(-1, &local), CKERR_INVALIDPARAMETER);
    // There is one local parameter, so 1 is just past the end.
    EXPECT_EQ(b->GetLocalParameterValue(1, &local), CKERR_INVALIDPARAMETER);
    int out = 0;
    EXPECT_EQ(b->GetOutputParameterValue(0, &out), CK_OK);
    EXPECT_EQ(out, 9);
}

// A block's frame reads copy a parameter's own bytes straight away; whatever
// the parameter cannot answer that way still reads right: a source given
// after the behaviour took its parameters, a string, a list changed with no
// object destroyed.
TEST(BehaviorApi, FrameReadsFallBackWhereTheParameterCannotAnswerAlone) {
    CKContext ctx;
    auto *b = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR));
    const int number = b->CreateInputParameter("Number", CKPGUID_INT);
    const int text = b->CreateInputParameter("Text", CKPGUID_STRING);
    const int half = b->CreateInputParameter("Half", CKPGUID_FLOAT);
    const int one = 1;
    b->GetInputParameter(number)->SetValue(&one);
    ASSERT_TRUE(b->GetInputParameter(text)->SetStringValue("a text"));
    const float halfValue = 0.5f;
    b->GetInputParameter(half)->SetValue(&halfValue);
    int value = 0;
    // This first read makes the behaviour take its parameters, so the source set below comes after
    // that.
    ASSERT_EQ(b->GetInputParameterValue(number, &value), CK_OK);
    EXPECT_EQ(value, 1);

    auto *source = static_cast<CKParameter *>(ctx.CreateObject(CKCID_PARAMETEROUT, "Source"));
    source->SetGUID(CKPGUID_INT);
    const int five = 5;
    source->SetValue(&five);
    b->GetInputParameter(number)->SetDirectSource(source);
    EXPECT_EQ(b->GetInputParameterValue(number, &value), CK_OK);
    // The input's own value is still 1. A source takes precedence from the next read on, with no
    // call to tell the behaviour.
    EXPECT_EQ(value, 5);

    // A string is copied whole into the caller's memory, so the buffer must have room for the text
    // and its zero.
    char buffer[256] = {};
    EXPECT_EQ(b->GetInputParameterValue(text, buffer), CK_OK);
    EXPECT_STREQ(buffer, "a text");

    // Kept by the caller, not destroyed: the later inputs move down at once.
    CKParameterIn *kept = b->RemoveInputParameter(number);
    float read = 0.0f;
    // "Half" was at 2 and is now at 1, where "Text" was. An outdated position would copy string
    // bytes into the float.
    EXPECT_EQ(b->GetInputParameterValue(1, &read), CK_OK);
    EXPECT_EQ(read, 0.5f);
    EXPECT_EQ(b->GetInputParameterValue(2, &read), CKERR_INVALIDPARAMETER);
    ctx.DestroyObject(kept);
}

// A behaviour built from a prototype keeps its parameters' values together;
// each parameter still answers for its own value, follows a source given
// later, and outlives the behaviour (or goes before it) with its value whole.
TEST(BehaviorApi, PrototypeParametersKeepTheirValuesWhateverGoesFirst) {
    // The types differ in size on purpose, so that a wrong place in the shared storage would show
    // up as a wrong value.
    CKContext ctx;
    std::unique_ptr<CKBehaviorPrototype> proto(CreateCKBehaviorPrototype("Gathered"));
    proto->DeclareInParameter("Range", CKPGUID_FLOAT, "2.5");
    // 32 characters and a zero, more than the 16 bytes a parameter can hold inside itself.
    proto->DeclareInParameter("Name", CKPGUID_STRING, "a name longer than sixteen bytes");
    proto->DeclareInParameter("Count", CKPGUID_INT, "4");
    proto->DeclareInParameter("Position", CKPGUID_VECTOR, "1,2,3");
    proto->DeclareOutParameter("Result", CKPGUID_INT, "6");
    proto->DeclareLocalParameter("Item", CKPGUID_POINTER);
    auto *b = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR, "Block"));
    ASSERT_EQ(b->InitFromPrototype(proto.get()), CK_OK);

    float range = 0.0f;
    EXPECT_EQ(b->GetInputParameterValue(0, &range), CK_OK);
    EXPECT_EQ(range, 2.5f);
    char name[256] = {};
    EXPECT_EQ(b->GetInputParameterValue(1, name), CK_OK);
    EXPECT_STREQ(name, "a name longer than sixteen bytes");
    VxVector position;
    EXPECT_EQ(b->GetInputParameterValue(3, &position), CK_OK);
    EXPECT_EQ(position, VxVector(1, 2, 3));
    int result = 0;
    EXPECT_EQ(b->GetOutputParameterValue(0, &result), CK_OK);
    EXPECT_EQ(result, 6);
    const std::intptr_t item = 41;
    // The size is passed along because the value is as wide as a pointer, not an int.
    ASSERT_EQ(b->SetLocalParameterValue(0, &item, sizeof item), CK_OK);
    std::intptr_t readItem = 0;
    EXPECT_EQ(b->GetLocalParameterValue(0, &readItem), CK_OK);
    EXPECT_EQ(readItem, 41);

    // Written through the parameter, read through the behaviour.
    const float farRange = 9.0f;
    b->GetInputParameter(0)->SetValue(&farRange);
    // The write went to the parameter alone; the behaviour must see it and not a copy from the
    // time it was built.
    EXPECT_EQ(b->GetInputParameterValue(0, &range), CK_OK);
    EXPECT_EQ(range, 9.0f);
    auto *source = static_cast<CKParameter *>(ctx.CreateObject(CKCID_PARAMETEROUT, "Source"));
    source->SetGUID(CKPGUID_FLOAT);
    const float sourceRange = 0.5f;
    source->SetValue(&sourceRange);
    b->GetInputParameter(0)->SetDirectSource(source);
    EXPECT_EQ(b->GetInputParameterValue(0, &range), CK_OK);
    // The source hides the 9.0 written above.
    EXPECT_EQ(range, 0.5f);

    // One goes on its own, one is taken away and kept, then the behaviour goes.
    ctx.DestroyObject(b->GetInputParameter(2));
    int count = -1;
    // "Count" is gone but its position stays as a hole, so "Position" is still read at 3, with its
    // neighbour's storage released.
    EXPECT_EQ(b->GetInputParameterValue(2, &count), CKERR_INVALIDPARAMETER);
    EXPECT_EQ(b->GetInputParameterValue(3, &position), CK_OK);
    EXPECT_EQ(position, VxVector(1, 2, 3));
    CKParameterIn *kept = b->RemoveInputParameter(1);
    ASSERT_NE(kept, nullptr);
    // Taking "Name" out moves the rest down: the hole goes from 2 to 1 and "Position" from 3 to 2.
    EXPECT_EQ(b->GetInputParameterValue(2, &position), CK_OK);
    EXPECT_EQ(position, VxVector(1, 2, 3));
    ctx.DestroyObject(b);
    // The behaviour that held the values together is gone, so the removed parameter must own its
    // text by now and must be able to replace it.
    EXPECT_EQ(kept->GetStringValue(), "a name longer than sixteen bytes");
    kept->SetStringValue("short");
    EXPECT_EQ(kept->GetStringValue(), "short");
    ctx.DestroyObject(kept);
    ctx.DestroyObject(source);
    // The parameters still in the behaviour's lists went with it; only the removed one and the
    // source had to be destroyed by hand.
    EXPECT_EQ(ctx.GetObjectCount(), 0);
}
