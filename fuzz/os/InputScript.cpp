// Input scripts over arbitrary text: either an error naming a line or events
// in time order with known keys.
#include "os/HeadlessWindow.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string error;
    std::optional<os::InputScript> script =
        os::ParseInputScript(std::string_view(reinterpret_cast<const char *>(data), size), error);
    if (!script) {
        if (error.rfind("line ", 0) != 0)
            std::abort();
        return 0;
    }
    std::uint32_t last = 0;
    for (const os::InputEvent &event : script->events) {
        if (event.timeMs < last || event.key < 0 || event.key >= os::vk::Count)
            std::abort();
        last = event.timeMs;
    }
    return 0;
}
