// Makes one of the demo's videos (motions in VideoScenes.h) from the demo's
// own pictures, with a sound track drawn from a make_sound description when
// asked. In our own video file format, or as a standard file (VP8 and Vorbis
// in WebM, Theora and Vorbis in Ogg) with --webm or --ogg, whatever the
// output's name.
//   make_video [--webm|--ogg] [--backdrop PICTURE.txt]... [--beam X Y] [--tall]
//              [--sound SOUND.txt] OUT.bik MOTION WIDTH HEIGHT FRAMES RATE
// --tall draws pixels twice as tall as wide, for a cinematic the player
// shows with its lines doubled.

#include "os/Files.h"
#include "tools/art/PictureSource.h"
#include "tools/sound/SoundSource.h"
#include "tools/video/VideoScenes.h"
#include "video/VideoFile.h"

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

bool LoadPicture(const char *path, art::Picture &picture) {
    const std::optional<std::string> text = os::ReadTextFile(path);
    art::SourceError error;
    if (text && art::DrawPictureSource(*text, picture, error))
        return true;
    std::fprintf(stderr, "make_video: %s line %d: %s\n", path, error.line,
                 text ? error.message.c_str() : "cannot read");
    return false;
}

// The sound of the description, cut or filled with silence to the video's length.
bool LoadSound(const char *path, video::VideoContent &content) {
    const std::optional<std::string> text = os::ReadTextFile(path);
    sound::Sound sound;
    sound::SourceError error;
    if (!text || !sound::RenderSoundSource(*text, sound, error)) {
        std::fprintf(stderr, "make_video: %s line %d: %s\n", path, error.line,
                     text ? error.message.c_str() : "cannot read");
        return false;
    }
    content.SoundRate = static_cast<std::uint32_t>(sound.rate);
    content.SoundChannels = 1;
    content.Samples = std::move(sound.samples);
    content.Samples.resize(content.Frames.size() * content.SoundRate / std::max(1u, content.FrameRate), 0);
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: make_video [--webm|--ogg] [--backdrop PICTURE.txt]... [--beam X Y] "
                         "[--tall] [--sound SOUND.txt] OUT.bik MOTION WIDTH HEIGHT FRAMES RATE\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    std::optional<video::StandardFormat> standard;
    video_scenes::SceneRequest request;
    const char *soundSource = nullptr;
    std::vector<const char *> args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        std::uint32_t x = 0, y = 0;
        if (arg == "--webm") {
            standard = video::StandardFormat::WebmVp8;
        } else if (arg == "--ogg") {
            standard = video::StandardFormat::OggTheora;
        } else if (arg == "--backdrop" && i + 1 < argc) {
            request.backdrops.emplace_back();
            if (!LoadPicture(argv[++i], request.backdrops.back()))
                return 1;
        } else if (arg == "--beam" && i + 2 < argc && ParseNumber(argv[i + 1], x) &&
                   ParseNumber(argv[i + 2], y)) {
            request.beamX = static_cast<int>(x);
            request.beamY = static_cast<int>(y);
            i += 2;
        } else if (arg == "--tall") {
            request.tallPixels = true;
        } else if (arg == "--sound" && i + 1 < argc) {
            soundSource = argv[++i];
        } else {
            args.push_back(argv[i]);
        }
    }
    if (args.size() != 6 || !ParseNumber(args[2], request.width) || !ParseNumber(args[3], request.height) ||
        !ParseNumber(args[4], request.frames) || !ParseNumber(args[5], request.rate) || request.rate == 0)
        return Usage();
    request.motion = args[1];
    if (request.frames > video::kMaxVideoFrames) {
        std::fprintf(stderr, "make_video: too many frames\n");
        return 2;
    }
    video::VideoContent content;
    std::string why;
    if (!video_scenes::DrawScene(request, content, why)) {
        std::fprintf(stderr, "make_video: %s\n", why.c_str());
        return 2;
    }
    if (soundSource && !LoadSound(soundSource, content))
        return 1;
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
