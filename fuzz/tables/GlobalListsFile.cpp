// The global lists reader over arbitrary bytes.
#include "plugin/tables/GlobalListsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    GlobalListsReadResult read = ReadGlobalListsFile({data, size});
    // A record is only ever made of bytes of the file.
    std::size_t records = read.file.expressions.size() + read.file.areas.size() + read.file.items.size() +
                          read.file.gameStates.size() + read.file.cinematics.size() +
                          read.file.scenes.size() + read.file.characters.size() + read.file.dialogs.size();
    if (records * 20 > size)
        std::abort();
    return 0;
}
