/*
 * Stores a shortcut as a marker line followed by key=value lines, and reads it back. SaveShortcut
 * builds the whole text in memory and hands it over in one atomic write; ReadShortcut accepts only
 * text that begins with the same marker. A separate process-wide counter records association
 * notices.
 */
#include "os/Shortcuts.h"

#include "os/Files.h"

#include <cstdlib>

namespace os {

namespace {

constexpr std::string_view kMagic = "[Shortcut]\n";

// One line per field: line breaks cannot be part of a field.
std::string OneLine(std::string text) {
    // A break inside a field would start a new line that ReadShortcut could take for another key,
    // so it becomes a space and is not restored on reading.
    for (char &c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

bool SaveShortcut(const std::filesystem::path &linkPath, const Shortcut &shortcut) {
    std::string text(kMagic);
    text += "Target=" + OneLine(shortcut.target) + "\n";
    text += "Arguments=" + OneLine(shortcut.arguments) + "\n";
    text += "WorkingFolder=" + OneLine(shortcut.workingFolder) + "\n";
    text += "Description=" + OneLine(shortcut.description) + "\n";
    text += "ShowCommand=" + std::to_string(shortcut.showCommand) + "\n";
    return WriteFileAtomic(linkPath, text);
}

std::optional<Shortcut> ReadShortcut(const std::filesystem::path &linkPath) {
    std::optional<std::vector<std::uint8_t>> bytes = ReadFileHead(linkPath, 16384);
    if (!bytes)
        return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    if (text.rfind(kMagic, 0) != 0)
        return std::nullopt;
    // Keys that are absent keep the struct's defaults, unknown keys are skipped, and of a repeated
    // key the last one wins.
    Shortcut shortcut;
    for (const std::string &line : SplitLines(std::string_view(text).substr(kMagic.size()))) {
        // Splits at the first equals sign, so a value may contain more: "Arguments=-x a=b" gives
        // the value "-x a=b". A ShowCommand without a leading number becomes 0, while a missing
        // line leaves it at 1.
        std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "Target")
            shortcut.target = value;
        else if (key == "Arguments")
            shortcut.arguments = value;
        else if (key == "WorkingFolder")
            shortcut.workingFolder = value;
        else if (key == "Description")
            shortcut.description = value;
        else if (key == "ShowCommand")
            shortcut.showCommand = std::atoi(value.c_str());
    }
    return shortcut;
}

} // namespace os

namespace os {

namespace {
int g_AssociationNotices = 0;
} // namespace

void NotifyAssociationsChanged() {
    ++g_AssociationNotices;
}

int AssociationChangeNotices() {
    return g_AssociationNotices;
}

} // namespace os
