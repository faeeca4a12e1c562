// Video files from outside: whatever the bytes, opening either refuses the
// file or gives a video whose every frame decodes and copies within bounds.

#include "video/Bink.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    HBINK bink = BinkOpenMemory({data, size}, 0);
    if (!bink)
        return 0;
    if (bink->Width == 0 || bink->Height == 0 || bink->Frames == 0)
        __builtin_trap();
    std::vector<std::uint8_t> buffer(std::size_t{bink->Width} * bink->Height * 4 + 64);
    const std::uint32_t frames = bink->Frames < 8 ? bink->Frames : 8;
    for (std::uint32_t i = 0; i < frames; ++i) {
        BinkDoFrame(bink);
        BinkCopyToBuffer(bink, buffer.data(), static_cast<std::int32_t>(bink->Width * 4), bink->Height, 0, 0,
                         BINKSURFACE32A | BINKCOPYALL | BINKNOSKIP);
        BinkCopyToBufferRect(bink, buffer.data(), 16, 3, 1, 1, 1, 1, 64, 64, BINKSURFACE4444 | BINKNOSKIP);
        BinkNextFrame(bink);
    }
    BinkClose(bink);
    return 0;
}
