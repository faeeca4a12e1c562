/*
 * Saves presented frames as PNG pictures, on request by name and at a regular interval.
 * RequestShot only queues a name; SaveShotsOfFrame, called once per presented frame, writes the
 * queued pictures and then the numbered one when its turn has come. Both kinds go through Save,
 * which makes the folder and calls SaveFramePng to encode and write. Settings, queue and frame
 * count live in one process-wide state, whose settings are read from the environment on first
 * need.
 */
#include "os/Shots.h"

#include "os/Debugger.h"
#include "os/Files.h"

#include <png.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace os {

namespace {

constexpr std::size_t kMaxShotName = 64;
constexpr int kDefaultShotsEvery = 30;

// A value-initialized ShotState is the starting condition, which is what ResetShots relies on.
struct ShotState {
    bool configured = false;
    std::optional<std::filesystem::path> periodicFolder; // MORVANE_SHOTS
    int every = kDefaultShotsEvery;
    std::vector<std::string> requested;
    std::uint64_t frames = 0;
    bool failureReported = false;
};

ShotState &State() {
    static ShotState state;
    return state;
}

// Reads the variables once; later changes to the environment count only after ResetShots clears
// configured.
void Configure(ShotState &state) {
    if (state.configured)
        return;
    state.configured = true;
    const char *folder = std::getenv("MORVANE_SHOTS");
    if (folder && *folder)
        state.periodicFolder = folder;
    const char *every = std::getenv("MORVANE_SHOTS_EVERY");
    int value = 0;
    if (every && *every) {
        std::string_view text(every);
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be a number above 0: "15" is taken, while "15x", "0" and "-5" leave
        // the default of 30 and are reported.
        if (error == std::errc() && end == text.data() + text.size() && value > 0)
            state.every = value;
        else
            OutputDebugString("MORVANE_SHOTS_EVERY is not a number of frames above 0: every " +
                              std::to_string(kDefaultShotsEvery) + " frames\n");
    }
}

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

void Save(ShotState &state, const std::filesystem::path &file, std::span<const std::uint32_t> pixels,
          int width, int height) {
    // An error here needs no handling of its own: if the folder is unusable, writing the picture
    // fails and is reported below.
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    if (SaveFramePng(file, pixels, width, height) || state.failureReported)
        return;
    // Once: a folder that cannot be written would otherwise fill the output.
    state.failureReported = true;
    OutputDebugString("Cannot write the shot '" + file.string() + "'\n");
}

} // namespace

bool IsShotName(std::string_view name) {
    // Refusing a point at the front rules out "." and "..", and with no slash among the permitted
    // characters a name cannot lead to another folder.
    if (name.empty() || name.size() > kMaxShotName || name.front() == '.' || name.back() == '.')
        return false;
    for (char c : name)
        if (!IsNameCharacter(c))
            return false;
    return true;
}

void RequestShot(std::string_view name) {
    if (IsShotName(name))
        State().requested.emplace_back(name);
}

std::filesystem::path ShotsFolder() {
    ShotState &state = State();
    Configure(state);
    return state.periodicFolder.value_or(std::filesystem::path("Shots"));
}

void SaveShotsOfFrame(std::span<const std::uint32_t> pixels, int width, int height) {
    ShotState &state = State();
    Configure(state);
    // Counted before the test below, so the first frame is number 1 and, at an interval of 30, the
    // first numbered picture is frame000030.png.
    ++state.frames;
    for (const std::string &name : state.requested)
        Save(state, ShotsFolder() / (name + ".png"), pixels, width, height);
    // Each request gets one attempt: a name whose picture could not be written is dropped too.
    state.requested.clear();
    if (state.periodicFolder && state.frames % static_cast<std::uint64_t>(state.every) == 0) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%06llu.png", static_cast<unsigned long long>(state.frames));
        Save(state, *state.periodicFolder / name, pixels, width, height);
    }
}

bool SaveFramePng(const std::filesystem::path &file, std::span<const std::uint32_t> pixels, int width,
                  int height) {
    // A longer pixel buffer is accepted and its tail ignored. Widening width first makes the
    // product a size_t instead of an int that could overflow.
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height)
        return false;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        // The casts keep the low eight bits after each shift: 0xFF123456 becomes the bytes 0x12,
        // 0x34, 0x56, and alpha is lost.
        rgb[3 * i + 0] = static_cast<std::uint8_t>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
    }
    // libpng's simplified interface reports errors through its result, with no
    // long jumps through our frames.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Shots are taken while the game runs, every frame if asked: speed before
    // size, and one pass into a buffer of the largest size a PNG can take.
    image.flags = PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<std::uint8_t> bytes(size);
    // The size goes in as the buffer's capacity and comes back as the length of the PNG. The 0
    // before the null colormap is the row stride, meaning rows are packed without padding, as rgb
    // is.
    bool written = png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    if (!written)
        return false;
    // Cuts off the unused end of the worst-case buffer, which would otherwise land in the file.
    bytes.resize(size);
    return WriteFileAtomic(file, bytes);
}

void ResetShots() {
    State() = ShotState{};
}

} // namespace os
