#include "plugin/framework/BootSetup.h"

#include "plugin/core/Globals.h"

#include "engine/VxBigFile.h"
#include "os/Files.h"
#include "os/Paths.h"
#include "os/System.h"
#include "shared/DebugLog.h"

#include <optional>
#include <string>

namespace fs = std::filesystem;

void OpenBigFile(std::string_view path, std::unique_ptr<VxBigFile> &slot) {
    const fs::path file = os::ResolvePath(path);
    std::error_code error;
    if (!fs::is_regular_file(file, error) || !os::ReadFileHead(file, 1))
        return;
    // A second boot opens the file again: the copy it held is closed, not lost.
    CloseBigFile(slot);
    auto bigFile = std::make_unique<VxBigFile>();
    if (bigFile->Open(file, 1))
        slot = std::move(bigFile);
}

bool IsLowMemoryMachine(std::uint64_t megabytes) {
    return megabytes < kLowMemoryMegabytes;
}

void SetWorkingFolder() {
    SetWorkingFolder(os::ExecutablePath().parent_path());
}

void SetWorkingFolder(const fs::path &executableFolder) {
    constexpr std::size_t kLineMax = 259;
    std::string folder;
    bool fromIni = false;
    if (std::optional<std::string> text =
            os::ReadTextFile(os::ResolvePath("morvane2.ini", executableFolder))) {
        folder = text->substr(0, kLineMax);
        folder = folder.substr(0, folder.find('\n'));
        folder = folder.substr(0, folder.find('\r'));
        fromIni = true;
    } else if (!g_IsInPlayerMode) {
        Assert("Couldn't find Morvane2.ini, using default work directory");
    }

    std::error_code error;
    if (fromIni) {
        fs::current_path(os::ResolvePath(folder), error);
        if (!error)
            return;
        // Every data path is relative to this folder: staying wherever the
        // program happened to start would make them all miss.
        Assert("SetWorkingFolder: can't change to folder '%s', using '%s'", folder.c_str(),
               executableFolder.string().c_str());
    }
    fs::current_path(executableFolder, error);
}
