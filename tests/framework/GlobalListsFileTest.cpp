/*
 * Builds global list files in memory from short text sources, reads them back and compares the
 * status, the place of damage and the records kept. Some tests read the bytes as encoded, others
 * first cut, overwrite or lengthen them at offsets worked out from the layout. That layout is a
 * 4-byte version followed by eight sections, each opening with a 4-byte count. A change of a
 * record size or of the section order has to be carried into the constants here as well.
 */
#include "plugin/tables/GlobalListsFile.h"

#include "TableFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

using table_fixtures::GlobalListsBytes;
using table_fixtures::GlobalListsFrom;
using table_fixtures::kFullSource;

// Each list of got is a leading part of the same list of full.
template <typename T> bool IsLeadingPart(const std::vector<T> &got, const std::vector<T> &full) {
    // The size test has to come first: std::equal with three iterators takes it for granted that
    // full is at least as long as got, and would read past its end otherwise. An empty got passes.
    return got.size() <= full.size() && std::equal(got.begin(), got.end(), full.begin());
}

void PutInt32At(std::vector<std::uint8_t> &bytes, std::size_t offset, std::int32_t value) {
    // Writes the low byte first. The value goes through an unsigned type so that a negative count
    // keeps its two's complement bits: -2 becomes FE FF FF FF.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

TEST(GlobalListsFileTest, ReadsBackEverySectionAsWritten) {
    GlobalListsFile written = GlobalListsFrom(kFullSource);
    std::vector<std::uint8_t> bytes = tables::EncodeGlobalLists(written);
    GlobalListsReadResult read = ReadGlobalListsFile(bytes);
    ASSERT_EQ(read.status, GlobalListsStatus::Complete);
    const GlobalListsFile &f = read.file;
    EXPECT_EQ(f.version, kGlobalListsVersion);
    EXPECT_EQ(f.expressions, (std::vector<std::string>{"Smile", "Frown"}));
    EXPECT_EQ(f.areas, (std::vector<std::string>{"Harbour", "Lighthouse"}));
    EXPECT_EQ(f.items, written.items);
    EXPECT_EQ(f.items[1].name, "Old Letter");
    EXPECT_EQ(f.items[1].value, 2);
    EXPECT_EQ(f.gameStates, written.gameStates);
    EXPECT_EQ(f.cinematics, written.cinematics);
    ASSERT_EQ(f.scenes.size(), 3u);
    EXPECT_EQ(f.scenes, written.scenes);
    EXPECT_EQ(f.scenes[0].areaRow, 0); // area given by name
    EXPECT_EQ(f.scenes[0].cellSize, 12.5f);
    EXPECT_EQ(f.characters, written.characters);
    EXPECT_EQ(f.characters[0].anims.size(), 2u);
    EXPECT_EQ(f.dialogs, written.dialogs);
    EXPECT_EQ(f.dialogs[0].concepts[1].row, 3);
}

TEST(GlobalListsFileTest, TheLayoutIsTheDocumentedOne) {
    std::vector<std::uint8_t> bytes = GlobalListsBytes("character Ab 1 2 3\nanim X 1\n");
    // version + five empty sections + empty scene section, then section 7
    constexpr std::size_t kCharacter = 4 + 6 * 4 + 4;
    // The character takes 24 bytes of name, 4 of colour, 4 for the animation count and 28 for its
    // one animation. The last 4 are the count of the empty section 8, so the file has 32 + 64 = 96
    // bytes.
    ASSERT_EQ(bytes.size(), kCharacter + 24 + 4 + 4 + 28 + 4);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4),
              (std::vector<std::uint8_t>{0x0B, 0xA5, 0x31, 0x01}));
    EXPECT_EQ(bytes[kCharacter], 'A');
    EXPECT_EQ(bytes[kCharacter + 2], 0);
    // blue, green, red, unused after the name
    EXPECT_EQ(bytes[kCharacter + 24], 3);
    EXPECT_EQ(bytes[kCharacter + 25], 2);
    EXPECT_EQ(bytes[kCharacter + 26], 1);
}

// Whatever the cut, the reader gives only records that were in the file,
// whole, in order, and says the file is damaged.
TEST(GlobalListsFileTest, EveryCutOfTheFileGivesOnlyWholeRecords) {
    GlobalListsFile full = GlobalListsFrom(kFullSource);
    std::vector<std::uint8_t> bytes = tables::EncodeGlobalLists(full);
    // Stops one byte short of the whole file. Even a cut exactly between two sections counts as
    // damage, because the count of the next section is then missing.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        GlobalListsReadResult read = ReadGlobalListsFile(std::span(bytes.data(), size));
        EXPECT_EQ(read.status, size < 4 ? GlobalListsStatus::NoVersion : GlobalListsStatus::Damaged);
        const GlobalListsFile &f = read.file;
        EXPECT_TRUE(IsLeadingPart(f.expressions, full.expressions));
        EXPECT_TRUE(IsLeadingPart(f.areas, full.areas));
        EXPECT_TRUE(IsLeadingPart(f.items, full.items));
        EXPECT_TRUE(IsLeadingPart(f.gameStates, full.gameStates));
        EXPECT_TRUE(IsLeadingPart(f.cinematics, full.cinematics));
        EXPECT_TRUE(IsLeadingPart(f.scenes, full.scenes));
        EXPECT_TRUE(IsLeadingPart(f.characters, full.characters));
        EXPECT_TRUE(IsLeadingPart(f.dialogs, full.dialogs));
    }
}

TEST(GlobalListsFileTest, DamagedCountsStopTheReadingWhereTheyStand) {
    // Offsets of the counts in a file with one record in each of the first
    // two sections.
    const std::vector<std::uint8_t> base = GlobalListsBytes("expression a\narea b\n");
    // The area count follows the version, the expression count and one 24-byte name, so it stands
    // at 32. The whole file has 84 bytes: 60 up to the end of the areas and 24 for six empty
    // sections.
    constexpr std::size_t kExpressionCount = 4, kAreaCount = 4 + 4 + 24;
    struct Case {
        std::size_t offset;
        std::int32_t count;
        int section;
        std::size_t expressions, areas, damagedOffset;
    };
    // A count larger than the bytes left keeps the records that are whole
    // before the end of the file (here read from the bytes that follow).
    constexpr std::size_t kAfterThreeNames = kExpressionCount + 4 + 3 * 24;
    constexpr std::size_t kAfterTwoNames = kAreaCount + 4 + 2 * 24;
    // A negative count is damage right after the count itself. For a count too large, the damage
    // offset is the start of the first record that does not fit: with three names read from byte 8
    // on, that is 80, though 4 more bytes follow. In the last case 0x40000000 times 24 leaves zero
    // in the low 32 bits, so a narrow product would pass for an empty list.
    const Case cases[] = {
        {kExpressionCount, -1, 1, 0, 0, kExpressionCount + 4},
        {kExpressionCount, std::numeric_limits<std::int32_t>::max(), 1, 3, 0, kAfterThreeNames},
        {kExpressionCount, 4, 1, 3, 0, kAfterThreeNames}, // 96 bytes of names, 76 left
        {kAreaCount, -5, 2, 1, 0, kAreaCount + 4},
        {kAreaCount, 0x40000000, 2, 1, 2, kAfterTwoNames}, // times 24 overflows 32 bits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<std::uint8_t> bytes = base;
        PutInt32At(bytes, c.offset, c.count);
        GlobalListsReadResult read = ReadGlobalListsFile(bytes);
        EXPECT_EQ(read.status, GlobalListsStatus::Damaged);
        EXPECT_EQ(read.damagedSection, c.section);
        EXPECT_EQ(read.damagedOffset, c.damagedOffset);
        EXPECT_EQ(read.file.expressions.size(), c.expressions);
        EXPECT_EQ(read.file.areas.size(), c.areas);
    }
}

TEST(GlobalListsFileTest, ASectionCutInsideItsThirdRecordKeepsTheFirstTwo) {
    // Names (24 bytes), named values (28) and scenes (20), each section first in its file.
    struct Case {
        const char *source;
        std::size_t countOffset, recordSize;
        int section;
    } cases[] = {
        {"expression a\nexpression b\nexpression c\n", 4, 24, 1},
        {"item a 1\nitem b 2\nitem c 3\n", 4 + 2 * 4, 28, 3},
        {"scene 1 0 0 1\nscene 2 0 0 2\nscene 3 0 0 3\n", 4 + 5 * 4, 20, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        const GlobalListsFile full = GlobalListsFrom(c.source);
        const std::vector<std::uint8_t> bytes = tables::EncodeGlobalLists(full);
        // For the names this is 4 + 4 + 48 = 56, and the reader gets 66 bytes. The 10 extra bytes
        // are fewer than the smallest record, 20, so the third record is begun but never whole.
        const std::size_t wholeEnd = c.countOffset + 4 + 2 * c.recordSize;
        const GlobalListsReadResult read = ReadGlobalListsFile(std::span(bytes.data(), wholeEnd + 10));
        EXPECT_EQ(read.status, GlobalListsStatus::Damaged);
        EXPECT_EQ(read.damagedSection, c.section);
        EXPECT_EQ(read.damagedOffset, wholeEnd);
        const GlobalListsFile &f = read.file;
        EXPECT_EQ(f.expressions.size() + f.items.size() + f.scenes.size(), 2u);
        EXPECT_TRUE(IsLeadingPart(f.expressions, full.expressions));
        EXPECT_TRUE(IsLeadingPart(f.items, full.items));
        EXPECT_TRUE(IsLeadingPart(f.scenes, full.scenes));
    }
}

TEST(GlobalListsFileTest, HugeListCountsInsideCharactersAndDialoguesAreRefused) {
    std::vector<std::uint8_t> bytes = GlobalListsBytes("character A 1 2 3\ncharacter B 1 2 3\n");
    // The count stands behind the first character's name and colour, at byte 60. Multiplied by the
    // 28 bytes of an animation, 1 << 30 also leaves zero in the low 32 bits.
    constexpr std::size_t kFirstAnimCount = 4 + 6 * 4 + 4 + 28;
    PutInt32At(bytes, kFirstAnimCount, 1 << 30);
    GlobalListsReadResult read = ReadGlobalListsFile(bytes);
    EXPECT_EQ(read.status, GlobalListsStatus::Damaged);
    EXPECT_EQ(read.damagedSection, 7);
    // The first character's name and colour are intact, but a record whose inner list cannot be
    // read is not kept, and the reading does not go on to B.
    EXPECT_TRUE(read.file.characters.empty());

    bytes = GlobalListsBytes("dialog D\nconcept c 0\n");
    constexpr std::size_t kConceptCount = 4 + 7 * 4 + 4 + 24;
    PutInt32At(bytes, kConceptCount, -2);
    read = ReadGlobalListsFile(bytes);
    EXPECT_EQ(read.damagedSection, 8);
    EXPECT_TRUE(read.file.dialogs.empty());
}

TEST(GlobalListsFileTest, TrailingBytesAreCountedFromFourOn) {
    const std::vector<std::uint8_t> base = GlobalListsBytes("gamestate g\n");
    for (std::size_t extra = 0; extra <= 5; ++extra) {
        std::vector<std::uint8_t> bytes = base;
        bytes.insert(bytes.end(), extra, 0xEE);
        EXPECT_EQ(ReadGlobalListsFile(bytes).status,
                  extra < 4 ? GlobalListsStatus::Complete : GlobalListsStatus::TrailingData)
            << extra;
    }
}

TEST(GlobalListsFileTest, ANameWithoutZeroByteStopsAtTheEndOfItsField) {
    std::vector<std::uint8_t> bytes = GlobalListsBytes("expression x\nexpression y\n");
    // Overwrites the whole first name field, its zero bytes included; it begins after the version
    // and the count. Were the name read up to a zero byte alone, it would run on into the next
    // field.
    std::memset(bytes.data() + 8, 'N', 24);
    GlobalListsReadResult read = ReadGlobalListsFile(bytes);
    ASSERT_EQ(read.status, GlobalListsStatus::Complete);
    EXPECT_EQ(read.file.expressions[0], std::string(24, 'N'));
    EXPECT_EQ(read.file.expressions[1], "y");
}

TEST(GlobalListsFileTest, TheVersionIsReadWhateverItIs) {
    std::vector<std::uint8_t> bytes = GlobalListsBytes("version 20030730\n");
    std::int32_t version = 0;
    ASSERT_TRUE(ReadGlobalListsVersion(bytes, version));
    EXPECT_EQ(version, 20030730);
    EXPECT_FALSE(ReadGlobalListsVersion(std::span(bytes.data(), 3), version));
}

} // namespace
