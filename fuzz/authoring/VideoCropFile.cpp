// The video tester's crop files over arbitrary text: the reading stays within
// the text, whatever its words' lengths, and a position it gives is the one
// that an unbounded "%s %s %d%c %d" finds after the first line.
#include "plugin/authoring/SceneCleanerFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto position = ReadVideoCropFile(text);
    if (!position)
        return 0;
    // No word is longer than the text: buffers of its size cannot overflow.
    const std::string rest(text.substr(text.find('\n') + 1));
    std::vector<char> first(size + 1), second(size + 1);
    char separator = 0;
    int x = 0, y = 0;
    if (std::sscanf(rest.c_str(), "%s %s %d%c %d", first.data(), second.data(), &x, &separator, &y) != 5 ||
        x != position->first || y != position->second)
        std::abort();
    return 0;
}
