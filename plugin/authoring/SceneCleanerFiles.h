#pragma once
// The authoring files the scene clean-up reads: bounding-box scene lists,
// area warp tables and crop-coordinate files. Each reader takes the whole
// file and stays within it; what it could not take is told, not guessed.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Scene tokens (cut to five characters) of every line whose first token, cut
// to five characters, equals the box's five characters (case ignored).
std::vector<std::string> ReadBoxSceneList(std::string_view text, std::string_view box);

struct AreaWarpRecord {
    std::int32_t source = 0;
    std::array<std::int32_t, 8> destinations{};
};

struct AreaWarpTable {
    std::vector<AreaWarpRecord> records;
    bool partialRecord = false; // bytes after the last whole record
};

// 36-byte records of nine little-endian 32-bit integers.
AreaWarpTable ReadAreaWarpTable(std::span<const std::uint8_t> bytes);

struct CropEntry {
    std::string name;
    int x = 0;
    int y = 0;
};

struct CropLookup {
    std::optional<CropEntry> entry; // the first entry of that name (case ignored)
    bool malformed = false;         // an entry without its two numbers ended the reading
};

// Entries "name x y" separated by blanks, read up to the one named.
CropLookup FindCropEntry(std::string_view text, std::string_view name);

// The position (x, y) of a video's crop file: a first line, then
// "word word x<separator> y", all five fields or nothing.
std::optional<std::pair<int, int>> ReadVideoCropFile(std::string_view text);
