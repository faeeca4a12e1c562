/*
 * Converts a start to its words and back, and finds the one a script names. The two directions
 * have to agree, so a new kind needs a branch in the parser and a case in the writer. A script is
 * read only as far as its first start line, and the rest of that line goes through the same
 * parser.
 */
#include "soak/SoakStart.h"

#include <charconv>
#include <fstream>

namespace soak {

namespace {

constexpr std::string_view kSavePrefix = "save:";
constexpr std::string_view kStartLine = "# start ";

} // namespace

std::optional<Start> ParseStart(std::string_view text) {
    if (text == "title")
        return Start{Start::Kind::Title, 0};
    if (text == "new")
        return Start{Start::Kind::NewGame, 0};
    if (!text.starts_with(kSavePrefix))
        return std::nullopt;
    const std::string_view number = text.substr(kSavePrefix.size());
    int scene = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), scene);
    // Parsing that stops early means trailing characters: "save:21040x" ends at the x and is
    // refused. A minus sign does parse, so "save:-3" is left to the range check.
    if (error != std::errc{} || end != number.data() + number.size() || number.empty() || scene < 0)
        return std::nullopt;
    return Start{Start::Kind::Save, scene};
}

std::string StartName(const Start &start) {
    switch (start.kind) {
    case Start::Kind::Title:
        return "title";
    case Start::Kind::NewGame:
        return "new";
    case Start::Kind::Save:
        break;
    }
    return std::string(kSavePrefix) + std::to_string(start.scene);
}

Start DefaultStart(std::uint64_t seed) {
    return {seed % 2 == 1 ? Start::Kind::NewGame : Start::Kind::Title, 0};
}

std::optional<Start> ScriptStart(const std::filesystem::path &script) {
    std::ifstream in(script);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(kStartLine))
            return ParseStart(std::string_view(line).substr(kStartLine.size()));
    return std::nullopt;
}

} // namespace soak
