#pragma once
// TrueType text for the double-byte font: one Shift-JIS (code page 932)
// character at a time, measured and drawn white on black into 16-bit 5-5-5
// pixel buffers, the way a memory device context with a font selected did.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

namespace os {

// The code point of one CP932 character (one or two bytes); U+FFFD for a byte
// sequence that is not one.
char32_t Cp932ToCodePoint(std::string_view character);

// The TrueType file that renderers open: the one set here, else the first
// present of the system's Japanese gothic font and DejaVu Sans.
void SetGlyphFontFile(const std::filesystem::path &file);
std::filesystem::path GlyphFontFile();

struct GlyphExtent {
    int width = 0;  // advance in whole pixels
    int height = 0; // ascent + descent of the font, the same for every character
};

class GlyphRenderer {
public:
    GlyphRenderer();
    ~GlyphRenderer();
    GlyphRenderer(const GlyphRenderer &) = delete;
    GlyphRenderer &operator=(const GlyphRenderer &) = delete;

    // Selects a font whose em is that many pixels (a default size for 0 or
    // less); false, and no font, when the font file cannot be used.
    bool SetFont(int pixelSize);
    void ClearFont();
    bool HasFont() const;

    // {0, 0} without a font.
    GlyphExtent Measure(std::string_view character) const;
    // Fills the character's extent at (x, y) black and draws its glyph in
    // white, baseline at y + ascent, clipped to the buffer (pitch = width).
    void Draw(std::string_view character, int x, int y, std::span<std::uint16_t> pixels, int width,
              int height) const;
    // How many glyphs went through the TrueType rasteriser: each character of
    // each size once, as long as the font file stays the same.
    int GetRasterisedCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

} // namespace os
