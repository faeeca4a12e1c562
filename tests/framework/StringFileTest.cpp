/*
 * Checks how ReadStringFile splits raw bytes into id and text records. The tests hand literal
 * bytes to Read, which copies the records into plain string pairs, in the order they are returned,
 * so that EXPECT_EQ can compare them with the expected list.
 */
#include "plugin/tables/StringFile.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs Read(std::string_view bytes) {
    Pairs out;
    for (const StringFileRecord &r :
         ReadStringFile({reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()}))
        out.emplace_back(r.id, r.text);
    return out;
}

using namespace std::string_view_literals;

TEST(StringFileTest, RecordsAreZeroTerminatedIdTextPairs) {
    // The sv suffix keeps the zeros inside the literal but does not count the implicit closing
    // one, so the last record needs its own zero written out.
    EXPECT_EQ(Read("ID_A\0Text A\0id_b\0\0"sv), (Pairs{{"ID_A", "Text A"}, {"id_b", ""}}));
    EXPECT_EQ(Read("\0\0"sv), (Pairs{{"", ""}}));
    EXPECT_EQ(Read(""sv), Pairs{});
}

TEST(StringFileTest, TextBytesAreKeptAsTheyAre) {
    EXPECT_EQ(Read("x\0\xE9t\xE9\r\n#a b\0"sv), (Pairs{{"x", "\xE9t\xE9\r\n#a b"}}));
}

TEST(StringFileTest, AnUnfinishedLastRecordIsDropped) {
    struct Case {
        std::string_view bytes;
        Pairs expected;
    };
    const Case cases[] = {
        {"a\0A\0b\0B"sv, {{"a", "A"}}}, // text without its zero
        {"a\0A\0b\0"sv, {{"a", "A"}}},  // id without any text
        {"a\0A\0b"sv, {{"a", "A"}}},    // id without its zero
        {"a"sv, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Read(c.bytes), c.expected) << c.bytes.size();
}

TEST(StringFileTest, DuplicateIdsAreAllKept) {
    EXPECT_EQ(Read("id\0one\0ID\0two\0"sv), (Pairs{{"id", "one"}, {"ID", "two"}}));
}

} // namespace
