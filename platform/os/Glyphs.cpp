#include "os/Glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <iconv.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace os {

namespace {

std::mutex g_FontFileMutex;
std::filesystem::path g_FontFile;

// GDI's height for a font created with height 0.
constexpr int kDefaultPixelSize = 16;

int CeilPixels(FT_Pos value26_6) {
    return static_cast<int>((value26_6 + 63) >> 6);
}

std::uint16_t Grey555(unsigned grey) {
    const auto five = static_cast<std::uint16_t>(grey >> 3);
    return static_cast<std::uint16_t>(five << 10 | five << 5 | five);
}

} // namespace

char32_t Cp932ToCodePoint(std::string_view character) {
    constexpr char32_t kReplacement = 0xFFFD;
    if (character.empty() || character.size() > 2)
        return kReplacement;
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
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::array<char, 4> in{};
    std::copy(character.begin(), character.end(), in.begin());
    std::array<unsigned char, 8> out{};
    char *inPtr = in.data();
    char *outPtr = reinterpret_cast<char *>(out.data());
    std::size_t inLeft = character.size();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0 || out.size() - outLeft != 4)
        return kReplacement;
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 |
                                 static_cast<std::uint32_t>(out[3]) << 24);
}

void SetGlyphFontFile(const std::filesystem::path &file) {
    std::lock_guard lock(g_FontFileMutex);
    g_FontFile = file;
}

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

struct GlyphRenderer::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int ascent = 0;
    int descent = 0;

    ~Impl() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    // Loads the glyph of a CP932 character; false without a font.
    bool Load(std::string_view character, FT_Int32 flags) const {
        if (!face)
            return false;
        const FT_UInt index = FT_Get_Char_Index(face, Cp932ToCodePoint(character));
        return FT_Load_Glyph(face, index, flags) == 0;
    }
};

GlyphRenderer::GlyphRenderer() : m_Impl(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&m_Impl->library) != 0)
        m_Impl->library = nullptr;
}

GlyphRenderer::~GlyphRenderer() = default;

bool GlyphRenderer::SetFont(int pixelSize) {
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
    if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) {
        FT_Done_Face(face);
        return false;
    }
    m_Impl->face = face;
    m_Impl->ascent = CeilPixels(face->size->metrics.ascender);
    m_Impl->descent = CeilPixels(-face->size->metrics.descender);
    return true;
}

void GlyphRenderer::ClearFont() {
    if (m_Impl->face)
        FT_Done_Face(m_Impl->face);
    m_Impl->face = nullptr;
    m_Impl->ascent = m_Impl->descent = 0;
}

bool GlyphRenderer::HasFont() const {
    return m_Impl->face != nullptr;
}

GlyphExtent GlyphRenderer::Measure(std::string_view character) const {
    if (!m_Impl->Load(character, FT_LOAD_DEFAULT))
        return {};
    return {CeilPixels(m_Impl->face->glyph->advance.x), m_Impl->ascent + m_Impl->descent};
}

void GlyphRenderer::Draw(std::string_view character, int x, int y, std::span<std::uint16_t> pixels, int width,
                         int height) const {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height)
        return;
    const GlyphExtent extent = Measure(character);
    auto put = [&](long px, long py, std::uint16_t value) {
        if (px >= 0 && py >= 0 && px < width && py < height)
            pixels[static_cast<std::size_t>(py * width + px)] = value;
    };
    for (long py = y; py < static_cast<long>(y) + extent.height; ++py)
        for (long px = x; px < static_cast<long>(x) + extent.width; ++px)
            put(px, py, 0);
    if (!m_Impl->Load(character, FT_LOAD_RENDER))
        return;
    const FT_GlyphSlot slot = m_Impl->face->glyph;
    const FT_Bitmap &bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return;
    const long left = static_cast<long>(x) + slot->bitmap_left;
    const long top = static_cast<long>(y) + m_Impl->ascent - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char *line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column)
            if (line[column] != 0)
                put(left + column, top + row, Grey555(line[column]));
    }
}

} // namespace os
