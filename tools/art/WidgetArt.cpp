/*
 * Draws a game interface's panels, buttons, cursors and font pages from a text list and returns
 * them as named files in memory. DrawWidgetArt reads the list line by line, and the first word
 * picks the kind of art; the drawing helpers build Pictures, which EncodeTga turns into bytes.
 * Letters come from TextPen, which wraps the system's glyph renderer. The font file is state
 * shared beyond one entry: a face line changes it for the entries after it, so the order of lines
 * matters. The first bad line ends the work with its number and a message.
 */
#include "tools/art/WidgetArt.h"

#include "os/Glyphs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>

namespace art {

namespace {

constexpr int kMaxSide = 1024;
// DejaVu Sans, of the Debian package fonts-dejavu-core.
constexpr const char *kDefaultFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFontPageWidth = 256;
// Glyph rows from 256 on are never found by the font reader.
constexpr int kFontPageMaxHeight = 256;

std::optional<std::uint32_t> ParseColour(std::string_view text) {
    if (text.empty() || text.front() != '#' || (text.size() != 7 && text.size() != 9))
        return std::nullopt;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return text.size() == 7 ? 0xFF000000u | value : value;
}

std::optional<int> ParseInt(std::string_view text) {
    // The whole word must be a number in int range: "12px", an empty word and "+5" are refused.
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Each channel moved toward white (amount > 0) or black (amount < 0), in percent.
std::uint32_t Shade(std::uint32_t colour, int amount) {
    std::uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int c = static_cast<int>((colour >> shift) & 0xFF);
        const int target = amount > 0 ? 255 : 0;
        // A channel of 100 becomes 146 at 30 and 60 at -40. Scaling the distance to the target
        // keeps the result within 0 to 255 for amounts of -100 to 100.
        const int shaded = c + (target - c) * std::abs(amount) / 100;
        out |= static_cast<std::uint32_t>(shaded) << shift;
    }
    return out;
}

// Without a colour the pixels are 0, fully transparent, which cursors and font cells rely on
// outside their shapes.
Picture Blank(int width, int height, std::uint32_t colour = 0) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<std::size_t>(width) * height, colour);
    return picture;
}

void Put(Picture &picture, int x, int y, std::uint32_t colour) {
    if (x >= 0 && y >= 0 && x < picture.width && y < picture.height)
        picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = colour;
}

// Put clips each pixel, and a width or height of 0 or less paints nothing, as for the inside of a
// panel 4 pixels wide.
void Fill(Picture &picture, int left, int top, int width, int height, std::uint32_t colour) {
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            Put(picture, x, y, colour);
}

// Text in the TrueType font: each pixel's ink becomes the colour's opacity.
class TextPen {
public:
    // Check Ready before drawing: without a font ButtonLook and Cursor leave out the letters and
    // FontPage fails.
    explicit TextPen(int size) { m_Renderer.SetFont(size); }
    bool Ready() const { return m_Renderer.HasFont(); }
    int Height() const { return m_Renderer.Measure("A").height; }
    int Width(std::string_view text) const {
        // Adds the widths of single bytes, the same steps by which Write moves x, so a centred
        // label is measured as it is drawn.
        int width = 0;
        for (char c : text)
            width += m_Renderer.Measure(std::string_view(&c, 1)).width;
        return width;
    }
    // Draws the text with its top-left at (x, y).
    void Write(Picture &picture, std::string_view text, int x, int y, std::uint32_t colour) const {
        for (char c : text) {
            const std::string_view character(&c, 1);
            const os::GlyphExtent extent = m_Renderer.Measure(character);
            if (extent.width <= 0 || extent.height <= 0)
                continue;
            // Ink may reach past the advance on either side (the tail of "j").
            const int margin = extent.height;
            // The cell has a margin on both sides; the letter is drawn at column margin and the
            // Blend call subtracts it again, so ink left of the origin lands left of x.
            const int cellWidth = extent.width + 2 * margin;
            std::vector<std::uint16_t> cell(static_cast<std::size_t>(cellWidth) * extent.height, 0);
            m_Renderer.Draw(character, margin, 0, cell, cellWidth, extent.height);
            for (int cy = 0; cy < extent.height; ++cy)
                for (int cx = 0; cx < cellWidth; ++cx) {
                    // Ink is taken from the low five bits and stretched to a byte: 31 gives 255,
                    // 16 gives 131.
                    const int ink = (cell[static_cast<std::size_t>(cy) * cellWidth + cx] & 0x1F) * 255 / 31;
                    if (ink == 0)
                        continue;
                    const std::uint32_t alpha = ((colour >> 24) * static_cast<std::uint32_t>(ink)) / 255;
                    Blend(picture, x + cx - margin, y + cy, (colour & 0x00FFFFFFu) | (alpha << 24));
                }
            x += extent.width;
        }
    }

private:
    static void Blend(Picture &picture, int x, int y, std::uint32_t colour) {
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
            return;
        std::uint32_t &under = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
        const std::uint32_t a = colour >> 24;
        // The greater alpha wins instead of adding up: ink of 100 on an opaque button leaves 255,
        // on an empty cell it leaves 100.
        std::uint32_t out = std::max(a, under >> 24) << 24;
        for (int shift = 0; shift <= 16; shift += 8) {
            const std::uint32_t s = (colour >> shift) & 0xFF;
            const std::uint32_t d = (under >> shift) & 0xFF;
            out |= ((s * a + d * (255 - a)) / 255) << shift;
        }
        under = out;
    }

    os::GlyphRenderer m_Renderer;
};

Picture ButtonLook(int width, int height, std::uint32_t fill, const std::string &label, int dy) {
    Picture picture = Blank(width, height, Shade(fill, -40));
    Fill(picture, 2, 2, width - 4, height - 4, fill);
    // Letters take half the button's height, held to 8 to 20: a height of 12 gives 8, 30 gives 15,
    // 60 gives 20.
    TextPen pen(std::max(8, std::min(height / 2, 20)));
    if (pen.Ready() && !label.empty())
        pen.Write(picture, label, (width - pen.Width(label)) / 2, (height - pen.Height()) / 2 + dy,
                  0xFF000000u);
    return picture;
}

void Triangle(Picture &picture, float ax, float ay, float bx, float by, float cx, float cy,
              std::uint32_t colour) {
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Each d tells on which side of one edge the pixel centre lies. Mixed signs mean
            // outside, so the corners may go round either way and centres exactly on an edge are
            // painted.
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by);
            const float d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy);
            const float d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay);
            const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
            const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
            if (!(negative && positive))
                Put(picture, x, y, colour);
        }
}

std::optional<Picture> Cursor(std::string_view shape, std::uint32_t colour) {
    static constexpr std::pair<std::string_view, int> kDirections[] = {
        {"n", 0}, {"ne", 45}, {"e", 90}, {"se", 135}, {"s", 180}, {"sw", 225}, {"w", 270}, {"nw", 315}};
    if (shape == "arrow") {
        Picture picture = Blank(32, 32);
        // Black goes down first and the smaller coloured triangle on top, leaving a dark outline;
        // the tip is at the top left corner.
        Triangle(picture, 0, 0, 0, 22, 15, 15, 0xFF000000u);
        Triangle(picture, 1, 2, 1, 18, 12, 13, colour);
        return picture;
    }
    // Six characters are "ring:" and exactly one letter, which keeps shape[5] in range.
    if (shape.starts_with("ring:") && shape.size() == 6) {
        Picture picture = Blank(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The ring is centred on the corner shared by the four middle pixels, so it comes
                // out symmetrical, 11 to 14 pixels from that point.
                const float d =
                    std::hypot(static_cast<float>(x) + 0.5f - 16.0f, static_cast<float>(y) + 0.5f - 16.0f);
                if (d >= 11.0f && d <= 14.0f)
                    Put(picture, x, y, colour);
            }
        TextPen pen(14);
        const std::string letter(1, shape[5]);
        if (pen.Ready())
            pen.Write(picture, letter, 16 - pen.Width(letter) / 2, 16 - pen.Height() / 2, colour);
        return picture;
    }
    for (const auto &[name, degrees] : kDirections) {
        if (shape != name)
            continue;
        Picture picture = Blank(64, 32);
        const float angle = static_cast<float>(degrees) * 3.14159265f / 180.0f;
        // Rows grow downward, so up is -cos: north gives (0, -1) and east (1, 0). East puts the
        // tip at (46, 16) and the base corners at (26, 26) and (26, 6).
        const float ux = std::sin(angle), uy = -std::cos(angle);
        const float tipX = 32.0f + ux * 14.0f, tipY = 16.0f + uy * 14.0f;
        const float baseX = 32.0f - ux * 6.0f, baseY = 16.0f - uy * 6.0f;
        Triangle(picture, tipX, tipY, baseX - uy * 10.0f, baseY + ux * 10.0f, baseX + uy * 10.0f,
                 baseY - ux * 10.0f, colour);
        return picture;
    }
    return std::nullopt;
}

// One character drawn alone: its ink columns and its advance in the face.
struct GlyphCell {
    Picture cell;  // the glyph in white, the pen origin at column kGlyphMargin
    int first = 0; // first and last ink columns of the cell; last < first without ink
    int last = -1;
    int advance = 0;
};

// Room left and right of the pen, so that ink reaching past the advance
// (an italic overhang, the descender of "j") is not cut off.
constexpr int kGlyphMargin = 32;

GlyphCell DrawGlyph(const TextPen &pen, char c) {
    const std::string_view character(&c, 1);
    GlyphCell glyph;
    glyph.advance = pen.Width(character);
    glyph.cell = Blank(glyph.advance + 2 * kGlyphMargin, pen.Height());
    pen.Write(glyph.cell, character, kGlyphMargin, 0, 0xFFFFFFFFu);
    // Starting past the right end, with last at -1, makes the first inked column set both; without
    // ink last stays below first, which FontPage tests.
    glyph.first = glyph.cell.width;
    for (int gx = 0; gx < glyph.cell.width; ++gx)
        for (int gy = 0; gy < glyph.cell.height; ++gy)
            if (glyph.cell.pixels[static_cast<std::size_t>(gy) * glyph.cell.width + gx] >> 24) {
                glyph.first = std::min(glyph.first, gx);
                glyph.last = std::max(glyph.last, gx);
            }
    return glyph;
}

// The font reader takes a glyph's width from its ink: the rest of the face's
// advance is written as the character's extra advance, so that narrow
// letters keep their room. The blank, which has no ink to be found, gets the
// extra that brings the reader's default width to the face's advance.
std::string SpacingLines(const std::vector<std::pair<char, int>> &extras, int blankAdvance) {
    constexpr int kReaderDefaultWidth = 8;
    std::string lines;
    for (const auto &[c, extra] : extras)
        if (extra != 0)
            lines += std::string(1, c) + " " + std::to_string(extra) + "\n";
    // A blank advance of 5 is written as -3, one of 8 needs no line.
    if (blankAdvance != kReaderDefaultWidth)
        lines += " " + std::to_string(blankAdvance - kReaderDefaultWidth) + "\n";
    return lines;
}

// A font page: characters in bands of (height + padding) rows, two empty
// columns between glyphs; a glyph whose ink has gaps gets faint bridging
// pixels, so that the font reader finds one box per character.
bool FontPage(const std::string &name, int size, int padding, std::string_view characters,
              std::vector<ArtFile> &files, std::string &why) {
    TextPen pen(size);
    if (!pen.Ready()) {
        why = "no TrueType font to draw with";
        return false;
    }
    const int height = pen.Height();
    // Rows from one band to the next: height 20 and padding 4 put bands at tops 4, 28 and 52.
    const int pitch = height + padding;
    Picture page = Blank(kFontPageWidth, kFontPageMaxHeight);
    std::vector<std::pair<char, int>> extras;
    int x = 0;
    int band = 0;
    for (char c : characters) {
        const GlyphCell glyph = DrawGlyph(pen, c);
        if (glyph.last < glyph.first) {
            why = std::string("the character '") + c + "' has no ink";
            return false;
        }
        const int inkWidth = glyph.last - glyph.first + 1;
        // The two gap columns must fit as well: at x 250 a glyph 5 wide would need 257 columns and
        // moves to the next band.
        if (x + inkWidth + 2 > kFontPageWidth) {
            x = 0;
            ++band;
        }
        const int top = band * pitch + padding;
        if (top + height > kFontPageMaxHeight) {
            why = "the characters do not fit one page";
            return false;
        }
        for (int gx = glyph.first; gx <= glyph.last; ++gx) {
            bool ink = false;
            for (int gy = 0; gy < height; ++gy) {
                const std::uint32_t p =
                    glyph.cell.pixels[static_cast<std::size_t>(gy) * glyph.cell.width + gx];
                ink = ink || (p >> 24) != 0;
                Put(page, x + gx - glyph.first, top + gy, p);
            }
            // A double quote, for one, has empty columns between its strokes. Alpha 1 makes them
            // count as ink for the reader while staying nearly invisible.
            if (!ink)
                Put(page, x + gx - glyph.first, top, 0x01FFFFFFu);
        }
        // Negative when the ink is wider than the advance, as for an overhanging letter.
        extras.emplace_back(c, glyph.advance - inkWidth);
        x += inkWidth + 2;
    }
    // Rows lie one after another, so cutting the list of pixels drops just the unused rows at the
    // bottom.
    page.height = std::min(kFontPageMaxHeight, (band + 1) * pitch);
    page.pixels.resize(static_cast<std::size_t>(page.width) * page.height);
    files.push_back({"Textures/" + name + ".tga", EncodeTga(page)});
    // The characters stand in the order of their boxes on the page, followed by the height, the
    // padding and the spacing lines.
    const std::string description = std::string(characters) + "\n" + std::to_string(height) + "\n" +
                                    std::to_string(padding) + "\n" + SpacingLines(extras, pen.Width(" "));
    files.push_back(
        {"Data/" + name + ".dat", std::vector<std::uint8_t>(description.begin(), description.end())});
    return true;
}

std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(line)};
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

std::string Rest(const std::vector<std::string> &words, std::size_t from) {
    // Words are joined by one blank, so runs of blanks in a label shrink to one; a start past the
    // end gives an empty label.
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i)
        text += (i > from ? " " : "") + words[i];
    return text;
}

// The minimum of 4 leaves room for a 2 pixel edge on both sides. width and height change only on
// success.
bool Size(const std::string &w, const std::string &h, int &width, int &height) {
    const auto pw = ParseInt(w), ph = ParseInt(h);
    if (!pw || !ph || *pw < 4 || *ph < 4 || *pw > kMaxSide || *ph > kMaxSide)
        return false;
    width = *pw;
    height = *ph;
    return true;
}

} // namespace

bool DrawWidgetArt(std::string_view list, std::vector<ArtFile> &files, SourceError &error) {
    // The system's default face is the Japanese one, which draws the
    // backslash as a yen sign: a list starts in a Latin face.
    os::SetGlyphFontFile(kDefaultFace);
    int lineNumber = 0;
    while (!list.empty()) {
        ++lineNumber;
        // Without a newline the rest of the list is the last line and list becomes empty, which
        // ends the loop.
        const std::size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        // A comment is a line starting with '#', or text after " # ".
        if (const std::size_t first = line.find_first_not_of(" \t");
            first != std::string_view::npos && line[first] == '#')
            line = {};
        line = line.substr(0, line.find(" # "));
        const std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        // Returns false so that a branch can record the error and leave in one statement; files
        // drawn for earlier lines stay in the caller's list.
        auto fail = [&](std::string message) {
            error = {lineNumber, std::move(message)};
            return false;
        };
        const std::string &kind = words[0];
        if (kind == "panel") {
            int w = 0, h = 0;
            if (words.size() != 6 || !Size(words[2], words[3], w, h))
                return fail("panel needs NAME W H FILL EDGE (sides 4 to 1024)");
            const auto fill = ParseColour(words[4]), edge = ParseColour(words[5]);
            if (!fill || !edge)
                return fail("colours are #RRGGBB or #AARRGGBB");
            Picture panel = Blank(w, h, *edge);
            Fill(panel, 2, 2, w - 4, h - 4, *fill);
            files.push_back({"Textures/" + words[1] + ".tga", EncodeTga(panel)});
        } else if (kind == "button" || kind == "button-") {
            int w = 0, h = 0;
            if (words.size() < 5 || !Size(words[2], words[3], w, h))
                return fail("button needs NAME W H FILL and a label");
            const auto fill = ParseColour(words[4]);
            if (!fill)
                return fail("colours are #RRGGBB or #AARRGGBB");
            const std::string label = Rest(words, 5);
            // For the name Play, button writes Play_Roll and Play_On, and button- writes PlayRoll
            // and PlayOn.
            const std::string joint = kind == "button" ? "_" : "";
            files.push_back({"Textures/" + words[1] + ".tga", EncodeTga(ButtonLook(w, h, *fill, label, 0))});
            // Roll is 30 percent lighter; On is 25 percent darker with the label 2 pixels lower,
            // like a button pushed in.
            files.push_back({"Textures/" + words[1] + joint + "Roll.tga",
                             EncodeTga(ButtonLook(w, h, Shade(*fill, 30), label, 0))});
            files.push_back({"Textures/" + words[1] + joint + "On.tga",
                             EncodeTga(ButtonLook(w, h, Shade(*fill, -25), label, 2))});
        } else if (kind == "cursor") {
            const auto colour = words.size() == 4 ? ParseColour(words[3]) : std::nullopt;
            if (!colour)
                return fail("cursor needs NAME SHAPE COLOUR");
            std::optional<Picture> cursor = Cursor(words[2], *colour);
            if (!cursor)
                return fail("a cursor's shape is arrow, ring:L or a direction n to nw");
            files.push_back({"Textures/" + words[1] + ".tga", EncodeTga(*cursor)});
        } else if (kind == "face") {
            std::error_code ignored;
            if (words.size() != 2 || !std::filesystem::is_regular_file(words[1], ignored))
                return fail("face needs the path of a TrueType file that exists");
            // Later entries build their own TextPen when reached, so this reaches the buttons,
            // ring cursors and fonts below it, up to the next face line.
            os::SetGlyphFontFile(words[1]);
        } else if (kind == "font") {
            // CHARACTERS is a single word, so it cannot hold a blank; FontPage writes the blank's
            // spacing on its own.
            const auto size = words.size() == 5 ? ParseInt(words[2]) : std::nullopt;
            const auto padding = words.size() == 5 ? ParseInt(words[3]) : std::nullopt;
            if (!size || !padding || *size < 6 || *size > 64 || *padding < 0 || *padding > 16)
                return fail("font needs NAME SIZE (6 to 64) PADDING (0 to 16) CHARACTERS");
            std::string why;
            if (!FontPage(words[1], *size, *padding, words[4], files, why))
                return fail(why);
        } else {
            return fail("unknown entry '" + kind + "'");
        }
    }
    return true;
}

} // namespace art
