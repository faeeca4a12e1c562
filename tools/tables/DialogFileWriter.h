/*
 * Builds the file in memory by appending to one byte buffer, in exactly the order of the calls.
 * The constructor puts the character row first; each record method then writes its tag and its
 * fields, and returns the writer so that calls can be chained. Nothing checks the order or adds
 * the closing tag, so the caller must call End itself.
 */
#pragma once
// Writes dialogue files record by record, each with the tag that announces
// it: the tests' fixtures and maketables' dialogue sources both use it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tables {

struct DialogLineRecord {
    std::int32_t id = 0;
    std::int32_t speaker = 300;
    std::string stringId;
    std::int32_t scene = 0;
    std::int32_t heroineAnim = -1, heroineExpression = 0, heroineFrame = 0;
    std::int32_t characterAnim = -1, characterExpression = 0, characterFrame = 0;
    std::int32_t extraTime = 0;
};

class DialogFileWriter {
public:
    explicit DialogFileWriter(std::int32_t characterRow) { Int(characterRow); }

    DialogFileWriter &Int(std::int32_t value) {
        // Lowest byte first, whatever the machine: 300 becomes 2C 01 00 00 and -1 four FF bytes.
        for (int shift = 0; shift < 32; shift += 8)
            m_Bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
        return *this;
    }
    DialogFileWriter &Concept(std::int32_t row) { return Int(1).Int(row); }
    DialogFileWriter &Condition(std::int32_t kind, std::int32_t a = 0, std::int32_t b = 0,
                                std::uint8_t negate = 0) {
        Int(2).Int(kind).Int(a).Int(b);
        // A single byte, unlike the other fields, so a condition takes 17 bytes.
        m_Bytes.push_back(negate);
        return *this;
    }
    DialogFileWriter &Reaction(std::int32_t type, std::int32_t a = 0, std::int32_t b = 0) {
        return Int(3).Int(type).Int(a).Int(b);
    }
    DialogFileWriter &EndConcepts() { return Int(98); }
    DialogFileWriter &Line(const DialogLineRecord &line) {
        Int(4).Int(line.id).Int(line.speaker);
        // The id fills exactly 23 bytes, padded with zeros or cut. One of 23 bytes or more leaves
        // no closing zero. The whole record is 67 bytes.
        for (std::size_t i = 0; i < 23; ++i)
            m_Bytes.push_back(i < line.stringId.size() ? static_cast<std::uint8_t>(line.stringId[i]) : 0);
        return Int(line.scene)
            .Int(line.heroineAnim)
            .Int(line.heroineExpression)
            .Int(line.heroineFrame)
            .Int(line.characterAnim)
            .Int(line.characterExpression)
            .Int(line.characterFrame)
            .Int(line.extraTime);
    }
    DialogFileWriter &End() { return Int(99); }

    const std::vector<std::uint8_t> &Bytes() const { return m_Bytes; }
    // Copies by length, so zero bytes stay in the string.
    std::string Text() const { return std::string(m_Bytes.begin(), m_Bytes.end()); }

private:
    std::vector<std::uint8_t> m_Bytes;
};

} // namespace tables
