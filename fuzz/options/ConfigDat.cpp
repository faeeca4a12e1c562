// Config.dat over arbitrary bytes: whatever the file holds, the options come
// out within what the game can mean and the list within its room.
#include "os/Debugger.h"
#include "os/Files.h"
#include "os/System.h"
#include "shared/GameOptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path SaveFolder() {
    static const fs::path folder = [] {
        fs::path documents =
            fs::temp_directory_path() / ("morvane-fuzz-config-" + std::to_string(std::random_device{}()));
        fs::create_directories(documents / g_SaveFolderName);
        os::SetDocumentsFolder(documents);
        os::SetDebugEcho(false);
        static const fs::path removeAtExit = documents;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(removeAtExit, ec);
        });
        return documents / g_SaveFolderName;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const fs::path file = SaveFolder() / "Config.dat";
    if (!os::WriteFileAtomic(file, std::span(data, size)))
        return 0;
    CGameOptions options;
    options.Load();
    auto within = [](int value, int low, int high) { return value >= low && value <= high; };
    if (!within(options.GetSoundVolume(), 0, 10) || !within(options.GetMusicVolume(), 0, 10) ||
        !within(options.GetDetailLevel(), 0, 2) || !within(options.GetControlType(), 0, 1) ||
        (options.GetBitDepth() != 16 && options.GetBitDepth() != 32) ||
        options.GetUnlockedCinematicCount() > kCinematicRowCount)
        std::abort();
    for (int row : options.GetUnlockedCinematics())
        if (!within(row, 0, kCinematicRowCount - 1))
            std::abort();
    // What was read saves and reads back the same.
    options.Save();
    CGameOptions again;
    again.Load();
    if (again.GetUnlockedCinematics() != options.GetUnlockedCinematics() ||
        again.GetBitDepth() != options.GetBitDepth() || again.GetSubtitles() != options.GetSubtitles())
        std::abort();
    return 0;
}
