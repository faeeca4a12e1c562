// player.ini over arbitrary text: names stay within their buffers' size.
#include "player/PlayerSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Parses the input as player settings and aborts if the returned count or either name breaks its
// bounds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    PlayerRenderParams params;
    // An untouched root keeps this exact value and passes the check below, which otherwise demands
    // a trailing backslash.
    params.dataRoot = "/game/";
    int fields = ReadPlayerIni(std::string_view(reinterpret_cast<const char *>(data), size), params);
    if (fields < -1 || fields > 2 || params.composition.size() > kPlayerIniTokenMax ||
        params.dataRoot.size() > kPlayerIniTokenMax || params.composition.empty() ||
        (params.dataRoot != "/game/" && params.dataRoot.back() != '\\'))
        std::abort();
    return 0;
}
