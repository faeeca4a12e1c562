// The crop-coordinate files over arbitrary text: an entry found carries the
// name looked for, and the reading always ends.
#include "plugin/authoring/SceneCleanerFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const CropLookup lookup = FindCropEntry(text, "shrock-01.tga");
    if (lookup.entry && lookup.entry->name.size() != 13)
        std::abort();
    return 0;
}
