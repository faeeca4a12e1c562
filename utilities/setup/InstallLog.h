#pragma once
// The install log: plain text, one entry per line, each beginning with a tag.
// The package's author writes it, the installation appends to it and the
// uninstaller replays it; a log in the install folder is outside input.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

inline constexpr std::string_view kTagFileCopy = "File Copy: ";
inline constexpr std::string_view kTagFileOverwrite = "File Overwrite: ";
inline constexpr std::string_view kTagFileDel = "File Del: ";
inline constexpr std::string_view kTagMadeDir = "Made Dir: ";
inline constexpr std::string_view kTagShellLink = "Shell Link: ";

// The longest line that counts: the original read lines into 512 bytes.
inline constexpr std::size_t kMaxLogLine = 511;

// The lines of a log text, each with every character of code 32 or below
// removed from its end. A line longer than kMaxLogLine is dropped whole, so
// that its remainder never reads as an entry of its own.
std::vector<std::string> SplitLogLines(std::string_view text);
// The lines of a log file; nullopt when it cannot be read.
std::optional<std::vector<std::string>> ReadLogLines(const std::string &path);

// The text after the tag when the line begins with it; nullopt otherwise.
std::optional<std::string_view> EntryText(std::string_view line, std::string_view tag);
// For deleting readers: the line cut at its first " | ".
std::string_view CutAtBar(std::string_view line);

// A "File Copy: " text: source and destination names (equal without ">").
struct CopyEntry {
    std::string source;
    std::string destination;
    bool renamed = false;
};
CopyEntry ParseCopyEntry(std::string_view text);

// True for a name (wildcards allowed) that stays in its folder: not empty, no
// folder separator, no drive, not "." or "..".
bool IsPlainName(std::string_view name);

} // namespace setup
