// The scene lists of bounding boxes over arbitrary text: every scene token
// found is at most five characters, whatever the lines.
#include "plugin/authoring/SceneCleanerFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    for (const std::string &scene : ReadBoxSceneList(text, "21090"))
        if (scene.empty() || scene.size() > 5)
            std::abort();
    return 0;
}
