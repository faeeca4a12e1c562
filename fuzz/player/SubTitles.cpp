// Data\subtitle.dat over arbitrary text: every entry kept has text fields
// within their bound, and each group consumes input, so the reading ends.
#include "player/BinkManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static int reports = 0;
    reports = 0;
    const auto entries =
        ParseSubTitles(std::string_view(reinterpret_cast<const char *>(data), size), [](int) { ++reports; });
    if (entries.size() > size || static_cast<std::size_t>(reports) > size)
        std::abort();
    for (const SubTitleEntry &entry : entries)
        if (entry.name.size() > kMaxSubTitleField || entry.stringId.size() > kMaxSubTitleField ||
            entry.name.empty())
            std::abort();
    return 0;
}
