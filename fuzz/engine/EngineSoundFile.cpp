// Sound files from outside (".wav", ".mp3").

#include "engine/VxSoundData.h"

#include <cstdint>

// Traps if a decoded sound has no channels or ends in a partial frame.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // Testing channels first keeps the modulo from dividing by zero.
    if (auto sound = VxDecodeSound({data, size}))
        if (sound->channels <= 0 || sound->samples.size() % static_cast<std::size_t>(sound->channels) != 0)
            __builtin_trap();
    return 0;
}
