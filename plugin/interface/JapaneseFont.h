#pragma once
// The double-byte font: Shift-JIS text cannot come from painted pages, so each
// text is wrapped to its box, drawn by the TrueType renderer white on black into
// 256 x 256 bitmaps, and copied into engine textures as white ink on a
// transparent background, cut into strips that the text widget places.

#include "plugin/interface/MorvaneFont.h"

#include "engine/CKTypes.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace os {
class GlyphRenderer;
struct GlyphExtent;
} // namespace os

// One texture of a rendering with its strips, each a run of text from the
// texture's left edge: {u-left, u-right, v-top, v-bottom} and height in pixels.
struct JapaneseTexturePage {
    CK_ID texture = 0; // an engine texture "JapaneseFontTexture"
    std::vector<FontTextureRect> strips;
    std::vector<int> heights;
    int width = 0;
    int height = 0;
};
using JapaneseTexturePages = std::vector<JapaneseTexturePage>;

inline constexpr int kJapaneseBitmapSide = 256;

class CTrueTypeFont;

// The pool of 256 x 256 bitmaps (16-bit 5-5-5 pixels, rows from the top): they
// only grow in number and are reused by every rendering.
class CBitmapDatas {
public:
    // Takes the next free bitmap, cleared to black, or makes one more.
    void GetFirstFreeIndexBitmap(CTrueTypeFont &font);
    void Reset() {
        m_InUse = 0;
        m_Current = -1;
    }
    int GetCount() const { return static_cast<int>(m_Bitmaps.size()); }
    int GetInUse() const { return m_InUse; }
    // Null for a bitmap that does not exist.
    std::uint16_t *GetPixels(int index);
    // The bitmap being drawn into; null when there is none.
    std::uint16_t *Current() { return GetPixels(m_Current); }

private:
    friend class CTrueTypeFont;
    std::vector<std::vector<std::uint16_t>> m_Bitmaps;
    std::uint16_t m_InUse = 0;
    int m_Current = -1;
};

class CTrueTypeFont {
public:
    CTrueTypeFont();
    virtual ~CTrueTypeFont();
    CTrueTypeFont(const CTrueTypeFont &) = delete;
    CTrueTypeFont &operator=(const CTrueTypeFont &) = delete;

    bool SetCharSet(int charSet);
    bool SetSize(int pixels);
    bool SetFontSize();
    bool CreateBitmap();

    // One character's extent and drawing into the current bitmap.
    os::GlyphExtent Measure(std::string_view character) const;
    void Draw(std::string_view character, int x, int y);

    CBitmapDatas &GetBitmaps() { return m_Bitmaps; }
    bool HasFont() const { return m_HasFont; }
    int GetPixelSize() const { return m_PixelSize; }
    int GetCharSet() const { return m_CharSet; }
    // How many fonts were made, for callers that must not make one per layout.
    int GetFontCreations() const { return m_FontCreations; }

private:
    std::unique_ptr<os::GlyphRenderer> m_Renderer; // the device context
    bool m_HasFont = false;
    CBitmapDatas m_Bitmaps;
    int m_PixelSize = 0;
    int m_CharSet = 0;
    int m_FontCreations = 0;
};

class CJapaneseFont : public CMorvaneFont {
public:
    explicit CJapaneseFont(int size);
    ~CJapaneseFont() override;

    bool IsJapanese() const override { return true; }

    bool SelectShiftJisCharSet();
    void ApplyLineHeight(std::uint32_t lineHeight);
    void SetWrapWidth(std::uint32_t pixels) { m_WrapWidth = pixels; }
    std::uint32_t GetWrapWidth() const { return m_WrapWidth; }
    int GetSize() const { return m_Size; }

    // The rendered pages; the caller owns them and their textures. Null for a
    // null text.
    std::unique_ptr<JapaneseTexturePages> CreateTextTextures(std::string_view text);
    std::unique_ptr<JapaneseTexturePages> GenerateTexturesFont(std::string_view text);
    void RenderInTextures(JapaneseTexturePages &pages);
    // At a space (or ideographic space) at position: true, and the line width
    // back to 0, when the word after it does not fit on the line.
    bool NeedsWordWrap(std::string_view text, std::size_t position, int &lineWidth) const;

    CTrueTypeFont &GetRenderer() { return m_Renderer; }

private:
    // Bytes of the character at position; a width with the two-byte addition.
    static std::size_t CharacterLength(std::string_view text, std::size_t position);
    int CharacterWidth(std::string_view text, std::size_t position) const;

    int m_Size;
    std::uint32_t m_WrapWidth = 0;
    CTrueTypeFont m_Renderer;
};

// Destroys the engine textures of a rendering (those still in the context).
void DestroyJapaneseTextures(JapaneseTexturePages &pages);
// Whether every page's texture is still there, as made for the page.
bool JapaneseTexturesAlive(const JapaneseTexturePages &pages);
