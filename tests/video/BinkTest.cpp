/*
 * Checks the Bink-style video calls against small videos encoded in memory, from opening and
 * decoding to copying, timing, sound and the refusal of damaged data. A test usually encodes a
 * generated pattern, opens it, then repeats the cycle of BinkDoFrame, BinkCopyToBuffer and
 * BinkNextFrame and compares pixels whose values tell their frame and position. Timing tests
 * replace the clock with one they advance by hand. The sound system and the forced frame rate are
 * set outside a video and affect later opens, so tests that set a sound output clear it again.
 */
#include "video/Bink.h"
#include "engine/CKContext.h"
#include "engine/CKSound.h"
#include "engine/CKSoundManager.h"
#include "support/Capture.h"
#include "support/TempFolder.h"
#include "video/VideoFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

namespace {

// Closes the video when the pointer goes out of scope, also when an ASSERT leaves the test early.
// unique_ptr doesn't call it for a null handle, so a refused open needs no special care.
struct BinkDeleter {
    void operator()(HBINK bink) const { BinkClose(bink); }
};
using BinkPtr = std::unique_ptr<BinkVideo, BinkDeleter>;

// Frame f has pixel (x, y) = 0xFF000000 | f << 16 | y << 8 | x, except frame
// "flat" which is one colour (run-length coded by the writer).
video::VideoContent Pattern(std::uint32_t w, std::uint32_t h, std::uint32_t frames, std::uint32_t rate = 10) {
    video::VideoContent c;
    c.Width = w;
    c.Height = h;
    c.FrameRate = rate;
    for (std::uint32_t f = 0; f < frames; ++f) {
        video::VideoFrame frame;
        // Pixels are stored line by line from the top, so pixel (4, 2) of a frame 5 wide has index
        // 2 * 5 + 4 = 14. Width and height must stay at 256 or below, or x would run into the bits
        // of y and y into those of the frame.
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                frame.Pixels.push_back(0xFF000000u | f << 16 | y << 8 | x);
        c.Frames.push_back(frame);
    }
    return c;
}

// The encoded bytes are gone when this returns, so the tests also rely on the video keeping what
// it needs from them. A refused open gives an empty pointer, which callers have to check before
// use.
BinkPtr Open(const video::VideoContent &content) {
    const auto bytes = video::EncodeVideo(content);
    return BinkPtr(BinkOpenMemory(bytes, 0));
}

std::uint32_t Pixel32(const std::vector<std::uint8_t> &buffer, std::size_t pitch, std::size_t x,
                      std::size_t y) {
    std::uint32_t v;
    // The pitch counts bytes, not pixels. Copying with memcpy reads the four bytes without
    // demanding that the byte buffer be aligned for a 32-bit value.
    std::memcpy(&v, buffer.data() + y * pitch + x * 4, 4);
    return v;
}

TEST(Bink, WrittenFileOpensFromDiskWithItsSummaryAndFrames) {
    testing_support::TempFolder folder;
    auto content = Pattern(5, 3, 2, 25);
    content.Frames[1].Pixels.assign(15, 0x80FF0000u); // one run: stored run-length coded
    content.SoundRate = 22050;
    content.SoundChannels = 2;
    // The four values make two stereo pairs and include both ends of the 16-bit range, so a
    // clipped or sign-damaged sample would show.
    content.Samples = {1, -2, 32767, -32768};
    const auto bytes = video::EncodeVideo(content);
    ASSERT_FALSE(bytes.empty());
    std::ofstream(folder.Path() / "a.bik", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    BinkPtr bink(BinkOpen(folder.Path() / "a.bik", 0x71000000));
    ASSERT_TRUE(bink);
    BinkSummary summary;
    BinkGetSummary(bink.get(), &summary);
    EXPECT_EQ(summary.Width, 5u);
    EXPECT_EQ(summary.Height, 3u);
    EXPECT_EQ(summary.TotalFrames, 2u);
    EXPECT_EQ(summary.FrameRate, 25u);
    EXPECT_EQ(summary.SoundChannels, 2u);
    EXPECT_EQ(bink->Samples, content.Samples);
    EXPECT_EQ(bink->FrameNum, 1u);

    std::vector<std::uint8_t> buffer(5 * 4 * 3);
    ASSERT_EQ(BinkDoFrame(bink.get()), 0);
    // The pitch is 5 pixels * 4 bytes = 20. This test runs on the real clock, so BINKNOSKIP is
    // needed to keep a slow run from having its frame left out as late.
    ASSERT_EQ(BinkCopyToBuffer(bink.get(), buffer.data(), 20, 3, 0, 0, BINKSURFACE32A | BINKNOSKIP), 0);
    // The bottom right pixel is compared because it comes out right only if width, height and
    // pitch are all handled correctly.
    EXPECT_EQ(Pixel32(buffer, 20, 4, 2), 0xFF000204u);
    BinkNextFrame(bink.get());
    ASSERT_EQ(BinkDoFrame(bink.get()), 0);
    ASSERT_EQ(BinkCopyToBuffer(bink.get(), buffer.data(), 20, 3, 0, 0, BINKSURFACE32A | BINKNOSKIP), 0);
    EXPECT_EQ(Pixel32(buffer, 20, 4, 2), 0x80FF0000u);
    BinkNextFrame(bink.get());
    EXPECT_EQ(bink->FrameNum, 1u) << "after the last frame the video starts again";

    EXPECT_EQ(BinkOpen(folder.Path() / "missing.bik", 0), nullptr);
}

TEST(Bink, PixelFormatsConvertEachChannel) {
    video::VideoContent c;
    c.Width = c.Height = 1;
    // The channels differ, so swapped or misplaced bits change the result. For 565 the red 0xF8
    // gives 31, green 0xFC gives 63 and blue 0x08 gives 1: 0xF800 | 0x07E0 | 0x0001 = 0xFFE1. For
    // 5551 the alpha bit is on top: 0x8000 | 0x7C00 | 0x03E0 | 0x0001, again 0xFFE1. For 4444 the
    // top four bits of each channel give 0x8FF0. Type 0 must also give 0xFFE1.
    c.Frames.push_back({{0x80F8FC08u}}); // a=0x80 r=0xF8 g=0xFC b=0x08
    auto bink = Open(c);
    ASSERT_TRUE(bink);
    BinkDoFrame(bink.get());
    struct Case {
        std::uint32_t type;
        std::uint16_t expected;
    };
    for (const Case &k : {Case{BINKSURFACE565, 0xFFE1}, Case{BINKSURFACE5551, 0xFFE1},
                          Case{BINKSURFACE4444, 0x8FF0}, Case{0, 0xFFE1}}) {
        std::uint16_t out = 0;
        ASSERT_EQ(BinkCopyToBuffer(bink.get(), &out, 2, 1, 0, 0, k.type | BINKCOPYALL | BINKNOSKIP), 0);
        EXPECT_EQ(out, k.expected) << "surface type " << k.type;
    }
}

TEST(Bink, RectangleCopyIsClippedToFrameAndBuffer) {
    auto bink = Open(Pattern(6, 4, 1));
    ASSERT_TRUE(bink);
    BinkDoFrame(bink.get());
    // A 3 x 2 buffer with a guard line after it: the rectangle at (4, 1) of
    // 8 x 8 keeps only the frame's 2 x 3 that remain, then the buffer's 2 lines.
    std::vector<std::uint8_t> buffer(3 * 4 * 3, 0xEE);
    ASSERT_EQ(BinkCopyToBufferRect(bink.get(), buffer.data(), 12, 2, 0, 0, 4, 1, 8, 8,
                                   BINKSURFACE32A | BINKCOPYALL | BINKNOSKIP),
              0);
    // The buffer's (0, 0) holds the frame's (4, 1) and its (1, 1) the frame's (5, 2). Column 2
    // would be the frame's column 6, which doesn't exist, so it keeps the filling.
    EXPECT_EQ(Pixel32(buffer, 12, 0, 0), 0xFF000104u);
    EXPECT_EQ(Pixel32(buffer, 12, 1, 1), 0xFF000205u);
    EXPECT_EQ(Pixel32(buffer, 12, 2, 0), 0xEEEEEEEEu);
    EXPECT_EQ(Pixel32(buffer, 12, 0, 2), 0xEEEEEEEEu);
    // Positioned past the buffer: nothing written.
    std::vector<std::uint8_t> small(8, 0xEE);
    // A pitch of 8 bytes holds two pixels, so a copy starting at x = 2 has no room left. That
    // counts as success with nothing to do, not as an error.
    EXPECT_EQ(
        BinkCopyToBuffer(bink.get(), small.data(), 8, 1, 2, 0, BINKSURFACE32A | BINKCOPYALL | BINKNOSKIP), 0);
    EXPECT_EQ(small, std::vector<std::uint8_t>(8, 0xEE));
}

TEST(Bink, OnlyChangedLinesAreCopiedUnlessCopyAll) {
    video::VideoContent c = Pattern(2, 2, 2);
    c.Frames[1].Pixels = c.Frames[0].Pixels;
    // Index 3 is pixel (1, 1) of the 2 x 2 frame.
    c.Frames[1].Pixels[3] = 0xFF123456u; // only line 1 changes
    auto bink = Open(c);
    ASSERT_TRUE(bink);
    std::vector<std::uint8_t> buffer(16, 0);
    BinkDoFrame(bink.get());
    BinkCopyToBuffer(bink.get(), buffer.data(), 8, 2, 0, 0, BINKSURFACE32A | BINKNOSKIP);
    EXPECT_EQ(Pixel32(buffer, 8, 0, 0), 0xFF000000u) << "the first frame is all changed";
    std::fill(buffer.begin(), buffer.end(), 0);
    BinkNextFrame(bink.get());
    BinkDoFrame(bink.get());
    BinkCopyToBuffer(bink.get(), buffer.data(), 8, 2, 0, 0, BINKSURFACE32A | BINKNOSKIP);
    EXPECT_EQ(Pixel32(buffer, 8, 0, 0), 0u);
    EXPECT_EQ(Pixel32(buffer, 8, 1, 1), 0xFF123456u);
    BinkCopyToBuffer(bink.get(), buffer.data(), 8, 2, 0, 0, BINKSURFACE32A | BINKNOSKIP | BINKCOPYALL);
    EXPECT_EQ(Pixel32(buffer, 8, 0, 0), 0xFF000000u);
}

TEST(Bink, WaitPauseAndLateFramesFollowTheClock) {
    // The clock is replaced before the video opens, because the schedule counts from the opening:
    // frame 1 is due then and frame 2 100 ms later.
    testing_support::DrivenClock clock(1000);
    auto bink = Open(Pattern(1, 1, 4, 10)); // 100 ms a frame
    ASSERT_TRUE(bink);
    EXPECT_EQ(BinkWait(bink.get()), 0) << "frame 1 is due at once";
    BinkDoFrame(bink.get());
    BinkNextFrame(bink.get());
    EXPECT_EQ(BinkWait(bink.get()), 1);
    clock.Advance(99);
    EXPECT_EQ(BinkWait(bink.get()), 1);
    clock.Advance(1);
    EXPECT_EQ(BinkWait(bink.get()), 0);

    // The 500 ms spent paused must not count as playing time. Frame 2 was due just before the
    // pause, so it is due again on resuming, and the copy below succeeds without BINKNOSKIP.
    EXPECT_EQ(BinkPause(bink.get(), 1), 1);
    clock.Advance(500);
    EXPECT_EQ(BinkWait(bink.get()), 1) << "a paused video waits";
    EXPECT_EQ(BinkPause(bink.get(), 0), 0);
    EXPECT_EQ(BinkWait(bink.get()), 0);
    BinkDoFrame(bink.get());
    std::uint32_t out = 0;
    EXPECT_EQ(BinkCopyToBuffer(bink.get(), &out, 4, 1, 0, 0, BINKSURFACE32A), 0)
        << "the pause is not lateness";

    // Frame 3 decoded at 350 ms is more than a frame late: skippable.
    BinkNextFrame(bink.get());
    // Playing time stands at 100 ms without the pause, and this brings it to 350. Frame 3 was due
    // at 200, so it is 150 ms late, more than the 100 ms a frame lasts.
    clock.Advance(250);
    BinkDoFrame(bink.get());
    out = 0;
    // BINKCOPYALL doesn't override the skip: the call returns non-zero and leaves the buffer
    // alone. The frame has been decoded all the same, so the next call with BINKNOSKIP can still
    // copy it.
    EXPECT_NE(BinkCopyToBuffer(bink.get(), &out, 4, 1, 0, 0, BINKSURFACE32A | BINKCOPYALL), 0);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(BinkCopyToBuffer(bink.get(), &out, 4, 1, 0, 0, BINKSURFACE32A | BINKCOPYALL | BINKNOSKIP), 0);
    EXPECT_EQ(out, 0xFF020000u);
}

TEST(Bink, GotoHoldsTheFrameWithinTheVideoAndRestartsItsClockThere) {
    testing_support::DrivenClock clock(1000);
    auto bink = Open(Pattern(1, 1, 4, 10)); // 100 ms a frame
    ASSERT_TRUE(bink);
    // After this second the whole 400 ms video would be over, so frame 4 could not be waiting
    // below unless BinkGoto restarted the schedule.
    clock.Advance(1000);
    BinkGoto(bink.get(), 3, 0);
    EXPECT_EQ(bink->FrameNum, 3u);
    EXPECT_EQ(BinkWait(bink.get()), 0) << "frame 3 is due now";
    BinkNextFrame(bink.get());
    EXPECT_EQ(BinkWait(bink.get()), 1) << "and frame 4 a frame later";
    // Frame numbers outside the video are brought to the nearest end: 0 becomes 1 and 99 becomes
    // 4.
    BinkGoto(bink.get(), 0, 0);
    EXPECT_EQ(bink->FrameNum, 1u);
    BinkGoto(bink.get(), 99, 0);
    EXPECT_EQ(bink->FrameNum, 4u);
    BinkGoto(nullptr, 1, 0);
}

TEST(Bink, VolumeAndSoundSystem) {
    auto content = Pattern(1, 1, 1);
    content.SoundRate = 11025;
    content.SoundChannels = 1;
    content.Samples = {0, 1};
    // A failed sound system doesn't stop a video from opening; it opens without sound output.
    EXPECT_EQ(BinkSetSoundSystem(BinkOpenDirectSound, 0), 0) << "no sound output to open";
    EXPECT_FALSE(Open(content)->HasSoundOutput);
    EXPECT_EQ(BinkSetSoundSystem(BinkOpenDirectSound, 1234), 0) << "no such output";
    CKContext engine;
    EXPECT_EQ(BinkSetSoundSystem(BinkOpenDirectSound, engine.GetSoundManager()->GetOutputHandle()), 1);
    auto bink = Open(content);
    EXPECT_TRUE(bink->HasSoundOutput);
    BinkSetVolume(bink.get(), 0, 16384);
    EXPECT_EQ(bink->Volume, 16384);
    // Volumes above 32768, which is full volume, are cut to it.
    BinkSetVolume(bink.get(), 0, 99999);
    EXPECT_EQ(bink->Volume, 32768);
    // The setting would otherwise outlive the engine and leave later tests opening videos with the
    // handle of an output that is gone.
    BinkSetSoundSystem(nullptr, 0);
}

TEST(Bink, SoundTrackPlaysThroughTheEnginesOutputInStepWithTheVideo) {
    testing_support::DrivenClock clock(0);
    CKContext engine;
    CKSoundManager *output = engine.GetSoundManager();
    auto content = Pattern(1, 1, 10, 10); // 100 ms a frame
    content.SoundRate = 1000;
    content.SoundChannels = 1;
    content.Samples.assign(1000, 1200); // 1 s of tone
    ASSERT_EQ(BinkSetSoundSystem(BinkOpenDirectSound, output->GetOutputHandle()), 1);
    auto bink = Open(content);
    ASSERT_NE(bink->SoundStream, nullptr);
    // The open video takes one duplicate buffer from the engine's output. The count must fall back
    // to 0 on closing, which the end of the test checks.
    EXPECT_EQ(output->GetDuplicateCount(), 1);
    VxSoundBuffer *stream = bink->SoundStream;
    EXPECT_FALSE(stream->IsPlaying()) << "it starts with the first frame";

    BinkSetVolume(bink.get(), 0, 16384);
    // Half of 32768 is a gain of 0.5, which the sound manager's own conversion turns into the
    // buffer's volume.
    EXPECT_EQ(stream->GetVolume(), CKGainToVolume(0.5f));
    BinkDoFrame(bink.get());
    EXPECT_TRUE(stream->IsPlaying());
    clock.Advance(300);
    BinkNextFrame(bink.get());
    BinkDoFrame(bink.get()); // the track was left at 0: put where the video is
    std::uint32_t play = 0, write = 0;
    stream->GetCurrentPosition(&play, &write);
    // 300 ms at 1000 samples a second is 300 samples, and at two bytes each the position is 600
    // bytes.
    EXPECT_EQ(play, 600u) << "300 ms of 16-bit samples at 1000 a second";

    BinkPause(bink.get(), 1);
    EXPECT_FALSE(stream->IsPlaying()) << "paused with the video";
    BinkPause(bink.get(), 0);
    EXPECT_TRUE(stream->IsPlaying());
    // The video owns the stream, so the stream pointer must not be used after this. The engine has
    // to be still alive here to take its buffer back.
    bink.reset();
    EXPECT_EQ(output->GetDuplicateCount(), 0) << "freed with the video";
    BinkSetSoundSystem(nullptr, 0);
}

TEST(Bink, DamagedFilesAreRefused) {
    const auto good = video::EncodeVideo(Pattern(3, 2, 2));
    ASSERT_FALSE(good.empty());
    // Each call starts from a fresh copy of the good file and overwrites four bytes, so a case has
    // one damaged field and no traces of the others.
    auto with = [&](std::size_t at, std::uint32_t value) {
        auto bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    // The huge frame size also tests the arithmetic: added to a position in 32 bits it would wrap
    // round to a small number and seem to fit.
    const std::vector<std::vector<std::uint8_t>> bad = {
        {},
        std::vector<std::uint8_t>(good.begin(), good.begin() + 39), // short header
        std::vector<std::uint8_t>(good.begin(), good.end() - 1),    // last frame cut
        with(0, 0x4B42564Eu),                                       // magic
        with(4, 3),                                                 // version
        with(8, 0),                                                 // width
        with(12, 5000),                                             // height
        with(16, 0),                                                // frames
        with(16, 3),                                                // more frames than stored
        with(20, 0),                                                // frame rate
        with(28, 22050),                                            // sound rate without channels
        with(41, 0xFFFFFFF0u),                                      // frame size past the end
    };
    for (std::size_t i = 0; i < bad.size(); ++i)
        EXPECT_EQ(BinkOpenMemory(bad[i], 0), nullptr) << "case " << i;
}

TEST(Bink, OpenFlagsKeepAlphaOnlyForAVideoWithAnAlphaPlane) {
    auto plain = Pattern(2, 1, 1);
    auto alpha = plain;
    alpha.HasAlpha = true;
    const auto alphaBytes = video::EncodeVideo(alpha);
    ASSERT_EQ(alphaBytes[4], 2) << "an alpha plane needs version 2";
    const std::uint32_t flags = 0x00183000;
    auto opaque = Open(plain);
    auto withAlpha = BinkPtr(BinkOpenMemory(alphaBytes, flags));
    ASSERT_TRUE(opaque && withAlpha);
    // The same flags are given to both kinds of video. Without an alpha plane just BINKALPHA is
    // dropped and the other bits stay.
    EXPECT_EQ(BinkPtr(BinkOpenMemory(video::EncodeVideo(plain), flags))->OpenFlags, flags & ~BINKALPHA);
    EXPECT_EQ(withAlpha->OpenFlags, flags);
    EXPECT_EQ(BinkOpenMemory(std::span(alphaBytes).first(42), flags), nullptr) << "version 2 header cut";
}

TEST(Bink, ForcedFrameRateServesTheNextOpenWithItsFlag) {
    testing_support::DrivenClock clock(0);
    const auto bytes = video::EncodeVideo(Pattern(1, 1, 3, 10));
    // A forced rate lasts for one open, whether that open uses it or not. The second open below
    // has BINKFRAMERATE but still gets 10, because the first has already used the rate up.
    BinkSetFrameRate(25, 1);
    auto ignored = BinkPtr(BinkOpenMemory(bytes, 0));
    EXPECT_EQ(ignored->FrameRate, 10u) << "without the flag: the file's rate, and the forced one is used up";
    auto again = BinkPtr(BinkOpenMemory(bytes, BINKFRAMERATE));
    EXPECT_EQ(again->FrameRate, 10u);
    BinkSetFrameRate(25, 1);
    auto forced = BinkPtr(BinkOpenMemory(bytes, BINKFRAMERATE));
    EXPECT_EQ(forced->FrameRate, 25u);
    EXPECT_EQ(forced->FrameRateDiv, 1u);
    // At 25 frames a second a frame lasts 1000 / 25 = 40 ms, so the forced rate must drive the
    // schedule and not just the reported number.
    BinkNextFrame(forced.get());
    clock.Advance(39);
    EXPECT_EQ(BinkWait(forced.get()), 1);
    clock.Advance(1);
    EXPECT_EQ(BinkWait(forced.get()), 0) << "frame 2 due after 40 ms";
}

TEST(Bink, SkippedFrameRestartsTheScheduleAndNeverSkipOpensNeverSkip) {
    testing_support::DrivenClock clock(0);
    const auto bytes = video::EncodeVideo(Pattern(1, 1, 4, 10));
    // Both rounds share the clock, so the second video opens at 1100 ms. Its schedule still starts
    // from its own opening.
    for (std::uint32_t flags : {0u, BINKNOSKIP}) {
        auto bink = BinkPtr(BinkOpenMemory(bytes, flags));
        clock.Advance(1000); // far behind
        BinkDoFrame(bink.get());
        std::uint32_t out = 0;
        EXPECT_EQ(BinkCopyToBuffer(bink.get(), &out, 4, 1, 0, 0, BINKSURFACE32A) != 0, flags == 0) << flags;
        BinkNextFrame(bink.get());
        // A skip moves the schedule to the present, so frame 2 is 100 ms away. Without a skip
        // frame 2 keeps its old time, long past, and is due at once.
        EXPECT_EQ(BinkWait(bink.get()), flags == 0 ? 1 : 0) << "after a skip the next frame is due in time";
        clock.Advance(100);
        BinkDoFrame(bink.get());
        // With flags 0 the frame is now on time. With BINKNOSKIP given at opening it is still far
        // behind, yet it is copied although this call doesn't carry the flag.
        EXPECT_EQ(BinkCopyToBuffer(bink.get(), &out, 4, 1, 0, 0, BINKSURFACE32A), 0) << flags;
        EXPECT_EQ(out, 0xFF010000u);
    }
}

TEST(Bink, DamagedFrameKeepsThePreviousPicture) {
    auto content = Pattern(2, 1, 2);
    content.Frames[1].Pixels.assign(2, 0xFF00FF00u);
    auto bytes = video::EncodeVideo(content);
    // Frame 2 is one run of two pixels; make the run three long.
    const std::size_t second = bytes.size() - 5;
    // Before the run stand four size bytes and, ahead of them, the byte that marks a run-length
    // coded frame. The check stops the test if the writer lays the frame out differently, as the
    // next line would then damage something else.
    ASSERT_EQ(bytes[second - 5], 1);
    bytes[second] = 0x82;
    auto bink = BinkPtr(BinkOpenMemory(bytes, 0));
    ASSERT_TRUE(bink);
    EXPECT_EQ(BinkDoFrame(bink.get()), 0);
    BinkNextFrame(bink.get());
    EXPECT_NE(BinkDoFrame(bink.get()), 0);
    std::uint32_t out[2] = {};
    BinkCopyToBuffer(bink.get(), out, 8, 1, 0, 0, BINKSURFACE32A | BINKCOPYALL | BINKNOSKIP);
    // This is pixel (1, 0) of the first frame, so the failed decode left no part of its green run
    // in the picture.
    EXPECT_EQ(out[1], 0xFF000001u);
}

TEST(VideoFile, WriterRefusesWhatTheReaderWould) {
    auto content = Pattern(2, 2, 1);
    // Three pixels are left where 2 x 2 needs four. The cases after it have no width, no frames
    // and a frame rate of 0; the writer reports each refusal by returning no bytes.
    content.Frames[0].Pixels.pop_back();
    EXPECT_TRUE(video::EncodeVideo(content).empty());
    EXPECT_TRUE(video::EncodeVideo(Pattern(0, 2, 1)).empty());
    EXPECT_TRUE(video::EncodeVideo(Pattern(2, 2, 0)).empty());
    EXPECT_TRUE(video::EncodeVideo(Pattern(2, 2, 1, 0)).empty());
}

} // namespace
