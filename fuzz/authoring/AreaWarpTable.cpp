// The area warp tables over arbitrary bytes: whole records only, and a
// partial one told.
#include "plugin/authoring/SceneCleanerFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const AreaWarpTable table = ReadAreaWarpTable(std::span<const std::uint8_t>(data, size));
    if (table.records.size() != size / 36 || table.partialRecord != (size % 36 != 0))
        std::abort();
    return 0;
}
