// Big files from outside: whatever the bytes, opening either refuses the file
// or gives entries that read back within their sizes.

#include "engine/VxBigFile.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::string path = "/tmp/morvane-fuzz-bigfile-" + std::to_string(::getpid()) + ".mvn";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    VxBigFile file;
    if (file.Open(path)) {
        for (int i = 0; i < file.GetEntryCount(); ++i) {
            VxSubFile sub;
            if (!file.Find(file.GetEntryName(i), sub) || sub.GetSize() > size)
                __builtin_trap();
            if (auto bytes = sub.ReadAll(); !bytes || bytes->size() != sub.GetSize())
                __builtin_trap();
        }
    }
    std::remove(path.c_str());
    return 0;
}
