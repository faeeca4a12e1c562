/*
 * Turns Shift-JIS text into engine textures in two passes. The first walks the text character by
 * character, wraps it to the width set beforehand, draws the glyphs into a pool of 16-bit bitmaps
 * and records where the strips of text lie. The second copies the bitmaps into textures, matching
 * page and bitmap by index. Both passes share the pool, which the first one resets, so the copy
 * must come before the same font lays out another text.
 */
#include "plugin/interface/JapaneseFont.h"

#include "plugin/core/Globals.h"
#include "plugin/media/TextureRules.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include "engine/CKContext.h"
#include "engine/CKTexture.h"
#include "os/Glyphs.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSide = kJapaneseBitmapSide;
constexpr std::size_t kBitmapPixels = static_cast<std::size_t>(kSide) * kSide;
// The bitmaps only grow; past this many a text is cut rather than let one
// rendering take all memory.
constexpr int kMaxBitmaps = 256;
constexpr int kShiftJisCharSet = 128;
constexpr int kTwoByteExtraWidth = 4;
// Every page of every rendering has a texture of its own under this name.
constexpr const char *kJapaneseTextureName = "JapaneseFontTexture";

// Shift-JIS lead bytes lie in two ranges; the gap between them, 0xA0 to 0xDF, holds single-byte
// codes such as half-width katakana. The cast matters because a plain char may be signed, and 0x81
// would then compare as a negative number.
bool IsLeadByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
}

// The position must be the start of a character: 0x81 can also be the second byte of another one,
// and a test from there could join two neighbours into a space.
bool IsIdeographicSpace(std::string_view text, std::size_t p) {
    return p + 1 < text.size() && static_cast<unsigned char>(text[p]) == 0x81 &&
           static_cast<unsigned char>(text[p + 1]) == 0x40;
}

bool IsWordBoundary(std::string_view text, std::size_t p) {
    return text[p] == ' ' || IsIdeographicSpace(text, p);
}

// The smallest power of two from 2 to the bitmap side that holds the size.
int TextureSide(int size) {
    // A size of 100 gives 128 and 0 gives 2; anything above 256 stays at 256.
    int side = 2;
    while (side < size && side < kSide)
        side *= 2;
    return side;
}

} // namespace

// ---------------------------------------------------------------- CBitmapDatas

std::uint16_t *CBitmapDatas::GetPixels(int index) {
    if (index < 0 || index >= static_cast<int>(m_Bitmaps.size()))
        return nullptr;
    return m_Bitmaps[static_cast<std::size_t>(index)].data();
}

void CBitmapDatas::GetFirstFreeIndexBitmap(CTrueTypeFont &font) {
    // Cleared first so that a failed creation leaves no current bitmap, and drawing is dropped
    // rather than landing on the page before. CreateBitmap sets m_InUse and m_Current itself,
    // which is why that path returns at once.
    m_Current = -1;
    if (m_InUse >= m_Bitmaps.size()) {
        font.CreateBitmap();
        return;
    }
    if (m_Bitmaps.empty()) {
        Assert("CBitmapDatas::GetFirstFreeIndexBitmap : There's no Bitmap");
        return;
    }
    std::fill(m_Bitmaps[m_InUse].begin(), m_Bitmaps[m_InUse].end(), std::uint16_t{0});
    m_Current = m_InUse++;
}

// --------------------------------------------------------------- CTrueTypeFont

CTrueTypeFont::CTrueTypeFont() : m_Renderer(std::make_unique<os::GlyphRenderer>()) {}

// Defined here because the header only declares os::GlyphRenderer, and a unique_ptr needs the full
// type to delete it.
CTrueTypeFont::~CTrueTypeFont() = default;

bool CTrueTypeFont::SetCharSet(int charSet) {
    m_CharSet = charSet;
    SetFontSize();
    return true;
}

bool CTrueTypeFont::SetSize(int pixels) {
    if (pixels == m_PixelSize)
        return true;
    m_PixelSize = pixels;
    return SetFontSize();
}

bool CTrueTypeFont::SetFontSize() {
    if (!m_Renderer)
        return false;
    // Dropped before the attempt, so after a failure Measure returns a default extent and Draw
    // does nothing. The counter rises for failed attempts too.
    m_HasFont = false;
    ++m_FontCreations;
    if (!m_Renderer->SetFont(m_PixelSize)) {
        Assert("CTrueTypeFont::SetFontSize : It isn't a Japanese system");
        return false;
    }
    m_HasFont = true;
    return true;
}

bool CTrueTypeFont::CreateBitmap() {
    if (m_Bitmaps.m_Bitmaps.size() >= kMaxBitmaps) {
        Assert("CTrueTypeFont::CreateBitmap : Cannot create a DIB section, maybe the size is no valid, or "
               "it's an "
               "out of memory");
        return false;
    }
    m_Bitmaps.m_Bitmaps.emplace_back(kBitmapPixels, std::uint16_t{0});
    m_Bitmaps.m_InUse = static_cast<std::uint16_t>(m_Bitmaps.m_Bitmaps.size());
    m_Bitmaps.m_Current = m_Bitmaps.m_InUse - 1;
    return true;
}

os::GlyphExtent CTrueTypeFont::Measure(std::string_view character) const {
    return m_HasFont ? m_Renderer->Measure(character) : os::GlyphExtent{};
}

void CTrueTypeFont::Draw(std::string_view character, int x, int y) {
    std::uint16_t *pixels = m_Bitmaps.Current();
    if (!m_HasFont || !pixels)
        return;
    m_Renderer->Draw(character, x, y, {pixels, kBitmapPixels}, kSide, kSide);
}

// --------------------------------------------------------------- CJapaneseFont

CJapaneseFont::CJapaneseFont(int size) : CMorvaneFont("Japanese Font"), m_Size(size) {}

CJapaneseFont::~CJapaneseFont() {
    m_Renderer.GetBitmaps().Reset();
}

bool CJapaneseFont::SelectShiftJisCharSet() {
    m_Renderer.SetCharSet(kShiftJisCharSet);
    return true;
}

void CJapaneseFont::ApplyLineHeight(std::uint32_t lineHeight) {
    // The glyphs take four fifths of the line and the fraction is cut off: a line height of 18
    // gives 14.4 and so a size of 14.
    m_Renderer.SetSize(static_cast<int>(lineHeight * 0.8));
}

std::size_t CJapaneseFont::CharacterLength(std::string_view text, std::size_t position) {
    // A lead byte that ends the text is a character of its own.
    return IsLeadByte(text[position]) && position + 1 < text.size() ? 2 : 1;
}

// Two-byte characters get 4 pixels more than they measure. Wrapping and pen steps both take their
// widths from here, so the two stay in agreement.
int CJapaneseFont::CharacterWidth(std::string_view text, std::size_t position) const {
    const std::size_t length = CharacterLength(text, position);
    const int width = m_Renderer.Measure(text.substr(position, length)).width;
    return length == 2 ? width + kTwoByteExtraWidth : width;
}

bool CJapaneseFont::NeedsWordWrap(std::string_view text, std::size_t position, int &lineWidth) const {
    if (position >= text.size() || !IsWordBoundary(text, position))
        return false;
    const long long wrap = m_WrapWidth;
    long long sum = 0;
    // Measures from the character after the space up to the next space, stopping early once the
    // line is full. With a wrap width of 100 and a line at 60, a word of 30 stays, while one of 40
    // reaches 100 and wraps.
    std::size_t p = position + CharacterLength(text, position);
    while (p < text.size() && !IsWordBoundary(text, p) && lineWidth + sum < wrap) {
        sum += CharacterWidth(text, p);
        p += CharacterLength(text, p);
    }
    if (lineWidth + sum < wrap)
        return false;
    lineWidth = 0;
    return true;
}

std::unique_ptr<JapaneseTexturePages> CJapaneseFont::GenerateTexturesFont(std::string_view text) {
    if (text.data() == nullptr) {
        Assert("CJapaneseFont::GenerateTexturesFont : the input string is null");
        return nullptr;
    }
    CBitmapDatas &bitmaps = m_Renderer.GetBitmaps();
    bitmaps.Reset();
    bitmaps.GetFirstFreeIndexBitmap(m_Renderer);

    auto pages = std::make_unique<JapaneseTexturePages>();
    std::vector<FontTextureRect> strips;
    std::vector<int> heights;
    // dx and dy are the pen in the bitmap, stripTop and stripWidth describe the open strip, and
    // lineWidth is the width of the text line. A line wider than 256 pixels spans several strips,
    // so lineWidth carries on where stripWidth starts again from 0.
    int dx = 0, dy = 0;
    int stripTop = 0, stripWidth = 0, usedHeight = 0;
    int lineWidth = 0;
    bool newStrip = false;
    int cw = 0, ch = 0;
    const long long wrap = m_WrapWidth;

    // Stores the current page at full size and takes the next bitmap. lineWidth is left alone,
    // since the text line may continue on the new page.
    auto pageFull = [&] {
        JapaneseTexturePage page;
        page.width = kSide;
        page.height = kSide;
        page.strips = std::move(strips);
        page.heights = std::move(heights);
        pages->push_back(std::move(page));
        strips.clear();
        heights.clear();
        stripTop = stripWidth = usedHeight = dx = dy = 0;
        // The next page starts with a fresh strip at its top.
        newStrip = false;
        bitmaps.GetFirstFreeIndexBitmap(m_Renderer);
    };
    // Records the finished strip and moves stripTop below it; stripTop and usedHeight grow by the
    // same ch. Where the height no longer fits, a new page starts instead.
    auto closeStrip = [&] {
        if (stripTop + ch > kSide) {
            pageFull();
            return;
        }
        strips.push_back({0.0f, static_cast<float>(stripWidth), static_cast<float>(stripTop),
                          static_cast<float>(stripTop + ch)});
        heights.push_back(ch);
        stripTop += ch;
        usedHeight += ch;
        stripWidth = 0;
        newStrip = false;
    };
    auto lineBreak = [&] {
        dy += ch;
        dx = 0;
        lineWidth = 0;
        newStrip = true;
        closeStrip();
    };

    std::size_t p = 0;
    // A pass that does not advance p has to clear the condition that stopped it: a line break
    // zeroes lineWidth, a bitmap edge zeroes dx and a full page zeroes stripTop. Otherwise the
    // loop would never end.
    while (p < text.size()) {
        if (NeedsWordWrap(text, p, lineWidth)) {
            p += CharacterLength(text, p);
            lineBreak();
            continue;
        }
        // An empty line takes its first character however wide: breaking
        // before it would never end.
        if (lineWidth > 0 && lineWidth + cw >= wrap) {
            lineBreak();
            continue;
        }
        const std::size_t length = CharacterLength(text, p);
        const std::string_view character = text.substr(p, length);
        cw = CharacterWidth(text, p);
        ch = m_Renderer.Measure(character).height;
        // The bitmap edge cuts a strip without ending the text line. The character is drawn on the
        // new row and the strip before it is closed, but p stays, so the next pass draws the same
        // character at the same place and only then counts it.
        if (dx > 0 && dx + cw > kSide) {
            dy += ch;
            dx = 0;
            newStrip = true;
        }
        m_Renderer.Draw(character, dx, dy);
        if (newStrip) {
            closeStrip();
            continue;
        }
        if (stripTop + ch <= kSide) {
            dx += cw;
            stripWidth += cw;
            lineWidth += cw;
            p += length;
        } else if (stripTop == 0) {
            // Taller than a whole bitmap: it can be drawn nowhere.
            p += length;
        } else {
            pageFull();
        }
    }

    JapaneseTexturePage last;
    // With closed strips the page keeps the full width, as those may reach the right edge. A
    // single strip lets both sides shrink, so 100 by 20 pixels gets a 128 by 32 texture. An empty
    // text still yields one page, with a strip of zero size on a 2 by 2 texture.
    if (!strips.empty()) {
        if (stripWidth > 0 && stripWidth <= kSide) {
            strips.push_back({0.0f, static_cast<float>(stripWidth), static_cast<float>(stripTop),
                              static_cast<float>(usedHeight + ch)});
            heights.push_back(ch);
        }
        last.width = kSide;
        last.height = TextureSide(usedHeight + ch);
    } else {
        strips.push_back({0.0f, static_cast<float>(stripWidth), 0.0f, static_cast<float>(ch)});
        heights.push_back(ch);
        last.width = TextureSide(stripWidth);
        last.height = TextureSide(ch);
    }
    last.strips = std::move(strips);
    last.heights = std::move(heights);
    pages->push_back(std::move(last));

    const bool sixteenBit = IsSixteenBitMode(g_GameOptions.GetBitDepth());
    for (JapaneseTexturePage &page : *pages) {
        if (page.width <= 0 || page.height <= 0)
            Assert("CJapaneseFont::GenerateTexturesFont : The texture has an invalid size");
        if (g_NemoContext) {
            // Every page of every rendering has a texture of its own under the one name.
            auto *texture = CKCast<CKTexture>(
                g_NemoContext->CreateObject(CKCID_TEXTURE, kJapaneseTextureName,
                                            CK_OBJECTCREATION_NONAMECHECK | CK_OBJECTCREATION_DYNAMIC),
                CKCID_TEXTURE);
            if (texture && texture->Create(page.width, page.height, 32, 0)) {
                texture->SetDesiredVideoFormat(sixteenBit ? kTextureFormat4444 : kTextureFormat32);
                page.texture = texture->GetID();
            } else if (texture) {
                g_NemoContext->DestroyObject(texture->GetID());
            }
        }
        // Strips were recorded in pixels and become fractions of the texture: a right edge of 100
        // on 128 is 0.78125. The heights stay in pixels.
        const float w = static_cast<float>(page.width);
        const float h = static_cast<float>(page.height);
        for (FontTextureRect &rect : page.strips)
            rect = {rect.uLeft / w, rect.uRight / w, rect.vTop / h, rect.vBottom / h};
    }
    return pages;
}

void CJapaneseFont::RenderInTextures(JapaneseTexturePages &pages) {
    CBitmapDatas &bitmaps = m_Renderer.GetBitmaps();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const JapaneseTexturePage &page = pages[i];
        auto *texture = g_NemoContext
                            ? CKCast<CKTexture>(g_NemoContext->GetObject(page.texture), CKCID_TEXTURE)
                            : nullptr;
        if (!texture) {
            Assert("the font texture doesn't exist");
            continue;
        }
        std::uint8_t *surface = texture->LockSurfacePtr();
        // Page i was drawn into bitmap i. Past the bitmap limit this is null, and the texture is
        // left unwritten.
        const std::uint16_t *bitmap = bitmaps.GetPixels(static_cast<int>(i));
        if (!bitmap)
            Assert("CJapaneseFont::RenderInTextures : the pointer on the DIB section is invalid");
        VxImageDescEx desc;
        if (surface && bitmap && texture->GetImageDesc(desc)) {
            // The surface may differ in size from the page, so the copy is clipped to the smallest
            // of the sizes; it steps by bytesPerLine because a line may be longer than its pixels.
            const int rows = std::min({page.height, desc.height, kSide});
            const int columns = std::min({page.width, desc.width, kSide});
            for (int y = 0; y < rows; ++y) {
                auto *row = reinterpret_cast<std::uint32_t *>(
                    surface + static_cast<std::size_t>(y) * static_cast<std::size_t>(desc.bytesPerLine));
                // Ink is white on black, so one 5-bit channel is enough to find it. Any ink
                // becomes fully opaque; empty pixels stay white at zero alpha, so filtering at an
                // edge does not darken it.
                for (int x = 0; x < columns; ++x)
                    row[x] = (bitmap[y * kSide + x] & 0x1F) != 0 ? 0xFFFFFFFFu : 0x00FFFFFFu;
            }
        }
        if (surface)
            texture->ReleaseSurfacePtr();
    }
}

std::unique_ptr<JapaneseTexturePages> CJapaneseFont::CreateTextTextures(std::string_view text) {
    std::unique_ptr<JapaneseTexturePages> pages = GenerateTexturesFont(text);
    if (pages)
        RenderInTextures(*pages);
    return pages;
}

namespace {

// The page's texture when it is still one of this font's in the context.
CKTexture *PageTexture(const JapaneseTexturePage &page) {
    if (!g_NemoContext || !page.texture)
        return nullptr;
    auto *texture = CKCast<CKTexture>(g_NemoContext->GetObject(page.texture), CKCID_TEXTURE);
    return texture && texture->Name() == kJapaneseTextureName ? texture : nullptr;
}

} // namespace

void DestroyJapaneseTextures(JapaneseTexturePages &pages) {
    for (JapaneseTexturePage &page : pages) {
        if (PageTexture(page))
            g_NemoContext->DestroyObject(page.texture);
        // Zeroed even where nothing was destroyed, so a second call finds no texture and does
        // nothing.
        page.texture = 0;
    }
}

bool JapaneseTexturesAlive(const JapaneseTexturePages &pages) {
    return std::all_of(pages.begin(), pages.end(), [](const JapaneseTexturePage &page) {
        const CKTexture *texture = PageTexture(page);
        return texture && texture->GetWidth() == page.width && texture->GetHeight() == page.height;
    });
}
