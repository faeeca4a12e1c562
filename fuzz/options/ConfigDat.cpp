// Config.dat over arbitrary bytes: whatever the file holds, the options come
// out within what the game can mean and the list within its room, and what
// was read writes and reads back the same.
#include "shared/GameOptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    CGameOptions options;
    if (!options.ReadConfig({data, size}))
        return 0;
    auto within = [](int value, int low, int high) { return value >= low && value <= high; };
    if (!within(options.GetSoundVolume(), 0, 10) || !within(options.GetMusicVolume(), 0, 10) ||
        !within(options.GetDetailLevel(), 0, 2) || !within(options.GetControlType(), 0, 1) ||
        (options.GetBitDepth() != 16 && options.GetBitDepth() != 32) ||
        options.GetUnlockedCinematicCount() > kCinematicRowCount)
        std::abort();
    for (int row : options.GetUnlockedCinematics())
        if (!within(row, 0, kCinematicRowCount - 1))
            std::abort();
    CGameOptions again;
    if (!again.ReadConfig(options.ConfigBytes()) ||
        again.GetUnlockedCinematics() != options.GetUnlockedCinematics() ||
        again.GetBitDepth() != options.GetBitDepth() || again.GetSubtitles() != options.GetSubtitles() ||
        again.ConfigBytes() != options.ConfigBytes())
        std::abort();
    return 0;
}
