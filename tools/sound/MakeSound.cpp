// make_sound: writes a 16-bit mono WAV file from a readable description of
// notes, noises and their mix (format in SoundSource.h), for the demo's
// sounds.

#include "os/Files.h"
#include "tools/sound/SoundSource.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sound DESCRIPTION.txt OUT.wav\n");
        return 2;
    }
    std::optional<std::string> text = os::ReadTextFile(argv[1]);
    if (!text) {
        std::fprintf(stderr, "make_sound: cannot read %s\n", argv[1]);
        return 1;
    }
    sound::Sound sound;
    sound::SourceError error;
    if (!sound::RenderSoundSource(*text, sound, error)) {
        std::fprintf(stderr, "make_sound: %s line %d: %s\n", argv[1], error.line, error.message.c_str());
        return 1;
    }
    if (!os::WriteFileAtomic(argv[2], sound::EncodeWav(sound))) {
        std::fprintf(stderr, "make_sound: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
