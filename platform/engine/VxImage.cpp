/*
 * Converts between picture files and 32-bit ARGB words. Decoding lets stb_image turn the file's
 * bytes into R, G, B, A bytes and then repacks them into words. Encoding first unpacks the words
 * into channel bytes, then hands them to libpng for PNG or to stb_image_write for JPEG, BMP and
 * TGA. Nothing is kept between calls, and failure is reported as nullopt, an empty vector or
 * false.
 */
#include "engine/VxImage.h"

#include "os/Files.h"
#include "os/Text.h"

#include <png.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <climits>
#include <cstdlib>
#include <memory>

// Members are initialised in their declared order, so the pixel count is computed from the already
// clamped width and height. A negative side becomes 0 and leaves the pixel vector empty.
VxImage::VxImage(int w, int h, std::uint32_t fill)
    : width(w > 0 ? w : 0), height(h > 0 ? h : 0),
      pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

std::optional<VxImage> VxDecodeImage(std::span<const std::uint8_t> bytes) {
    // stb_image takes the length as an int, so a longer buffer has to be refused before the cast
    // below.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    const auto *data = reinterpret_cast<const stbi_uc *>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // Ask for the size first so that a header claiming a huge picture costs nothing.
    if (!stbi_info_from_memory(data, length, &w, &h, &channels))
        return std::nullopt;
    if (w <= 0 || h <= 0 || w > kVxMaxImageSide || h > kVxMaxImageSide)
        return std::nullopt;
    // The final 4 asks for R, G, B, A bytes whatever the file stores; channels only receives the
    // file's own count. The deleter frees the buffer on each way out.
    std::unique_ptr<stbi_uc, void (*)(void *)> rgba(stbi_load_from_memory(data, length, &w, &h, &channels, 4),
                                                    stbi_image_free);
    // The load writes w and h again, so they are checked again before they size the image and
    // bound the copy.
    if (!rgba || w <= 0 || h <= 0 || w > kVxMaxImageSide || h > kVxMaxImageSide)
        return std::nullopt;
    VxImage image(w, h);
    const stbi_uc *p = rgba.get();
    // Bytes 10 20 30 FF (hex) become the word 0xFF102030.
    for (std::size_t i = 0; i < image.pixels.size(); ++i, p += 4)
        image.pixels[i] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
                          (std::uint32_t{p[1]} << 8) | std::uint32_t{p[2]};
    return image;
}

std::optional<VxImage> VxLoadImageFile(const std::filesystem::path &path) {
    // An unreadable file and an undecodable one both give nullopt, so a caller cannot tell them
    // apart.
    auto bytes = os::ReadFile(path);
    if (!bytes)
        return std::nullopt;
    return VxDecodeImage(*bytes);
}

std::vector<std::uint8_t> VxEncodePng(const std::uint32_t *pixels, int width, int height, int pitchPixels) {
    // The pitch counts pixels, not bytes, and may exceed the width when rows carry padding.
    if (!pixels || width <= 0 || height <= 0 || pitchPixels < width)
        return {};
    // libpng's simplified interface reports errors through its result, with no
    // long jumps through our frames.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t *row = pixels + static_cast<std::size_t>(y) * pitchPixels;
        std::uint8_t *out = rgba.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            // 0x80FF4020 is written as the bytes FF 40 20 80, whatever the machine's byte order.
            const std::uint32_t c = row[x];
            out[4 * x + 0] = static_cast<std::uint8_t>(c >> 16);
            out[4 * x + 1] = static_cast<std::uint8_t>(c >> 8);
            out[4 * x + 2] = static_cast<std::uint8_t>(c);
            out[4 * x + 3] = static_cast<std::uint8_t>(c >> 24);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer this call only works out the size needed. The row stride of 0 tells
    // libpng that the rows are packed without gaps, as the loop above left them.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr) || size == 0) {
        png_image_free(&image);
        return {};
    }
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    png_image_free(&image);
    // The second call sets size to the bytes really written, so any surplus is cut off.
    out.resize(size);
    return out;
}

bool VxSavePng(const std::filesystem::path &path, const std::uint32_t *pixels, int width, int height,
               int pitchPixels) {
    // An empty result stands for an encoding failure, and then no file is written.
    const auto bytes = VxEncodePng(pixels, width, height, pitchPixels);
    return !bytes.empty() && os::WriteFileAtomic(path, bytes);
}

bool VxSavePng(const std::filesystem::path &path, const VxImage &image) {
    // An image's rows have no padding, so the pitch is its width. An empty image fails the
    // encoder's size check and gives false.
    return VxSavePng(path, image.pixels.data(), image.width, image.height, image.width);
}

namespace {

// The pixels as rows of R, G, B (and A) bytes, top row first.
std::vector<std::uint8_t> ChannelBytes(const std::uint32_t *pixels, int width, int height, int pitchPixels,
                                       int channels) {
    // The buffer is sized exactly for the loop, which writes four bytes per pixel for 4 channels
    // and three otherwise, so channels must be 3 or 4.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * channels);
    std::uint8_t *out = bytes.data();
    for (int y = 0; y < height; ++y) {
        const std::uint32_t *row = pixels + static_cast<std::size_t>(y) * pitchPixels;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = row[x];
            *out++ = static_cast<std::uint8_t>(c >> 16);
            *out++ = static_cast<std::uint8_t>(c >> 8);
            *out++ = static_cast<std::uint8_t>(c);
            if (channels == 4)
                *out++ = static_cast<std::uint8_t>(c >> 24);
        }
    }
    return bytes;
}

// The stb writers may deliver a file in several pieces; each is added at the end of the vector
// passed as context.
void AppendWritten(void *context, void *data, int size) {
    auto *out = static_cast<std::vector<std::uint8_t> *>(context);
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

std::vector<std::uint8_t> VxEncodePicture(std::string_view extension, const std::uint32_t *pixels, int width,
                                          int height, int pitchPixels) {
    // The dot is part of the match: ".PNG" is accepted, while "png" fits no branch and gives an
    // empty result.
    const std::string kind = os::ToLower(extension);
    if (kind == ".png")
        return VxEncodePng(pixels, width, height, pitchPixels);
    if (!pixels || width <= 0 || height <= 0 || pitchPixels < width)
        return {};
    std::vector<std::uint8_t> out;
    int written = 0;
    if (kind == ".jpg" || kind == ".jpeg") {
        const std::vector<std::uint8_t> rgb = ChannelBytes(pixels, width, height, pitchPixels, 3);
        // 90 is the JPEG quality on stb's scale of 1 to 100.
        written = stbi_write_jpg_to_func(AppendWritten, &out, width, height, 3, rgb.data(), 90);
    } else if (kind == ".bmp") {
        const std::vector<std::uint8_t> rgb = ChannelBytes(pixels, width, height, pitchPixels, 3);
        written = stbi_write_bmp_to_func(AppendWritten, &out, width, height, 3, rgb.data());
    } else if (kind == ".tga") {
        const std::vector<std::uint8_t> rgba = ChannelBytes(pixels, width, height, pitchPixels, 4);
        written = stbi_write_tga_to_func(AppendWritten, &out, width, height, 4, rgba.data());
    }
    // Still 0 when no extension matched. After a failed writer the vector may hold part of a file,
    // which must not pass for a whole one.
    if (written == 0)
        out.clear();
    return out;
}
