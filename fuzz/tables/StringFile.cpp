// The string file reader over arbitrary bytes.
#include "plugin/tables/StringFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const char *begin = reinterpret_cast<const char *>(data);
    for (const StringFileRecord &record : ReadStringFile({data, size})) {
        // Every field lies inside the bytes and is followed by its zero byte.
        if (record.id.data() < begin || record.text.data() + record.text.size() >= begin + size ||
            record.text.data()[record.text.size()] != '\0')
            std::abort();
    }
    return 0;
}
