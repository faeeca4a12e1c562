#pragma once
// Shortcuts (shell links) as small text files: one "key=value" line for each of
// the target, arguments, working folder, description and show command.

#include <filesystem>
#include <optional>
#include <string>

namespace os {

struct Shortcut {
    std::string target;
    std::string arguments;
    std::string workingFolder;
    std::string description;
    int showCommand = 1;
};

// Writes (replaces) the shortcut file; false when it cannot be written.
bool SaveShortcut(const std::filesystem::path &linkPath, const Shortcut &shortcut);
// nullopt when the file is missing or is no shortcut.
std::optional<Shortcut> ReadShortcut(const std::filesystem::path &linkPath);

} // namespace os

namespace os {

// Tells the shell that file associations changed. Recorded only: the count
// of notices since the process started.
void NotifyAssociationsChanged();
int AssociationChangeNotices();

} // namespace os
