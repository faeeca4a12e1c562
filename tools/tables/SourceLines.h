/*
 * Reads a source text line by line and cuts a line into fields for the parsers, which report
 * problems through a message while the line number is added here.
 */
#pragma once
// The line and field reading that the table sources share.

#include "tools/tables/TableSources.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tables {

// Splits a source into lines, numbering them from 1 and dropping "\r" ends.
template <typename Each> bool ForEachLine(std::string_view source, SourceError &error, Each each) {
    // Counts skipped lines too, so the number matches what an editor shows. A final line break
    // doesn't produce another, empty line.
    int number = 0;
    while (!source.empty()) {
        std::size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        source = end == std::string_view::npos ? std::string_view{} : source.substr(end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        // The callback gets a line with at least one non-blank character, its indentation still in
        // place.
        if (!each(line, number)) {
            error.line = number;
            return false;
        }
    }
    return true;
}

// A quoted field may hold blanks or be empty, but has no escape for a quote. A quote inside an
// unquoted field is plain text.
inline bool SplitFields(std::string_view line, std::vector<std::string> &fields, std::string &message) {
    fields.clear();
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i == line.size())
            return true;
        if (line[i] == '"') {
            std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) {
                message = "unclosed quote";
                return false;
            }
            fields.emplace_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                message = "blank expected after a quoted field";
                return false;
            }
        } else {
            std::size_t stop = line.find_first_of(" \t", i);
            if (stop == std::string_view::npos)
                stop = line.size();
            fields.emplace_back(line.substr(i, stop - i));
            i = stop;
        }
    }
}

// Accepts the whole text or nothing: "12x", "+5", an empty text and values beyond 32 bits all give
// nullopt.
inline std::optional<std::int32_t> ParseInt(const std::string &text) {
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace tables
