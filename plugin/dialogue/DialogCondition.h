#pragma once
// Conditions that guard the cases of a dialogue concept. A condition never
// reads the game tables itself: it asks a tester, so that a case can be tested
// against the real tables (g_DialogConditionEvaluator) or a stand-in.

#include <cstdint>
#include <memory>

class CByteReader;

class CDialogConditionTester {
public:
    virtual ~CDialogConditionTester() = default;
    virtual bool AlwaysTrue() = 0;
    virtual bool IsItemHeld(int itemRow) = 0;
    virtual bool IsSceneVisited(int scene) = 0;
    virtual bool IsGameStateEqual(int gameStateRow, int value) = 0;
    virtual bool IsGameStateGreater(int gameStateRow, int value) = 0;
    virtual bool IsGameStateLess(int gameStateRow, int value) = 0;
    virtual bool HasTalkedTo(int dialogRow) = 0;
    virtual bool IsConceptSaid(int conceptRow) = 0;
    virtual bool IsCinematicPlayed(int cinematicRow) = 0;
};

// The tests on the game tables (g_ArrayManager), read at the moment a concept
// is played.
class CDialogConditionEvaluator : public CDialogConditionTester {
public:
    bool AlwaysTrue() override;
    bool IsItemHeld(int itemRow) override;
    bool IsSceneVisited(int scene) override;
    bool IsGameStateEqual(int gameStateRow, int value) override;
    bool IsGameStateGreater(int gameStateRow, int value) override;
    bool IsGameStateLess(int gameStateRow, int value) override;
    bool HasTalkedTo(int dialogRow) override;
    bool IsConceptSaid(int conceptRow) override;
    bool IsCinematicPlayed(int cinematicRow) override;
};

extern CDialogConditionEvaluator g_DialogConditionEvaluator;

// Condition kinds as the dialogue files number them.
enum EDialogConditionKind : std::int32_t {
    kCondAlways = -1,
    kCondPrologue = -2, // always true; on a case's first condition, a prologue case
    kCondEpilogue = -3, // always true; on a case's first condition, an epilogue case
    kCondItemHeld = 100,
    kCondSceneVisited = 101,
    kCondGameStateEqual = 102,
    kCondGameStateGreater = 103,
    kCondGameStateLess = 104,
    kCondTalkedTo = 105,
    kCondConceptSaid = 106,
    kCondCinematicPlayed = 107,
};

// Size of one condition record in a dialogue file.
inline constexpr std::size_t kDialogConditionRecordSize = 13;

class CDialogCondition {
public:
    CDialogCondition(std::int32_t kind, std::int32_t a, std::int32_t b, std::int32_t negate)
        : m_Kind(kind), m_A(a), m_B(b), m_Negate(negate) {}
    virtual ~CDialogCondition() = default;
    CDialogCondition(const CDialogCondition &) = delete;
    CDialogCondition &operator=(const CDialogCondition &) = delete;

    // 1 when the condition holds, else 0.
    virtual int Evaluate(CDialogConditionTester &tester) const = 0;

    std::int32_t GetKind() const { return m_Kind; }
    std::int32_t GetA() const { return m_A; }
    std::int32_t GetB() const { return m_B; }
    std::int32_t GetNegate() const { return m_Negate; }

protected:
    // Applies the negate flag to a test's answer.
    int Result(bool holds) const { return (m_Negate != 0) != holds ? 1 : 0; }

    std::int32_t m_Kind;
    std::int32_t m_A;
    std::int32_t m_B;
    std::int32_t m_Negate;
};

class CCondAlways : public CDialogCondition {
public:
    using CDialogCondition::CDialogCondition;
    int Evaluate(CDialogConditionTester &tester) const override;
};
class CCondItemHeld : public CDialogCondition {
public:
    using CDialogCondition::CDialogCondition;
    int Evaluate(CDialogConditionTester &tester) const override;
};
class CCondSceneVisited : public CDialogCondition {
public:
    using CDialogCondition::CDialogCondition;
    int Evaluate(CDialogConditionTester &tester) const override;
};
class CCondGameStateEqual : public CDialogCondition {
public:
    using CDialogCondition::CDialogCondition;
    int Evaluate(CDialogConditionTester &tester) const override;
};
class CCondGameStateGreater : public CDialogCondition {
public:
    using CDialogCondition::CDialogCondition;
    int Evaluate(CDialogConditionTester &tester) const override;
};
class CCondGameStateLess : public CDialogCondition {
public:
    using CDialogCondition::CDialogCondition;
    int Evaluate(CDialogConditionTester &tester) const override;
};
class CCondTalkedTo : public CDialogCondition {
public:
    using CDialogCondition::CDialogCondition;
    int Evaluate(CDialogConditionTester &tester) const override;
};
class CCondConceptSaid : public CDialogCondition {
public:
    using CDialogCondition::CDialogCondition;
    int Evaluate(CDialogConditionTester &tester) const override;
};
class CCondCinematicPlayed : public CDialogCondition {
public:
    using CDialogCondition::CDialogCondition;
    int Evaluate(CDialogConditionTester &tester) const override;
};

// The condition of the next 13-byte record, or null after "file is corrupt!"
// (the record does not fit; the reader is left where it was) or "The condition
// type is unknown!" (the record is consumed).
std::unique_ptr<CDialogCondition> CreateDialogCondition(CByteReader &file);

// As above for a record already read; null for an unknown kind, unreported.
std::unique_ptr<CDialogCondition> MakeDialogCondition(std::int32_t kind, std::int32_t a, std::int32_t b,
                                                      std::int32_t negate);
