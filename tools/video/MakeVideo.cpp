// Makes a test-pattern video: colour bars that move one step per frame over a
// dark background, with a sine tone when asked. In our own video file format,
// or as a standard file (VP8 and Vorbis in WebM, Theora and Vorbis in Ogg)
// with --webm or --ogg, whatever the output's name.
//   make_video [--webm|--ogg] OUT.bik WIDTH HEIGHT FRAMES RATE [TONE_HZ]

#include "os/Files.h"
#include "video/VideoFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool ParseNumber(const char *text, std::uint32_t &value) {
    char *end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (!end || *end != '\0' || end == text || v > 0xFFFFFFFFul)
        return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    std::optional<video::StandardFormat> standard;
    std::vector<const char *> args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--webm")
            standard = video::StandardFormat::WebmVp8;
        else if (arg == "--ogg")
            standard = video::StandardFormat::OggTheora;
        else
            args.push_back(argv[i]);
    }
    std::uint32_t width = 0, height = 0, frames = 0, rate = 0, tone = 0;
    if ((args.size() != 5 && args.size() != 6) || !ParseNumber(args[1], width) ||
        !ParseNumber(args[2], height) || !ParseNumber(args[3], frames) || !ParseNumber(args[4], rate) ||
        (args.size() == 6 && !ParseNumber(args[5], tone))) {
        std::fprintf(stderr, "usage: make_video [--webm|--ogg] OUT.bik WIDTH HEIGHT FRAMES RATE [TONE_HZ]\n");
        return 2;
    }
    static const std::uint32_t kBars[] = {0xFFC0C0C0u, 0xFFC0C000u, 0xFF00C0C0u, 0xFF00C000u,
                                          0xFFC000C0u, 0xFFC00000u, 0xFF0000C0u};
    video::VideoContent content;
    content.Width = width;
    content.Height = height;
    content.FrameRate = rate;
    if (frames > video::kMaxVideoFrames) {
        std::fprintf(stderr, "make_video: too many frames\n");
        return 2;
    }
    for (std::uint32_t f = 0; f < frames; ++f) {
        video::VideoFrame frame;
        frame.Pixels.assign(std::size_t{width} * height, 0xFF101010u);
        const std::uint32_t barWidth = std::max<std::uint32_t>(1, width / 8);
        for (std::uint32_t y = 0; y < height * 2 / 3; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                frame.Pixels[std::size_t{y} * width + x] = kBars[((x + f) / barWidth) % 7];
        content.Frames.push_back(std::move(frame));
    }
    if (tone != 0 && rate != 0) {
        content.SoundRate = 22050;
        content.SoundChannels = 1;
        const std::size_t samples = std::size_t{frames} * content.SoundRate / rate;
        for (std::size_t i = 0; i < samples; ++i)
            content.Samples.push_back(static_cast<std::int16_t>(
                8000.0f * std::sin(6.2831853f * static_cast<float>(tone) * static_cast<float>(i) /
                                   static_cast<float>(content.SoundRate))));
    }
    const std::vector<std::uint8_t> bytes =
        standard ? video::EncodeStandardVideo(content, *standard) : video::EncodeVideo(content);
    if (bytes.empty()) {
        std::fprintf(stderr, "make_video: size, frame count or rate out of range\n");
        return 2;
    }
    if (!os::WriteFileAtomic(args[0], bytes)) {
        std::fprintf(stderr, "make_video: cannot write %s\n", args[0]);
        return 1;
    }
    return 0;
}
