// The player's string table over an arbitrary file: every answer lies inside
// the block and is followed by a zero byte.
#include "player/PlayerStringTable.h"

#include "os/Debugger.h"
#include "os/Files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool ready = [] {
        fs::path folder =
            fs::temp_directory_path() / ("morvane-fuzz-strings-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder / "Data");
        fs::current_path(folder);
        os::SetDebugEcho(false);
        static const fs::path removeAtExit = folder;
        std::atexit([] {
            std::error_code ec;
            fs::current_path(fs::temp_directory_path(), ec);
            fs::remove_all(removeAtExit, ec);
        });
        return true;
    }();
    (void)ready;
    if (!os::WriteFileAtomic("Data/string.dat", std::span(data, size)))
        return 0;
    CPlayerStringTable table;
    table.Init("");
    // Look up the first few ids of the file and some that are not there.
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    for (std::string_view id :
         {bytes.substr(0, bytes.find('\0')), std::string_view("RenderError"), std::string_view("")}) {
        std::string_view text = table.GetString(id);
        if (text.data()[text.size()] != '\0')
            std::abort();
    }
    return 0;
}
