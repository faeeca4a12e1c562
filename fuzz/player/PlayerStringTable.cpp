// The player's string table over arbitrary bytes: every id of the file is
// looked up, and each answer is the text of the first pair with that id,
// followed by a zero byte; ids that are not there give no text.
#include "player/PlayerStringTable.h"

#include "os/Debugger.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The (id, text) pairs the way the game lays them out: id, zero, text, zero.
// A last text may end with the file; an id cut off by the end has no text.
std::vector<std::pair<std::string_view, std::string_view>> Pairs(std::string_view bytes) {
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t idEnd = bytes.find('\0', at);
        if (idEnd == std::string_view::npos)
            break;
        const std::size_t textEnd = std::min(bytes.find('\0', idEnd + 1), bytes.size());
        pairs.emplace_back(bytes.substr(at, idEnd - at), bytes.substr(idEnd + 1, textEnd - idEnd - 1));
        at = textEnd + 1;
    }
    return pairs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool quiet = [] {
        os::SetDebugEcho(false);
        return true;
    }();
    (void)quiet;
    CPlayerStringTable table;
    table.Load({data, size});
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const auto pairs = Pairs(bytes);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto first = std::find_if(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                        [&](const auto &pair) { return pair.first == pairs[i].first; });
        const std::string_view text = table.GetString(pairs[i].first);
        if (text != first->second || text.data()[text.size()] != '\0')
            std::abort();
    }
    for (std::string_view missing : {std::string_view("\x01missing"), std::string_view("")}) {
        const bool present =
            std::any_of(pairs.begin(), pairs.end(), [&](const auto &p) { return p.first == missing; });
        const std::string_view text = table.GetString(missing);
        if ((!present && !text.empty()) || text.data()[text.size()] != '\0')
            std::abort();
    }
    return 0;
}
