#pragma once
// Standard video files (WebM, Ogg) are read and written by a module of their
// own, built over FFmpeg's libraries and loaded the first time one is needed:
// programs that never meet such a file never load those libraries. The
// module's entry points are looked up by the names below.

#include "video/VideoFile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace video {

// An open standard video file: its frames decode in order (README.md).
class StandardVideo {
public:
    virtual ~StandardVideo() = default;
    virtual std::uint32_t Width() const = 0;
    virtual std::uint32_t Height() const = 0;
    virtual std::uint32_t Frames() const = 0;
    virtual std::uint32_t FrameRate() const = 0;
    virtual std::uint32_t FrameRateDiv() const = 0;
    virtual bool HasAlpha() const = 0;
    virtual std::uint32_t SoundRate() const = 0;
    virtual std::uint32_t SoundChannels() const = 0;
    // The whole sound track, interleaved; the video keeps none of it.
    virtual std::vector<std::int16_t> TakeSamples() = 0;
    // Frame `frame` (from 1) as Width x Height pixels 0xAARRGGBB; null when
    // it cannot be decoded. An earlier frame starts again from the first.
    virtual const std::uint32_t *DecodeFrame(std::uint32_t frame) = 0;
};

// The module's entry points.
inline constexpr const char *kStandardVideoModule = "libplatform_video_media.so";
inline constexpr const char *kOpenStandardVideoEntry = "MorvaneOpenStandardVideo";
inline constexpr const char *kEncodeStandardVideoEntry = "MorvaneEncodeStandardVideo";
using OpenStandardVideoEntry = StandardVideo *(*)(const std::uint8_t *bytes, std::size_t size,
                                                  std::string *error);
using EncodeStandardVideoEntry = bool (*)(const VideoContent *content, int format,
                                          std::vector<std::uint8_t> *bytes);

// Null, with the reason in error, when the bytes are not a playable standard
// video or the module cannot be loaded.
std::unique_ptr<StandardVideo> OpenStandardVideo(std::span<const std::uint8_t> bytes, std::string &error);

} // namespace video
