#pragma once
// The player's own copy of the game's string file, for the few texts it shows
// before the plug-in runs: its error boxes and the language name in the log.
// Ids are compared exactly as stored (the plug-in's reader lower-cases them;
// this one does not).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CPlayerStringTable {
public:
    // Reads "Data\%sstring.dat" with the language prefix, whole. A missing file
    // is reported and leaves no table; a file bigger than the game could hold
    // is reported and only its beginning kept.
    void Init(std::string_view languagePrefix);
    // Takes the bytes of a string file as the table, whole (what Init does
    // once it has read the file).
    void Load(std::span<const std::uint8_t> bytes);
    void Free();
    bool IsLoaded() const { return m_Loaded; }
    std::size_t Size() const { return m_Loaded ? m_Block.size() - 1 : 0; }

    // The text of the first pair whose id equals id byte for byte, or "" (no
    // text), reported. The view is always followed by a zero byte.
    std::string_view GetString(std::string_view id) const;

private:
    std::vector<char> m_Block; // the file's bytes and one zero after them
    bool m_Loaded = false;
};

// The largest string file taken in whole.
inline constexpr std::size_t kPlayerStringFileMax = 16 * 1024 * 1024;
