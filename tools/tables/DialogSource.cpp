/*
 * Turns the text of one dialogue into the bytes of a dialogue file. ParseDialogSource() feeds each
 * record line to a parser object, which splits it into fields, swaps names for rows of the global
 * lists and stores the result. No bytes are made until Finish() runs after the last line was
 * accepted. Records nest by position: a case joins the last concept, a condition or reaction joins
 * the last case. The first error stops the run; the line reader adds its line number, except for
 * errors found by Finish(), which sets the number itself.
 */
#include "tools/tables/DialogSource.h"

#include "tools/tables/DialogFileWriter.h"
#include "tools/tables/SourceLines.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace tables {

namespace {

// Condition kinds that take no operands. They share the first slot of a condition with the
// positive codes that Condition() stores, so their negative values must stay distinct from those.
constexpr std::int32_t kAlways = -1, kPrologue = -2, kEpilogue = -3;
constexpr std::size_t kTextIdMax = 23;

// Folds only the letters A to Z, independent of the locale; other bytes, such as those of accented
// letters, must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The row is the position in the list, counted from 0, so the lists must keep their order. With
// duplicate names the first one wins. nameOf lets one search serve both plain strings and records
// with a name.
template <typename Names, typename NameOf>
std::optional<std::int32_t> RowOf(const Names &names, std::string_view name, NameOf nameOf) {
    for (std::size_t row = 0; row < names.size(); ++row)
        if (SameName(nameOf(names[row]), name))
            return static_cast<std::int32_t>(row);
    return std::nullopt;
}

// One case as read so far. Empty conditions are allowed and written as kAlways; empty reactions
// are refused in Finish().
struct SCase {
    std::vector<std::array<std::int32_t, 4>> conditions; // kind, a, b, negate
    std::vector<std::array<std::int32_t, 3>> reactions;  // type, a, b
    // Kept because a missing reaction is noticed only at the end, when the line reader can no
    // longer supply the number.
    int sourceLine = 0;
};

struct SConcept {
    std::int32_t row = 0;
    std::vector<SCase> cases;
};

// Collects the records of one source. It keeps a reference to the global lists, which must outlive
// it and stay unchanged while rows are being looked up.
class CDialogParser {
public:
    explicit CDialogParser(const GlobalListsFile &globals) : m_Globals(globals) {}

    // Checks run from the outermost rule inwards, so that the handlers can rely on them: past the
    // character check m_Character is set, and past the case check both back() calls in Condition()
    // and Reaction() have an element. The record words are compared with exact letter case, unlike
    // the names they take.
    bool Line(std::string_view line, int number, std::string &message) {
        if (!SplitFields(line, m_Fields, message))
            return false;
        // The line reader skips blank lines, so a successful split leaves at least one field here.
        const std::string &kind = m_Fields[0];
        if (kind == "character")
            return Character(message);
        if (!m_Character) {
            message = "the dialogue's character must come first";
            return false;
        }
        if (kind == "concept")
            return Concept(message);
        if (kind == "line")
            return DialogLine(message);
        if (!m_Lines.empty()) {
            message = "'" + kind + "' after the lines: concepts come first";
            return false;
        }
        if (kind == "case")
            return Case(number, message);
        if (m_Concepts.empty() || m_Concepts.back().cases.empty()) {
            message = "'" + kind + "' outside a case";
            return false;
        }
        if (kind == "when")
            return Condition(message);
        // Whatever word is left is taken for a reaction; Reaction() reports it if it is unknown.
        return Reaction(message);
    }

    // Writes the concepts in source order, then the lines. The bytes are handed over in the last
    // step, so a failure halfway leaves the caller's vector untouched.
    bool Finish(std::vector<std::uint8_t> &bytes, SourceError &error) const {
        if (!m_Character) {
            error = {0, "no character given"};
            return false;
        }
        DialogFileWriter file(*m_Character);
        for (const SConcept &conceptRecord : m_Concepts) {
            file.Concept(conceptRecord.row);
            for (const SCase &each : conceptRecord.cases) {
                // A case stays open for reactions until the next case, concept or line, so this
                // can't be judged while reading it.
                if (each.reactions.empty()) {
                    error = {each.sourceLine, "a case needs at least one reaction"};
                    return false;
                }
                // A case without a test always holds.
                if (each.conditions.empty())
                    file.Condition(kAlways);
                for (const auto &[kind, a, b, negate] : each.conditions)
                    file.Condition(kind, a, b, static_cast<std::uint8_t>(negate));
                for (const auto &[type, a, b] : each.reactions)
                    file.Reaction(type, a, b);
            }
        }
        file.EndConcepts();
        // The map yields the lines by ascending id, not in source order: ids given as 7, 3, 5 are
        // written as 3, 5, 7.
        for (const auto &[id, line] : m_Lines)
            file.Line(line);
        bytes = file.End().Bytes();
        return true;
    }

private:
    // Counts the fields after the record word and demands an exact match: "idle A B" has three
    // fields and passes with a count of 2. Callers run it before they index m_Fields, which keeps
    // those accesses in range.
    bool Expect(std::size_t count, std::string &message) const {
        if (m_Fields.size() - 1 == count)
            return true;
        message = "'" + m_Fields[0] + "' takes " + std::to_string(count) + " fields";
        return false;
    }

    // On failure the value is left as it was and the message quotes the text.
    bool Int(const std::string &text, std::int32_t &value, std::string &message) const {
        std::optional<std::int32_t> parsed = ParseInt(text);
        if (!parsed) {
            message = "'" + text + "' is not a 32-bit integer";
            return false;
        }
        value = *parsed;
        return true;
    }

    // The row of a name in one of the tables, or a message naming the table.
    template <typename Names, typename NameOf>
    bool Row(const Names &names, NameOf nameOf, const std::string &name, const char *what, std::int32_t &row,
             std::string &message) const {
        std::optional<std::int32_t> found = RowOf(names, name, nameOf);
        if (!found) {
            message = std::string("no ") + what + " '" + name + "' in the global lists";
            return false;
        }
        row = *found;
        return true;
    }

    // Picks the list by a table word that comes from this parser's own code, not from the source.
    // Anything not matched by a branch falls through to the concept search, so a new table needs
    // its own branch before that point.
    bool Named(const std::string &table, const std::string &name, std::int32_t &row,
               std::string &message) const {
        // The explicit reference return types avoid copying a string for every row compared.
        const auto plain = [](const std::string &text) -> const std::string & { return text; };
        const auto named = [](const auto &record) -> const std::string & { return record.name; };
        if (table == "item")
            return Row(m_Globals.items, named, name, "item", row, message);
        if (table == "gamestate")
            return Row(m_Globals.gameStates, plain, name, "game state", row, message);
        if (table == "cinematic")
            return Row(m_Globals.cinematics, named, name, "cinematic", row, message);
        if (table == "character")
            return Row(m_Globals.characters, named, name, "character", row, message);
        if (table == "dialog")
            return Row(m_Globals.dialogs, named, name, "dialog", row, message);
        if (table == "expression")
            return Row(m_Globals.expressions, plain, name, "expression", row, message);
        if (table == "scene") {
            // Scenes are addressed by number; it must be a listed one.
            if (!Int(name, row, message))
                return false;
            for (const GlobalListsFile::Scene &scene : m_Globals.scenes)
                if (scene.number == row)
                    return true;
            message = "no scene " + name + " in the global lists";
            return false;
        }
        // A concept: its own row, whichever dialogue lists it.
        for (const GlobalListsFile::Dialog &dialog : m_Globals.dialogs)
            for (const GlobalListsFile::Concept &conceptRecord : dialog.concepts)
                if (SameName(conceptRecord.id, name)) {
                    // Concepts carry their row with them, as the global lists may number them
                    // explicitly; their position in the dialogue's list would be the wrong value.
                    row = conceptRecord.row;
                    return true;
                }
        message = "no concept '" + name + "' in the global lists";
        return false;
    }

    // The AnimDialogArray row of a character's dialogue animation: the
    // animations of every character in order, one row each.
    bool AnimRow(std::int32_t character, const std::string &name, std::int32_t &row,
                 std::string &message) const {
        // Counts the animations of the characters before this one. If character 0 has 3 and
        // character 1 has 2, the second animation of character 1 is row 3 + 1 = 4. The character
        // must be a valid row, as it is when it comes from Named().
        std::int32_t first = 0;
        for (std::int32_t i = 0; i < character; ++i)
            first +=
                static_cast<std::int32_t>(m_Globals.characters[static_cast<std::size_t>(i)].anims.size());
        const auto &anims = m_Globals.characters[static_cast<std::size_t>(character)].anims;
        std::optional<std::int32_t> found =
            RowOf(anims, name, [](const auto &anim) -> const std::string & { return anim.name; });
        if (!found) {
            message = "no dialogue animation '" + name + "' of " +
                      m_Globals.characters[static_cast<std::size_t>(character)].name;
            return false;
        }
        row = first + *found;
        return true;
    }

    bool Character(std::string &message) {
        if (m_Character) {
            message = "the character is given twice";
            return false;
        }
        std::int32_t row = 0;
        if (!Expect(1, message) || !Named("character", m_Fields[1], row, message))
            return false;
        // Set only once the name has been resolved, since a filled m_Character is what lets the
        // other records through.
        m_Character = row;
        return true;
    }

    bool Concept(std::string &message) {
        // Repeated here because Line() sends concepts on before its own check for earlier lines.
        if (!m_Lines.empty()) {
            message = "a concept after the lines: concepts come first";
            return false;
        }
        SConcept conceptRecord;
        if (!Expect(1, message) || !Named("concept", m_Fields[1], conceptRecord.row, message))
            return false;
        m_Concepts.push_back(std::move(conceptRecord));
        return true;
    }

    bool Case(int number, std::string &message) {
        if (m_Concepts.empty()) {
            message = "a case before any concept";
            return false;
        }
        SCase each;
        each.sourceLine = number;
        // Expect() takes one exact count, so the optional field is checked by hand.
        if (m_Fields.size() > 2) {
            message = "'case' takes at most 1 field";
            return false;
        }
        if (m_Fields.size() == 2) {
            if (m_Fields[1] != "prologue" && m_Fields[1] != "epilogue") {
                message = "a case is plain, prologue or epilogue, not '" + m_Fields[1] + "'";
                return false;
            }
            // The marker is stored as an ordinary first condition. Any "when" that follows is
            // added after it, and Finish() then writes no kAlways for this case.
            each.conditions.push_back({m_Fields[1] == "prologue" ? kPrologue : kEpilogue, 0, 0, 0});
        }
        m_Concepts.back().cases.push_back(std::move(each));
        return true;
    }

    bool Condition(std::string &message) {
        // Maps each test word to its condition code and to the table word that Named() needs for
        // the operand. "state" is missing because it takes a comparison and a value as well.
        static const std::map<std::string, std::pair<std::int32_t, const char *>> kTests = {
            {"carries", {100, "item"}}, {"visited", {101, "scene"}},    {"talked", {105, "dialog"}},
            {"said", {106, "concept"}}, {"played", {107, "cinematic"}},
        };
        if (!m_Concepts.back().cases.back().reactions.empty()) {
            message = "a condition after the case's reactions";
            return false;
        }
        // Index of the test word: 1, or 2 after "not". The subtraction below can't wrap, as the
        // index moves on only when the "not" field exists.
        std::size_t at = 1;
        const bool negate = m_Fields.size() > at && m_Fields[at] == "not";
        at += negate ? 1 : 0;
        std::array<std::int32_t, 4> condition{0, 0, 0, negate ? 1 : 0};
        const std::size_t left = m_Fields.size() - at;
        // The count is tested first, so the indexing is in range. "when not state DOOR > 3" has
        // six fields: at is 2, left is 4, and with DOOR in row 7 the result is {103, 7, 3, 1}.
        if (left == 4 && m_Fields[at] == "state") {
            static const std::map<std::string, std::int32_t> kCompare = {{"=", 102}, {">", 103}, {"<", 104}};
            auto compare = kCompare.find(m_Fields[at + 2]);
            if (compare == kCompare.end()) {
                message = "a state is compared by =, > or <, not '" + m_Fields[at + 2] + "'";
                return false;
            }
            condition[0] = compare->second;
            if (!Named("gamestate", m_Fields[at + 1], condition[1], message) ||
                !Int(m_Fields[at + 3], condition[2], message))
                return false;
        } else if (left == 2 && kTests.contains(m_Fields[at])) {
            const auto &[kind, table] = kTests.at(m_Fields[at]);
            condition[0] = kind;
            if (!Named(table, m_Fields[at + 1], condition[1], message))
                return false;
        } else {
            message = "not a condition: 'when [not] carries|visited|talked|said|played NAME' or "
                      "'when [not] state NAME =|>|< VALUE'";
            return false;
        }
        m_Concepts.back().cases.back().conditions.push_back(condition);
        return true;
    }

    // Handles the reactions without fields and "idle" by hand and the rest through a table. A
    // reaction is appended only after all its fields were accepted, so the order of the source is
    // kept.
    bool Reaction(std::string &message) {
        struct SReactionKind {
            std::int32_t type;
            const char *table;  // what the first field names, null for a number
            bool secondIsValue; // a number follows
        };
        static const std::map<std::string, SReactionKind> kReactions = {
            {"give", {200, "item", false}},           {"take", {201, "item", false}},
            {"activate", {202, "concept", false}},    {"done", {203, "concept", false}},
            {"set", {204, "gamestate", true}},        {"add", {205, "gamestate", true}},
            {"say", {206, nullptr, false}},           {"wait", {207, nullptr, false}},
            {"cinematic", {211, "cinematic", false}}, {"or", {213, "gamestate", true}},
            {"random", {214, "gamestate", false}},
        };
        SCase &each = m_Concepts.back().cases.back();
        const std::string &kind = m_Fields[0];
        if (kind == "end" || kind == "close") {
            if (!Expect(0, message))
                return false;
            each.reactions.push_back({kind == "end" ? 209 : 215, 0, 0});
            return true;
        }
        // Kept out of the table because the second field can't be looked up until the first has
        // given the character whose animations are searched.
        if (kind == "idle") {
            std::int32_t character = 0, anim = 0;
            if (!Expect(2, message) || !Named("character", m_Fields[1], character, message) ||
                !AnimRow(character, m_Fields[2], anim, message))
                return false;
            each.reactions.push_back({216, character, anim});
            return true;
        }
        auto found = kReactions.find(kind);
        if (found == kReactions.end()) {
            message = "unknown record or reaction '" + kind + "'";
            return false;
        }
        const SReactionKind &reaction = found->second;
        // The last slot stays 0 for kinds without a value. "add GOLD 5" with GOLD in row 2 becomes
        // {205, 2, 5}, while "wait 15" becomes {207, 15, 0}.
        std::array<std::int32_t, 3> record{reaction.type, 0, 0};
        if (!Expect(reaction.secondIsValue ? 2 : 1, message))
            return false;
        const bool first = reaction.table ? Named(reaction.table, m_Fields[1], record[1], message)
                                          : Int(m_Fields[1], record[1], message);
        if (!first || (reaction.secondIsValue && !Int(m_Fields[2], record[2], message)))
            return false;
        each.reactions.push_back(record);
        return true;
    }

    // Stores the line only when all its fields and options were accepted. Ids must be unique, but
    // they may come in any order and leave gaps.
    bool DialogLine(std::string &message) {
        if (m_Fields.size() < 4) {
            message = "'line' takes an id, a speaker, a text id and options";
            return false;
        }
        DialogLineRecord line;
        if (!Int(m_Fields[1], line.id, message))
            return false;
        if (m_Lines.contains(line.id)) {
            message = "line " + m_Fields[1] + " is given twice";
            return false;
        }
        static const std::map<std::string, std::int32_t> kSpeakers = {
            {"heroine", 300}, {"character", 301}, {"silent", 302}};
        auto speaker = kSpeakers.find(m_Fields[2]);
        if (speaker == kSpeakers.end()) {
            message = "a line's speaker is heroine, character or silent, not '" + m_Fields[2] + "'";
            return false;
        }
        line.speaker = speaker->second;
        // The limit counts bytes, so a character stored in several bytes uses up more than one.
        if (m_Fields[3].size() > kTextIdMax) {
            message = "text id '" + m_Fields[3] + "' is longer than 23 characters";
            return false;
        }
        line.stringId = m_Fields[3];
        for (std::size_t i = 4; i < m_Fields.size(); ++i)
            if (!LineOption(m_Fields[i], line, message))
                return false;
        m_Lines.emplace(line.id, std::move(line));
        return true;
    }

    // Splits KEY=VALUE at the first '=', so the value may contain more of them. A quote counts
    // only at the start of a field, so a value with blanks needs the whole option quoted:
    // "anim=look around".
    bool LineOption(const std::string &field, DialogLineRecord &line, std::string &message) const {
        const std::size_t equals = field.find('=');
        const std::string key = field.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : field.substr(equals + 1);
        std::int32_t heroine = 0;
        if (key == "heroine_anim") {
            // The heroine is found by this fixed name, so the option works only with global lists
            // that contain such a character.
            if (!Named("character", "nirel", heroine, message))
                return false;
            return AnimRow(heroine, value, line.heroineAnim, message);
        }
        // Line() admits no line record before the character is known, so the dereference has a
        // value.
        if (key == "anim")
            return AnimRow(*m_Character, value, line.characterAnim, message);
        if (key == "heroine_face")
            return Named("expression", value, line.heroineExpression, message);
        if (key == "face")
            return Named("expression", value, line.characterExpression, message);
        // Built anew on each call, because it holds pointers into the line being read; a static
        // map would keep pointing into the first one.
        const std::map<std::string, std::int32_t *> numbers = {{"scene", &line.scene},
                                                               {"extra", &line.extraTime},
                                                               {"heroine_frame", &line.heroineFrame},
                                                               {"frame", &line.characterFrame}};
        auto number = numbers.find(key);
        // A missing '=' is caught here for the numeric keys, where the key alone would otherwise
        // match.
        if (number == numbers.end() || equals == std::string::npos) {
            message = "unknown line option '" + field + "'";
            return false;
        }
        return Int(value, *number->second, message);
    }

    const GlobalListsFile &m_Globals;
    // The fields of the current line, overwritten by the next one; anything to be kept is copied
    // out or turned into a row.
    std::vector<std::string> m_Fields;
    std::optional<std::int32_t> m_Character;
    // The last concept and its last case are the ones still being filled.
    std::vector<SConcept> m_Concepts;
    std::map<std::int32_t, DialogLineRecord> m_Lines;
};

} // namespace

// On failure bytes is empty: it is cleared first and filled only at the end of a successful
// Finish().
bool ParseDialogSource(std::string_view source, const GlobalListsFile &globals,
                       std::vector<std::uint8_t> &bytes, SourceError &error) {
    bytes.clear();
    CDialogParser parser(globals);
    if (!ForEachLine(source, error, [&](std::string_view line, int number) {
            return parser.Line(line, number, error.message);
        }))
        return false;
    return parser.Finish(bytes, error);
}

} // namespace tables
