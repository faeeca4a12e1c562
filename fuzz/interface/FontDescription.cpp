// Font description files ("data\<page>.dat") and the glyph scan of a page whose
// band geometry they give: the first bytes are a small page picture's alpha.

#include "plugin/interface/MorvaneFont.h"

#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const FontDescription description = ParseFontDescription(bytes);
    if (description.status != FontDescription::Status::Ok)
        return 0;
    if (description.height <= 0 || description.padding < 0 || description.characters.size() > 1023)
        __builtin_trap();
    // A 32 x 300 page (taller than the scanned rows) painted from the input.
    constexpr int kWidth = 32, kHeight = 300;
    std::vector<std::uint32_t> page(kWidth * kHeight, 0);
    for (std::size_t i = 0; i < page.size() && i < size; ++i)
        page[i] = static_cast<std::uint32_t>(data[i] & 1) << 24;
    const GlyphScan scan = ScanGlyphBoxes(page, kWidth, kHeight, description.height, description.padding);
    for (const FontGlyphBox &box : scan.boxes)
        if (box.left < 0 || box.right >= kWidth || box.left > box.right || box.top >= box.bottom)
            __builtin_trap();
    return 0;
}
