#pragma once
// Drives and the labels of the discs in them, as the game asks for its discs.
// There are no drive letters here: the drives are configured in the text file
// "volumes" of the machine folder (os/Machine.h), one drive a line:
//
//   <letter> <type> ["<label>"]
//
// with the type one of removable, fixed, remote, cdrom, ramdisk. A drive
// written without a label has no disc in it; "" is a disc without a label.
// A disc's content is the folder "Volumes/<letter>" of the machine folder.
// Without the file the machine has no drives.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

enum class DriveType { Unknown, NoRootFolder, Removable, Fixed, Remote, CdRom, RamDisk };

struct Volume {
    char letter = 'a'; // 'a'..'z'
    DriveType type = DriveType::Fixed;
    // The label of the disc in the drive; nullopt when there is no disc.
    std::optional<std::string> label;
};

// The type of the drive named by a root such as "d:\" (either case, with "\",
// "/" or nothing after the colon); NoRootFolder for a drive not configured,
// Unknown for something that is not a drive root.
DriveType GetDriveType(std::string_view root);

// The label of the disc in the drive; nullopt when there is none (or no such
// drive), as a label query fails on an empty drive.
std::optional<std::string> GetVolumeLabel(std::string_view root);

// The folder that holds the drive's disc, ending with "/", to which data
// paths are appended; "" for a drive not configured.
std::string DriveRootFolder(std::string_view root);

// The configured drives, by letter; lines that cannot be read are passed over.
std::vector<Volume> ListVolumes();
// Writes the configuration (tests, set-up scripts); false when it cannot be written.
bool SetVolumes(const std::vector<Volume> &volumes);

} // namespace os
