#pragma once
// Pictures in system memory: 32-bit ARGB words, rows from the top. Decoding of
// the picture files the data holds (".tga", ".jpg", ".png", ".bmp") and PNG
// output so that a person can look at a frame.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

struct VxImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // width * height words 0xAARRGGBB

    VxImage() = default;
    VxImage(int w, int h, std::uint32_t fill = 0);
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t &At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Largest picture side accepted from a file; larger ones are refused before
// any pixel memory is taken.
inline constexpr int kVxMaxImageSide = 8192;

// Decodes a TGA, JPEG, PNG or BMP picture (the content decides, not a name).
// nullopt for anything undecodable, truncated or too large.
std::optional<VxImage> VxDecodeImage(std::span<const std::uint8_t> bytes);
std::optional<VxImage> VxLoadImageFile(const std::filesystem::path &path);

// PNG bytes of width x height ARGB pixels whose rows are pitchPixels apart.
std::vector<std::uint8_t> VxEncodePng(const std::uint32_t *pixels, int width, int height, int pitchPixels);
// Writes the picture as a PNG file (temporary file, then rename). False on failure.
bool VxSavePng(const std::filesystem::path &path, const std::uint32_t *pixels, int width, int height,
               int pitchPixels);
bool VxSavePng(const std::filesystem::path &path, const VxImage &image);

// The bytes of a picture file of the kind its extension names, in any case:
// ".png", ".jpg" (or ".jpeg"), ".bmp" or ".tga"; empty for another extension
// or a bad size. Alpha is kept by PNG and TGA; JPEG and BMP are opaque.
std::vector<std::uint8_t> VxEncodePicture(std::string_view extension, const std::uint32_t *pixels, int width,
                                          int height, int pitchPixels);
