/*
 * Breaks an install log down in stages: a bounded read, a split into trimmed lines, a match on the
 * tag, then the cutting of the entry's text. No state is kept between calls. The string_view
 * results point into the line they were given, so that line must outlive them.
 */
#include "InstallLog.h"

#include "os/Files.h"

namespace setup {

std::vector<std::string> SplitLogLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // The cast matters where char is signed: a byte such as 0xE9 would be negative there,
        // count as below 32 and be trimmed away. Blank lines survive as empty strings, and the
        // length limit applies after this trimming.
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32)
            line.remove_suffix(1);
        if (line.size() > kMaxLogLine)
            continue;
        lines.emplace_back(line);
    }
    return lines;
}

std::optional<std::vector<std::string>> ReadLogLines(const std::string &path) {
    if (path.empty())
        return std::nullopt;
    // Logs are small; a huge file is not an install log.
    std::optional<std::vector<std::uint8_t>> bytes = os::ReadFileHead(path, 16u << 20);
    if (!bytes)
        return std::nullopt;
    return SplitLogLines(std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()));
}

std::optional<std::string_view> EntryText(std::string_view line, std::string_view tag) {
    if (line.substr(0, tag.size()) != tag)
        return std::nullopt;
    return line.substr(tag.size());
}

std::string_view CutAtBar(std::string_view line) {
    std::size_t bar = line.find(" | ");
    return bar == std::string_view::npos ? line : line.substr(0, bar);
}

CopyEntry ParseCopyEntry(std::string_view text) {
    std::size_t arrow = text.find('>');
    if (arrow == std::string_view::npos)
        return CopyEntry{std::string(text), std::string(text), false};
    // "a.dat > b.dat" gives "a.dat" and "b.dat": only the blanks next to the arrow are dropped.
    std::string_view source = text.substr(0, arrow), destination = text.substr(arrow + 1);
    while (!source.empty() && source.back() == ' ')
        source.remove_suffix(1);
    while (!destination.empty() && destination.front() == ' ')
        destination.remove_prefix(1);
    return CopyEntry{std::string(source), std::string(destination), true};
}

bool IsPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0')
            return false;
    // This also refuses ".." inside a name, such as "a..b".
    return name.find("..") == std::string_view::npos;
}

} // namespace setup
