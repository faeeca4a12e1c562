/*
 * Builds conditions from raw record bytes, evaluates them and compares the answers with game
 * tables seeded beforehand. The bytes pass through a CByteReader into CreateDialogCondition, and
 * the resulting object answers through the shared g_DialogConditionEvaluator. The tables are
 * reached through a global that the fixture constructor fills, so the expected values hold only
 * for that seed. Reading m_Tables.Reports() also empties it, which lets a test match just the
 * messages raised since the previous read.
 */
#include "plugin/dialogue/DialogCondition.h"

#include "DialogTables.h"
#include "plugin/tables/ByteReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Lays out one record as three 32-bit integers, lowest byte first, followed by the negate byte: 3
// * 4 + 1 = 13 bytes.
std::vector<std::uint8_t> Record(std::int32_t kind, std::int32_t a, std::int32_t b, std::uint8_t negate) {
    std::vector<std::uint8_t> bytes;
    // Each value is made unsigned before the shift, so a negative kind splits cleanly: -1 becomes
    // four 0xFF bytes.
    for (std::int32_t value : {kind, a, b})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
    bytes.push_back(negate);
    return bytes;
}

class DialogConditionTest : public testing::Test {
protected:
    DialogConditionTest() {
        g_ArrayManager.SetItemState("key", 2, false);
        g_ArrayManager.SetItemState("letter", 1, false);
        g_ArrayManager.SetGameState("tide", 2);
        g_ArrayManager.SetSceneVisitedInternal(100);
        g_ArrayManager.SetConceptHasBeenSaidFromIndex(2); // lamp, of dialogue 0
        g_ArrayManager.SetCinematicPlayed("intro", 1);
        // Discards whatever the seeding reported, so that a test sees only its own messages.
        m_Tables.Reports();
    }

    int Evaluate(std::int32_t kind, std::int32_t a, std::int32_t b, std::uint8_t negate) {
        std::vector<std::uint8_t> bytes = Record(kind, a, b, negate);
        CByteReader reader(bytes);
        std::unique_ptr<CDialogCondition> condition = CreateDialogCondition(reader);
        // -99 lies outside the 0 and 1 expected by the tests, so a refused record fails the
        // comparison instead of dereferencing null.
        if (!condition)
            return -99;
        EXPECT_EQ(condition->GetKind(), kind);
        return condition->Evaluate(g_DialogConditionEvaluator);
    }

    dialog_tables::Tables m_Tables;
};

struct ConditionCase {
    std::int32_t kind, a, b;
    std::uint8_t negate;
    int expected;
};

TEST_F(DialogConditionTest, EachKindAsksTheTablesAndTheNegateFlagInvertsAllButTheAlwaysTrueKinds) {
    // With tide at 2, kind 102 tests for equal, 103 for greater and 104 for less: 103 against 2
    // gives 0, against 1 gives 1. The negate value 3 shows that the flag is not limited to 1.
    const ConditionCase cases[] = {
        {-1, 0, 0, 0, 1},    {-1, 0, 0, 1, 1},    {-2, 0, 0, 1, 1},    {-3, 5, 5, 7, 1},  {100, 1, 0, 0, 1},
        {100, 0, 0, 0, 0},   {100, 0, 0, 1, 1}, // state 2 is not carried
        {101, 100, 0, 0, 1}, {101, 101, 0, 0, 0}, {101, 101, 0, 3, 1}, {102, 0, 2, 0, 1}, {102, 0, 3, 0, 0},
        {103, 0, 2, 0, 0},   {103, 0, 2, 1, 1},   {103, 0, 1, 0, 1},   {104, 0, 3, 0, 1}, {104, 0, 2, 0, 0},
        {105, 0, 0, 0, 1},   {105, 1, 0, 0, 0},   {105, 1, 0, 1, 1},   {106, 2, 0, 0, 1}, {106, 1, 0, 0, 0},
        {107, 0, 0, 0, 1},   {107, 0, 0, 1, 0},
    };
    for (const ConditionCase &c : cases)
        EXPECT_EQ(Evaluate(c.kind, c.a, c.b, c.negate), c.expected)
            << "kind " << c.kind << " a " << c.a << " b " << c.b << " negate " << int(c.negate);
    EXPECT_EQ(m_Tables.Reports(), "");
}

TEST_F(DialogConditionTest, MissingRowsGiveTheTablesNeutralAnswers) {
    // An item row that does not exist is never carried.
    EXPECT_EQ(Evaluate(100, 9, 0, 0), 0);
    EXPECT_EQ(m_Tables.Reports(), "Assert: GetItemIdFromIndex: can't find item with index '9' in array\n"
                                  "Assert: GetItemState: can't find item '' in array\n");
    // A missing game state reads -1.
    EXPECT_EQ(Evaluate(102, 9, -1, 0), 1);
    m_Tables.Reports();
    // A missing concept counts as said, a missing cinematic as not played.
    EXPECT_EQ(Evaluate(106, 99, 0, 0), 1);
    EXPECT_EQ(Evaluate(107, 99, 0, 0), 0);
}

TEST_F(DialogConditionTest, TalkedToHoldsOnceAnyConceptOfTheDialogueWasSaidWhateverItsActivity) {
    EXPECT_EQ(Evaluate(105, 1, 0, 0), 0);
    // Activity is set to 0 first, so the changed answer can come only from the said flag.
    g_ArrayManager.SetConceptActivityFromIndex(5, 0);
    g_ArrayManager.SetConceptHasBeenSaidFromIndex(5);
    EXPECT_EQ(Evaluate(105, 1, 0, 0), 1);
}

TEST_F(DialogConditionTest, UnknownKindsAndShortRecordsCreateNothing) {
    for (std::int32_t kind : {108, 99, -4, 0}) {
        std::vector<std::uint8_t> bytes = Record(kind, 0, 0, 0);
        CByteReader reader(bytes);
        EXPECT_EQ(CreateDialogCondition(reader), nullptr);
        // An unknown kind is still consumed whole, unlike the short record below, which leaves the
        // reader at 0.
        EXPECT_EQ(reader.Position(), 13u);
        EXPECT_EQ(m_Tables.Reports(), "Assert: The condition type is unknown!\n");
    }
    std::vector<std::uint8_t> bytes = Record(100, 0, 0, 0);
    // Leaves 12 of the 13 bytes, with just the negate byte cut off.
    bytes.pop_back();
    CByteReader reader(bytes);
    EXPECT_EQ(CreateDialogCondition(reader), nullptr);
    EXPECT_EQ(reader.Position(), 0u);
    EXPECT_EQ(m_Tables.Reports(), "Assert: file is corrupt!\n");
}

} // namespace
