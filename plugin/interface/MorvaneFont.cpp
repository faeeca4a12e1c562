/*
 * Loads bitmap font pages and measures their glyphs. A page is a text description, giving the
 * characters, glyph height and padding, plus a picture in which the glyphs are found by their
 * alpha. AddPage parses the description, loads the picture and passes both to UpdateFontCoords,
 * which pairs the boxes found with the listed characters purely by order. AddNumberedFontPages
 * repeats this for numbered names until one fails. The tables of boxes, texture rectangles and
 * widths are shared by the pages and indexed by character byte, so a character listed again on a
 * later page replaces the earlier one.
 */
#include "plugin/interface/MorvaneFont.h"

#include "plugin/media/Texture.h"
#include "shared/DebugLog.h"

#include "engine/CKTexture.h"
#include "os/Files.h"
#include "os/Paths.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// The C library's line reads of the original: the next line through its '\n',
// or the first (capacity - 1) bytes of it; cut at an embedded zero as the
// C string would be.
std::string_view ReadLine(std::string_view text, std::size_t &pos, std::size_t capacity) {
    const std::size_t start = pos;
    std::size_t end = start;
    // One byte of the capacity is kept for the terminator a C buffer would need, so 32 allows 31
    // bytes. The rest of a longer line is returned by the next call as if it were a line of its
    // own.
    while (end < text.size() && end - start < capacity - 1) {
        if (text[end++] == '\n')
            break;
    }
    // The position moves past the full line before the cut at a zero byte, so what follows the
    // zero is skipped and not read as a new line.
    pos = end;
    std::string_view line = text.substr(start, end - start);
    if (std::size_t zero = line.find('\0'); zero != std::string_view::npos)
        line = line.substr(0, zero);
    return line;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Larger than the bases in use, so the one comparison with the base ends a number at a letter,
    // a space, or an 8 in octal.
    return 99;
}

// Digits of one base from pos on, saturating at the int range; false when
// there is none.
bool ReadDigits(std::string_view text, std::size_t &pos, int base, bool negative, int &value) {
    long long magnitude = 0;
    const std::size_t start = pos;
    while (pos < text.size() && DigitValue(text[pos]) < base) {
        // Capping at 2^32 on each step keeps the product within long long however many digits
        // follow, and is still beyond the int range. "9999999999" stops at 4294967296 and is then
        // clamped to INT_MAX.
        magnitude = std::min<long long>(magnitude * base + DigitValue(text[pos]), 1LL << 32);
        ++pos;
    }
    // Without digits the value is left untouched, so callers must look at the result first.
    if (pos == start)
        return false;
    const long long signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int>(std::clamp<long long>(signedValue, INT_MIN, INT_MAX));
    return true;
}

// scanf's "%i": white space skipped, an optional sign, then hexadecimal after
// "0x", octal after a leading 0, else decimal.
bool ScanInteger(std::string_view text, std::size_t &pos, int &value) {
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    // The prefix counts when a hexadecimal digit follows it. Otherwise "0x" is read as the octal 0
    // and the position stops at the x.
    if (pos + 2 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
        DigitValue(text[pos + 2]) < 16) {
        pos += 2;
        return ReadDigits(text, pos, 16, negative, value);
    }
    // The zero itself is an octal digit, so a plain "0" reads as 0 and "010" as 8. "08" gives 0
    // and stops at the 8, which as a font height is then refused.
    if (pos < text.size() && text[pos] == '0')
        return ReadDigits(text, pos, 8, negative, value);
    return ReadDigits(text, pos, 10, negative, value);
}

// atoi: white space, an optional sign, decimal digits; 0 when there are none.
int DecimalPrefix(std::string_view text) {
    // The base is fixed at 10, so "010" is 10 here, unlike in ScanInteger.
    std::size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    int value = 0;
    return ReadDigits(text, pos, 10, negative, value) ? value : 0;
}

// Turns each CR LF pair into a single LF, as reading a file in text mode does on Windows. A CR on
// its own is kept.
std::string TextModeBytes(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text.push_back(bytes[i]);
    }
    return text;
}

constexpr std::size_t kCharacterListCapacity = 1024;
constexpr std::size_t kExtraLineCapacity = 32;
constexpr int kPathMax = 255;
// Glyph rows below this are the only ones the scan reads.
constexpr int kScannedRows = 256;
constexpr int kDefaultWidth = 8;
constexpr int kMaxNumberedPages = 255;
// The game's screen is 800 pixels wide.
constexpr int kMaxExtraAdvance = 800;

} // namespace

// The first line lists the characters in the order of their glyphs, then come height and padding,
// then optional lines with one character and its extra advance: "A-2" gives A an extra of -2.
// Parsing stops at the first bad part, and its status tells which.
FontDescription ParseFontDescription(std::string_view bytes) {
    using Status = FontDescription::Status;
    FontDescription description;
    const std::string text = TextModeBytes(bytes);
    std::size_t pos = 0;
    if (pos >= text.size()) {
        description.status = Status::BadCharacterList;
        return description;
    }
    std::string_view list = ReadLine(text, pos, kCharacterListCapacity);
    if (!list.empty() && list.back() == '\n')
        list.remove_suffix(1);
    description.characters = list;
    // A height of 0 would make the band pitch and the text scale divide by zero.
    if (!ScanInteger(text, pos, description.height) || description.height <= 0) {
        description.status = Status::BadHeight;
        return description;
    }
    if (!ScanInteger(text, pos, description.padding) || description.padding < 0) {
        description.status = Status::BadPadding;
        return description;
    }
    // The first read returns what is left of the padding's line, usually a bare line break. It
    // gives an extra of 0 and is dropped like a blank line.
    while (pos < text.size()) {
        const std::string_view line = ReadLine(text, pos, kExtraLineCapacity);
        // A line starting with a zero byte comes back empty, and substr(1) would throw on it.
        if (line.empty())
            continue;
        // The first byte is the character even when it is a digit, so "12" gives the character 1
        // an extra of 2. The cast to unsigned char keeps bytes above 127 from becoming negative
        // indexes.
        if (const int extra = DecimalPrefix(line.substr(1)); extra != 0)
            description.extras.emplace_back(static_cast<unsigned char>(line[0]), extra);
    }
    return description;
}

// Cuts the page into bands of padding plus glyph height and takes each run of columns with ink as
// one glyph. Glyphs that touch merge into one box, and an empty column inside a glyph splits it.
// Boxes come out band by band, left to right, the order in which the description must list its
// characters.
GlyphScan ScanGlyphBoxes(std::span<const std::uint32_t> argb, int width, int height, int glyphHeight,
                         int padding) {
    GlyphScan scan;
    if (width <= 0 || height <= 0 || glyphHeight <= 0 || padding < 0 ||
        argb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return scan;
    }
    const long long pitch = static_cast<long long>(glyphHeight) + padding;
    // Rows left over below the last full band are ignored. Height 16 and padding 2 make a pitch of
    // 18, so a page of 256 rows has 14 bands, the first with its glyph rows from 2 to 17.
    const long long bands = height / pitch;
    for (long long band = 0; band < bands; ++band) {
        const long long glyphTop = band * pitch + padding;
        const long long bandEnd = (band + 1) * pitch;
        // The limit applies to the search for ink, while a box still gets the full band end as its
        // bottom. A band that starts at row 256 or below yields no boxes.
        const long long lastRow = std::min<long long>(bandEnd, kScannedRows);
        bool open = false;
        int openedAt = 0;
        for (int x = 0; x < width; ++x) {
            // A column has ink when a pixel in it has a non-zero alpha, the top byte; its colour
            // does not matter.
            bool ink = false;
            for (long long y = glyphTop; y < lastRow && !ink; ++y)
                ink = (argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)] >>
                       24) != 0;
            if (ink && !open) {
                open = true;
                openedAt = x;
            } else if (!ink && open) {
                open = false;
                // The right edge is the last column with ink, inclusive, whereas the bottom is the
                // row after the band, exclusive.
                scan.boxes.push_back(
                    {openedAt, x - 1, static_cast<int>(glyphTop), static_cast<int>(bandEnd), 0});
            }
        }
        if (open) {
            // A glyph touching the page's edge: keep it rather than let it run
            // into the next band's first glyph.
            ++scan.openAtEdge;
            scan.boxes.push_back(
                {openedAt, width - 1, static_cast<int>(glyphTop), static_cast<int>(bandEnd), 0});
        }
    }
    return scan;
}

CMorvaneFont::CMorvaneFont(std::string name) : m_Name(std::move(name)) {
    m_Pages.reserve(8);
    // Characters that no page supplies keep this width.
    m_Widths.fill(kDefaultWidth);
}

CMorvaneFont::~CMorvaneFont() = default;

CTexture *CMorvaneFont::GetPage(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Pages.size()))
        return nullptr;
    return m_Pages[static_cast<std::size_t>(index)].get();
}

// Returns 0 on success and -1 on failure, and changes the font only after the description and the
// picture have both been loaded. A missing file fails without a message, as that is the normal end
// of a numbered series.
int CMorvaneFont::AddPage(const std::string &pageName) {
    const std::string path = "data\\" + pageName + ".dat";
    if (path.size() > kPathMax)
        return -1;
    const std::optional<std::vector<std::uint8_t>> bytes = os::ReadFile(os::ResolvePath(path));
    if (!bytes)
        return -1;
    const FontDescription description =
        ParseFontDescription(std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()));
    switch (description.status) {
    case FontDescription::Status::BadCharacterList:
        Assert("Error: Failed to load character list from font data file '%s'", path.c_str());
        return -1;
    case FontDescription::Status::BadHeight:
        Assert("Error: Failed to load character height from font data file '%s'", path.c_str());
        return -1;
    case FontDescription::Status::BadPadding:
        Assert("Error: Failed to load character padding from font data file '%s'", path.c_str());
        return -1;
    case FontDescription::Status::Ok:
        break;
    }
    auto texture = std::make_unique<CTexture>();
    texture->Load(pageName, false);
    texture->ApplyBitDepth();
    // Without its picture the page cannot be measured; Load has reported it.
    if (!texture->GetNextFrame())
        return -1;
    // Extras beyond the screen's width can serve no glyph; bounding them keeps
    // width + extra (and sums of advances) far from the int range.
    for (const auto &[ch, extra] : description.extras)
        m_Extras[ch] = std::clamp(extra, -kMaxExtraAdvance, kMaxExtraAdvance);
    const int page = static_cast<int>(m_Pages.size());
    m_Pages.push_back(std::move(texture));
    // The page loaded last sets the height for the whole font.
    m_Height = static_cast<std::uint32_t>(description.height);
    // The result is not used: a page whose glyph count does not match is reported but still counts
    // as loaded.
    UpdateFontCoords(*m_Pages.back(), description.characters, page, description.height, description.padding);
    DebugLog("Font: Successfully loaded font file '%s'\n", pageName.c_str());
    return 0;
}

int CMorvaneFont::UpdateFontCoords(CTexture &texture, std::string_view characters, int page, int height,
                                   int padding) {
    GlyphScan scan;
    if (CKTexture *frame = texture.GetNextFrame()) {
        std::uint8_t *pixels = frame->LockSurfacePtr();
        if (!pixels) {
            // When the pixels cannot be locked, the caching mode is changed and the slot reloaded
            // before a second try.
            frame->SetSystemCaching(CKBITMAP_PROCEDURAL);
            frame->ReloadSlot(0);
            pixels = frame->LockSurfacePtr();
        }
        VxImageDescEx desc;
        // The scan indexes pixels as one unbroken array of 32-bit values, so rows with padding or
        // another depth are not scanned. The page then has no boxes, and the count check below
        // reports it.
        if (pixels && frame->GetImageDesc(desc) && desc.bytesPerLine == desc.width * 4) {
            const std::span<const std::uint32_t> argb(reinterpret_cast<const std::uint32_t *>(pixels),
                                                      static_cast<std::size_t>(desc.width) *
                                                          static_cast<std::size_t>(desc.height));
            scan = ScanGlyphBoxes(argb, desc.width, desc.height, height, padding);
        }
        if (pixels)
            frame->ReleaseSurfacePtr();
        for (int i = 0; i < scan.openAtEdge; ++i)
            Assert("CMorvaneFont::UpdateFontCoords : This shouldn't happen. Something is wrong with the font "
                   "file "
                   "(%s)",
                   texture.GetName().c_str());
        frame->SetSystemCaching(CKBITMAP_DISCARD);
    }
    const int found = static_cast<int>(scan.boxes.size());
    const int defined = static_cast<int>(characters.size());
    if (found != defined) {
        Assert(
            "Error: missing (or too many) character in font data file for font '%s'. Found %i chars, but %i "
            "are defined.",
            texture.GetName().c_str(), found, defined);
    }
    // Pairing is by position, so a single missing or split glyph shifts the characters after it on
    // this page.
    const int assigned = std::min(found, defined);
    const float w = static_cast<float>(texture.GetWidth());
    const float h = static_cast<float>(texture.GetHeight());
    for (int i = 0; i < assigned; ++i) {
        const unsigned char ch = static_cast<unsigned char>(characters[static_cast<std::size_t>(i)]);
        FontGlyphBox box = scan.boxes[static_cast<std::size_t>(i)];
        box.page = page;
        m_Boxes[ch] = box;
        // The right edge is inclusive, so + 1 would reach its end and + 2 takes in one more
        // column. On a page 256 wide, a glyph from 10 to 19 gets 10/256 to 21/256, while its width
        // stays 10.
        m_TextureRects[ch] = {static_cast<float>(box.left) / w, static_cast<float>(box.right + 2) / w,
                              static_cast<float>(box.top) / h, static_cast<float>(box.bottom + 2) / h};
        m_Widths[ch] = box.right - box.left + 1;
    }
    return assigned;
}

void CMorvaneFont::CheckTextures() const {
    if (m_Pages.empty())
        Assert("Error: the font '%s' has no texture.", m_Name.c_str());
}

int AddNumberedFontPages(CMorvaneFont &font, std::string_view prefix) {
    int added = 0;
    // Numbers start at 1 and the first failure ends the loop, so a gap in the numbering hides the
    // pages after it.
    for (int i = 1; i <= kMaxNumberedPages; ++i) {
        if (font.AddPage(std::string(prefix) + std::to_string(i)) != 0)
            break;
        ++added;
    }
    // Reports a font that has no page at all; pages added before this call count too, though they
    // are not in the result.
    font.CheckTextures();
    return added;
}
