/*
 * Turns CP932 characters into pixels through iconv and FreeType, keeping measured and rendered
 * glyphs in a cache. SetFont opens the face and works out the line metrics; Measure and Draw then
 * look a character up in the cache and call FreeType only for what its entry still lacks. The font
 * file path is shared by the whole process under a mutex and is read when SetFont runs, so a
 * renderer with a font keeps its face until the next SetFont.
 */
#include "os/Glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <iconv.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace os {

namespace {

std::mutex g_FontFileMutex;
std::filesystem::path g_FontFile;

// GDI's height for a font created with height 0.
constexpr int kDefaultPixelSize = 16;

// FreeType gives lengths in 64ths of a pixel; this rounds up to whole pixels, so 64 gives 1 and 65
// gives 2.
int CeilPixels(FT_Pos value26_6) {
    return static_cast<int>((value26_6 + 63) >> 6);
}

// Keeps the top five bits of the grey and repeats them in the three channels: 255 becomes 31 and
// then 0x7FFF, while a grey below 8 becomes black.
std::uint16_t Grey555(unsigned grey) {
    const auto five = static_cast<std::uint16_t>(grey >> 3);
    return static_cast<std::uint16_t>(five << 10 | five << 5 | five);
}

} // namespace

char32_t Cp932ToCodePoint(std::string_view character) {
    constexpr char32_t kReplacement = 0xFFFD;
    if (character.empty() || character.size() > 2)
        return kReplacement;
    // ASCII needs no table, so it works even where iconv does not offer CP932.
    if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80)
        return static_cast<unsigned char>(character[0]);
    // Opening a conversion loads its tables: one per thread, kept.
    struct Converter {
        iconv_t cd = iconv_open("UTF-32LE", "CP932");
        ~Converter() {
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv_close(cd);
        }
    };
    thread_local Converter converter;
    iconv_t cd = converter.cd;
    if (cd == reinterpret_cast<iconv_t>(-1))
        return kReplacement;
    // Puts the kept converter back in its initial state, so that a failed earlier character cannot
    // affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::array<char, 4> in{};
    std::copy(character.begin(), character.end(), in.begin());
    // Room for two code points, so that input converting to more than one is seen by the length
    // test below and refused instead of being cut.
    std::array<unsigned char, 8> out{};
    char *inPtr = in.data();
    char *outPtr = reinterpret_cast<char *>(out.data());
    std::size_t inLeft = character.size();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0 || out.size() - outLeft != 4)
        return kReplacement;
    // The output is little-endian, lowest byte first; putting it together by shifts gives the same
    // value on a machine of either byte order.
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 |
                                 static_cast<std::uint32_t>(out[3]) << 24);
}

void SetGlyphFontFile(const std::filesystem::path &file) {
    std::lock_guard lock(g_FontFileMutex);
    g_FontFile = file;
}

// Looks for the file anew at each call. An empty path means that none was set and no candidate is
// present, which SetFont takes as a failure.
std::filesystem::path GlyphFontFile() {
    {
        std::lock_guard lock(g_FontFileMutex);
        if (!g_FontFile.empty())
            return g_FontFile;
    }
    static const char *const kCandidates[] = {
        "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    for (const char *candidate : kCandidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    return {};
}

// What one character of one font size measures and draws: its advance, and
// its grey coverage placed relative to the pen (0: untouched).
struct CachedGlyph {
    bool measured = false;
    GlyphExtent extent;
    bool rendered = false;
    long left = 0;
    long top = 0;
    unsigned width = 0;
    unsigned rows = 0;
    std::vector<unsigned char> grey;
};

// The key of a character of one or two bytes at one pixel size; characters
// of other lengths are not kept.
std::optional<std::uint64_t> GlyphKey(int pixelSize, std::string_view character) {
    if (character.empty() || character.size() > 2)
        return std::nullopt;
    // Size, bytes and length are packed into one number: size 16 with "A" (0x41) gives 0x1041,
    // then 0x4105 with the length in the low two bits.
    std::uint64_t key = static_cast<std::uint32_t>(pixelSize);
    for (const char c : character)
        key = key << 8 | static_cast<unsigned char>(c);
    // The length is needed: size 0x10 with bytes 0x41 0x42 and size 0x1041 with byte 0x42 both
    // give 0x104142 before it is added.
    return key << 2 | character.size();
}

// Glyphs kept before the cache starts over; far more than a game text uses.
constexpr std::size_t kMaxCachedGlyphs = 8192;

struct GlyphRenderer::Impl {
    // Both handles are owned here and released by the destructor.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int ascent = 0;
    int descent = 0;
    int pixelSize = 0;
    // Measuring and rendering through FreeType costs far more than a copy, and
    // texts are laid out again whenever they change: glyphs are kept by font
    // size and character for as long as the font file stays the same.
    std::filesystem::path cachedFile;
    std::unordered_map<std::uint64_t, CachedGlyph> glyphs;
    int rasterised = 0;

    // The cache entry of a character; null when it cannot be kept.
    CachedGlyph *Cached(std::string_view character) {
        const std::optional<std::uint64_t> key = GlyphKey(pixelSize, character);
        if (!face || !key)
            return nullptr;
        // A full cache is emptied only for a new character, which makes pointers handed out
        // earlier invalid; looking up a character already kept leaves them good.
        if (glyphs.size() >= kMaxCachedGlyphs && !glyphs.contains(*key))
            glyphs.clear();
        // Adds a blank entry when there is none; its measured and rendered flags tell the caller
        // what remains to be filled in.
        return &glyphs[*key];
    }
    GlyphExtent MeasureUncached(std::string_view character) const {
        if (!Load(character, FT_LOAD_DEFAULT))
            return {};
        return {CeilPixels(face->glyph->advance.x), ascent + descent};
    }
    // Fills the entry with the character's coverage; empty when it has none.
    void Render(std::string_view character, CachedGlyph &glyph) {
        // Set before the load, so a character that fails or has no coverage is kept as an empty
        // glyph and not tried again.
        glyph.rendered = true;
        ++rasterised;
        if (!Load(character, FT_LOAD_RENDER))
            return;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap &bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            return;
        glyph.left = slot->bitmap_left;
        // bitmap_top counts up from the baseline, top counts down from the top of the line: with
        // ascent 14 and bitmap_top 12 the glyph starts at row 2.
        glyph.top = static_cast<long>(ascent) - slot->bitmap_top;
        glyph.width = bitmap.width;
        glyph.rows = bitmap.rows;
        glyph.grey.resize(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            // FreeType's rows may be padded, so they are copied one at a time by pitch into rows
            // packed at exactly width bytes.
            const unsigned char *line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
            std::copy(line, line + bitmap.width, glyph.grey.begin() + static_cast<long>(row) * bitmap.width);
        }
    }

    ~Impl() {
        // The face belongs to the library and must go first, since closing the library destroys
        // the faces still open in it.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    // Loads the glyph of a CP932 character; false without a font.
    bool Load(std::string_view character, FT_Int32 flags) const {
        if (!face)
            return false;
        // A code point absent from the font gives index 0, which loads the font's missing-glyph
        // shape.
        const FT_UInt index = FT_Get_Char_Index(face, Cp932ToCodePoint(character));
        return FT_Load_Glyph(face, index, flags) == 0;
    }
};

GlyphRenderer::GlyphRenderer() : m_Impl(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&m_Impl->library) != 0)
        m_Impl->library = nullptr;
}

// Defined here because destroying the unique_ptr needs the complete Impl.
GlyphRenderer::~GlyphRenderer() = default;

bool GlyphRenderer::SetFont(int pixelSize) {
    // The old font goes first, so each failure below leaves the renderer without one.
    ClearFont();
    if (!m_Impl->library)
        return false;
    const std::filesystem::path file = GlyphFontFile();
    if (file.empty())
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(m_Impl->library, file.c_str(), 0, &face) != 0)
        return false;
    const int size = pixelSize > 0 ? pixelSize : kDefaultPixelSize;
    // Until this test passes the face is held only by the local variable, so it has to be released
    // by hand on failure.
    if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) {
        FT_Done_Face(face);
        return false;
    }
    m_Impl->face = face;
    m_Impl->ascent = CeilPixels(face->size->metrics.ascender);
    // The descender is negative below the baseline and is negated before rounding, so that it
    // rounds away from the baseline: -200 becomes 200, then 4 pixels.
    m_Impl->descent = CeilPixels(-face->size->metrics.descender);
    m_Impl->pixelSize = size;
    // A change of size alone keeps the cache, because the size is part of each key.
    if (file != m_Impl->cachedFile) {
        m_Impl->glyphs.clear();
        m_Impl->cachedFile = file;
    }
    return true;
}

// Leaves the cached glyphs in place, so selecting a font from the same file again can reuse them.
void GlyphRenderer::ClearFont() {
    if (m_Impl->face)
        FT_Done_Face(m_Impl->face);
    m_Impl->face = nullptr;
    m_Impl->ascent = m_Impl->descent = 0;
}

bool GlyphRenderer::HasFont() const {
    return m_Impl->face != nullptr;
}

// Although const, this fills the cache through m_Impl, so concurrent calls on one renderer need a
// lock outside it.
GlyphExtent GlyphRenderer::Measure(std::string_view character) const {
    CachedGlyph *glyph = m_Impl->Cached(character);
    if (!glyph)
        return m_Impl->MeasureUncached(character);
    if (!glyph->measured) {
        glyph->extent = m_Impl->MeasureUncached(character);
        glyph->measured = true;
    }
    return glyph->extent;
}

void GlyphRenderer::Draw(std::string_view character, int x, int y, std::span<std::uint16_t> pixels, int width,
                         int height) const {
    // A buffer too small for the stated size is left untouched; put relies on this when it checks
    // only width and height.
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height)
        return;
    const GlyphExtent extent = Measure(character);
    auto put = [&](long px, long py, std::uint16_t value) {
        if (px >= 0 && py >= 0 && px < width && py < height)
            pixels[static_cast<std::size_t>(py * width + px)] = value;
    };
    // The background is cleared before the glyph is drawn, or it would wipe the glyph out.
    for (long py = y; py < static_cast<long>(y) + extent.height; ++py)
        for (long px = x; px < static_cast<long>(x) + extent.width; ++px)
            put(px, py, 0);
    // Stands in for a cache entry when the character cannot be kept; it lasts for this one call.
    CachedGlyph uncached;
    CachedGlyph *glyph = m_Impl->Cached(character);
    if (!glyph)
        glyph = &uncached;
    if (!glyph->rendered)
        m_Impl->Render(character, *glyph);
    const long left = static_cast<long>(x) + glyph->left;
    const long top = static_cast<long>(y) + glyph->top;
    for (unsigned row = 0; row < glyph->rows; ++row) {
        const unsigned char *line = glyph->grey.data() + static_cast<std::size_t>(row) * glyph->width;
        // Zero coverage is skipped, so where a glyph reaches outside its extent, the pixels around
        // its strokes keep what they had.
        for (unsigned column = 0; column < glyph->width; ++column)
            if (line[column] != 0)
                put(left + column, top + row, Grey555(line[column]));
    }
}

int GlyphRenderer::GetRasterisedCount() const {
    return m_Impl->rasterised;
}

} // namespace os
