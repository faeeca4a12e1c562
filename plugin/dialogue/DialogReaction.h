#pragma once
// The reactions of a dialogue case as the dialogue file gives them, and their
// sequences, which queue them in the dialogue reactor.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CByteReader;
class CDialogReactor;
class CDialogReactorBase;

enum EDialogReactionType : std::int32_t {
    kReactItemOn = 200,
    kReactItemOff = 201,
    kReactActivateConcept = 202,
    kReactConceptDone = 203,
    kReactSetGameState = 204,
    kReactAddGameState = 205,
    kReactPlayLine = 206,
    kReactWait = 207,
    kReactEndDialog = 209,
    kReactPlayCinematic = 211,
    kReactOrGameState = 213,
    kReactRandomGameState = 214,
    kReactCloseConcepts = 215,
    kReactSetIdleAnim = 216,
};

// Size of one reaction record in a dialogue file.
inline constexpr std::size_t kDialogReactionRecordSize = 12;

bool IsDialogReactionType(std::int32_t type);

class CDialogReaction {
public:
    CDialogReaction(std::int32_t type, std::int32_t a, std::int32_t b) : m_Type(type), m_A(a), m_B(b) {}
    virtual ~CDialogReaction() = default;
    CDialogReaction(const CDialogReaction &) = delete;
    CDialogReaction &operator=(const CDialogReaction &) = delete;

    // 0 when the reaction is finished; any other value: apply it again in a
    // later frame.
    virtual int Apply(CDialogReactorBase &reactor) = 0;

    std::int32_t GetType() const { return m_Type; }
    std::int32_t GetA() const { return m_A; }
    std::int32_t GetB() const { return m_B; }

protected:
    std::int32_t m_Type;
    std::int32_t m_A;
    std::int32_t m_B;
};

// One class per reaction type; each applies one operation of the reactor.
#define MORVANE_DIALOG_REACTION(Name)                                                                        \
    class Name final : public CDialogReaction {                                                              \
    public:                                                                                                  \
        using CDialogReaction::CDialogReaction;                                                              \
        int Apply(CDialogReactorBase &reactor) override;                                                     \
    };
MORVANE_DIALOG_REACTION(CReactItemOn)
MORVANE_DIALOG_REACTION(CReactItemOff)
MORVANE_DIALOG_REACTION(CReactActivateConcept)
MORVANE_DIALOG_REACTION(CReactConceptDone)
MORVANE_DIALOG_REACTION(CReactSetGameState)
MORVANE_DIALOG_REACTION(CReactAddGameState)
MORVANE_DIALOG_REACTION(CReactPlayLine)
MORVANE_DIALOG_REACTION(CReactWait)
MORVANE_DIALOG_REACTION(CReactEndDialog)
MORVANE_DIALOG_REACTION(CReactPlayCinematic)
MORVANE_DIALOG_REACTION(CReactOrGameState)
MORVANE_DIALOG_REACTION(CReactRandomGameState)
MORVANE_DIALOG_REACTION(CReactCloseConcepts)
MORVANE_DIALOG_REACTION(CReactSetIdleAnim)
#undef MORVANE_DIALOG_REACTION

// The reaction of the next 12-byte record, or null after "file is corrupt!"
// (the record does not fit; the reader is left where it was) or "This reaction
// type does not exist!" (the record is consumed).
std::unique_ptr<CDialogReaction> CreateDialogReaction(CByteReader &file);

class CDialogReactionSequence {
public:
    // Reads records, each followed by a tag, while the tag is 3; gives the tag
    // that ended the sequence (any value the file holds), or nothing when a
    // record or tag could not be read. A reaction of an unknown type stays as
    // an empty entry.
    std::optional<std::int32_t> Load(CByteReader &file);

    // Appends the reactions to the reactor's queue in order; the epilogue's
    // reactions (when given) go in just before every end-of-dialogue reaction.
    void Play(CDialogReactor &reactor, const CDialogReactionSequence *epilogue) const;

    const std::vector<std::unique_ptr<CDialogReaction>> &GetReactions() const { return m_Reactions; }

private:
    std::vector<std::unique_ptr<CDialogReaction>> m_Reactions;
};
