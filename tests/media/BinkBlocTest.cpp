/*
 * Checks the video blocs, which play video files into sprites or a texture as game time passes,
 * and the interface widget that plays one. The tests write small videos whose pixels carry their
 * frame number, hand blocs to g_BinkManager, which then owns them, and move time by setting the
 * frame delta and calling Process(). They read the shown frame back from the pixels and compare
 * the captured reports. An anim bloc picks its frame from the time counted by earlier updates, so
 * a time step shows its effect only in the step after it, often a Step(0).
 */
#include "plugin/media/BinkBloc.h"
#include "engine/CK2dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"
#include "engine/CKTimeManager.h"
#include "engine/VxBigFile.h"
#include "plugin/core/Globals.h"
#include "plugin/interface/BinkObject.h"
#include "plugin/media/BinkManager.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"
#include "video/VideoFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace testing_support {
namespace {

// Every pixel of frame f (1-based) carries f in its green byte.
std::string Video(std::uint32_t frames, std::uint32_t rate, std::uint32_t div = 1, bool alpha = false,
                  std::uint32_t w = 4, std::uint32_t h = 2) {
    video::VideoContent c;
    c.Width = w;
    c.Height = h;
    c.FrameRate = rate;
    c.FrameRateDiv = div;
    c.HasAlpha = alpha;
    // The shift binds tighter than the or: opaque frame 1 is 0xFF000100 and frame 2 is 0xFF000200.
    // Keep to 255 frames, since frame 256 would carry into the red byte and read back as 0.
    for (std::uint32_t f = 1; f <= frames; ++f)
        c.Frames.push_back(
            {std::vector<std::uint32_t>(std::size_t{w} * h, (alpha ? 0x80000000u : 0xFF000000u) | f << 8)});
    const auto bytes = video::EncodeVideo(c);
    return std::string(bytes.begin(), bytes.end());
}

// The frame number a picture's video copy shows at (0, 0).
int ShownFrame(CKBitmapData *bitmap) {
    VxImageDescEx desc;
    // -1 stands for no picture or no video copy, so a failed lock cannot pass for a frame number,
    // which starts at 1.
    if (!bitmap || !bitmap->LockVideoMemory(desc))
        return -1;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, desc.image, 4);
    bitmap->UnlockVideoMemory();
    return static_cast<int>((pixel >> 8) & 0xFF);
}

// The frame a sprite's system image holds at (0, 0), with its alpha byte.
std::uint32_t SystemPixel(CKBitmapData *bitmap) {
    std::uint8_t *image = bitmap ? bitmap->LockSurfacePtr() : nullptr;
    std::uint32_t pixel = 0;
    if (image)
        std::memcpy(&pixel, image, 4);
    return pixel;
}

// Gives each test a context, a render context and a level, with blocs driven by hand through
// Step(). Member order matters: current is built from folder's path, and globals, declared last,
// is destroyed first, while context still exists.
class BinkBlocTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bloc constructors take no context, so the global one has to be in place before a
        // test makes a bloc.
        g_NemoContext = &context;
        render = context.GetRenderManager()->CreateRenderContext(800, 600);
        level = static_cast<CKLevel *>(context.CreateObject(CKCID_LEVEL, "Level"));
        context.SetCurrentLevel(level);
        g_GameOptions.SetDetailLevel(2);
        // Drops whatever the setup reported, so that a test's first Take() returns only its own
        // messages.
        capture.Take();
    }
    // Runs one game frame of ms milliseconds. The delta has to be set before Process(), which is
    // where the blocs use it.
    void Step(float ms) {
        context.GetTimeManager()->SetLastDeltaTime(ms);
        g_BinkManager.Process();
    }
    // Makes an anim bloc, registers it and loads it at once. The manager owns it from AddBink on,
    // even if loading fails, so tests never delete it. The result of Load is not passed on;
    // callers that expect a failure look at GetState().
    CBinkAnimBloc *Anim(const char *name, bool playOnce = false, int z = 10, int rate = -1,
                        bool backwards = false, CKTexture *texture = nullptr, int x = 0, int y = 0) {
        auto *bloc = new CBinkAnimBloc(name, x, y, rate, playOnce, backwards, z, texture, true, 0);
        g_BinkManager.AddBink(bloc);
        bloc->Load(true);
        return bloc;
    }

    DebugCapture capture;
    DrivenClock clock{0};
    TempFolder folder;
    CurrentFolder current{folder.Path()};
    CKContext context;
    CKRenderContext *render = nullptr;
    CKLevel *level = nullptr;
    PluginGlobalsGuard globals;
};

TEST_F(BinkBlocTest, AnimNamesFollowThePackRules) {
    // The digit after AB selects the pack folder, and a backwards bloc reads the file with _r
    // before the extension. As only the _r file exists for AB2Wheel, the same name played forwards
    // fails in the last case, while an extension in the name or a lower-case prefix does no harm.
    folder.Write("Video/Pack2/AB2Wheel_r.bik", Video(2, 10));
    folder.Write("Video/Pack3/ab3Fountain.bik", Video(2, 10));
    struct Case {
        const char *name;
        bool backwards;
        int state;
        const char *report;
    } cases[] = {
        {"AB2Wheel.bik", true, kBlocPlaying, ""},
        {"ab3Fountain", false, kBlocPlaying, ""},
        {"XB2Wheel", false, kBlocFailed, "Assert: BinkAnimBloc: The name 'XB2Wheel' should begin by 'AB'\n"},
        {"ABxWheel", false, kBlocFailed, "Assert: BinkAnimBloc: The name 'ABxWheel' should begin by 'AB'\n"},
        {"AB", false, kBlocFailed, "Assert: BinkAnimBloc: The name 'AB' should begin by 'AB'\n"},
        {"AB2Wheel", false, kBlocFailed,
         "Assert: CBinkAnimBloc: failed to load 'Video\\Pack2\\AB2Wheel.bik'\n"},
    };
    for (const Case &c : cases) {
        CBinkAnimBloc *bloc = Anim(c.name, false, 10, -1, c.backwards);
        EXPECT_EQ(bloc->GetState(), c.state) << c.name;
        EXPECT_EQ(capture.Take(), c.report) << c.name;
        EXPECT_EQ(bloc->GetFrameCount(), c.state == kBlocPlaying ? 2 : -1) << c.name;
        // Each bloc goes before the next case, so the sprite count after the loop shows whether
        // removal left anything behind.
        g_BinkManager.RemoveBink(bloc);
    }
    EXPECT_EQ(context.GetObjectsCountByClassID(CKCID_SPRITE), 0) << "removed blocs take their sprites";
}

TEST_F(BinkBlocTest, TargetFrameFollowsGameTimeDecodingTheFramesBetween) {
    folder.Write("Video/Pack1/AB1Clock.bik", Video(10, 15));
    CBinkAnimBloc *bloc = Anim("AB1Clock");
    ASSERT_EQ(bloc->GetState(), kBlocPlaying);
    CKSprite *sprite = bloc->GetSprite();
    EXPECT_EQ(ShownFrame(sprite), 1);
    EXPECT_EQ(bloc->GetCurrentFrame(), 1);

    Step(200); // 15 fps: 66 ms a frame; nothing is due before the first update counts the time
    EXPECT_EQ(bloc->GetCurrentFrame(), 1);
    Step(0); // 200 ms: frame trunc(200 / 66) + 1 = 4, two frames beyond: copied whole
    EXPECT_EQ(bloc->GetCurrentFrame(), 4);
    EXPECT_EQ(bloc->GetLastFrame(), 4);
    EXPECT_EQ(ShownFrame(sprite), 4);
    EXPECT_NE(bloc->GetCopyFlags() & BINKCOPYALL, 0u);
    // This step still works with the 200 ms counted so far; the next one sees 270 ms, and
    // trunc(270 / 66) + 1 = 5.
    Step(70);
    Step(0); // 270 ms: frame 5, one step on: changed blocks only
    EXPECT_EQ(bloc->GetCurrentFrame(), 5);
    EXPECT_EQ(bloc->GetCopyFlags() & BINKCOPYALL, 0u);
}

TEST_F(BinkBlocTest, LoopingBlocWrapsAndPlayOnceStopsOnItsLastFrame) {
    folder.Write("Video/Pack1/AB1Ten.bik", Video(10, 10)); // 100 ms a frame
    CBinkAnimBloc *loop = Anim("AB1Ten");
    CBinkAnimBloc *once = Anim("AB1Ten", true);
    std::vector<int> frames;
    // Step k sees the (k - 1) * 100 ms counted before it. The eleventh sees 1000 ms, which gives
    // frame 11 of 10 and so wraps to 1; the twelfth shows frame 2. The play-once bloc gets the
    // same steps but stays on frame 10.
    for (int i = 0; i < 12; ++i) {
        Step(100);
        frames.push_back(loop->GetCurrentFrame());
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}));
    EXPECT_EQ(loop->GetState(), kBlocPlaying);
    EXPECT_EQ(ShownFrame(loop->GetSprite()), 2);
    EXPECT_EQ(once->GetState(), kBlocPlayOnceEnd);
    EXPECT_EQ(once->GetCurrentFrame(), 10);
    EXPECT_EQ(ShownFrame(once->GetSprite()), 10);
    const float stopped = once->GetElapsed();
    Step(100);
    EXPECT_EQ(once->GetElapsed(), stopped) << "its time stops";
}

TEST_F(BinkBlocTest, FramePeriodNeverDividesByZero) {
    // A rate of 1 over 2 would be 0 as a whole number, so the period has to come from both parts:
    // 1000 * 2 / 1 = 2000 ms.
    folder.Write("Video/Pack1/AB1Slow.bik", Video(3, 1, 2)); // half a frame a second
    folder.Write("Video/Pack1/AB1Fast.bik", Video(3, 10));
    struct Case {
        const char *name;
        int forced;
        float ms;
        int frame;
    } cases[] = {
        {"AB1Slow", -1, 1990, 1}, {"AB1Slow", -1, 2000, 2}, // 2000 ms a frame
        {"AB1Fast", 0, 100, 2},                             // forced 0: the file's 10 fps
        {"AB1Fast", -7, 100, 2},  {"AB1Fast", 20, 50, 2},   // forced 20 fps: 50 ms
    };
    for (const Case &c : cases) {
        CBinkAnimBloc *bloc = Anim(c.name, false, 10, c.forced);
        // The time is fed in 10 ms steps, and the closing Step(0) makes the last of them count.
        // For AB1Slow, 2000 ms gives trunc(2000 / 2000) + 1 = 2, while 1990 ms still gives frame
        // 1.
        for (float left = c.ms; left > 0; left -= 10)
            Step(10);
        Step(0);
        EXPECT_EQ(bloc->GetCurrentFrame(), c.frame) << c.name << " forced " << c.forced;
        g_BinkManager.RemoveBink(bloc);
    }
}

TEST_F(BinkBlocTest, ZOrderSignChoosesBackgroundOrForeground) {
    folder.Write("Video/Pack1/AB1Z.bik", Video(1, 10));
    // The sign only picks the layer; the sprite's order is the absolute value, so -5 becomes order
    // 5 in the foreground.
    CKSprite *back = Anim("AB1Z", false, 3)->GetSprite();
    CKSprite *front = Anim("AB1Z", false, -5)->GetSprite();
    EXPECT_TRUE(back->IsBackground());
    EXPECT_EQ(back->GetZOrder(), 3);
    EXPECT_FALSE(front->IsBackground());
    EXPECT_EQ(front->GetZOrder(), 5);
    EXPECT_FALSE(front->IsPickable());
}

TEST_F(BinkBlocTest, ForcedUpdateCopiesWholeWithoutANewFrame) {
    folder.Write("Video/Pack1/AB1F.bik", Video(5, 10));
    CBinkAnimBloc *bloc = Anim("AB1F");
    // 10 ms is well inside the 100 ms period, so no frame is due and nothing is copied. The same
    // short step after ForceUpdate() copies the whole picture, though the frame is still 1.
    Step(10);
    EXPECT_EQ(bloc->GetCopyFlags(), 0u);
    g_BinkManager.ForceUpdate();
    Step(10);
    EXPECT_NE(bloc->GetCopyFlags() & BINKCOPYALL, 0u);
    EXPECT_EQ(bloc->GetCurrentFrame(), 1);
}

TEST_F(BinkBlocTest, BigFileIsLookedUpByFileName) {
    // The source lies outside the Video folder, so only the big file can supply it. Its entry has
    // neither folder nor capitals, yet AB4Sea finds it: the lookup uses the bare file name and
    // ignores case.
    const auto source = folder.Write("src/AB4Sea.bik", Video(2, 10));
    VxBigFile build;
    ASSERT_NE(build.Append("ab4sea.bik", source), 0);
    ASSERT_TRUE(build.Save(folder.Path() / "Demo.mvn"));
    g_GameBigFile = std::make_unique<VxBigFile>();
    ASSERT_TRUE(g_GameBigFile->Open(folder.Path() / "Demo.mvn"));
    EXPECT_EQ(Anim("AB4Sea")->GetState(), kBlocPlaying);
    EXPECT_EQ(capture.Take(), "");
    EXPECT_EQ(Anim("AB4Lake")->GetState(), kBlocFailed);
    EXPECT_EQ(capture.Take(),
              "Assert: CBinkAnimBloc::LoadBink: cannot find animbloc 'AB4Lake.bik' in bigfile.\n");
}

TEST_F(BinkBlocTest, TextureTargetGetsEveryFrameAtTheBlocPosition) {
    folder.Write("Video/Pack1/AB1T.bik", Video(3, 10));
    auto *texture = static_cast<CKTexture *>(context.CreateObject(CKCID_TEXTURE, "Screen"));
    texture->Create(8, 4);
    texture->SystemToVideoMemory(render);
    // The 4 x 2 video covers columns 2 to 5 and rows 1 to 2 of the 8 x 4 texture. No Step()
    // follows, as loading already copies the first frame.
    CBinkAnimBloc *bloc = Anim("AB1T", false, 10, -1, false, texture, 2, 1);
    EXPECT_EQ(bloc->GetSprite(), nullptr);
    VxImageDescEx desc;
    ASSERT_TRUE(texture->LockVideoMemory(desc));
    std::uint32_t at00 = 0, at21 = 0;
    std::memcpy(&at00, desc.image, 4);
    // Pixel (2, 1) lies one row down and two pixels of 4 bytes along, hence bytesPerLine + 8.
    std::memcpy(&at21, desc.image + desc.bytesPerLine + 8, 4);
    texture->UnlockVideoMemory();
    EXPECT_EQ((at21 >> 8) & 0xFF, 1u) << "first frame at (2, 1)";
    EXPECT_EQ((at00 >> 8) & 0xFF, 0u);
}

TEST_F(BinkBlocTest, WaterNameNeedsAPackDigit) {
    // 7 is a digit but outside 1 to 5, so the name is refused before a file matters. The refusal
    // is reported twice, as an assertion and as a plain message, and beeps once.
    auto *bloc = new CBinkWaterBloc("WB7Lake", 0, 0, 4, -1);
    g_BinkManager.AddBink(bloc);
    EXPECT_FALSE(bloc->Load(true));
    EXPECT_EQ(bloc->GetState(), kBlocFailed);
    EXPECT_EQ(capture.Take(),
              "Assert: BinkWaterBloc: The name 'WB7Lake' should begin by 'WB' followed by 1-5\n"
              "BinkWaterBloc: The name 'WB7Lake' should begin by 'WB' followed by 1-5\n");
    EXPECT_EQ(context.GetBeepCount(), 1);
    Step(100); // a failed bloc does nothing
}

TEST_F(BinkBlocTest, WaterCrossFadesConsecutiveFrames) {
    folder.Write("Video/Pack1/WB1Lake.bik", Video(6, 10)); // 100 ms a frame
    // A water bloc rotates three sprites: the front one shows frame n, the second fades in over it
    // with frame n + 1, and the hidden third receives frame n + 2.
    auto *bloc = new CBinkWaterBloc("WB1Lake", 10, 20, 4, -1);
    g_BinkManager.AddBink(bloc);
    ASSERT_TRUE(bloc->Load(true));
    // A successful Load leaves the state at kBlocNotOpened, so for a water bloc this value is no
    // sign of failure.
    EXPECT_EQ(bloc->GetState(), kBlocNotOpened);
    CKSprite *first = bloc->GetSprite(0), *second = bloc->GetSprite(1), *third = bloc->GetSprite(2);
    ASSERT_TRUE(first && second && third);
    EXPECT_STREQ(first->GetName(), "WB1Lake.bik-0");
    EXPECT_EQ(SystemPixel(first), 0xFF000100u) << "frame 1, made opaque";
    EXPECT_EQ((SystemPixel(second) >> 8) & 0xFF, 2u);
    EXPECT_TRUE(first->IsVisible());
    EXPECT_TRUE(second->IsVisible());
    EXPECT_FALSE(third->IsVisible());
    // With a z of 4 the front sprite takes 5 and the fading one 6, which keeps the fading picture
    // above the one it covers.
    EXPECT_EQ(first->GetZOrder(), 5);
    EXPECT_EQ(second->GetZOrder(), 6);

    // Unlike an anim bloc, a water bloc counts the delta within the same update, so no Step(0) is
    // needed before checking.
    Step(50); // half a period: one preparation step, half faded in
    EXPECT_EQ(bloc->GetDecodeStep(), 1);
    EXPECT_EQ(second->GetModulateColor().GetRGBA() >> 24, 128u);
    Step(50); // the period is over: switch
    // Each role moves on by one sprite, modulo three: 0, 1, 2 becomes 1, 2, 0. The fully faded
    // sprite turns into the front, and the new fading one starts at alpha 0 so that the switch is
    // not visible.
    EXPECT_EQ(bloc->GetFrontIndex(), 1);
    EXPECT_EQ(bloc->GetFadeIndex(), 2);
    EXPECT_EQ(bloc->GetNextIndex(), 0);
    EXPECT_FALSE(first->IsVisible());
    EXPECT_EQ(second->GetZOrder(), 5);
    EXPECT_EQ(third->GetZOrder(), 6);
    EXPECT_EQ(third->GetModulateColor().GetRGBA() >> 24, 0u);
    float x = 0, y = 0;
    third->GetPosition(x, y);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 20.0f);
    // 30 ms stays below the 100 ms period, so no second switch happens. The front now shows frame
    // 2, so the hidden sprite must hold frame 4 once these updates have prepared it.
    for (int i = 0; i < 3; ++i)
        Step(10);
    EXPECT_EQ((SystemPixel(first) >> 8) & 0xFF, 4u) << "frame n + 2 prepared in the hidden sprite";
}

TEST_F(BinkBlocTest, ManagerOwnsItsBlocsById) {
    g_BinkManager.AddBink(nullptr);
    EXPECT_EQ(capture.Take(), "Assert: BinkManager: Trying to add an empty bink\n");
    EXPECT_EQ(g_BinkManager.GetBlocCount(), 0);
    // The bloc is never loaded, so no video file is needed to test ownership.
    auto *bloc = new CBinkAnimBloc("AB1None", 0, 0, -1, false, false, 0, nullptr, false, 0);
    const int id = g_BinkManager.AddBink(bloc);
    EXPECT_EQ(g_BinkManager.Find(id), bloc);
    g_BinkManager.RemoveBink(id);
    EXPECT_EQ(g_BinkManager.Find(id), nullptr);
    g_BinkManager.RemoveBink(id); // gone already: nothing
    // The new bloc may get the freed one's address, so only the id tells them apart. A fresh id
    // keeps a caller with an old one from reaching a different bloc.
    auto *other = new CBinkAnimBloc("AB1None", 0, 0, -1, false, false, 0, nullptr, false, 0);
    EXPECT_NE(g_BinkManager.AddBink(other), id) << "ids are never reused";
    g_BinkManager.OnCKReset();
    EXPECT_EQ(g_BinkManager.GetBlocCount(), 0);
}

TEST_F(BinkBlocTest, VideoWidgetPlaysOnceAndLetsItsBlocGo) {
    folder.Write("Video/Logo.bik", Video(2, 10));
    CBinkObject widget("Logo");
    widget.SetPosition(40, 30);
    widget.SetBink("Logo", false, true);
    CBinkAnimBloc *bloc = widget.GetBloc();
    ASSERT_NE(bloc, nullptr);
    EXPECT_EQ(widget.GetBinkPath(), "Video\\Logo.bik");
    EXPECT_EQ(widget.ProcessInput(nullptr), 0);
    // A widget keeps its first video: a second SetBink only reports and leaves the running bloc
    // untouched.
    widget.SetBink("Other", false, true);
    EXPECT_EQ(capture.Take(),
              "Assert: CBinkObject::SetBink: Trying to re-set the animbloc 'Video\\Logo.bik'\n");
    EXPECT_EQ(widget.GetBloc(), bloc);

    widget.Draw();
    EXPECT_FALSE(bloc->GetSprite()->IsVisible()) << "drawn with the interface, not by the scene";
    float x = 0, y = 0;
    bloc->GetSprite()->GetPosition(x, y);
    EXPECT_EQ(x, 40.0f);
    // Two frames of 100 ms are over by the third step at the latest, which sees 200 ms. The Draw()
    // after it removes the ended bloc, so the local pointer must not be used past this loop.
    for (int i = 0; i < 3 && widget.GetBloc(); ++i) {
        Step(100);
        widget.Draw();
    }
    EXPECT_EQ(widget.GetBloc(), nullptr) << "its play-once end removes the bloc";
    EXPECT_FALSE(widget.IsPlaying());
    EXPECT_EQ(g_BinkManager.GetBlocCount(), 0);
}

TEST_F(BinkBlocTest, VideoWidgetRefusesNamesLeavingTheVideoFolder) {
    // One character over the limit is the shortest length that must be refused.
    const std::string tooLong(CBinkObject::kMaxVideoName + 1, 'a');
    // These names climb out with .. at the start or further in, begin at the root, hold an empty
    // folder name, name a drive, or are too long. Each must leave the widget without a bloc
    // although it was asked to play.
    for (const std::string &name : {std::string("..\\Data\\x"), std::string("a\\..\\..\\x"),
                                    std::string("\\a"), std::string("a//b"), std::string("c:x"), tooLong}) {
        CBinkObject widget("W");
        widget.SetBink(name, true, true);
        EXPECT_EQ(widget.GetBloc(), nullptr) << name;
        EXPECT_NE(capture.Take().find("Invalid video name"), std::string::npos) << name;
    }
    // A subfolder of the video folder is fine.
    CBinkObject packed("W");
    // No such file exists here: SetBink builds the path without needing the video.
    packed.SetBink("PackMenu\\Logo", false, false);
    EXPECT_EQ(packed.GetBinkPath(), "Video\\PackMenu\\Logo.bik");
    CBinkObject missing("W");
    missing.SetBink("Missing", true, false);
    // The missing file shows up only as a failed bloc, which the widget still holds after Play()
    // and gives up in Draw().
    missing.Play();
    ASSERT_NE(missing.GetBloc(), nullptr);
    missing.Draw();
    EXPECT_EQ(missing.GetBloc(), nullptr) << "a failed bloc is dropped at the next drawing";
    EXPECT_EQ(g_BinkManager.GetBlocCount(), 0);
}

} // namespace
} // namespace testing_support
