#pragma once
// A program file's version, as the system's version resource gives it. Here a
// program carries it as a marker line "FILEVERSION a,b,c,d" in its file.

#include <array>
#include <filesystem>
#include <optional>

namespace os {

// The four parts, each 0 to 65535; nullopt when the file has none.
std::optional<std::array<int, 4>> ReadFileVersion(const std::filesystem::path &file);

} // namespace os
