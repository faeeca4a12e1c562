/*
 * Turns ARGB pixels and 16-bit samples into whole image and sound files held in byte vectors. TGA
 * and WAV are laid out by hand with the little-endian helpers, while BMP, JPEG and PNG go through
 * stb_image_write after the channels are reordered. MP3 is encoded by libsndfile into a temporary
 * file and read back. Pixels are taken row by row from the top, width times height of them, and
 * samples interleaved by channel.
 */
#include "support/MediaFiles.h"

#include <sndfile.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace testing_support {

namespace {

// Low byte first, whatever the host's byte order; bits above the sixteenth are dropped. A width of
// 800, 0x0320, goes out as 20 03.
void Put16(std::vector<std::uint8_t> &out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t> &out, std::uint32_t v) {
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}

// stb_image_write wants the bytes in R, G, B, A order, so 0x80FF4020 becomes FF 40 20 80.
std::vector<std::uint8_t> ToRgba(std::span<const std::uint32_t> argb) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(argb.size() * 4);
    for (std::uint32_t c : argb) {
        rgba.push_back(static_cast<std::uint8_t>(c >> 16));
        rgba.push_back(static_cast<std::uint8_t>(c >> 8));
        rgba.push_back(static_cast<std::uint8_t>(c));
        rgba.push_back(static_cast<std::uint8_t>(c >> 24));
    }
    return rgba;
}

// The writer may hand over one image in several pieces, so each call appends to the vector passed
// as context.
void Collect(void *context, void *data, int size) {
    auto *out = static_cast<std::vector<std::uint8_t> *>(context);
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

std::vector<std::uint8_t> EncodeTga(std::span<const std::uint32_t> argb, int width, int height) {
    // Type 2 is uncompressed true colour; the zeros mean no image id, no colour map and an origin
    // at 0, 0. With the size, depth and descriptor below, the header comes to 18 bytes.
    std::vector<std::uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(out, static_cast<unsigned>(width));
    Put16(out, static_cast<unsigned>(height));
    out.push_back(32);
    out.push_back(8); // 8 alpha bits, bottom-left origin
    // The bottom row goes first to match the origin given in the header: a 2 by 2 image is written
    // as pixels 2, 3, 0, 1.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
            Put32(out, argb[static_cast<std::size_t>(y) * width + x]); // B G R A in memory
    return out;
}

std::vector<std::uint8_t> EncodeBmp(std::span<const std::uint32_t> argb, int width, int height) {
    std::vector<std::uint8_t> out;
    const auto rgba = ToRgba(argb);
    stbi_write_bmp_to_func(Collect, &out, width, height, 4, rgba.data());
    return out;
}

std::vector<std::uint8_t> EncodeJpg(std::span<const std::uint32_t> argb, int width, int height, int quality) {
    std::vector<std::uint8_t> out;
    const auto rgba = ToRgba(argb);
    // JPEG holds no alpha, so the fourth component is ignored.
    stbi_write_jpg_to_func(Collect, &out, width, height, 4, rgba.data(), quality);
    return out;
}

std::vector<std::uint8_t> EncodePngFile(std::span<const std::uint32_t> argb, int width, int height) {
    const auto rgba = ToRgba(argb);
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(Collect, &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

std::vector<std::uint8_t> EncodeWav(std::span<const std::int16_t> samples, int sampleRate, int channels) {
    std::vector<std::uint8_t> out;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk and 8 for
    // the data chunk's header, then the samples. 200 samples take 400 bytes, so 436 is written
    // here.
    Put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(channels));
    Put32(out, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    Put32(out, static_cast<std::uint32_t>(sampleRate * channels * 2));
    Put16(out, static_cast<unsigned>(channels * 2));
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    for (std::int16_t s : samples)
        Put16(out, static_cast<std::uint16_t>(s));
    return out;
}

std::vector<std::uint8_t> EncodeMp3(std::span<const std::int16_t> samples, int sampleRate, int channels) {
    // libsndfile writes to a real file; a temporary one is enough here.
    char path[] = "/tmp/morvane-mp3-XXXXXX";
    // mkstemp fills in the X's in place, so path afterwards names the real file for reading back
    // and removing.
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    // The last argument hands the descriptor over, so sf_close closes it as well.
    SNDFILE *file = sf_open_fd(fd, SFM_WRITE, &info, 1);
    std::vector<std::uint8_t> out;
    if (file) {
        // The count is in frames, not samples: 2304 stereo samples make 1152 frames.
        sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
        // Closing flushes what the encoder still holds, so it has to come before the file is read.
        sf_close(file);
        if (FILE *f = std::fopen(path, "rb")) {
            std::uint8_t buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                out.insert(out.end(), buffer, buffer + n);
            std::fclose(f);
        }
    } else {
        close(fd);
    }
    std::remove(path);
    return out;
}

} // namespace testing_support
