/*
 * Turns a readable picture description into 32-bit pixels and packs finished pixels into TGA
 * bytes. DrawPictureSource walks the source line by line, strips comments and takes the size
 * command first, which allocates the pixels; Draw then checks the arguments of each later command
 * and hands them to a Canvas, or to DrawText for words. The one shared state is the Picture, which
 * later commands paint over, so their order decides the result. Errors travel back as message
 * strings, empty meaning success, and the first one stops the drawing and empties the picture.
 */
#include "tools/art/PictureSource.h"
#include "tools/art/TextDrawing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

namespace art {

namespace {

constexpr int kMaxSide = 4096;
constexpr int kMaxNoise = 64;

std::optional<std::uint32_t> ParseColour(std::string_view text) {
    if (text.empty() || text.front() != '#' || (text.size() != 7 && text.size() != 9))
        return std::nullopt;
    std::uint32_t value = 0;
    const char *first = text.data() + 1;
    const char *last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, value, 16);
    if (error != std::errc() || end != last)
        return std::nullopt;
    // Six digits get a full alpha byte: #102030 becomes 0xFF102030, while #80102030 is taken as it
    // stands.
    return text.size() == 7 ? 0xFF000000u | value : value;
}

// Paints whole-pixel shapes by replacing pixels, not blending them. It keeps only a reference, so
// the picture must outlive it, and pixels must hold width * height entries, since Set checks
// coordinates against the sides alone.
class Canvas {
public:
    explicit Canvas(Picture &picture) : m_Picture(picture) {}

    void Set(int x, int y, std::uint32_t colour) {
        if (x >= 0 && y >= 0 && x < m_Picture.width && y < m_Picture.height)
            m_Picture.pixels[static_cast<std::size_t>(y) * m_Picture.width + x] = colour;
    }

    void Rect(int left, int top, int width, int height, std::uint32_t colour) {
        for (int y = std::max(top, 0); y < std::min(top + height, m_Picture.height); ++y)
            for (int x = std::max(left, 0); x < std::min(left + width, m_Picture.width); ++x)
                Set(x, y, colour);
    }

    void Gradient(int left, int top, int width, int height, std::uint32_t from, std::uint32_t to) {
        // Shading follows the full rectangle, even where Rect clips its rows. From 0 to 255 over
        // four rows a channel takes 0, 85, 170, 255; a single row takes the top colour, which also
        // avoids dividing by zero.
        for (int row = 0; row < height; ++row) {
            std::uint32_t colour = 0;
            for (int shift = 0; shift <= 24; shift += 8) {
                const int a = static_cast<int>((from >> shift) & 0xFF);
                const int b = static_cast<int>((to >> shift) & 0xFF);
                const int channel = height > 1 ? a + (b - a) * row / (height - 1) : a;
                colour |= static_cast<std::uint32_t>(channel) << shift;
            }
            Rect(left, top + row, width, 1, colour);
        }
    }

    // Pixel centres (x + 1/2, y + 1/2) inside the ellipse, in whole numbers:
    // (2x + 1 - 2cx)^2 ry^2 + (2y + 1 - 2cy)^2 rx^2 <= 4 rx^2 ry^2.
    void Ellipse(int cx, int cy, int rx, int ry, std::uint32_t colour) {
        // Sixty-four bits are needed because radii of only 200 already make the right side
        // 6,400,000,000. A radius of 1 in both directions fills the 2 by 2 pixels around the point
        // (cx, cy).
        const std::int64_t rx2 = std::int64_t{rx} * rx, ry2 = std::int64_t{ry} * ry;
        for (int y = std::max(cy - ry, 0); y < std::min(cy + ry + 1, m_Picture.height); ++y)
            for (int x = std::max(cx - rx, 0); x < std::min(cx + rx + 1, m_Picture.width); ++x) {
                const std::int64_t dx = 2 * (std::int64_t{x} - cx) + 1, dy = 2 * (std::int64_t{y} - cy) + 1;
                if (dx * dx * ry2 + dy * dy * rx2 <= 4 * rx2 * ry2)
                    Set(x, y, colour);
            }
    }

    // Even-odd rule at pixel centres, with whole-number edge tests: a centre
    // (x + 1/2, y + 1/2) is left of an edge crossing its row when
    // (2x + 1 - 2x1)(y2 - y1) < (2y + 1 - 2y1)(x2 - x1) for y2 > y1.
    void Polygon(const std::vector<std::pair<int, int>> &corners, std::uint32_t colour) {
        // Needs at least one corner; Draw passes three or more. The bottom row is left out since
        // Inside counts an edge only for rows above its lower end.
        int top = corners[0].second, bottom = top;
        for (const auto &corner : corners) {
            top = std::min(top, corner.second);
            bottom = std::max(bottom, corner.second);
        }
        for (int y = std::max(top, 0); y < std::min(bottom, m_Picture.height); ++y)
            for (int x = 0; x < m_Picture.width; ++x)
                if (Inside(corners, x, y))
                    Set(x, y, colour);
    }

    void Noise(int amount) {
        // The seed restarts at 1 for each call and the numbers are used in pixel order, so equal
        // pictures get equal noise. An amount of 2 gives remainders 0 to 4, hence offsets -2 to 2.
        // The upper bits are used because the low bits of such a generator repeat quickly.
        std::uint32_t state = 1;
        for (std::uint32_t &pixel : m_Picture.pixels) {
            std::uint32_t out = pixel & 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                state = state * 1103515245u + 12345u;
                const int offset = static_cast<int>((state >> 16) % (2 * amount + 1)) - amount;
                const int channel = std::clamp(static_cast<int>((pixel >> shift) & 0xFF) + offset, 0, 255);
                out |= static_cast<std::uint32_t>(channel) << shift;
            }
            pixel = out;
        }
    }

private:
    // Flips the answer for each edge to the right of the pixel centre; an odd number of crossings
    // means inside. Starting j at the last corner closes the outline.
    static bool Inside(const std::vector<std::pair<int, int>> &corners, int x, int y) {
        bool inside = false;
        for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            auto [x1, y1] = corners[j];
            auto [x2, y2] = corners[i];
            // Ordering the ends downward keeps y2 - y1 positive, which the direction of the
            // comparison below relies on; level edges fail the range test and drop out.
            if (y1 > y2) {
                std::swap(x1, x2);
                std::swap(y1, y2);
            }
            // The row's centre lies in [y1, y2): each edge counts once at a shared corner.
            if (!(2 * y1 <= 2 * y + 1 && 2 * y + 1 < 2 * y2))
                continue;
            // For an edge from (4, 0) to (4, 2) and row 0, column 3 gives -2 < 0 and counts,
            // column 4 gives 2 and does not.
            const std::int64_t lhs = (2 * std::int64_t{x} + 1 - 2 * x1) * (y2 - y1);
            const std::int64_t rhs = (2 * std::int64_t{y} + 1 - 2 * y1) * std::int64_t{x2 - x1};
            if (lhs < rhs)
                inside = !inside;
        }
        return inside;
    }

    Picture &m_Picture;
};

// A comment starts at a '#' that begins the line or stands before a blank or
// the line's end; a '#' before a digit or letter starts a colour.
std::string WithoutComment(const std::string &line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '#')
        return {};
    // In "rect 0 0 4 4 #FF0000 # red" the first '#' is followed by F and stays, the second is cut.
    // The command is not known yet, so the words of a text command are cut the same way.
    for (std::size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1))
        if (at + 1 == line.size() || line[at + 1] == ' ' || line[at + 1] == '\t' || line[at + 1] == '\r')
            return line.substr(0, at);
    return line;
}

bool ReadInts(std::istringstream &words, std::vector<int> &values, std::size_t count) {
    // Reading 4x yields 4 and leaves x in the stream, where the next read or AtEnd refuses it.
    values.resize(count);
    for (int &value : values)
        if (!(words >> value) || std::abs(value) > 4 * kMaxSide)
            return false;
    return true;
}

std::optional<std::uint32_t> ReadColour(std::istringstream &words) {
    std::string text;
    if (!(words >> text))
        return std::nullopt;
    return ParseColour(text);
}

bool AtEnd(std::istringstream &words) {
    std::string rest;
    return !(words >> rest);
}

// text X Y SIZE COLOUR FACE WORDS...: the rest of the line after the face,
// one blank after it skipped, is the text.
std::string DrawTextCommand(const std::string &command, std::istringstream &words, Picture &picture) {
    std::vector<int> v;
    TextRun run;
    auto colour = ReadInts(words, v, 3) ? ReadColour(words) : std::nullopt;
    if (!colour || !(words >> run.face) || v[2] < 4 || v[2] > 256)
        return "expected " + command + " X Y SIZE COLOUR FACE TEXT (SIZE 4..256)";
    std::getline(words, run.text);
    if (!run.text.empty() && run.text.front() == ' ')
        run.text.erase(0, 1);
    while (!run.text.empty() && (run.text.back() == ' ' || run.text.back() == '\r'))
        run.text.pop_back();
    if (run.text.empty())
        return "expected " + command + " X Y SIZE COLOUR FACE TEXT: the text is missing";
    run.x = v[0];
    run.baseline = v[1];
    run.size = v[2];
    run.colour = *colour;
    run.align = command == "ctext" ? TextAlign::Centre : TextAlign::Left;
    return DrawText(run, picture);
}

// One command; an empty message means it was drawn.
std::string Draw(const std::string &command, std::istringstream &words, Picture &picture) {
    // Each branch reads and checks its whole line before it paints, so a refused command changes
    // no pixel.
    Canvas canvas(picture);
    std::vector<int> v;
    if (command == "size")
        return "size comes once, first";
    if (command == "fill") {
        auto colour = ReadColour(words);
        if (!colour || !AtEnd(words))
            return "expected fill COLOUR";
        std::fill(picture.pixels.begin(), picture.pixels.end(), *colour);
    } else if (command == "rect" || command == "ellipse") {
        auto colour = ReadInts(words, v, 4) ? ReadColour(words) : std::nullopt;
        const int least = command == "rect" ? 0 : 1;
        if (!colour || !AtEnd(words) || v[2] < least || v[3] < least)
            return command == "rect" ? "expected rect X Y W H COLOUR"
                                     : "expected ellipse CX CY RX RY COLOUR (RX, RY 1 or more)";
        if (command == "rect")
            canvas.Rect(v[0], v[1], v[2], v[3], *colour);
        else
            canvas.Ellipse(v[0], v[1], v[2], v[3], *colour);
    } else if (command == "gradient") {
        auto from = ReadInts(words, v, 4) ? ReadColour(words) : std::nullopt;
        auto to = from ? ReadColour(words) : std::nullopt;
        if (!to || !AtEnd(words) || v[2] < 0 || v[3] < 0)
            return "expected gradient X Y W H TOP BOTTOM";
        canvas.Gradient(v[0], v[1], v[2], v[3], *from, *to);
    } else if (command == "polygon") {
        auto colour = ReadColour(words);
        std::vector<int> numbers;
        std::string word;
        while (words >> word) {
            int value = 0;
            auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
            if (error != std::errc() || end != word.data() + word.size() || std::abs(value) > 4 * kMaxSide)
                return "polygon corners are whole numbers";
            numbers.push_back(value);
        }
        // Six numbers are the three corners of the smallest polygon and 512 are 256 corners; an
        // odd count would leave an X without its Y.
        if (!colour || numbers.size() < 6 || numbers.size() % 2 != 0 || numbers.size() > 512)
            return "expected polygon COLOUR and three to 256 X Y corners";
        std::vector<std::pair<int, int>> corners;
        for (std::size_t i = 0; i < numbers.size(); i += 2)
            corners.emplace_back(numbers[i], numbers[i + 1]);
        canvas.Polygon(corners, *colour);
    } else if (command == "text" || command == "ctext") {
        return DrawTextCommand(command, words, picture);
    } else if (command == "noise") {
        if (!ReadInts(words, v, 1) || !AtEnd(words) || v[0] < 0 || v[0] > kMaxNoise)
            return "expected noise AMOUNT (0..64)";
        canvas.Noise(v[0]);
    } else {
        return "unknown command '" + command + "'";
    }
    return {};
}

} // namespace

bool DrawPictureSource(std::string_view source, Picture &picture, SourceError &error) {
    picture = {};
    std::istringstream lines{std::string(source)};
    std::string line;
    // Blank and comment lines are counted too, so the number matches the line in a text editor.
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(WithoutComment(line));
        std::string command;
        if (!(words >> command))
            continue;
        std::string message;
        // A width of 0 doubles as the mark that no size has been accepted yet; sizes start at 1,
        // so it cannot return once set.
        if (picture.width == 0) {
            std::vector<int> size;
            if (command != "size" || !ReadInts(words, size, 2) || !AtEnd(words) || size[0] < 1 ||
                size[1] < 1 || size[0] > kMaxSide || size[1] > kMaxSide)
                message = "expected size W H (1..4096) first";
            else
                picture = {size[0], size[1], std::vector<std::uint32_t>(std::size_t(size[0]) * size[1], 0)};
        } else {
            message = Draw(command, words, picture);
        }
        if (!message.empty()) {
            error = {number, message};
            picture = {};
            return false;
        }
    }
    if (picture.width == 0) {
        error = {0, "no size given"};
        return false;
    }
    return true;
}

std::vector<std::uint8_t> EncodeTga(const Picture &picture) {
    // Sides are stored low byte first: a width of 640, 0x0280, becomes 0x80, 0x02.
    std::vector<std::uint8_t> out(18, 0);
    out[2] = 2; // uncompressed true colour
    out[12] = static_cast<std::uint8_t>(picture.width & 0xFF);
    out[13] = static_cast<std::uint8_t>(picture.width >> 8);
    out[14] = static_cast<std::uint8_t>(picture.height & 0xFF);
    out[15] = static_cast<std::uint8_t>(picture.height >> 8);
    out[16] = 32;
    out[17] = 0x28; // 8 alpha bits, first row at the top
    out.reserve(out.size() + picture.pixels.size() * 4);
    // Shifting fixes the byte order whatever the machine: 0xFF102030 is written as 30 20 10 FF.
    for (std::uint32_t pixel : picture.pixels)
        for (int shift : {0, 8, 16, 24}) // blue, green, red, alpha
            out.push_back(static_cast<std::uint8_t>(pixel >> shift));
    return out;
}

} // namespace art
