#pragma once
// Bitmap fonts: texture pages on which the artists painted the glyphs in bands,
// each page with a small description file ("data\<page>.dat") that lists the
// characters in painting order, the band geometry and per-character spacing.
// The glyph boxes are found by scanning the page's alpha channel.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CTexture;

// A glyph's place on its page: first and last ink column, the band's first
// glyph row and the first row after the band, and the page index.
struct FontGlyphBox {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int page = 0;
};

// {u-left, u-right, v-top, v-bottom}
struct FontTextureRect {
    float uLeft = 0.0f;
    float uRight = 0.0f;
    float vTop = 0.0f;
    float vBottom = 0.0f;
};

// What one description file says, as the game's C runtime read it.
struct FontDescription {
    enum class Status { Ok, BadCharacterList, BadHeight, BadPadding };
    Status status = Status::Ok;
    std::string characters;
    int height = 0;
    int padding = 0;
    // (character, extra advance) in file order; lines whose number is 0 are left out.
    std::vector<std::pair<unsigned char, int>> extras;
};

// Parses the bytes of a description file. Windows read these files in text
// mode, so "\r\n" counts as a line end.
FontDescription ParseFontDescription(std::string_view bytes);

// The glyph boxes found on a page of width x height ARGB pixels (rows from the
// top), band by band, in painting order. openAtEdge counts boxes that were
// still open at the right edge of a band; they are closed there.
struct GlyphScan {
    std::vector<FontGlyphBox> boxes;
    int openAtEdge = 0;
};
GlyphScan ScanGlyphBoxes(std::span<const std::uint32_t> argb, int width, int height, int glyphHeight,
                         int padding);

class CMorvaneFont {
public:
    explicit CMorvaneFont(std::string name);
    virtual ~CMorvaneFont();
    CMorvaneFont(const CMorvaneFont &) = delete;
    CMorvaneFont &operator=(const CMorvaneFont &) = delete;

    virtual bool IsJapanese() const { return false; }

    // 0 when the page was loaded, -1 when its description file is missing
    // (the normal end of a page sequence) or cannot be used.
    int AddPage(const std::string &pageName);
    // Measures a loaded page; the number of characters that got a box.
    int UpdateFontCoords(CTexture &texture, std::string_view characters, int page, int height, int padding);
    void CheckTextures() const;

    const std::string &GetName() const { return m_Name; }
    int GetWidth(unsigned char ch) const { return m_Widths[ch]; }
    int GetExtra(unsigned char ch) const { return m_Extras[ch]; }
    int GetAdvance(unsigned char ch) const { return m_Widths[ch] + m_Extras[ch]; }
    int GetPageIndex(unsigned char ch) const { return m_Boxes[ch].page; }
    const FontGlyphBox &GetGlyphBox(unsigned char ch) const { return m_Boxes[ch]; }
    const FontTextureRect &GetTextureRect(unsigned char ch) const { return m_TextureRects[ch]; }
    std::uint32_t GetHeight() const { return m_Height; }
    int GetPageCount() const { return static_cast<int>(m_Pages.size()); }
    CTexture *GetPage(int index) const;

private:
    std::string m_Name;
    std::vector<std::unique_ptr<CTexture>> m_Pages;
    std::array<FontGlyphBox, 256> m_Boxes{};
    std::array<FontTextureRect, 256> m_TextureRects{};
    std::array<int, 256> m_Widths{};
    std::array<int, 256> m_Extras{};
    std::uint32_t m_Height = 0;
};

// Adds the pages made by the pattern ("Font_Morvane%i") for 1, 2, ... up to 255,
// stopping at the first page that cannot be added, then checks that the font
// got any. The number of pages added.
int AddNumberedFontPages(CMorvaneFont &font, std::string_view prefix);
