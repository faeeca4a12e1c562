// The video tester's crop files over arbitrary text: the reading stays within
// the text, whatever its words' lengths.
#include "plugin/tools/SceneCleanerFiles.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    ReadVideoCropFile(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
