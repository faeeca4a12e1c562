/*
 * Finds a version by scanning the raw bytes of a file for a text marker followed by four
 * comma-separated numbers, and takes the first marker whose numbers are well formed.
 */
#include "os/FileVersion.h"

#include "os/Files.h"

#include <string_view>

namespace os {

std::optional<std::array<int, 4>> ReadFileVersion(const std::filesystem::path &file) {
    // A version resource lies near the start of a program; large files are not read whole.
    std::optional<std::vector<std::uint8_t>> bytes = ReadFileHead(file, 64u << 20);
    if (!bytes)
        return std::nullopt;
    std::string_view text(reinterpret_cast<const char *>(bytes->data()), bytes->size());
    constexpr std::string_view kMarker = "FILEVERSION ";
    // A marker without four good numbers is passed over, and the search resumes one byte after its
    // start.
    for (std::size_t at = text.find(kMarker); at != std::string_view::npos; at = text.find(kMarker, at + 1)) {
        std::size_t pos = at + kMarker.size();
        std::array<int, 4> parts{};
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i) {
            long value = 0;
            std::size_t digits = 0;
            // Six digits at most keep value at 999999 or below: 70000 is read whole, then refused
            // by the limit of 65535.
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 6) {
                value = value * 10 + (text[pos++] - '0');
                ++digits;
            }
            ok = digits > 0 && value <= 65535;
            parts[static_cast<std::size_t>(i)] = static_cast<int>(value);
            if (i < 3)
                ok = ok && pos < text.size() && text[pos++] == ',';
        }
        if (ok)
            return parts;
    }
    return std::nullopt;
}

} // namespace os
