/*
 * Parses text and binary authoring files that are already in memory. The text readers share
 * NextToken, which shortens the view it is given, so the order of the calls is the order of the
 * fields. Numbers are converted with overflow detection, and input that does not fit comes back as
 * an empty optional or a flag beside the results read so far.
 */
#include "plugin/authoring/SceneCleanerFiles.h"

#include <cctype>
#include <charconv>

namespace {

constexpr std::size_t kSceneChars = 5;
// One source and eight destinations of four bytes: 4 + 8 * 4 = 36.
constexpr std::size_t kRecordBytes = 36;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The next blank-separated token, or empty at the end.
std::string_view NextToken(std::string_view &text) {
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    std::size_t end = start;
    while (end < text.size() && !IsBlank(text[end]))
        ++end;
    std::string_view token = text.substr(start, end - start);
    // The blank after the token stays in the text: " ab cd" gives "ab" and leaves " cd". The next
    // call skips it.
    text.remove_prefix(end);
    return token;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // The casts matter: std::tolower is undefined for negative values, which a plain char above
    // 127 can give.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<int> ParseInt(std::string_view token) {
    int value = 0;
    const char *first = token.data();
    const char *last = token.data() + token.size();
    // std::from_chars takes a minus sign but not a plus sign, so the plus is stepped over first.
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole token has to be the number: "12a" stops before the end and gives nothing, as does
    // a value outside the int range.
    if (error != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}

// A decimal integer read the way "%d" reads one: blanks skipped, a sign,
// digits; the rest of the text stays. A number out of range is none.
std::optional<int> ScanInt(std::string_view &text) {
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    std::size_t end = start;
    if (end < text.size() && (text[end] == '+' || text[end] == '-'))
        ++end;
    const std::size_t digits = end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    if (end == digits)
        return std::nullopt;
    const std::optional<int> value = ParseInt(text.substr(start, end - start));
    // The text moves on only after a success, so a failed read leaves it where it was.
    if (value)
        text.remove_prefix(end);
    return value;
}

std::int32_t ReadLittleEndian(std::span<const std::uint8_t> bytes) {
    // The bytes are widened to unsigned before shifting, so the top byte cannot overflow a signed
    // int. The bytes 2C 01 00 00 give 0x12C, which is 300.
    const std::uint32_t value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    return static_cast<std::int32_t>(value);
}

} // namespace

std::vector<std::string> ReadBoxSceneList(std::string_view text, std::string_view box) {
    std::vector<std::string> scenes;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // On a last line without a newline, end is npos and substr takes all that is left.
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::string_view first = NextToken(line);
        // The token is cut but the box is not, so a box longer than five characters matches no
        // line. With box "11510", the line "11510_a 11520_b" yields "11520".
        if (first.empty() || !EqualNoCase(first.substr(0, kSceneChars), box))
            continue;
        for (std::string_view token = NextToken(line); !token.empty(); token = NextToken(line))
            scenes.emplace_back(token.substr(0, kSceneChars));
    }
    return scenes;
}

AreaWarpTable ReadAreaWarpTable(std::span<const std::uint8_t> bytes) {
    AreaWarpTable table;
    while (bytes.size() >= kRecordBytes) {
        AreaWarpRecord record;
        record.source = ReadLittleEndian(bytes.subspan(0, 4));
        for (std::size_t i = 0; i < record.destinations.size(); ++i)
            record.destinations[i] = ReadLittleEndian(bytes.subspan(4 + 4 * i, 4));
        table.records.push_back(record);
        bytes = bytes.subspan(kRecordBytes);
    }
    // Whatever is left is shorter than a record: 80 bytes give two records and 8 bytes over, which
    // sets the flag.
    table.partialRecord = !bytes.empty();
    return table;
}

CropLookup FindCropEntry(std::string_view text, std::string_view name) {
    CropLookup lookup;
    for (std::string_view file = NextToken(text); !file.empty(); file = NextToken(text)) {
        const std::optional<int> x = ParseInt(NextToken(text));
        // y is read only after a valid x. The numbers are checked before the name, so a bad entry
        // ends the search even when it is not the one asked for.
        const std::optional<int> y = x ? ParseInt(NextToken(text)) : std::nullopt;
        if (!x || !y) {
            lookup.malformed = true;
            return lookup;
        }
        if (EqualNoCase(file, name)) {
            lookup.entry = CropEntry{std::string(file), *x, *y};
            return lookup;
        }
    }
    return lookup;
}

std::optional<std::pair<int, int>> ReadVideoCropFile(std::string_view text) {
    const std::size_t firstLine = text.find('\n');
    if (firstLine == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = text.substr(firstLine + 1);
    // Written by C tools: a NUL ends the text.
    rest = rest.substr(0, rest.find('\0'));
    // Two words of any length (a word never runs into the next field), x,
    // one separator character, y.
    if (NextToken(rest).empty() || NextToken(rest).empty())
        return std::nullopt;
    const std::optional<int> x = ScanInt(rest);
    if (!x || rest.empty())
        return std::nullopt;
    // Drops exactly one character, whatever it is; ScanInt then skips blanks. "12, 34" and "12 34"
    // both give 12 and 34.
    rest.remove_prefix(1);
    const std::optional<int> y = ScanInt(rest);
    if (!y)
        return std::nullopt;
    return std::pair{*x, *y};
}
