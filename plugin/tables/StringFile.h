#pragma once
// "Data\%sstring.dat": the game's texts, one record after another, each a
// zero-terminated id followed by a zero-terminated text; no header, no count.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct StringFileRecord {
    std::string_view id;   // as stored, any case
    std::string_view text; // code-page bytes, unchanged
};

// The complete records in file order, viewing into bytes. A record whose id
// or text runs to the end without its zero byte is dropped and ends the file.
std::vector<StringFileRecord> ReadStringFile(std::span<const std::uint8_t> bytes);
