/*
 * Looks up the reader and writer entry points in a separately loaded module and turns a missing
 * module, a missing entry or a refusal into a null or empty result.
 */
#include "video/StandardVideo.h"

#include <dlfcn.h>

#include <filesystem>

namespace video {

namespace {

// The module beside this library, loaded once and never let go: what it
// allocated stays reachable for the whole run.
void *Module() {
    // A failed load is remembered too: later calls get the same null without another attempt.
    static void *const handle = [] {
        Dl_info info{};
        std::filesystem::path folder;
        if (dladdr(reinterpret_cast<void *>(&Module), &info) != 0 && info.dli_fname)
            folder = std::filesystem::path(info.dli_fname).parent_path();
        // If the folder is unknown, the bare name is left and dlopen searches its usual library
        // paths.
        const std::filesystem::path file = folder / kStandardVideoModule;
        return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    }();
    return handle;
}

template <class Entry> Entry Find(const char *name) {
    void *module = Module();
    return module ? reinterpret_cast<Entry>(dlsym(module, name)) : nullptr;
}

} // namespace

std::unique_ptr<StandardVideo> OpenStandardVideo(std::span<const std::uint8_t> bytes, std::string &error) {
    const auto open = Find<OpenStandardVideoEntry>(kOpenStandardVideoEntry);
    if (!open) {
        error = "no reader for standard video files";
        return nullptr;
    }
    return std::unique_ptr<StandardVideo>(open(bytes.data(), bytes.size(), &error));
}

// Every failure gives an empty result, even if the module had already written some bytes.
std::vector<std::uint8_t> EncodeStandardVideo(const VideoContent &content, StandardFormat format) {
    const auto encode = Find<EncodeStandardVideoEntry>(kEncodeStandardVideoEntry);
    std::vector<std::uint8_t> bytes;
    if (!encode || !encode(&content, static_cast<int>(format), &bytes))
        return {};
    return bytes;
}

} // namespace video
