#pragma once
// Whole-file reads and writes that never leave a half-written file behind.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// The whole content of a file; nullopt when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path &path);
std::optional<std::string> ReadTextFile(const std::filesystem::path &path);

// At most the first maxBytes of a file, for readers that must not take in
// whatever size an outside file claims; nullopt as ReadFile.
std::optional<std::vector<std::uint8_t>> ReadFileHead(const std::filesystem::path &path,
                                                      std::size_t maxBytes);

// A read that tells a file that could not be opened from one whose reading
// failed part way: bytes holds what was read before the failure.
struct PartialRead {
    bool opened = false;
    bool complete = false;
    std::vector<std::uint8_t> bytes;
};
PartialRead ReadFileAsFarAsPossible(const std::filesystem::path &path);

// Writes the bytes to a temporary file beside path (made exclusively, under an
// unpredictable name), then renames it into place, so a failed write leaves
// the old file as it was. False on any failure.
bool WriteFileAtomic(const std::filesystem::path &path, std::span<const std::uint8_t> bytes);
bool WriteFileAtomic(const std::filesystem::path &path, std::string_view text);

// Makes a new file beside path, exclusively, under an unpredictable name (set
// in temporary) and never through a link: the start of a write that renames
// into place. The open descriptor, or -1.
int CreateTemporaryBeside(const std::filesystem::path &path, std::filesystem::path &temporary);

// Lets the owner write to a file, never through a symbolic link: a link is
// left alone (false), and so is whatever it points to.
bool AddOwnerWrite(const std::filesystem::path &path);

// The lines of a text file's content, without their "\n" or "\r\n" ends; a
// last line without an end is kept, an empty text gives no line.
std::vector<std::string> SplitLines(std::string_view text);

} // namespace os
