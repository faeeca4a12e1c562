#pragma once
// What the boot sets up before the singletons, and the reset takes down: the
// working folder, the game big file and the machine's memory class.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

class VxBigFile;

// The working folder: the first line of "morvane2.ini" beside the executable,
// else the executable's folder.
void SetWorkingFolder();
void SetWorkingFolder(const std::filesystem::path &executableFolder);

// Opens a big file into the slot. A file that cannot be read leaves the slot as
// it was; otherwise whatever the slot held is closed first (CloseBigFile), and
// the slot ends up holding the open big file, or null when the file is not a
// valid one.
void OpenBigFile(std::string_view path, std::unique_ptr<VxBigFile> &slot);

// Whole megabytes below which a machine counts as low on memory.
inline constexpr std::uint64_t kLowMemoryMegabytes = 110;
bool IsLowMemoryMachine(std::uint64_t megabytes);
