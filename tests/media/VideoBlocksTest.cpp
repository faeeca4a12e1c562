/*
 * Runs the two video blocks against small generated videos in a temporary folder and checks their
 * pins, return codes and the number of blocs held by g_BinkManager. One frame is a block step
 * followed by the manager's update, and that order decides which frame number a block reports. The
 * tests share global state: the manager's blocs, the detail level and the scene number, which a
 * test sets before it sends "On". A block returns CKBR_ACTIVATENEXTFRAME while it wants further
 * steps and CKBR_OK once it is finished.
 */
#include "../framework/BlockHarness.h"
#include "engine/CK2dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTimeManager.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/media/BinkBloc.h"
#include "plugin/media/BinkManager.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"
#include "video/VideoFile.h"

#include <gtest/gtest.h>

namespace testing_support {
namespace {

using block_harness::Declaration;
using block_harness::FiredOutput;
using block_harness::OutInt;
using block_harness::SetInt;
using block_harness::SetText;
using block_harness::Step;

// Parameter type of the "Bink" local that both blocks declare.
const CKGUID kPointerType{0x50766059, 0x159d4bde};

std::string Video(std::uint32_t frames) {
    video::VideoContent c;
    c.Width = 4;
    c.Height = 2;
    c.FrameRate = 50; // 20 ms a frame: one frame a block step
    // Frames count from 1, and each is one flat colour with its number in bits 8 to 15: frame 2 is
    // 0xFF000200. The 8 pixels are the 4 by 2 picture.
    for (std::uint32_t f = 1; f <= frames; ++f)
        c.Frames.push_back({std::vector<std::uint32_t>(8, 0xFF000000u | f << 8)});
    const auto bytes = video::EncodeVideo(c);
    return std::string(bytes.begin(), bytes.end());
}

TEST(VideoBlocks, DeclarationsAreExact) {
    // The tests below reach parameters by their index in these lists, so the order matters as much
    // as the names. For BinkAnimBlock, 0 is the file, 4 Play Once, 9 the layer and 10 Stay On Last
    // Frame; for BinkWaterBlock, 4 is the Z order.
    const Declaration specs[] = {
        {FillBehaviorBinkAnimBlockDecl,
         "BinkAnimBlock",
         {0x66eb20ea, 0x51dd4736},
         "Morvane/Gameplay",
         CKCID_BEOBJECT,
         "Shows a bink behind the 3D objects of a scene at coordinates x,y",
         {"On", "Off"},
         {"Exit On", "Exit Off", "Play Once Done"},
         {{"Bink File", CKPGUID_STRING, ""},
          {"X", CKPGUID_INT, "0"},
          {"Y", CKPGUID_INT, "0"},
          {"Frame Rate (-1 = movie default)", CKPGUID_INT, "-1"},
          {"Play Once", CKPGUID_BOOL, "FALSE"},
          {"Play Backwards", CKPGUID_BOOL, "FALSE"},
          {"Z Order (negative for foreground bink)", CKPGUID_INT, "10"},
          {"Volume (0=off  1=full)", CKPGUID_FLOAT, "1"},
          {"(Optional) Use texture", CKPGUID_TEXTURE, nullptr},
          {"Layer # (0=default)", CKPGUID_INT, nullptr},
          {"Stay On Last Frame", CKPGUID_BOOL, nullptr}},
         {{"Current Frame", CKPGUID_INT, nullptr}},
         {{"Bink", kPointerType, nullptr}, {"Notified PlayOnce Done", CKPGUID_INT, "0"}}},
        {FillBehaviorBinkWaterBlockDecl,
         "BinkWaterBlock",
         {0x4b56375f, 0x32265a20},
         "Morvane/Gameplay",
         CKCID_BEOBJECT,
         "Displays the directionnal water effect (blended bink)",
         {"On", "Off"},
         {"Started", "Stopped"},
         {{"Bink File", CKPGUID_STRING, ""},
          {"X", CKPGUID_INT, "0"},
          {"Y", CKPGUID_INT, "0"},
          {"Frame Rate (-1 = movie default)", CKPGUID_INT, "-1"},
          {"ZOrder (requires 2 slots)", CKPGUID_INT, nullptr}},
         {},
         {{"Bink", kPointerType, nullptr}}},
    };
    for (const Declaration &spec : specs)
        block_harness::ExpectDeclaration(spec);
}

class VideoBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_NemoContext = &context;
        context.GetRenderManager()->CreateRenderContext(800, 600);
        auto *level = static_cast<CKLevel *>(context.CreateObject(CKCID_LEVEL, "Level"));
        context.SetCurrentLevel(level);
        // Detail level 0 makes the blocks skip some videos, so the tests start from 2 and lower it
        // themselves.
        g_GameOptions.SetDetailLevel(2);
        // The blocks are given just "AB2Demo" or "WB1Demo"; the folder and the extension have to
        // be worked out from that name.
        folder.Write("Video/Pack2/AB2Demo.bik", Video(3));
        folder.Write("Video/Pack1/WB1Demo.bik", Video(4));
        // 20 ms is exactly one frame at the 50 frames a second set in Video.
        context.GetTimeManager()->SetLastDeltaTime(20);
        // Drops what was captured during set-up, so a test sees just its own text.
        capture.Take();
    }
    CKBehavior *Anim(const char *file, bool playOnce, int paramCount = 11) {
        CKBehavior *block = blocks.Make(FillBehaviorBinkAnimBlockDecl);
        SetText(block, 0, file);
        // SetValue takes raw bytes and a size, so the bool is first widened to the engine's
        // CKBOOL.
        const CKBOOL once = playOnce;
        block->GetInputParameter(4)->SetValue(&once, sizeof once);
        // Parameters are taken off the end: 10 leaves out Stay On Last Frame, 9 the layer as well.
        // RemoveInputParameter hands back the detached parameter, which is then destroyed here.
        while (block->GetInputParameterCount() > paramCount)
            context.DestroyObject(block->RemoveInputParameter(block->GetInputParameterCount() - 1));
        return block;
    }
    // A block step, then the manager's update, as the frame runs them.
    int Frame(CKBehavior *block, int input = -1) {
        const int result = Step(block, input);
        g_BinkManager.Process();
        return result;
    }

    // The order matters: current needs the folder's path, and destruction runs in reverse, so
    // current ends before the folder does and the globals guard before the context.
    DebugCapture capture;
    DrivenClock clock{0};
    TempFolder folder;
    CurrentFolder current{folder.Path()};
    CKContext context;
    block_harness::Blocks blocks{context};
    PluginGlobalsGuard globals;
};

TEST_F(VideoBlockTest, AnimLoopsCountingItsFramesUntilOff) {
    CKBehavior *block = Anim("AB2Demo", false);
    EXPECT_EQ(Frame(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_EQ(g_BinkManager.GetBlocCount(), 1);
    std::vector<int> frames;
    // Five steps over a three-frame video are enough to see the count wrap from 3 back to 1.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Frame(block), CKBR_ACTIVATENEXTFRAME);
        EXPECT_NE(FiredOutput(block), 2) << "a looping video never ends";
        frames.push_back(OutInt(block, 0));
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 1, 2})) << "the block reads the frame before the update";
    EXPECT_EQ(Frame(block, 1), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 1);
    EXPECT_EQ(g_BinkManager.GetBlocCount(), 0);
    // "Off" must take the video's sprite away along with its bloc.
    EXPECT_EQ(context.GetObjectsCountByClassID(CKCID_SPRITE), 0);
}

TEST_F(VideoBlockTest, PlayOnceEndKeepsOrDropsTheBlocByStayOnLastFrame) {
    struct Case {
        int paramCount;
        bool stay;
        int blocsAfter;
    } cases[] = {{11, true, 1}, {11, false, 0}, {10, false, 0}, {9, false, 0}};
    for (const Case &c : cases) {
        CKBehavior *block = Anim("AB2Demo", true, c.paramCount);
        if (c.paramCount > 10) {
            const CKBOOL stay = c.stay;
            block->GetInputParameter(10)->SetValue(&stay, sizeof stay);
        }
        Frame(block, 0);
        int result = CKBR_ACTIVATENEXTFRAME;
        // The limit of 10 frames is ample for a three-frame video and turns a block that never
        // finishes into a failed check, not an endless loop.
        for (int i = 0; i < 10 && result == CKBR_ACTIVATENEXTFRAME; ++i)
            result = Frame(block);
        EXPECT_EQ(result, CKBR_OK) << c.paramCount;
        EXPECT_EQ(FiredOutput(block), 2) << c.paramCount;
        EXPECT_EQ(g_BinkManager.GetBlocCount(), c.blocsAfter) << c.paramCount << " " << c.stay;
        // Clears the bloc that the first case keeps, so the next case counts from zero.
        g_BinkManager.OnCKReset();
    }
}

TEST_F(VideoBlockTest, AnimOnAPanLayerIsSkippedOnLowDetail) {
    g_GameOptions.SetDetailLevel(0);
    CKBehavior *block = Anim("AB2Demo", false);
    // Layer 2 with detail 0 is the skipped combination. The block finishes in its first step and
    // fires "Exit On" and "Play Once Done" together, even though Play Once is off. Two pins fire,
    // so each is checked by index.
    SetInt(block, 9, 2);
    EXPECT_EQ(Frame(block, 0), CKBR_OK);
    EXPECT_TRUE(block->IsOutputActive(0));
    EXPECT_TRUE(block->IsOutputActive(2));
    EXPECT_EQ(g_BinkManager.GetBlocCount(), 0);
}

TEST_F(VideoBlockTest, FailedAnimKeepsTheBlockWaiting) {
    // The name lacks the "AB" prefix. The block reports that, but goes on asking for the next
    // frame and does not end.
    CKBehavior *block = Anim("XB2Demo", false);
    EXPECT_EQ(Frame(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(Frame(block), CKBR_ACTIVATENEXTFRAME);
    EXPECT_NE(capture.Take().find("should begin by 'AB'"), std::string::npos);
}

TEST_F(VideoBlockTest, MessagesDropTheBloc) {
    for (int message : {2, 3, 4, 9, 11, 15, 17}) {
        for (auto fill : {FillBehaviorBinkAnimBlockDecl, FillBehaviorBinkWaterBlockDecl}) {
            CKBehavior *block = blocks.Make(fill);
            SetText(block, 0, fill == FillBehaviorBinkAnimBlockDecl ? "AB2Demo" : "WB1Demo");
            Frame(block, 0);
            // Proves that there is a bloc to drop, and that the previous pass left none behind.
            ASSERT_EQ(g_BinkManager.GetBlocCount(), 1) << message;
            block->CallCallbackFunction(static_cast<CKDWORD>(message));
            EXPECT_EQ(g_BinkManager.GetBlocCount(), 0) << "message " << message;
        }
    }
    // The counterpart: a pause message is not in the list above and must leave the bloc alone.
    CKBehavior *block = Anim("AB2Demo", false);
    Frame(block, 0);
    block->CallCallbackFunction(CKM_BEHAVIORPAUSE);
    EXPECT_EQ(g_BinkManager.GetBlocCount(), 1) << "other messages are ignored";
}

TEST_F(VideoBlockTest, WaterStartsStopsAndSkipsCloseUpsOnLowDetail) {
    CKBehavior *block = blocks.Make(FillBehaviorBinkWaterBlockDecl);
    SetText(block, 0, "WB1Demo");
    SetInt(block, 4, 3);
    // With no pin on, the block stays scheduled and does not end.
    EXPECT_EQ(Frame(block), CKBR_ACTIVATENEXTFRAME) << "waits for On";
    EXPECT_EQ(Frame(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_EQ(g_BinkManager.GetBlocCount(), 1);
    Frame(block, 0);
    EXPECT_EQ(g_BinkManager.GetBlocCount(), 1) << "a second On replaces the bloc";
    // Three sprites after two "On" steps: those of the replaced bloc are gone, or there would be
    // more.
    EXPECT_EQ(context.GetObjectsCountByClassID(CKCID_SPRITE), 3);
    EXPECT_EQ(Frame(block, 1), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 1);
    EXPECT_EQ(g_BinkManager.GetBlocCount(), 0);

    g_GameOptions.SetDetailLevel(0);
    // Both scenes run on detail 0. Scene 21010 is skipped: "Started" fires, but the block returns
    // CKBR_OK and no bloc is made. Scene 19999 plays as usual.
    for (auto [scene, blocs] : {std::pair{21010, 0}, {19999, 1}}) {
        g_SceneNumber = scene;
        EXPECT_EQ(Frame(block, 0), blocs ? CKBR_ACTIVATENEXTFRAME : CKBR_OK) << scene;
        EXPECT_EQ(FiredOutput(block), 0) << scene;
        EXPECT_EQ(g_BinkManager.GetBlocCount(), blocs) << scene;
        // "Off" removes the bloc, if there is one, before the next scene is tried.
        Frame(block, 1);
    }
}

} // namespace
} // namespace testing_support
