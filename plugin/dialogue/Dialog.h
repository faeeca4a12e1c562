#pragma once
// A dialogue: the concepts the player can bring up and the lines spoken, read
// from "Data\dialogs\<name>.dlg". Everything in the file is a row of the game
// tables, so a dialogue file goes with the global lists it was made with.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CByteReader;
class CDialogCondition;
class CDialogConditionTester;
class CDialogLine;
class CDialogReactionSequence;
class CDialogReactor;

// Tags between the records of a dialogue file.
enum EDialogTag : std::int32_t {
    kTagConcept = 1,
    kTagCondition = 2,
    kTagReaction = 3,
    kTagLine = 4,
    kTagConceptsEnd = 98,
    kTagFileEnd = 99,
};

class CDialogCase {
public:
    CDialogCase();
    virtual ~CDialogCase();
    CDialogCase(const CDialogCase &) = delete;
    CDialogCase &operator=(const CDialogCase &) = delete;

    // Reads conditions while a tag 2 follows; gives the tag after the last one
    // (3 when well formed, but any value the file holds), or nothing when a
    // record or tag could not be read.
    std::optional<std::int32_t> Load(CByteReader &file);
    // True when every condition holds; stops at the first that does not. A
    // condition of an unknown kind never holds.
    bool Test(CDialogConditionTester &tester) const;
    bool IsPrologue() const;
    bool IsEpilogue() const;

    // Null entries stand for conditions of an unknown kind.
    const std::vector<std::unique_ptr<CDialogCondition>> &GetConditions() const { return m_Conditions; }

private:
    std::int32_t FirstKind() const;

    std::vector<std::unique_ptr<CDialogCondition>> m_Conditions;
};

class CDialogConcept {
public:
    CDialogConcept();
    virtual ~CDialogConcept();
    CDialogConcept(const CDialogConcept &) = delete;
    CDialogConcept &operator=(const CDialogConcept &) = delete;

    // Reads the concept row and its cases; gives the tag after the concept
    // (1 or 98), or -1 when the file ends or is damaged inside it.
    virtual int Load(CByteReader &file);
    // Queues the reactions of the chosen case or cases.
    virtual void Play(CDialogReactor &reactor, CDialogConditionTester &tester);
    // The first case that holds and is not a prologue case, or -1.
    int ChooseCase(CDialogConditionTester &tester) const;

    std::int32_t GetRow() const { return m_Row; }
    const std::vector<std::unique_ptr<CDialogCase>> &GetCases() const { return m_Cases; }
    const std::vector<std::unique_ptr<CDialogReactionSequence>> &GetSequences() const { return m_Sequences; }

private:
    std::int32_t m_Row = -1;
    std::vector<std::unique_ptr<CDialogCase>> m_Cases;
    // One per case, at the same position.
    std::vector<std::unique_ptr<CDialogReactionSequence>> m_Sequences;
};

class DialogBase {
public:
    // Longest dialogue name kept; longer names are cut.
    static constexpr std::size_t kNameMax = 31;

    DialogBase(std::string_view name, CDialogReactor &reactor, CDialogConditionTester &tester);
    virtual ~DialogBase();
    DialogBase(const DialogBase &) = delete;
    DialogBase &operator=(const DialogBase &) = delete;

    virtual bool Load(const char *path) = 0;
    virtual void PlayConcept(int conceptRow);
    // The line with that id, or null after a report.
    virtual CDialogLine *GetLine(int lineId);
    virtual bool HasConcept(int conceptRow) const;
    virtual void WriteAnalysis(const char *path) const;
    virtual int GetCharacterIndex() const { return m_CharacterRow; }

    // Remembers the default idle animation of the heroine and, when it is
    // managed, of the dialogue's character; the restore puts back only what
    // was saved.
    void SaveIdleAnimations();
    void RestoreIdleAnimations();

    const std::string &GetName() const { return m_Name; }
    int GetOpeningConceptRow() const { return m_OpeningConceptRow; }
    int GetClosingConceptRow() const { return m_ClosingConceptRow; }
    const std::vector<std::unique_ptr<CDialogConcept>> &GetConcepts() const { return m_Concepts; }
    const std::map<std::int32_t, std::unique_ptr<CDialogLine>> &GetLines() const { return m_Lines; }

protected:
    CDialogReactor &m_Reactor;
    CDialogConditionTester &m_Tester;
    std::vector<std::unique_ptr<CDialogConcept>> m_Concepts;
    std::map<std::int32_t, std::unique_ptr<CDialogLine>> m_Lines;
    std::int32_t m_CharacterRow = -1;
    std::string m_Name;
    std::int32_t m_OpeningConceptRow = -1;
    std::int32_t m_ClosingConceptRow = -1;
    std::optional<int> m_SavedHeroineIdle;
    std::optional<int> m_SavedCharacterIdle;
};

class CMorvaneDialog : public DialogBase {
public:
    CMorvaneDialog(std::string_view name, CDialogReactor &reactor, CDialogConditionTester &tester);
    ~CMorvaneDialog() override;

    // Reads the dialogue file at a game path ("Data\dialogs\<name>.dlg").
    bool Load(const char *path) override;
    // The same over the file's bytes; path names the file in the reports.
    bool Load(std::span<const std::uint8_t> bytes, const char *path);
    // Plays the concept, then marks it said and used (also when the dialogue
    // does not have it).
    void PlayConcept(int conceptRow) override;
};
