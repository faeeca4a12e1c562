/*
 * Answers questions about drives from the "volumes" text file of the machine folder, and writes
 * that file. A query reduces its root to a lower-case letter and looks it up in a fresh
 * ListVolumes, which reads and parses the file again, so a changed file shows at the next query.
 * No state is kept between calls. A missing machine folder or an unreadable file ends as "no such
 * drive" and not as an error.
 */
#include "os/Volumes.h"

#include "os/Files.h"
#include "os/Machine.h"
#include "os/Paths.h"
#include "os/Text.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace os {

namespace {

// A configuration file is a few lines; more is not read.
constexpr std::size_t kVolumesFileMax = 64 * 1024;

// Read in both directions: ParseLine goes from word to type, SetVolumes from type to word. Unknown
// and NoRootFolder have no word, so they are answers of GetDriveType and cannot be configured.
constexpr std::pair<DriveType, std::string_view> kTypeNames[] = {
    {DriveType::Removable, "removable"}, {DriveType::Fixed, "fixed"},     {DriveType::Remote, "remote"},
    {DriveType::CdRom, "cdrom"},         {DriveType::RamDisk, "ramdisk"},
};

// Empty when there is no machine folder, which callers must check. Joining "volumes" to an empty
// path would name a file in the current directory instead.
fs::path VolumesFile() {
    const fs::path machine = MachineFolder();
    return machine.empty() ? fs::path() : machine / "volumes";
}

// The drive letter of a root "d:\", "D:/" or "d:"; 0 for anything else.
char DriveLetter(std::string_view root) {
    // Only a bare root passes: "d:" and "D:/" do, while "d:\data" is too long.
    if (root.size() < 2 || root.size() > 3 || root[1] != ':')
        return 0;
    if (root.size() == 3 && root[2] != '\\' && root[2] != '/')
        return 0;
    const char letter = ToLower(root.substr(0, 1))[0];
    return letter >= 'a' && letter <= 'z' ? letter : 0;
}

// Reads one line, for example D cdrom "DISC 1" into letter 'd', CdRom and the label DISC 1.
// Anything malformed gives nullopt, so the caller drops the whole line and not just its bad part.
std::optional<Volume> ParseLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    std::istringstream words{std::string(line)};
    std::string letter;
    std::string type;
    if (!(words >> letter >> type))
        return std::nullopt;
    const char drive = DriveLetter(letter + ":");
    if (letter.size() != 1 || drive == 0)
        return std::nullopt;
    Volume volume;
    volume.letter = drive;
    const auto named = std::find_if(std::begin(kTypeNames), std::end(kTypeNames),
                                    [&](const auto &entry) { return EqualsNoCase(entry.second, type); });
    if (named == std::end(kTypeNames))
        return std::nullopt;
    volume.type = named->first;
    std::string rest;
    std::getline(words, rest);
    const std::size_t open = rest.find('"');
    // Without a quote, only blanks may follow the type; the label then stays nullopt, meaning no
    // disc.
    if (open == std::string::npos)
        return rest.find_first_not_of(" \t") == std::string::npos ? std::optional(volume) : std::nullopt;
    // Only blanks may stand before the opening quote and after the closing one. A pair of quotes
    // with nothing between them gives an empty label, which is still a disc.
    const std::size_t close = rest.find('"', open + 1);
    if (close == std::string::npos || rest.find_first_not_of(" \t", close + 1) != std::string::npos ||
        rest.find_first_not_of(" \t") != open)
        return std::nullopt;
    volume.label = rest.substr(open + 1, close - open - 1);
    return volume;
}

// Returns a copy, because the list it searches is gone when the call ends.
std::optional<Volume> FindVolume(std::string_view root) {
    const char letter = DriveLetter(root);
    if (letter == 0)
        return std::nullopt;
    for (const Volume &volume : ListVolumes())
        if (volume.letter == letter)
            return volume;
    return std::nullopt;
}

} // namespace

std::vector<Volume> ListVolumes() {
    std::vector<Volume> volumes;
    const fs::path file = VolumesFile();
    if (file.empty())
        return volumes;
    const auto bytes = ReadFileHead(file, kVolumesFileMax);
    if (!bytes)
        return volumes;
    std::istringstream lines(std::string(bytes->begin(), bytes->end()));
    for (std::string line; std::getline(lines, line);) {
        const auto volume = ParseLine(line);
        // The first line of a letter wins, as a drive has one disc.
        if (volume && std::none_of(volumes.begin(), volumes.end(),
                                   [&](const Volume &v) { return v.letter == volume->letter; }))
            volumes.push_back(*volume);
    }
    std::sort(volumes.begin(), volumes.end(),
              [](const Volume &a, const Volume &b) { return a.letter < b.letter; });
    return volumes;
}

// Volumes that the file cannot express are left out without affecting the result, which tells only
// of the write. An upper-case letter is written as given and comes back in lower case.
bool SetVolumes(const std::vector<Volume> &volumes) {
    const fs::path file = VolumesFile();
    if (file.empty())
        return false;
    std::string text;
    for (const Volume &volume : volumes) {
        const auto named = std::find_if(std::begin(kTypeNames), std::end(kTypeNames),
                                        [&](const auto &entry) { return entry.first == volume.type; });
        if (named == std::end(kTypeNames) || DriveLetter(std::string(1, volume.letter) + ":") == 0)
            continue;
        // A label holding a quote or a line break could not be read back.
        if (volume.label && volume.label->find_first_of("\"\r\n") != std::string::npos)
            continue;
        text += volume.letter;
        text += ' ';
        text += named->second;
        if (volume.label)
            text += " \"" + *volume.label + "\"";
        text += '\n';
    }
    return WriteFileAtomic(file, text);
}

DriveType GetDriveType(std::string_view root) {
    // Checked apart from the lookup, since FindVolume gives nullopt both for a malformed root and
    // for a drive that is not configured.
    if (DriveLetter(root) == 0)
        return DriveType::Unknown;
    const auto volume = FindVolume(root);
    return volume ? volume->type : DriveType::NoRootFolder;
}

std::optional<std::string> GetVolumeLabel(std::string_view root) {
    const auto volume = FindVolume(root);
    return volume ? volume->label : std::nullopt;
}

// The folder is named by the lower-case letter, so "D:\" gives Volumes/d/ under the machine
// folder. Neither the label nor the existence of the folder is checked.
std::string DriveRootFolder(std::string_view root) {
    const auto volume = FindVolume(root);
    if (!volume)
        return {};
    const fs::path machine = MachineFolder();
    if (machine.empty())
        return {};
    return (machine / "Volumes" / std::string(1, volume->letter)).string() + "/";
}

} // namespace os
