/*
 * Checks a set of small utility blocks at two levels: what each one declares to the engine, and
 * what it does when run. A behaviour test builds a block in the fixture's context, sets its
 * parameters, steps it with an input pin switched on, then reads outputs, return code or captured
 * debug text. Blocks with a variable number of links rename them to weights when they get the
 * edited message, so it must follow each change of links. Message tests need PreProcess between a
 * send and a check, because it turns sent messages into received ones.
 */
#include "../framework/BlockHarness.h"
#include "plugin/core/Globals.h"
#include "plugin/media/blocks/Blocks.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"

#include "engine/CKLevel.h"
#include "engine/CKMessageManager.h"
#include "engine/CKTimeManager.h"
#include "os/Random.h"

#include <gtest/gtest.h>

namespace {

using namespace block_harness;

// Keeps the pin order, so comparing the result with a list checks position as well as name.
std::vector<std::string> Inputs(const CKBehavior *b) {
    std::vector<std::string> names;
    for (int i = 0; i < b->GetInputCount(); ++i)
        names.emplace_back(b->GetInputName(i));
    return names;
}

std::vector<std::string> Outputs(const CKBehavior *b) {
    std::vector<std::string> names;
    for (int i = 0; i < b->GetOutputCount(); ++i)
        names.emplace_back(b->GetOutputName(i));
    return names;
}

TEST(UtilityBlocks, DeclarationsAreExact) {
    // Initialisers go by position: after the description come input pins, output pins, input
    // parameters, output parameters, local parameters and a last number. Random Delayer shows the
    // split, as its test reads Elapsed Time as output 0 and Random Time as local 0. Rows that stop
    // early leave the remaining members at their defaults.
    const Declaration specs[] = {
        {FillBehaviorBinToDecimalDecl,
         "BinToDecimal",
         {0x55e01f23, 0x13920699},
         "Morvane/Utils",
         CKCID_BEOBJECT,
         "Converts a Binary inputs into a Decimal number",
         {"1"},
         {"Out"},
         {},
         {{"Value", CKPGUID_INT, nullptr}},
         {{"", CKPGUID_INT, "0"}},
         128},
        {FillBehaviorDecToBinaryDecl,
         "DecToBinary",
         {0x52ef1ffe, 0x2d6449fc},
         "Morvane/Utils",
         CKCID_BEOBJECT,
         "Converts a Decimal number into Binary outputs",
         {"In"},
         {"1"},
         {{"Value to convert", CKPGUID_INT, nullptr}},
         {},
         {{"", CKPGUID_INT, "0"}},
         256},
        {FillBehaviorCheckForMessageV2Decl,
         "CheckForMessageV2",
         {0x0de8534f, 0x18211ded},
         "Morvane/Utils",
         CKCID_BEOBJECT,
         "Targetable version of Check For Message.",
         {"In"},
         {"No Message", "Message Arrived"},
         {{"Message", CKPGUID_MESSAGE, "OnClick"}},
         {},
         {},
         0x60000},
        {FillBehaviorMessageRepeaterDecl,
         "MessageRepeater",
         {0x3de94591, 0x12f9142b},
         "Morvane/Utils",
         CKCID_BEOBJECT,
         "Repeats a message",
         {"On", "Off"},
         {"Out"},
         {{"Message", CKPGUID_MESSAGE, nullptr}, {"Dest", CKPGUID_OBJECT, nullptr}},
         {}},
        {FillBehaviorRandomDelayerDecl,
         "Random Delayer",
         {0x660d7e6e, 0x3da86c67},
         "Morvane/Utils",
         CKCID_BEOBJECT,
         "Waits for a random time to elapse using internal looping.",
         {"In"},
         {"Out"},
         {{"Minimum Time", CKPGUID_TIME, "0m 3s 0ms"}, {"Maximum Time", CKPGUID_TIME, "0m 10s 0ms"}},
         {{"Elapsed Time", CKPGUID_TIME, "0m 0s 0ms"}},
         {{"Random Time", CKPGUID_FLOAT, nullptr}}},
        {FillBehaviorRebootObjectDecl,
         "RebootObject",
         {0x14703351, 0x07d5733b},
         "Morvane/Gameplay",
         CKCID_BEOBJECT,
         "Deactivates and activates an object",
         {"In"},
         {"Out"},
         {},
         {},
         {},
         0x40000},
        {FillBehaviorSetSceneRandomDecl,
         "SetSceneRandom",
         {0x6c757111, 0x3916571f},
         "Morvane/Utils",
         CKCID_BEOBJECT,
         "Set a random scene",
         {"In"},
         {"Out"},
         {},
         {}},
        {FillBehaviorSetTimeFactorDecl,
         "SetTimeFactor",
         {0x426d43e5, 0x46a27090},
         "Morvane/Utils",
         CKCID_BEOBJECT,
         "Control the time scale",
         {"In"},
         {"Out"},
         {{"Speed", CKPGUID_FLOAT, nullptr}},
         {}},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

// Each test gets its own fixture and so its own context; objects and pending messages do not carry
// over from one test to the next.
class UtilityBlocksTest : public testing::Test {
protected:
    void SetUp() override {
        g_NemoContext = &context;
        level = static_cast<CKLevel *>(context.CreateObject(CKCID_LEVEL, "Level"));
        context.SetCurrentLevel(level);
        // Gives the level a current scene, which the RebootObject test adds its target to and then
        // queries.
        level->LaunchScene(nullptr);
    }
    // A variable-link block as the editor makes it: the edit message on
    // creation names its first link.
    CKBehavior *MakeEdited(CKObjectDeclaration *(*fill)()) {
        CKBehavior *b = blocks.Make(fill);
        b->CallCallbackFunction(CKM_BEHAVIOREDITED);
        return b;
    }
    // A block whose script has no owner: it has no target.
    CKBehavior *MakeWithoutTarget(CKObjectDeclaration *(*fill)()) {
        CKBehavior *b = blocks.Make(fill);
        b->GetOwnerScript()->SetOwner(nullptr);
        return b;
    }
    // Links added by the author, then the edited message.
    static void AddInputs(CKBehavior *b, std::initializer_list<const char *> names) {
        // Every name goes in before the single edited message, so one call with two names differs
        // from two calls with one name each: only in the second case is each link renamed before
        // the next arrives.
        for (const char *n : names)
            b->AddInput(n);
        b->CallCallbackFunction(CKM_BEHAVIOREDITED);
    }
    static void AddOutputs(CKBehavior *b, std::initializer_list<const char *> names) {
        for (const char *n : names)
            b->AddOutput(n);
        b->CallCallbackFunction(CKM_BEHAVIOREDITED);
    }

    // Members are destroyed from the bottom up: the globals guard goes first, while the context
    // still exists, then the blocks, then the context. The capture, being first, outlives them
    // all.
    testing_support::DebugCapture debugger;
    CKContext context;
    Blocks blocks{context};
    CKLevel *level = nullptr;
    testing_support::PluginGlobalsGuard globals;
};

TEST_F(UtilityBlocksTest, BinToDecimalSumsTheWeightsOfItsActiveInputs) {
    CKBehavior *block = MakeEdited(FillBehaviorBinToDecimalDecl);
    // Two separate calls, so that each link is renamed on its own edit. The names given here are
    // replaced by the weights 2 and 4.
    AddInputs(block, {"Input 1"});
    AddInputs(block, {"Input 2"});
    EXPECT_EQ(Inputs(block), (std::vector<std::string>{"1", "2", "4"}));
    // Inputs 0 and 2 weigh 1 and 4, hence the 5 below; input 1, weighing 2, stays off.
    block->ActivateInput(0);
    block->ActivateInput(2);
    Step(block);
    EXPECT_EQ(OutInt(block, 0), 5);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_TRUE(block->IsInputActive(0)); // left as they are
    // The block does not clear its own inputs, so they are switched off by hand. The next step
    // must still write 0 over the old 5, but fires no output.
    block->ActivateInput(0, false);
    block->ActivateInput(2, false);
    Step(block);
    EXPECT_EQ(OutInt(block, 0), 0);
    EXPECT_EQ(FiredOutput(block), -1);
}

TEST_F(UtilityBlocksTest, SeveralLinksAddedAtOnceAreRenamedOnTheShiftedList) {
    CKBehavior *block = MakeEdited(FillBehaviorBinToDecimalDecl);
    // The list goes from {1, a, b} to {1, b, 2} and then {1, b, 4}. Deleting "a" slides "b" down
    // to index 1, which has already been dealt with, so "b" keeps its name.
    AddInputs(block, {"a", "b"});
    // Input 1 ("a") is deleted and "2" added at the end; then input 2, now
    // that "2", is deleted and "4" added.
    EXPECT_EQ(Inputs(block), (std::vector<std::string>{"1", "b", "4"}));
    // Outputs go through the same delete-and-append renaming, with the same result.
    CKBehavior *outputs = MakeEdited(FillBehaviorDecToBinaryDecl);
    AddOutputs(outputs, {"a", "b"});
    EXPECT_EQ(Outputs(outputs), (std::vector<std::string>{"1", "b", "4"}));
}

TEST_F(UtilityBlocksTest, DecToBinaryFiresTheBitsOfItsValue) {
    CKBehavior *block = MakeEdited(FillBehaviorDecToBinaryDecl);
    // One name per call, so every link is renamed before the next is added and the weights come
    // out as 1, 2, 4, 8.
    for (const char *o : {"a", "b", "c"})
        AddOutputs(block, {o});
    EXPECT_EQ(Outputs(block), (std::vector<std::string>{"1", "2", "4", "8"}));
    // 6 is 2 + 4, so just the outputs at index 1 and 2 may fire.
    SetInt(block, 0, 6);
    Step(block, 0);
    // Unlike BinToDecimal, this block consumes the input that started it.
    EXPECT_FALSE(block->IsInputActive(0));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(block->IsOutputActive(i), i == 1 || i == 2) << i;
    // Cleared by hand, so that a bit left over from the first step cannot pass for one fired by
    // the second.
    for (int i = 0; i < 4; ++i)
        block->ActivateOutput(i, false);
    Step(block); // without "In": nothing
    EXPECT_EQ(FiredOutput(block), -1);
}

// Weights stop at 2^30: the 32nd link would overflow a number.
TEST_F(UtilityBlocksTest, LinksBeyondTheThirtyFirstCarryNoWeight) {
    CKBehavior *in = MakeEdited(FillBehaviorBinToDecimalDecl);
    CKBehavior *out = MakeEdited(FillBehaviorDecToBinaryDecl);
    // Each block starts with one link, so 31 more make 32, at indices 0 to 31. Index i weighs 2^i:
    // index 30 gives 1073741824, while 2^31 is above the largest int, 2147483647, and index 31
    // therefore keeps the name "x".
    for (int i = 1; i < 32; ++i) {
        AddInputs(in, {"x"});
        AddOutputs(out, {"x"});
    }
    EXPECT_EQ(Inputs(in)[30], "1073741824");
    EXPECT_EQ(Inputs(in)[31], "x");
    EXPECT_NE(debugger.Take().find("BinToDecimal: link 32 and those after it carry no weight"),
              std::string::npos);
    // Both of the last two inputs are on, yet the sum is 2^30 alone: the link without a weight
    // adds nothing.
    in->ActivateInput(30);
    in->ActivateInput(31);
    Step(in);
    EXPECT_EQ(OutInt(in, 0), 1073741824);
    // -1 has all 32 bits set, so output 31 would fire here if it were tied to a bit.
    SetInt(out, 0, -1);
    Step(out, 0);
    EXPECT_TRUE(out->IsOutputActive(30));
    EXPECT_FALSE(out->IsOutputActive(31));
}

TEST_F(UtilityBlocksTest, CheckForMessageV2SeesLastFramesMessagesOfItsTarget) {
    auto *target = static_cast<CKBeObject *>(context.CreateObject(CKCID_3DOBJECT, "door"));
    CKBehavior *block = blocks.Make(FillBehaviorCheckForMessageV2Decl, target);
    // Attaching registers the target as waiting for messages; the detach further down takes that
    // back.
    block->CallCallbackFunction(CKM_BEHAVIORATTACH);
    EXPECT_TRUE(target->IsWaitingForMessages());
    CKMessageManager *messages = context.GetMessageManager();
    const CKMessageType onClick = messages->GetMessageTypeByName("OnClick");
    // Stops the test here if the name is unknown, before a negative type is used to send.
    ASSERT_GE(onClick, 0);
    messages->SendMessageSingle(onClick, target);
    // A sent message is not visible to the block until PreProcess has made it one of the received
    // messages. The Message parameter is left at its declared default, OnClick.
    messages->PreProcess();
    Step(block, 0);
    EXPECT_EQ(FiredOutput(block), 1);
    EXPECT_FALSE(block->IsInputActive(0));
    // Nothing was sent since the last PreProcess, so this one leaves no received message and the
    // same step now takes "No Message".
    messages->PreProcess();
    Step(block, 0);
    EXPECT_EQ(FiredOutput(block), 0);
    block->CallCallbackFunction(CKM_BEHAVIORDETACH);
    EXPECT_FALSE(target->IsWaitingForMessages());

    CKBehavior *unowned = MakeWithoutTarget(FillBehaviorCheckForMessageV2Decl);
    // Without a target the attach callback reports 0xA004, but stepping the block still works and
    // takes the "No Message" exit.
    EXPECT_EQ(unowned->CallCallbackFunction(CKM_BEHAVIORATTACH), 0xA004);
    Step(unowned, 0);
    EXPECT_EQ(FiredOutput(unowned), 0);
}

TEST_F(UtilityBlocksTest, MessageRepeaterSendsEveryFrameFromOnToOff) {
    auto *dest = static_cast<CKBeObject *>(context.CreateObject(CKCID_3DOBJECT, "dest"));
    CKMessageManager *messages = context.GetMessageManager();
    CKBehavior *block = blocks.Make(FillBehaviorMessageRepeaterDecl);
    block->GetInputParameter(0)->SetStringValue("Ring");
    block->GetInputParameter(1)->SetValueObject(dest);
    const CKMessageType ring = messages->GetMessageTypeByName("Ring");
    // "On" sends a first message in this very step: the first pass of the loop below finds it
    // after PreProcess.
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(FiredOutput(block), 0);
    // Each pass delivers what the previous step sent, checks it, then steps with no input pin to
    // send the next one.
    for (int frame = 0; frame < 3; ++frame) {
        messages->PreProcess();
        EXPECT_TRUE(messages->HasReceived(dest, ring)) << frame;
        EXPECT_EQ(Step(block), CKBR_ACTIVATENEXTFRAME);
    }
    // Delivers the message from the loop's last step, so that the PreProcess after "Off" can show
    // just what the "Off" step sent, which is nothing.
    messages->PreProcess();
    EXPECT_EQ(Step(block, 1), CKBR_OK);
    messages->PreProcess();
    EXPECT_FALSE(messages->HasReceived(dest, ring));
}

TEST_F(UtilityBlocksTest, RandomDelayerWaitsARandomWholeNumberOfMsBetweenItsBounds) {
    struct Case {
        float a, b;
        int lo, hi;
    };
    // The second case has its bounds swapped and with fractions: they are cut to 3000 and 10000,
    // giving the same range as the first. The upper bound is excluded, so 9999 is the highest
    // result. Equal bounds leave a span of 0, and the delay is the bound itself. Twenty runs
    // sample the random range.
    for (const Case &c :
         {Case{3000, 10000, 3000, 9999}, Case{10000.7f, 3000.2f, 3000, 9999}, Case{5000, 5000, 5000, 5000}}) {
        for (int run = 0; run < 20; ++run) {
            CKBehavior *block = blocks.Make(FillBehaviorRandomDelayerDecl);
            block->GetInputParameter(0)->SetValue(&c.a, sizeof c.a);
            block->GetInputParameter(1)->SetValue(&c.b, sizeof c.b);
            Step(block, 0);
            // Starts below every lower bound, so a read that leaves it alone fails the checks.
            float delay = -1;
            block->GetLocalParameterValue(0, &delay);
            EXPECT_GE(delay, float(c.lo));
            EXPECT_LE(delay, float(c.hi));
            EXPECT_EQ(delay, float(int(delay)));
        }
    }
    // 3000 + rand() mod 7000 with the game's generator: its first value is 41.
    os::SeedRand(1);
    // No bounds are set, so the declared defaults of 3 s and 10 s apply: 3000 + 41 mod 7000 is
    // 3041.
    CKBehavior *block = blocks.Make(FillBehaviorRandomDelayerDecl);
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    float delay = 0, elapsed = 0;
    block->GetLocalParameterValue(0, &delay);
    EXPECT_EQ(delay, 3041.0f);
    // Starts at 2 for the two steps the loop body does not count: the one above that started the
    // block and the last one, whose different return code ends the loop. The starting step adds
    // its 20 ms too, as 153 × 20 = 3060.
    int frames = 2;
    while (Step(block) == CKBR_ACTIVATENEXTFRAME)
        ++frames;
    EXPECT_EQ(frames, 153); // 153 frames of 20 ms reach 3060, the first past 3041
    EXPECT_EQ(FiredOutput(block), 0);
    block->GetOutputParameterValue(0, &elapsed);
    EXPECT_EQ(elapsed, 3060.0f);
}

TEST_F(UtilityBlocksTest, RebootObjectRestartsTheTargetsScripts) {
    auto *target = static_cast<CKBeObject *>(context.CreateObject(CKCID_3DOBJECT, "lamp"));
    auto *script = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, "lamp script"));
    script->AddInput("Start");
    target->AddScript(script);
    level->GetCurrentScene()->AddObjectToScene(target);
    // Switched off first, so that finding it active after the step can only be the block's doing.
    script->Activate(false);
    CKBehavior *block = blocks.Make(FillBehaviorRebootObjectDecl);
    block->SetTarget(target);
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_TRUE(script->IsActive());
    EXPECT_TRUE(script->IsInputActive(0));                         // restarted from its beginning
    EXPECT_TRUE(level->GetCurrentScene()->IsObjectActive(target)); // still lit, still drawn

    // The script's owner serves as target when no other is set, so both have to be cleared to
    // leave the block without one.
    block->GetOwnerScript()->SetOwner(nullptr);
    block->SetTarget(nullptr);
    EXPECT_EQ(Step(block, 0), 0xA004);
    EXPECT_NE(debugger.Take().find("RebootObject : Target is NULL!"), std::string::npos);
    // Both failures return 0xA004, so the debug text is what tells them apart. The scene error is
    // reported here although the target is still missing too.
    context.SetCurrentLevel(nullptr);
    EXPECT_EQ(Step(block, 0), 0xA004);
    EXPECT_NE(debugger.Take().find("RebootObject : The current scene is NULL!"), std::string::npos);
}

TEST_F(UtilityBlocksTest, SetTimeFactorAndSetSceneRandom) {
    CKBehavior *factor = blocks.Make(FillBehaviorSetTimeFactorDecl);
    // 0.5 has an exact binary form, so the time factor can be compared for equality.
    const float half = 0.5f;
    factor->GetInputParameter(0)->SetValue(&half, sizeof half);
    Step(factor, 0);
    EXPECT_EQ(context.GetTimeManager()->GetTimeScaleFactor(), 0.5f);
    EXPECT_EQ(FiredOutput(factor), 0);
    CKBehavior *random = blocks.Make(FillBehaviorSetSceneRandomDecl);
    // Nothing in this test adds a scene to the level. The block then returns CKBR_OK and leaves
    // its "Out" pin unfired.
    EXPECT_EQ(Step(random, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(random), -1);
}

} // namespace
