#pragma once
// Writing video files: our own format (README.md beside this file) and
// standard ones, for the authoring tool and for tests.

#include <cstdint>
#include <vector>

namespace video {

struct VideoFrame {
    std::vector<std::uint32_t> Pixels; // Width x Height, 0xAARRGGBB, line by line
};

struct VideoContent {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t FrameRate = 30;
    std::uint32_t FrameRateDiv = 1;
    std::vector<VideoFrame> Frames;
    std::uint32_t SoundRate = 0;       // 0: no sound track
    std::uint32_t SoundChannels = 0;   // 1 or 2
    std::vector<std::int16_t> Samples; // interleaved
    bool HasAlpha = false;             // written as version 2, with the alpha flag
};

// Limits of the reader; the writer refuses what the reader would refuse.
constexpr std::uint32_t kMaxVideoSide = 4096;
constexpr std::uint32_t kMaxVideoPixels = 2048 * 2048;
constexpr std::uint32_t kMaxVideoFrames = 1u << 20;

// The file's bytes; frames are stored run-length coded when that is smaller.
// Empty when the content breaks a limit or a frame has the wrong size.
std::vector<std::uint8_t> EncodeVideo(const VideoContent &content);

// Standard video files, as an author's own tools would make them.
enum class StandardFormat { WebmVp8, OggTheora };

// The content as VP8 in WebM or Theora in Ogg, its sound track in Vorbis,
// nearly lossless and the same bytes for the same content; alpha is not kept.
// Empty when the content breaks a limit or an encoder refuses it.
std::vector<std::uint8_t> EncodeStandardVideo(const VideoContent &content, StandardFormat format);

} // namespace video
