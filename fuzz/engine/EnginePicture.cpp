// Picture files from outside (".tga", ".jpg", ".png", ".bmp").

#include "engine/VxImage.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (auto image = VxDecodeImage({data, size}))
        if (image->pixels.size() != static_cast<std::size_t>(image->width) * image->height)
            __builtin_trap();
    return 0;
}
