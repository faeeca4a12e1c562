/*
 * Goes through a folder's ".sav" files, decodes each and returns a message about the first that
 * does not decode or has a negative scene number, or "" when none does.
 */
#include "soak/SaveCheck.h"

#include "plugin/framework/SaveGameFile.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace soak {

std::string CheckSaves(const std::filesystem::path &folder) {
    std::error_code error;
    // The error code keeps a folder that cannot be opened from throwing; the loop then has no
    // entries and the result is "".
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".sav")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        const std::optional<SaveGameData> save = DecodeSaveFile(bytes);
        if (!save)
            return "the save " + entry.path().filename().string() + " does not read back";
        if (save->header.scene < 0)
            return "the save " + entry.path().filename().string() + " holds no game scene (" +
                   std::to_string(save->header.scene) + ")";
    }
    return {};
}

} // namespace soak
