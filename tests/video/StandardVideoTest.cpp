// Standard video files (VP8 in WebM, Theora in Ogg) behind the Bink-style
// calls: found by their content under a ".bik" name, decoded in step with
// the frame number, their Vorbis track decoded whole; damaged or foreign
// files refused.

#include "support/Capture.h"
#include "support/TempFolder.h"
#include "video/Bink.h"
#include "video/VideoFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct BinkDeleter {
    void operator()(HBINK bink) const { BinkClose(bink); }
};
using BinkPtr = std::unique_ptr<BinkVideo, BinkDeleter>;

// The colours lie much further apart than the tolerance of Near, so a wrong frame can't pass for
// the right one. Frame n of the video, counted from 1, has entry n - 1.
constexpr std::uint32_t kColours[] = {0xFFC02020u, 0xFF20C020u, 0xFF2020C0u, 0xFFE0E0E0u};
constexpr int kWidth = 48, kHeight = 32;

// One flat colour a frame, 10 frames a second; with a 440 Hz tone when asked.
video::VideoContent FlatFrames(bool tone) {
    video::VideoContent content;
    content.Width = kWidth;
    content.Height = kHeight;
    content.FrameRate = 10;
    for (std::uint32_t colour : kColours)
        content.Frames.push_back({std::vector<std::uint32_t>(kWidth * kHeight, colour)});
    if (tone) {
        content.SoundRate = 22050;
        content.SoundChannels = 1;
        // The product is taken first, so the division is exact: 88200 / 10 = 8820 samples, or 0.4
        // s, as long as the four frames.
        for (int i = 0; i < 22050 * 4 / 10; ++i)
            content.Samples.push_back(
                static_cast<std::int16_t>(8000.0 * std::sin(6.283185307 * 440.0 * i / 22050.0)));
    }
    return content;
}

// The codecs lose a little colour, so each channel, alpha included, may be off by up to 8: 0xC0
// against 0xC8 passes, against 0xC9 it fails.
bool Near(std::uint32_t actual, std::uint32_t expected) {
    for (int shift = 0; shift <= 24; shift += 8)
        if (std::abs(static_cast<int>((actual >> shift) & 0xFF) -
                     static_cast<int>((expected >> shift) & 0xFF)) > 8)
            return false;
    return true;
}

// The centre pixel of the current frame, decoded and copied whole.
std::uint32_t CentreOfFrame(HBINK bink) {
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    // EXPECT is used because ASSERT can't leave a function that returns a value. After a failed
    // decode the copy still runs and returns whatever picture there is.
    EXPECT_EQ(BinkDoFrame(bink), 0) << "frame " << bink->FrameNum;
    BinkCopyToBuffer(bink, pixels.data(), kWidth * 4, kHeight, 0, 0,
                     BINKSURFACE32A | BINKCOPYALL | BINKNOSKIP);
    return pixels[(kHeight / 2) * kWidth + kWidth / 2];
}

// Runs each test below once for each format, with the format coming from GetParam.
class StandardVideo : public ::testing::TestWithParam<video::StandardFormat> {};

TEST_P(StandardVideo, OpensByContentAndDecodesTheFrameItIsAt) {
    testing_support::TempFolder folder;
    const auto bytes = video::EncodeStandardVideo(FlatFrames(true), GetParam());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(video::EncodeStandardVideo(FlatFrames(true), GetParam()), bytes) << "the same bytes each time";
    std::ofstream(folder.Path() / "Intro.bik", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    // BINKALPHA is asked for on purpose, so that the check of OpenFlags below shows it being
    // dropped.
    BinkPtr bink(BinkOpen(folder.Path() / "Intro.bik", BINKALPHA));
    ASSERT_TRUE(bink) << BinkGetError();
    BinkSummary summary;
    BinkGetSummary(bink.get(), &summary);
    EXPECT_EQ(summary.Width, static_cast<std::uint32_t>(kWidth));
    EXPECT_EQ(summary.Height, static_cast<std::uint32_t>(kHeight));
    EXPECT_EQ(summary.TotalFrames, 4u);
    // Multiplying before dividing keeps the fraction in whole numbers: 10 / 1 and 10000 / 1000
    // both give 10000.
    EXPECT_EQ(summary.FrameRate * 1000 / summary.FrameRateDiv, 10000u);
    EXPECT_EQ(bink->OpenFlags & BINKALPHA, 0u) << "no alpha plane";

    EXPECT_TRUE(Near(CentreOfFrame(bink.get()), kColours[0]));
    // Frame 3 without frame 2 decoded, then round to frame 1 again.
    BinkNextFrame(bink.get());
    // Frame 2 is passed over without a decode call. These codecs may store a frame as changes to
    // an earlier one, so the decoder has to work through frame 2 itself to show frame 3 correctly.
    BinkNextFrame(bink.get());
    EXPECT_TRUE(Near(CentreOfFrame(bink.get()), kColours[2]));
    BinkNextFrame(bink.get());
    EXPECT_TRUE(Near(CentreOfFrame(bink.get()), kColours[3]));
    // Stepping on from frame 4 leads back to frame 1, so the decoder must also start over from the
    // beginning of the stream.
    BinkNextFrame(bink.get());
    ASSERT_EQ(bink->FrameNum, 1u);
    EXPECT_TRUE(Near(CentreOfFrame(bink.get()), kColours[0]));

    // The tone, decoded whole: 0.4 s at its rate, loud in the middle.
    EXPECT_EQ(summary.SoundRate, 22050u);
    EXPECT_EQ(summary.SoundChannels, 1u);
    // The track should hold 8820 samples, but the codec may add or drop some at the ends, so a
    // difference of about 1100, or 0.05 s, is allowed.
    EXPECT_NEAR(static_cast<double>(bink->Samples.size()), 22050 * 0.4, 22050 * 0.05);
    int loudest = 0;
    // Looking at the middle of the track keeps effects at its start and end out of the
    // measurement. The second condition guards against a track that came out short.
    for (std::size_t i = 2000; i < 6000 && i < bink->Samples.size(); ++i)
        loudest = std::max(loudest, std::abs(static_cast<int>(bink->Samples[i])));
    EXPECT_NEAR(loudest, 8000, 800);
}

TEST_P(StandardVideo, LateFramesFollowTheSkipRule) {
    testing_support::DrivenClock clock(0);
    const auto bytes = video::EncodeStandardVideo(FlatFrames(false), GetParam());
    BinkPtr bink(BinkOpenMemory(bytes, 0));
    ASSERT_TRUE(bink) << BinkGetError();
    EXPECT_EQ(bink->SoundRate, 0u);
    EXPECT_EQ(BinkWait(bink.get()), 0);
    BinkDoFrame(bink.get());
    BinkNextFrame(bink.get());
    EXPECT_EQ(BinkWait(bink.get()), 1) << "frame 2 is due at 100 ms";
    // Frame 2 was due at 100 ms, so at 250 it is 150 ms late, more than the 100 ms a frame lasts.
    // The first copy must leave the zeroed pixels alone; BINKNOSKIP then fetches the same decoded
    // frame.
    clock.Advance(250);
    ASSERT_EQ(BinkWait(bink.get()), 0);
    BinkDoFrame(bink.get());
    std::vector<std::uint32_t> pixels(kWidth * kHeight, 0);
    EXPECT_NE(BinkCopyToBuffer(bink.get(), pixels.data(), kWidth * 4, kHeight, 0, 0, BINKSURFACE32A), 0)
        << "more than a frame late: left out";
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(
        BinkCopyToBuffer(bink.get(), pixels.data(), kWidth * 4, kHeight, 0, 0, BINKSURFACE32A | BINKNOSKIP),
        0);
    EXPECT_TRUE(Near(pixels[0], kColours[1]));
}

// The names become part of the test names, for which GoogleTest accepts letters, digits and
// underscores, and they must differ between formats.
std::string FormatName(const ::testing::TestParamInfo<video::StandardFormat> &format) {
    return format.param == video::StandardFormat::WebmVp8 ? "WebmVp8" : "OggTheora";
}

INSTANTIATE_TEST_SUITE_P(Formats, StandardVideo,
                         ::testing::Values(video::StandardFormat::WebmVp8, video::StandardFormat::OggTheora),
                         FormatName);

std::vector<std::uint8_t> Text(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(StandardVideoFile, DamagedAndForeignFilesAreRefused) {
    const auto webm = video::EncodeStandardVideo(FlatFrames(true), video::StandardFormat::WebmVp8);
    const auto ogg = video::EncodeStandardVideo(FlatFrames(true), video::StandardFormat::OggTheora);
    ASSERT_FALSE(webm.empty());
    ASSERT_FALSE(ogg.empty());
    // The size must not exceed that of the file, or the end iterator would lie outside it. The
    // 4000 used below therefore needs a longer Ogg file.
    auto cut = [](const std::vector<std::uint8_t> &bytes, std::size_t size) {
        return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    const std::vector<std::vector<std::uint8_t>> bad = {
        cut(webm, 4),
        cut(webm, 60),  // inside the header
        cut(ogg, 30),   // inside the first page
        cut(ogg, 4000), // the codec headers, no picture
        Text("not a video at all, only some words in a file"),
        // Formats that would read other files, or that we do not play.
        Text("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile:///etc/passwd\n#EXT-X-ENDLIST\n"),
        Text("ffconcat version 1.0\nfile /etc/passwd\n"),
        Text("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\1\0\1\0\x44\xac\0\0\x88\x58\1\0\2\0\x10\0data\0\0\0\0"),
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        BinkPtr bink(BinkOpenMemory(bad[i], 0));
        EXPECT_EQ(bink, nullptr) << "case " << i;
        // A refusal must also leave a reason to read, not just a null handle.
        EXPECT_STRNE(BinkGetError(), "") << "case " << i;
    }
}

TEST(StandardVideoFile, EveryCutOfAFileOpensWithFewerFramesOrNotAtAll) {
    const auto bytes = video::EncodeStandardVideo(FlatFrames(true), video::StandardFormat::WebmVp8);
    ASSERT_FALSE(bytes.empty());
    // The cuts are tried at 0, 97, 194 bytes and so on, not at each length. An odd step makes them
    // fall at varied places within the file's structures.
    for (std::size_t size = 0; size < bytes.size(); size += 97) {
        const std::vector<std::uint8_t> part(bytes.begin(),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(size));
        BinkPtr bink(BinkOpenMemory(part, 0));
        // Refusing a cut file is a valid outcome. If it opens, it may not claim more than the
        // original four frames.
        if (!bink)
            continue;
        EXPECT_LE(bink->Frames, 4u) << size;
        for (std::uint32_t frame = 1; frame <= bink->Frames; ++frame) {
            // The result is ignored because a frame may be cut off in the middle. What counts is
            // that decoding and stepping get through all the frames the video claims to have.
            BinkDoFrame(bink.get());
            BinkNextFrame(bink.get());
        }
    }
}

} // namespace
