// Compositions from outside: whatever the bytes, loading either refuses the
// file and leaves the context empty, or loads objects that save again.

#include "engine/CKAll.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    CKContext ctx;
    std::string error;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::vector<CKObject *> loaded;
    if (ctx.LoadFromText(text, &loaded, 0, &error) != CK_OK) {
        if (ctx.GetObjectCount() != 0)
            __builtin_trap();
        return 0;
    }
    const std::string saved = ctx.SaveToText(loaded);
    CKContext again;
    if (again.LoadFromText(saved, nullptr, 0, &error) != CK_OK)
        __builtin_trap();
    return 0;
}
