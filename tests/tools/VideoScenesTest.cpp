// make_video's motions: frames that move, drawn over the demo's pictures or
// over a transparent ground, never a test pattern.

#include "tools/video/VideoScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Colours are 0xAARRGGBB, the layout Transparent reads. The width is cast before the
// multiplication so that the pixel count is worked out in size_t.
art::Picture Flat(int width, int height, std::uint32_t colour) {
    art::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<std::size_t>(width) * height, colour);
    return picture;
}

// A refused scene fails the test through EXPECT, which doesn't stop it, so the content comes back
// even then and may have no frames.
video::VideoContent Draw(video_scenes::SceneRequest request) {
    video::VideoContent content;
    std::string why;
    EXPECT_TRUE(video_scenes::DrawScene(request, content, why)) << request.motion << ": " << why;
    return content;
}

// A request every tested motion can be drawn from; tests change only the field they are about. The
// 48 by 32 frame is much smaller than the 200 by 150 backdrop, which leaves a pan room to drift.
video_scenes::SceneRequest Request(const std::string &motion) {
    video_scenes::SceneRequest request;
    request.motion = motion;
    request.width = 48;
    request.height = 32;
    request.frames = 12;
    request.rate = 10;
    // A backdrop with a bright lamp on a dark ground and a lighter right half,
    // so that a drift across it shows.
    art::Picture backdrop = Flat(200, 150, 0xFF203040u);
    for (int y = 0; y < 150; ++y)
        for (int x = 100; x < 200; ++x)
            backdrop.pixels[static_cast<std::size_t>(y) * 200 + x] = 0xFF90A0B0u;
    request.backdrops = {backdrop};
    request.beamX = 100;
    request.beamY = 40;
    return request;
}

// Only an alpha of zero counts: a half-transparent pixel is taken as drawn.
bool Transparent(std::uint32_t pixel) {
    return (pixel >> 24) == 0;
}

TEST(VideoScenes, EveryMotionMovesAndKeepsItsGround) {
    struct Case {
        const char *motion;
        bool overTransparent;
    };
    const Case cases[] = {{"pan", false},  {"beam", false},  {"gulls", true},
                          {"gears", true}, {"wheel", true},  {"ripples", true},
                          {"glint", true}, {"unroll", true}, {"roll", true}};
    for (const Case &c : cases) {
        const video::VideoContent content = Draw(Request(c.motion));
        ASSERT_EQ(content.Frames.size(), 12u) << c.motion;
        EXPECT_EQ(content.HasAlpha, c.overTransparent) << c.motion;
        int changes = 0;
        // Twelve frames make eleven neighbouring pairs. At least nine must differ, so a motion may
        // hold still for two of them at most.
        for (std::size_t f = 1; f < content.Frames.size(); ++f)
            changes += content.Frames[f].Pixels != content.Frames[f - 1].Pixels;
        EXPECT_GE(changes, 9) << c.motion;
        if (!c.overTransparent) {
            for (const video::VideoFrame &frame : content.Frames)
                EXPECT_EQ(std::ranges::count_if(frame.Pixels, Transparent), 0) << c.motion;
        }
        if (c.overTransparent) {
            // Somewhere in the video something is drawn, and somewhere the
            // scene behind shows through.
            bool drawn = false, through = false;
            // Both flags gather over the whole video, so a motion may begin with an empty frame or
            // cover the full frame for a while.
            for (const video::VideoFrame &frame : content.Frames) {
                drawn = drawn || !std::ranges::all_of(frame.Pixels, Transparent);
                through = through || std::ranges::any_of(frame.Pixels, Transparent);
            }
            EXPECT_TRUE(drawn && through) << c.motion;
        }
    }
}

TEST(VideoScenes, APanShowsTheBackdropFromBlackToBlack) {
    video_scenes::SceneRequest request = Request("pan");
    // With a backdrop of one colour the drift can't alter a pixel, so what changes between frames
    // is the fade alone: black at frames 0 and 11, the unmixed colour at frame 6.
    request.backdrops = {Flat(200, 150, 0xFF6080A0u)};
    const video::VideoContent content = Draw(request);
    EXPECT_TRUE(std::ranges::all_of(content.Frames.front().Pixels, [](auto p) { return p == 0xFF000000u; }));
    EXPECT_TRUE(std::ranges::all_of(content.Frames.back().Pixels, [](auto p) { return p == 0xFF000000u; }));
    EXPECT_TRUE(std::ranges::all_of(content.Frames[6].Pixels, [](auto p) { return p == 0xFF6080A0u; }));
}

TEST(VideoScenes, ShotsFollowEachOtherInTheirOrder) {
    video_scenes::SceneRequest request = Request("pan");
    request.frames = 60;
    request.backdrops = {Flat(200, 150, 0xFF6080A0u), Flat(200, 150, 0xFFA08060u)};
    const video::VideoContent content = Draw(request);
    // Two shots share 60 frames. Frames 15 and 45 lie in the middle of each half, away from the
    // fades, and one pixel is enough because each backdrop is flat.
    EXPECT_EQ(content.Frames[15].Pixels.front(), 0xFF6080A0u);
    EXPECT_EQ(content.Frames[45].Pixels.front(), 0xFFA08060u);
}

TEST(VideoScenes, UnknownMotionsAndMissingBackdropsAreRefused) {
    video_scenes::SceneRequest bars = Request("bars");
    video_scenes::SceneRequest bare = Request("beam");
    bare.backdrops.clear();
    // Each request has a single mistake, so the message shows which rule refused it. The bars
    // request keeps its backdrop, and the beam request names a known motion.
    for (const auto &[request, message] :
         {std::pair{bars, "unknown motion 'bars'"}, std::pair{bare, "the motion 'beam' needs a backdrop"}}) {
        video::VideoContent content;
        std::string why;
        EXPECT_FALSE(video_scenes::DrawScene(request, content, why));
        EXPECT_EQ(why, message);
    }
}

} // namespace
