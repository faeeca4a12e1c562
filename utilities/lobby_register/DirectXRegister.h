#pragma once
// The DirectX setup library's application registration record (ANSI form) and
// its registration function, as the lobby utility and the library agree on
// them. The record's size field is the size of this structure.

#include <cstdint>

namespace lobby {

struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

struct DirectXRegisterAppA {
    std::uint32_t size;
    std::uint32_t flags;
    const char *applicationName;
    const Guid *guid;
    const char *fileName;
    const char *commandLine;
    const char *path;
    const char *currentDirectory;
};

// "DirectXRegisterApplicationA": non-zero when the application was registered.
using DirectXRegisterApplicationFn = int (*)(void *ownerWindow, DirectXRegisterAppA *record);

// The name the library exports it under.
inline constexpr const char *kRegisterFunctionName = "DirectXRegisterApplicationA";

} // namespace lobby
