// The DirectX setup library as this machine has it: registering an application
// for the lobby services records it in the registry, where a lobby finds it.

#include "DirectXRegister.h"

#include "os/Registry.h"

#include <cstdio>
#include <string>

namespace {

// Gives the registry form of a GUID: braces around groups of 8, 4, 4, 4 and 12 upper-case hex
// digits, where the fourth group is the first two bytes of data4. The lobby program's GUID comes
// out as {130366E3-B397-11D3-8823-0050DA5A270B}.
std::string GuidText(const lobby::Guid &guid) {
    // The text takes 38 characters and a terminating null, so it is never cut.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1,
                  guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3],
                  guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    return text;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
DirectXRegisterApplicationA(void *, lobby::DirectXRegisterAppA *record) {
    // The size is compared before the pointers are read, since a record of another layout would
    // have them elsewhere. commandLine and currentDirectory may be null and are written as empty
    // texts.
    if (!record || record->size != sizeof(lobby::DirectXRegisterAppA) || !record->applicationName ||
        !*record->applicationName || !record->guid || !record->fileName || !record->path)
        return 0;
    const std::string key =
        std::string("SOFTWARE\\Microsoft\\DirectPlay\\Applications\\") + record->applicationName;
    auto text = [](const char *value) { return value ? value : ""; };
    // The first refused write ends the chain, and the values written before it stay in the
    // registry.
    bool ok = os::WriteRegistryValue(os::RegistryRoot::LocalMachine, key, "Guid", GuidText(*record->guid)) &&
              os::WriteRegistryValue(os::RegistryRoot::LocalMachine, key, "File", record->fileName) &&
              os::WriteRegistryValue(os::RegistryRoot::LocalMachine, key, "CommandLine",
                                     text(record->commandLine)) &&
              os::WriteRegistryValue(os::RegistryRoot::LocalMachine, key, "Path", record->path) &&
              os::WriteRegistryValue(os::RegistryRoot::LocalMachine, key, "CurrentDirectory",
                                     text(record->currentDirectory));
    return ok ? 1 : 0;
}
