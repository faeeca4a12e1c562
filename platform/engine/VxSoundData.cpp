/*
 * Turns an encoded sound into interleaved 16-bit samples held wholly in memory. The file loader
 * reads all bytes first and passes them to the decoder, which lets libsndfile pull from them
 * through callbacks sharing one read cursor. The encoded bytes are not copied, so the caller's
 * span must stay valid until decoding returns.
 */
#include "engine/VxSoundData.h"

#include "os/Files.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

float VxSoundData::LengthMs() const {
    if (sampleRate <= 0)
        return 0.0f;
    // Worked out in double, so large frame counts lose no precision before the final rounding;
    // 22050 frames at 44100 give 500 ms.
    return static_cast<float>(static_cast<double>(Frames()) * 1000.0 / sampleRate);
}

namespace {

// libsndfile reads from memory through these callbacks.
struct MemoryReader {
    std::span<const std::uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t GetLength(void *user) {
    return static_cast<sf_count_t>(static_cast<MemoryReader *>(user)->bytes.size());
}

sf_count_t Seek(sf_count_t offset, int whence, void *user) {
    auto *r = static_cast<MemoryReader *>(user);
    const sf_count_t size = static_cast<sf_count_t>(r->bytes.size());
    sf_count_t target = offset;
    if (whence == SEEK_CUR)
        target = r->position + offset;
    else if (whence == SEEK_END)
        target = size + offset;
    // A target before the start becomes 0, while one past the end is kept: Read then returns 0
    // there.
    if (target < 0)
        target = 0;
    r->position = target;
    return r->position;
}

sf_count_t Read(void *ptr, sf_count_t count, void *user) {
    auto *r = static_cast<MemoryReader *>(user);
    const sf_count_t size = static_cast<sf_count_t>(r->bytes.size());
    if (count <= 0 || r->position >= size)
        return 0;
    const sf_count_t n = std::min(count, size - r->position);
    std::memcpy(ptr, r->bytes.data() + r->position, static_cast<std::size_t>(n));
    r->position += n;
    return n;
}

// Fills the write slot of the callback table; the file is opened for reading only.
sf_count_t Write(const void *, sf_count_t, void *) {
    return 0;
}

sf_count_t Tell(void *user) {
    return static_cast<MemoryReader *>(user)->position;
}

} // namespace

std::optional<VxSoundData> VxDecodeSound(std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return std::nullopt;
    MemoryReader reader{bytes, 0};
    SF_VIRTUAL_IO io{GetLength, Seek, Read, Write, Tell};
    SF_INFO info{};
    SNDFILE *file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (!file)
        return std::nullopt;
    // Closes the handle on every return below. Declared after reader and io, it is destroyed
    // before them, while the callbacks can still use both.
    struct Closer {
        SNDFILE *f;
        ~Closer() { sf_close(f); }
    } closer{file};
    // Checked before the block is sized, which bounds it to 4096 * 8 samples.
    if (info.samplerate <= 0 || info.samplerate > 384000 || info.channels <= 0 || info.channels > 8)
        return std::nullopt;
    // The frame count in a header can lie (or be unknown for MPEG streams), so
    // read in blocks until the decoder stops, within the overall limit.
    VxSoundData sound;
    sound.sampleRate = info.samplerate;
    sound.channels = info.channels;
    constexpr sf_count_t kBlockFrames = 4096;
    std::vector<std::int16_t> block(static_cast<std::size_t>(kBlockFrames) * info.channels);
    sf_count_t total = 0;
    for (;;) {
        // Counts frames, not samples, hence the factor of channels when appending.
        const sf_count_t got = sf_readf_short(file, block.data(), kBlockFrames);
        if (got <= 0)
            break;
        total += got;
        if (total > kVxMaxSoundFrames)
            return std::nullopt;
        sound.samples.insert(sound.samples.end(), block.begin(), block.begin() + got * info.channels);
    }
    // An error after some samples keeps what was decoded; no samples and no error gives an empty
    // sound.
    if (sf_error(file) != SF_ERR_NO_ERROR && sound.samples.empty())
        return std::nullopt;
    return sound;
}

std::optional<VxSoundData> VxLoadSoundFile(const std::filesystem::path &path) {
    auto bytes = os::ReadFile(path);
    if (!bytes)
        return std::nullopt;
    return VxDecodeSound(*bytes);
}
