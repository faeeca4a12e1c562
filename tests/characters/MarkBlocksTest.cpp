// The mark blocks: Mark System V2 switching the print objects' callbacks, and
// the splash settings.

#include "../framework/BlockHarness.h"

#include "plugin/characters/FootPrintManager.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/core/Globals.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"

#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKMaterial.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using namespace block_harness;

// Each literal is a full copy of what the block must declare, so a renamed input, a moved
// parameter or another default string fails here. The order matters beyond this test: the tests
// below reach parameters by index, and "Position Offset" is input 4 of Mark System V2 but input 3
// of SetSplashPrintSettings, which has no fading time.
TEST(MarkBlocks, DeclarationsAreExact) {
    const Declaration specs[] = {
        {FillBehaviorMarkSystemV2Decl,
         "Mark System V2",
         {0x76e0713f, 0x1c466c4e},
         "Morvane/FX",
         CKCID_BEOBJECT,
         "Creates single marks on surfaces.",
         {"On", "Off"},
         {"Exit On", "Exit Off"},
         {{"Color and Alpha", CKPGUID_COLOR, "255,255,255,255"},
          {"Material", CKPGUID_MATERIAL, nullptr},
          {"Lifespan", CKPGUID_TIME, "0m 5s 0ms"},
          {"Fading Time", CKPGUID_TIME, "0m 1s 0ms"},
          {"Position Offset", CKPGUID_FLOAT, "0"}},
         {},
         {{"Maximum Marks", CKPGUID_INT, "200"}}},
        {FillBehaviorSetSplashPrintSettingsDecl,
         "SetSplashPrintSettings",
         {0x2f0e05db, 0x58d80652},
         "Morvane/FX",
         CKCID_BEOBJECT,
         "Creates single marks on surfaces.",
         {"On"},
         {"Exit On"},
         {{"Color and Alpha", CKPGUID_COLOR, "255,255,255,255"},
          {"Material", CKPGUID_MATERIAL, nullptr},
          {"Lifespan", CKPGUID_TIME, "0m 5s 0ms"},
          {"Position Offset", CKPGUID_FLOAT, "0"},
          {"Initial Size", CKPGUID_FLOAT, "0.25"},
          {"Ending Size", CKPGUID_FLOAT, "1.0"}},
         {},
         {},
         CKBEHAVIOR_TARGETABLE},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

// Members are destroyed in reverse order, so the globals guard goes first, while the context and
// the blocks still exist, and the debug capture goes last. A new member that uses the context has
// to be declared after it.
class MarkBlocksTest : public testing::Test {
protected:
    // Runs after all members are built, the globals guard included, so the guard is already in
    // place when the global context pointer changes.
    void SetUp() override { g_NemoContext = &context; }

    // The cast is unchecked and holds because the object is created with the 3D object class. The
    // name matters: the mark block finds its print objects by name and reports the ones it cannot
    // find.
    CK3dEntity *PrintObject(const char *name) {
        return static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, name));
    }
    // Kept out of SetUp because one test needs two of the three objects to be absent.
    void AllPrintObjects() {
        foot = PrintObject("RenderFootPrint");
        splash = PrintObject("RenderSplashPrint");
        snow = PrintObject("RenderSnowPrint");
    }
    // A Mark System V2 as a composition brings it: loaded, so its systems exist.
    CKBehavior *MarkSystem() {
        CKBehavior *block = blocks.Make(FillBehaviorMarkSystemV2Decl);
        block->CallCallbackFunction(CKM_BEHAVIORLOAD);
        return block;
    }
    // The index must name a parameter declared as a float, since exactly the bytes of one float
    // are written: 4 for Mark System V2, 3 to 5 for the splash settings.
    static void SetFloat(CKBehavior *block, int param, float value) {
        block->GetInputParameter(param)->SetValue(&value, sizeof value);
    }

    testing_support::DebugCapture debugger;
    CKContext context;
    Blocks blocks{context};
    CK3dEntity *foot = nullptr;
    CK3dEntity *splash = nullptr;
    CK3dEntity *snow = nullptr;
    testing_support::PluginGlobalsGuard globals;
};

TEST_F(MarkBlocksTest, LoadingCreatesTheSystemsSizedByMaximumMarksAndDeleteDestroysThem) {
    // MarkSystem() is not used here because it fires the load callback itself, and the maximum has
    // to be set before loading sizes the pools.
    CKBehavior *block = blocks.Make(FillBehaviorMarkSystemV2Decl);
    // Differs from the declared default of 200, so a pool of 12 can come only from the setting.
    const int maximum = 12;
    block->SetLocalParameterValue(0, &maximum, sizeof maximum);
    block->CallCallbackFunction(CKM_BEHAVIORLOAD);
    // Ends the test on null, before the loop below reads through the pointers.
    ASSERT_NE(g_FootPrintManager.GetFootSystem(), nullptr);
    EXPECT_EQ(g_FootPrintManager.GetOwner(), block);
    for (const CFootPrintSystem *system :
         {g_FootPrintManager.GetFootSystem(), g_FootPrintManager.GetSplashSystem(),
          g_FootPrintManager.GetSnowSystem()})
        EXPECT_EQ(system->GetPoolSize(), maximum);
    // Deleting the block must give up both the systems and the ownership; a manager still naming
    // this block as owner would hold a pointer to a deleted block.
    block->CallCallbackFunction(CKM_BEHAVIORDELETE);
    EXPECT_EQ(g_FootPrintManager.GetFootSystem(), nullptr);
    EXPECT_EQ(g_FootPrintManager.GetOwner(), nullptr);
}

TEST_F(MarkBlocksTest, AMaximumBeyondWhatAPoolCanDrawIsHeldToTheMostAndReported) {
    struct Case {
        int asked;
        int pool;
        bool reported;
    };
    // Both ends of the range are tried. 16384 is accepted silently, 16385 and the largest int are
    // cut to 16384 with a report, and -1 becomes an empty pool of 0 with a report.
    const Case cases[] = {
        {16384, 16384, false},
        {16385, 16384, true},
        {std::numeric_limits<int>::max(), 16384, true},
        {-1, 0, true},
    };
    // One loaded block serves all the cases, so its pools have to follow each edit both ways: from
    // the default 200 up to 16384, and at the end down to 0.
    CKBehavior *block = MarkSystem();
    for (const Case &c : cases) {
        block->SetLocalParameterValue(0, &c.asked, sizeof c.asked);
        block->CallCallbackFunction(CKM_BEHAVIORSETTINGSEDITED);
        // The systems are asked for again after each edit, so the check does not depend on
        // pointers taken before it.
        for (const CFootPrintSystem *system :
             {g_FootPrintManager.GetFootSystem(), g_FootPrintManager.GetSplashSystem(),
              g_FootPrintManager.GetSnowSystem()})
            EXPECT_EQ(system->GetPoolSize(), c.pool) << c.asked;
        // Take() hands over the text gathered so far and empties the capture, so each case sees
        // its own report and not the one before. The search yields a bool, which makes the silent
        // case check that no report came.
        EXPECT_EQ(debugger.Take().find("Mark System V2: 'Maximum Marks' must be between 0 and 16384") !=
                      std::string::npos,
                  c.reported)
            << c.asked;
    }
}

TEST_F(MarkBlocksTest, OnInstallsTheThreeCallbacksAndOffRemovesOnlyTheFootPrints) {
    AllPrintObjects();
    CKBehavior *block = MarkSystem();
    auto *material = static_cast<CKMaterial *>(context.CreateObject(CKCID_MATERIAL, "Prints"));
    // Four different values, so that two swapped channels would show.
    const float color[4] = {0.5f, 0.25f, 1.0f, 0.75f};
    block->GetInputParameter(0)->SetValue(color, sizeof color);
    block->GetInputParameter(1)->SetValueObject(material);
    SetFloat(block, 4, 0.02f);
    // Step with an index activates that input first; here 0 is "On". The return code asks to be
    // run again next frame, which is how the block keeps following its parameters until "Off".
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(FiredOutput(block), 0);
    // The block has to clear the input itself. Left active, it would count as a new "On" in the
    // next frame.
    EXPECT_FALSE(block->IsInputActive(0));
    // The reference stays usable through the test because nothing here edits the settings or
    // deletes the block.
    const CFootPrintSettings &settings = g_FootPrintManager.GetFootSystem()->settings;
    EXPECT_EQ(settings.color, (std::array<float, 4>{0.5f, 0.25f, 1.0f, 0.75f}));
    // The time parameters were not set, so these are the declared defaults in milliseconds: 5 s
    // gives 5000 and 1 s gives 1000.
    EXPECT_FLOAT_EQ(settings.lifeSpan, 5000.0f);
    EXPECT_FLOAT_EQ(settings.fadingTime, 1000.0f);
    EXPECT_EQ(static_cast<CKMaterial *>(settings.material), material);
    // The offset reaches the splash system too, although the other values are checked on the foot
    // prints.
    EXPECT_FLOAT_EQ(g_FootPrintManager.GetSplashSystem()->settings.offset, 0.02f);
    struct Expect {
        CK3dEntity *object;
        CK_RENDEROBJECT_CALLBACK callback;
        bool transparent;
    };
    // Of the three, the foot prints alone are drawn as transparent.
    for (const Expect &e : {Expect{foot, RenderFootPrint, true}, Expect{splash, RenderSplashPrint, false},
                            Expect{snow, RenderSnowPrint, false}}) {
        void *argument = nullptr;
        EXPECT_EQ(e.object->GetRenderCallBack(&argument), e.callback) << e.object->Name();
        // The callback receives the block itself as its argument, so a callback left installed
        // after the block is gone would be handed a dead pointer.
        EXPECT_EQ(argument, block);
        EXPECT_EQ(e.object->IsRenderAsTransparent(), e.transparent) << e.object->Name();
        EXPECT_NE(e.object->GetMoveableFlags() & VX_MOVEABLE_RENDERFIRST, 0u) << e.object->Name();
    }

    // Changed without a new "On": the next plain step must pick it up.
    SetFloat(block, 4, 0.05f);
    EXPECT_EQ(Step(block), CKBR_ACTIVATENEXTFRAME);
    EXPECT_FLOAT_EQ(g_FootPrintManager.GetFootSystem()->settings.offset, 0.05f) << "read every frame";

    // CKBR_OK ends the per-frame runs. The splash and snow callbacks stay installed after "Off"; a
    // reset is what removes them.
    EXPECT_EQ(Step(block, 1), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 1);
    EXPECT_FALSE(foot->HasRenderCallBack());
    EXPECT_TRUE(splash->HasRenderCallBack());
    EXPECT_TRUE(snow->HasRenderCallBack());
    // Nothing was taken from the capture before, so this covers the load, the "On" and the "Off"
    // together.
    EXPECT_EQ(debugger.Take().find("Assert"), std::string::npos);
}

TEST_F(MarkBlocksTest, AMissingObjectIsReportedOncePerOnNotEveryFrame) {
    foot = PrintObject("RenderFootPrint");
    CKBehavior *block = MarkSystem();
    // Drops whatever loading wrote, because the reports are compared as a whole string below.
    debugger.Take();
    Step(block, 0);
    const std::string reports = debugger.Take();
    EXPECT_EQ(reports, "Assert: Mark System V2: Cannot find object 'RenderSplashPrint'!\n"
                       "Assert: Mark System V2: Cannot find object 'RenderSnowPrint'!\n");
    EXPECT_TRUE(foot->HasRenderCallBack()) << "the objects that exist still work";
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(Step(block), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(debugger.Take(), "");
    // A second "On" looks the objects up again and repeats both reports; the three plain frames
    // before it added none.
    Step(block, 0);
    EXPECT_EQ(debugger.Take(), reports);
}

TEST_F(MarkBlocksTest, ResetClearsThePrintsAndTakesEveryCallbackAway) {
    AllPrintObjects();
    CKBehavior *block = MarkSystem();
    Step(block, 0);
    // Unlike "Off", which leaves splash and snow in place, a reset clears all three callbacks.
    block->CallCallbackFunction(CKM_BEHAVIORRESET);
    for (CK3dEntity *object : {foot, splash, snow})
        EXPECT_FALSE(object->HasRenderCallBack()) << object->Name();
    EXPECT_NE(g_FootPrintManager.GetFootSystem(), nullptr) << "a reset keeps the systems";
}

TEST_F(MarkBlocksTest, SetSplashPrintSettingsSetsTheSplashLookOnOn) {
    // The splash block creates no systems of its own. Without a loaded mark system there would be
    // no splash system to write to or to read below.
    MarkSystem();
    CKBehavior *block = blocks.Make(FillBehaviorSetSplashPrintSettingsDecl);
    auto *material = static_cast<CKMaterial *>(context.CreateObject(CKCID_MATERIAL, "Rings"));
    block->GetInputParameter(1)->SetValueObject(material);
    SetFloat(block, 3, 0.01f);
    SetFloat(block, 4, 0.5f);
    SetFloat(block, 5, 2.0f);
    EXPECT_EQ(Step(block), CKBR_OK);
    // -1 stands for no output fired.
    EXPECT_EQ(FiredOutput(block), -1) << "nothing without On";
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 0);
    const CFootPrintSystem *splashes = g_FootPrintManager.GetSplashSystem();
    EXPECT_EQ(static_cast<CKMaterial *>(splashes->settings.material), material);
    // The default "255,255,255,255" arrives as four floats scaled to 1.0.
    EXPECT_EQ(splashes->settings.color, (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(splashes->settings.lifeSpan, 5000.0f);
    EXPECT_FLOAT_EQ(splashes->settings.offset, 0.01f);
    // The two sizes are fields of the system and not of its settings. 0.5 and 2.0 differ from the
    // defaults 0.25 and 1.0, so they show that the inputs were read.
    EXPECT_FLOAT_EQ(splashes->startSize, 0.5f);
    EXPECT_FLOAT_EQ(splashes->endSize, 2.0f);
    EXPECT_NE(g_FootPrintManager.GetFootSystem()->settings.material.Get(), material)
        << "foot prints untouched";
}

} // namespace
