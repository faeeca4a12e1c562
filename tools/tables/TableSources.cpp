/*
 * Reads the text sources of the global lists and of the string table, and encodes both as the
 * bytes of their binary files. Parsing and encoding are separate steps joined by plain data: a
 * parser fills a GlobalListsFile or a list of StringEntry, and the matching encoder writes that
 * out without checking it again. The parsers therefore enforce what the formats need, such as
 * names that fit their fields and texts without zero bytes. List order carries meaning, since
 * scenes and dialogue files refer to entries by position.
 */
#include "tools/tables/TableSources.h"
#include "tools/tables/SourceLines.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

namespace tables {

namespace {

// The whole text must be used up, so "1.5m" is refused, while "1.5" and "15e-1" give the same
// value.
std::optional<float> ParseFloat(const std::string &text) {
    float value = 0.0f;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Adds each accepted record straight to the caller's file. After an error the records of the
// earlier lines are still in it, so the result counts only when every line succeeded.
class CGlobalListsParser {
public:
    explicit CGlobalListsParser(GlobalListsFile &file) : m_File(file) {}

    bool Line(std::string_view line, std::string &message) {
        if (!SplitFields(line, m_Fields, message))
            return false;
        const std::string &kind = m_Fields[0];
        if (kind == "version")
            return Expect(1, message) && Int(1, m_File.version, message);
        // push_back() returns nothing, so the comma expression supplies the true that ends the
        // chain. The && order matters: the count is checked before a field is indexed.
        if (kind == "expression")
            return Expect(1, message) && Name(1, message) &&
                   (m_File.expressions.push_back(m_Fields[1]), true);
        if (kind == "area")
            return Expect(1, message) && Name(1, message) && (m_File.areas.push_back(m_Fields[1]), true);
        if (kind == "gamestate")
            return Expect(1, message) && Name(1, message) && (m_File.gameStates.push_back(m_Fields[1]), true);
        if (kind == "item" || kind == "cinematic") {
            // The record is built before the field count is checked, hence the guard on the name.
            GlobalListsFile::NamedValue record{m_Fields.size() > 1 ? m_Fields[1] : "", 0};
            if (!Expect(2, message) || !Name(1, message) || !Int(2, record.value, message))
                return false;
            (kind == "item" ? m_File.items : m_File.cinematics).push_back(record);
            return true;
        }
        if (kind == "scene")
            return Scene(message);
        if (kind == "character") {
            GlobalListsFile::Character character;
            if (!Expect(4, message) || !Name(1, message) || !Byte(2, character.red, message) ||
                !Byte(3, character.green, message) || !Byte(4, character.blue, message))
                return false;
            character.name = m_Fields[1];
            m_File.characters.push_back(std::move(character));
            return true;
        }
        // Belongs to the last character read, so moving an anim line below another character
        // changes its owner and the rows of the animations after it.
        if (kind == "anim") {
            GlobalListsFile::Anim anim;
            if (!Expect(2, message) || !Name(1, message) || !Int(2, anim.loop, message))
                return false;
            if (m_File.characters.empty()) {
                message = "anim before any character";
                return false;
            }
            anim.name = m_Fields[1];
            m_File.characters.back().anims.push_back(std::move(anim));
            return true;
        }
        if (kind == "dialog") {
            if (!Expect(1, message) || !Name(1, message))
                return false;
            m_File.dialogs.push_back({m_Fields[1], {}});
            return true;
        }
        if (kind == "concept")
            return Concept(message);
        message = "unknown record kind '" + kind + "'";
        return false;
    }

private:
    // With max left at 0 exactly min fields are required, because the larger of the two is the
    // upper bound; Expect(1, message, 2) accepts one or two. The record word itself isn't counted.
    bool Expect(std::size_t min, std::string &message, std::size_t max = 0) {
        std::size_t given = m_Fields.size() - 1;
        if (given < min || given > std::max(min, max)) {
            message = "'" + m_Fields[0] + "' takes " + std::to_string(min) +
                      (max > min ? " to " + std::to_string(max) : std::string()) + " fields";
            return false;
        }
        return true;
    }

    bool Name(std::size_t index, std::string &message) {
        // Equal to the field size is already too long: PutName() needs one byte for the closing
        // zero.
        if (m_Fields[index].size() >= kGlobalListsNameSize) {
            message = "name '" + m_Fields[index] + "' is longer than 23 characters";
            return false;
        }
        // A zero inside the name would look like its end, as the field is padded with zeros.
        if (m_Fields[index].find('\0') != std::string::npos) {
            message = "name holds a zero byte";
            return false;
        }
        return true;
    }

    bool Int(std::size_t index, std::int32_t &value, std::string &message) {
        std::optional<std::int32_t> parsed = ParseInt(m_Fields[index]);
        if (!parsed) {
            message = "'" + m_Fields[index] + "' is not a 32-bit integer";
            return false;
        }
        value = *parsed;
        return true;
    }

    bool Byte(std::size_t index, std::uint8_t &value, std::string &message) {
        // Read at full width first, since a direct cast would turn 256 into 0 and -1 into 255.
        std::int32_t wide = 0;
        if (!Int(index, wide, message))
            return false;
        if (wide < 0 || wide > 255) {
            message = "'" + m_Fields[index] + "' is not between 0 and 255";
            return false;
        }
        value = static_cast<std::uint8_t>(wide);
        return true;
    }

    // The area may be given as a row number or by name. A field that reads as an integer is taken
    // as the row, so an area whose name is a number can't be reached by name.
    bool Scene(std::string &message) {
        GlobalListsFile::Scene scene;
        if (!Expect(4, message) || !Int(1, scene.number, message) || !Int(2, scene.closeUp, message))
            return false;
        if (std::optional<std::int32_t> row = ParseInt(m_Fields[3])) {
            scene.areaRow = *row;
        } else {
            // Searches the areas read so far, so they must stand above the scenes that name them.
            // The match is exact, letter case included.
            auto found = std::find(m_File.areas.begin(), m_File.areas.end(), m_Fields[3]);
            if (found == m_File.areas.end()) {
                message = "no area '" + m_Fields[3] + "' listed before";
                return false;
            }
            scene.areaRow = static_cast<std::int32_t>(found - m_File.areas.begin());
        }
        std::optional<float> size = ParseFloat(m_Fields[4]);
        if (!size) {
            message = "'" + m_Fields[4] + "' is not a number";
            return false;
        }
        scene.cellSize = *size;
        m_File.scenes.push_back(scene);
        return true;
    }

    // A concept gets the row it names or, without one, the row after the highest used in any
    // dialog so far. The entries "A", "B 10", "C", "D 4", "E" get rows 0, 10, 11, 4 and 12.
    bool Concept(std::string &message) {
        GlobalListsFile::Concept conceptRecord;
        if (!Expect(1, message, 2) || !Name(1, message))
            return false;
        if (m_File.dialogs.empty()) {
            message = "concept before any dialog";
            return false;
        }
        conceptRecord.id = m_Fields[1];
        if (m_Fields.size() > 2) {
            if (!Int(2, conceptRecord.row, message))
                return false;
            if (conceptRecord.row < 0) {
                message = "negative concept row";
                return false;
            }
        } else {
            // Adding 1 to the largest value would be signed overflow, which is undefined.
            if (m_HighestConceptRow == std::numeric_limits<std::int32_t>::max()) {
                message = "no conceptRecord row left";
                return false;
            }
            conceptRecord.row = m_HighestConceptRow + 1;
        }
        // Taking the maximum keeps a low explicit row from pulling later automatic rows back onto
        // used ones.
        m_HighestConceptRow = std::max(m_HighestConceptRow, conceptRecord.row);
        m_File.dialogs.back().concepts.push_back(std::move(conceptRecord));
        return true;
    }

    GlobalListsFile &m_File;
    std::vector<std::string> m_Fields;
    // Starts at -1 so that the first automatic row is 0. It isn't reset between dialogs, as rows
    // are numbered across all of them.
    std::int32_t m_HighestConceptRow = -1;
};

// Returns -1 for anything that isn't a hex digit, which Unescape() uses as its test.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool Unescape(std::string_view text, std::string &out, std::string &message) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\0') {
            message = "text holds a zero byte";
            return false;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end gives '\0' here, which matches no escape and ends in the
        // error below.
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (next == 'n') {
            out += '\n';
            ++i;
        } else if (next == 't') {
            out += '\t';
            ++i;
        } else if (next == '\\') {
            out += '\\';
            ++i;
        } else if (next == 'x' && i + 3 < text.size() && HexDigit(text[i + 2]) >= 0 &&
                   HexDigit(text[i + 3]) >= 0) {
            // "\x41" gives 4 * 16 + 1 = 65, the letter A. The index then skips the three
            // characters after the backslash, and the loop steps past the backslash itself.
            int value = HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]);
            if (value == 0) {
                message = "\\x00 cannot stand in a text";
                return false;
            }
            out += static_cast<char>(value);
            i += 3;
        } else {
            message = "unknown escape in text (use \\\\ for a backslash)";
            return false;
        }
    }
    return true;
}

// Writes the lowest byte first on any machine: 0x01020304 becomes 04 03 02 01, and -1 becomes four
// FF bytes. The shift works on the unsigned form.
void PutInt32(std::vector<std::uint8_t> &out, std::int32_t value) {
    std::uint32_t raw = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(raw >> shift));
}

// Copies the bit pattern instead of converting the number: 1.0f is 0x3F800000 and is written as 00
// 00 80 3F. A cast to an integer would write 1.
void PutFloat(std::vector<std::uint8_t> &out, float value) {
    std::uint32_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    PutInt32(out, static_cast<std::int32_t>(raw));
}

// The name field: the name, its zero byte, zeros to the end of the field
// (a name too long for the field is cut so that its zero byte still fits).
void PutName(std::vector<std::uint8_t> &out, std::string_view name) {
    std::size_t length = std::min(name.size(), kGlobalListsNameSize - 1);
    out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length));
    out.insert(out.end(), kGlobalListsNameSize - length, 0);
}

void PutCount(std::vector<std::uint8_t> &out, std::size_t count) {
    PutInt32(out, static_cast<std::int32_t>(count));
}

} // namespace

// Starts from an empty file with the default version, which a "version" record may replace. Old
// contents must go first, because the parser appends to the lists.
bool ParseGlobalListsSource(std::string_view source, GlobalListsFile &file, SourceError &error) {
    file = GlobalListsFile{};
    file.version = kGlobalListsVersion;
    CGlobalListsParser parser(file);
    return ForEachLine(source, error,
                       [&](std::string_view line, int) { return parser.Line(line, error.message); });
}

bool ParseStringSource(std::string_view source, std::vector<StringEntry> &strings, SourceError &error) {
    strings.clear();
    return ForEachLine(source, error, [&](std::string_view line, int) {
        std::size_t start = line.find_first_not_of(" \t");
        // The line reader passes on no blank lines, so start is a valid position.
        line.remove_prefix(start);
        std::size_t stop = line.find_first_of(" \t");
        StringEntry entry;
        entry.id = std::string(line.substr(0, stop));
        if (entry.id.find('\0') != std::string::npos) {
            error.message = "id holds a zero byte";
            return false;
        }
        // Just one blank separates id and text; further blanks, trailing ones and quotes belong to
        // the text. With two blanks after the id, the text begins with a blank. An id alone gives
        // an empty text.
        std::string_view text = stop == std::string_view::npos ? std::string_view{} : line.substr(stop + 1);
        if (!Unescape(text, entry.text, error.message))
            return false;
        strings.push_back(std::move(entry));
        return true;
    });
}

// Each list is its count followed by its entries, with no separators or offsets, so the order of
// the lists and the width of every field are the format itself. Leaving out or swapping one write
// shifts everything after it.
std::vector<std::uint8_t> EncodeGlobalLists(const GlobalListsFile &file) {
    std::vector<std::uint8_t> out;
    PutInt32(out, file.version);
    for (const std::vector<std::string> *names : {&file.expressions, &file.areas}) {
        PutCount(out, names->size());
        for (const std::string &name : *names)
            PutName(out, name);
    }
    PutCount(out, file.items.size());
    for (const GlobalListsFile::NamedValue &item : file.items) {
        PutName(out, item.name);
        PutInt32(out, item.value);
    }
    PutCount(out, file.gameStates.size());
    for (const std::string &name : file.gameStates)
        PutName(out, name);
    PutCount(out, file.cinematics.size());
    for (const GlobalListsFile::NamedValue &cinematic : file.cinematics) {
        PutName(out, cinematic.name);
        PutInt32(out, cinematic.value);
    }
    PutCount(out, file.scenes.size());
    for (const GlobalListsFile::Scene &scene : file.scenes) {
        PutInt32(out, scene.number);
        PutInt32(out, scene.closeUp);
        PutInt32(out, scene.areaRow);
        PutInt32(out, scene.unused);
        PutFloat(out, scene.cellSize);
    }
    PutCount(out, file.characters.size());
    for (const GlobalListsFile::Character &character : file.characters) {
        PutName(out, character.name);
        // The colour is stored in the reverse of the source order: a character given as 10 20 30
        // is written as 30 20 10, followed by the unused byte.
        out.insert(out.end(), {character.blue, character.green, character.red, character.unused});
        PutCount(out, character.anims.size());
        for (const GlobalListsFile::Anim &anim : character.anims) {
            PutName(out, anim.name);
            PutInt32(out, anim.loop);
        }
    }
    PutCount(out, file.dialogs.size());
    for (const GlobalListsFile::Dialog &dialog : file.dialogs) {
        PutName(out, dialog.name);
        PutCount(out, dialog.concepts.size());
        for (const GlobalListsFile::Concept &conceptRecord : dialog.concepts) {
            PutName(out, conceptRecord.id);
            PutInt32(out, conceptRecord.row);
        }
    }
    return out;
}

// Writes id, zero, text, zero for each entry, without a count. The zeros are the only boundaries,
// which is why ParseStringSource() refuses them inside either part.
std::vector<std::uint8_t> EncodeStringFile(const std::vector<StringEntry> &strings) {
    std::vector<std::uint8_t> out;
    for (const StringEntry &entry : strings) {
        out.insert(out.end(), entry.id.begin(), entry.id.end());
        out.push_back(0);
        out.insert(out.end(), entry.text.begin(), entry.text.end());
        out.push_back(0);
    }
    return out;
}

} // namespace tables
