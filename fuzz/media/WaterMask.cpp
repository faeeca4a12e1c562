// Water mask files ("data\WaterMask\wa%.5d-%d.msk"): what a mask that is read
// whole gives back must fit the file it came from.

#include "plugin/media/WaterEffect.h"

#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::vector<WaterMaskRow> rows;
    const WaterMaskStatus status = ParseWaterMask(std::span(data, size), rows);
    if (status != WaterMaskStatus::Ok) {
        if (!rows.empty())
            __builtin_trap();
        return 0;
    }
    // Every row takes 8 bytes, every run 12 plus its opacities.
    std::size_t bytes = 12;
    for (const WaterMaskRow &row : rows) {
        bytes += 8;
        for (const WaterMaskRun &run : row.runs)
            bytes += 12 + run.opacities.size();
    }
    if (bytes > size)
        __builtin_trap();
    return 0;
}
