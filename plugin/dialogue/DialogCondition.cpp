/*
 * Turns condition records into objects and answers them from the game tables.
 * CreateDialogCondition reads a record and MakeDialogCondition picks the class for its kind; later
 * Evaluate passes the stored numbers to a tester. CDialogConditionEvaluator is the tester that
 * asks g_ArrayManager afresh on each call, so an answer follows the state of the game at that
 * moment. A new kind needs a class, a case in the switch and, as a rule, a tester method.
 */
#include "plugin/dialogue/DialogCondition.h"

#include "plugin/tables/ArrayManager.h"
#include "plugin/tables/ByteReader.h"
#include "shared/DebugLog.h"

CDialogConditionEvaluator g_DialogConditionEvaluator;

// ---- The tests on the game tables -------------------------------------------------------------

bool CDialogConditionEvaluator::AlwaysTrue() {
    return true;
}

bool CDialogConditionEvaluator::IsItemHeld(int itemRow) {
    // A missing row gives the name "", whose lookup misses (-1): not carried.
    return g_ArrayManager.GetItemState(g_ArrayManager.GetItemIdFromIndex(itemRow)) == 1;
}

bool CDialogConditionEvaluator::IsSceneVisited(int scene) {
    return g_ArrayManager.IsSceneVisitedInternal(scene) != 0;
}

// The tables are asked by name, so the row is first turned into an id. The three comparisons split
// the values cleanly: against 3, a state of 3 is only equal, 4 only greater and 2 only less.
bool CDialogConditionEvaluator::IsGameStateEqual(int gameStateRow, int value) {
    return g_ArrayManager.GetGameState(g_ArrayManager.GetGameStateIdFromIndex(gameStateRow)) == value;
}

bool CDialogConditionEvaluator::IsGameStateGreater(int gameStateRow, int value) {
    return g_ArrayManager.GetGameState(g_ArrayManager.GetGameStateIdFromIndex(gameStateRow)) > value;
}

bool CDialogConditionEvaluator::IsGameStateLess(int gameStateRow, int value) {
    return g_ArrayManager.GetGameState(g_ArrayManager.GetGameStateIdFromIndex(gameStateRow)) < value;
}

bool CDialogConditionEvaluator::HasTalkedTo(int dialogRow) {
    return g_ArrayManager.HasTalkedToInternal(dialogRow);
}

bool CDialogConditionEvaluator::IsConceptSaid(int conceptRow) {
    // A missing row answers -1, which counts as said: the dialogue data rely
    // on the table's answer as it is.
    return g_ArrayManager.GetConceptHasBeenSaidFromIndex(conceptRow) != 0;
}

// Tests for nonzero, not for 1, so a negative answer would count as played.
bool CDialogConditionEvaluator::IsCinematicPlayed(int cinematicRow) {
    return g_ArrayManager.GetCinematicHasBeenPlayedFromIndex(cinematicRow) != 0;
}

// ---- Conditions ----------------------------------------------------------------------------

int CCondAlways::Evaluate(CDialogConditionTester &tester) const {
    // The negate flag is not applied: prologue and epilogue markers must hold.
    return tester.AlwaysTrue() ? 1 : 0;
}

// Passes through Result, as the tests below do; CCondAlways skips it because of the negate flag.
int CCondItemHeld::Evaluate(CDialogConditionTester &tester) const {
    return Result(tester.IsItemHeld(m_A));
}

int CCondSceneVisited::Evaluate(CDialogConditionTester &tester) const {
    return Result(tester.IsSceneVisited(m_A));
}

// The game-state conditions use both numbers of the record, the row and the value to compare with;
// the other table tests use the first alone.
int CCondGameStateEqual::Evaluate(CDialogConditionTester &tester) const {
    return Result(tester.IsGameStateEqual(m_A, m_B));
}

int CCondGameStateGreater::Evaluate(CDialogConditionTester &tester) const {
    return Result(tester.IsGameStateGreater(m_A, m_B));
}

int CCondGameStateLess::Evaluate(CDialogConditionTester &tester) const {
    return Result(tester.IsGameStateLess(m_A, m_B));
}

int CCondTalkedTo::Evaluate(CDialogConditionTester &tester) const {
    return Result(tester.HasTalkedTo(m_A));
}

int CCondConceptSaid::Evaluate(CDialogConditionTester &tester) const {
    return Result(tester.IsConceptSaid(m_A));
}

int CCondCinematicPlayed::Evaluate(CDialogConditionTester &tester) const {
    return Result(tester.IsCinematicPlayed(m_A));
}

// ---- Reading -------------------------------------------------------------------------------

std::unique_ptr<CDialogCondition> MakeDialogCondition(std::int32_t kind, std::int32_t a, std::int32_t b,
                                                      std::int32_t negate) {
    // Three kinds share one class because they all simply hold. The kind is passed on so that
    // CDialogCase can still tell a prologue or epilogue marker from a plain condition.
    switch (kind) {
    case kCondAlways:
    case kCondPrologue:
    case kCondEpilogue:
        return std::make_unique<CCondAlways>(kind, a, b, negate);
    case kCondItemHeld:
        return std::make_unique<CCondItemHeld>(kind, a, b, negate);
    case kCondSceneVisited:
        return std::make_unique<CCondSceneVisited>(kind, a, b, negate);
    case kCondGameStateEqual:
        return std::make_unique<CCondGameStateEqual>(kind, a, b, negate);
    case kCondGameStateGreater:
        return std::make_unique<CCondGameStateGreater>(kind, a, b, negate);
    case kCondGameStateLess:
        return std::make_unique<CCondGameStateLess>(kind, a, b, negate);
    case kCondTalkedTo:
        return std::make_unique<CCondTalkedTo>(kind, a, b, negate);
    case kCondConceptSaid:
        return std::make_unique<CCondConceptSaid>(kind, a, b, negate);
    case kCondCinematicPlayed:
        return std::make_unique<CCondCinematicPlayed>(kind, a, b, negate);
    default:
        // The case that receives this null keeps it and never holds.
        return nullptr;
    }
}

std::unique_ptr<CDialogCondition> CreateDialogCondition(CByteReader &file) {
    // Checking the size up front means a short record consumes nothing. CDialogCase::Load depends
    // on that: an unmoved position tells it to stop reading. It also lets the reads below go
    // without checks of their own.
    if (file.Remaining() < kDialogConditionRecordSize) {
        Assert("file is corrupt!");
        return nullptr;
    }
    std::int32_t kind = 0, a = 0, b = 0;
    std::uint8_t negate = 0;
    file.ReadInt32(kind);
    file.ReadInt32(a);
    file.ReadInt32(b);
    file.ReadUInt8(negate);
    // The record is consumed by now, so an unknown kind returns null with the position moved on,
    // and the next tag can still be read.
    std::unique_ptr<CDialogCondition> condition = MakeDialogCondition(kind, a, b, negate);
    if (!condition)
        Assert("The condition type is unknown!");
    return condition;
}
