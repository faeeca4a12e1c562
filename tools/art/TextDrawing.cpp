/*
 * Draws one line of UTF-8 text into a picture with FreeType. DrawText finds the font file, decodes
 * the text to code points, opens the library and face for this one call, then renders and blends
 * glyph after glyph while the pen moves right by each advance. Centred text is measured first by
 * LineWidth. Failures of set-up come back as a message before a pixel is touched; a glyph that
 * cannot be loaded is skipped.
 */
#include "tools/art/TextDrawing.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace art {

namespace {

constexpr const char *kFontFolder = "/usr/share/fonts/truetype/dejavu/";

struct LibraryCloser {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryCloser>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

// The code points of a UTF-8 text; nullopt for a malformed one.
std::optional<std::vector<char32_t>> CodePoints(std::string_view text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80             ? 0
                          : (lead & 0xE0) == 0xC0 ? 1
                          : (lead & 0xF0) == 0xE0 ? 2
                          : (lead & 0xF8) == 0xF0 ? 3
                                                  : -1;
        // A stray continuation byte gives -1, and a sequence running past the end is refused
        // before its bytes are read.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size())
            return std::nullopt;
        // The mask keeps the lead byte's payload: for C3 A9, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29
        // is 0xE9.
        char32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            point = point << 6 | (next & 0x3F);
        }
        points.push_back(point);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return points;
}

// Source-over of a colour whose alpha is scaled by coverage (0..255).
std::uint32_t Blend(std::uint32_t under, std::uint32_t colour, int coverage) {
    // Half opacity under half coverage, 128 * 128 / 255, gives an alpha of 64; coverage 0 leaves
    // the pixel unchanged.
    const int alpha = static_cast<int>(colour >> 24) * coverage / 255;
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((under >> shift) & 0xFF),
                  b = static_cast<int>((colour >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(a + (b - a) * alpha / 255) << shift;
    }
    const int underAlpha = static_cast<int>(under >> 24);
    const int outAlpha = underAlpha + (255 - underAlpha) * alpha / 255;
    return out | static_cast<std::uint32_t>(outAlpha) << 24;
}

int LineWidth(FT_Face face, const std::vector<char32_t> &points) {
    // FreeType gives advances in 1/64 pixel. Each is cut to whole pixels, as DrawText does when
    // moving the pen, and characters that fail to load add nothing in both.
    int width = 0;
    for (char32_t point : points)
        if (FT_Load_Char(face, point, FT_LOAD_DEFAULT) == 0)
            width += static_cast<int>(face->glyph->advance.x >> 6);
    return width;
}

void DrawGlyph(const FT_GlyphSlot glyph, int penX, int baseline, std::uint32_t colour, Picture &picture) {
    const FT_Bitmap &bitmap = glyph->bitmap;
    // bitmap_top counts upward from the baseline while rows count downward: baseline 40 with
    // bitmap_top 18 starts at row 22.
    const int left = penX + glyph->bitmap_left, top = baseline - glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row)
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const int x = left + static_cast<int>(column), y = top + static_cast<int>(row);
            // Rows are pitch bytes apart, which may be more than the width, so the width cannot
            // stand in for it.
            const int coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column];
            if (coverage == 0 || x < 0 || y < 0 || x >= picture.width || y >= picture.height)
                continue;
            std::uint32_t &pixel = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            pixel = Blend(pixel, colour, coverage);
        }
}

} // namespace

std::optional<std::string> FaceFile(std::string_view face) {
    static constexpr std::array<std::pair<std::string_view, const char *>, 5> kFaces{{
        {"sans", "DejaVuSans.ttf"},
        {"sans-bold", "DejaVuSans-Bold.ttf"},
        {"serif", "DejaVuSerif.ttf"},
        {"serif-bold", "DejaVuSerif-Bold.ttf"},
        {"mono", "DejaVuSansMono.ttf"},
    }};
    for (const auto &[name, file] : kFaces)
        if (name == face)
            return std::string(kFontFolder) + file;
    return std::nullopt;
}

std::string DrawText(const TextRun &run, Picture &picture) {
    const std::optional<std::string> file = FaceFile(run.face);
    if (!file)
        return "unknown face '" + run.face + "' (sans, sans-bold, serif, serif-bold or mono)";
    const std::optional<std::vector<char32_t>> points = CodePoints(run.text);
    if (!points)
        return "the text is not UTF-8";
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0)
        return "FreeType cannot start";
    // Declared before the face, so it is destroyed after it: closing the library also releases its
    // faces, and FT_Done_Face would then act on freed memory.
    const Library library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), file->c_str(), 0, &rawFace) != 0)
        return "cannot read the font " + *file;
    const Face face(rawFace);
    if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(run.size)) != 0)
        return "the font has no size " + std::to_string(run.size);
    int pen = run.x;
    if (run.align == TextAlign::Centre)
        pen -= LineWidth(face.get(), *points) / 2;
    for (char32_t point : *points) {
        // Each load overwrites the face's one glyph slot, so the glyph is drawn before the next is
        // loaded.
        if (FT_Load_Char(face.get(), point, FT_LOAD_RENDER) != 0)
            continue;
        DrawGlyph(face->glyph, pen, run.baseline, run.colour, picture);
        pen += static_cast<int>(face->glyph->advance.x >> 6);
    }
    return {};
}

} // namespace art
