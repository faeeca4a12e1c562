/*
 * Reads a dialogue file into concepts and lines, and plays a concept by queuing reactions on the
 * reactor. A concept holds cases, each a list of conditions paired with a reaction sequence; the
 * tester decides which cases hold when the concept is played, not when it is loaded. Each nested
 * Load hands the tag it stopped at back to its caller, which uses it to choose the next record.
 * Load must come before playing or saving idle animations, since both rely on the rows it fills
 * in.
 */
#include "plugin/dialogue/Dialog.h"

#include "plugin/dialogue/DialogCondition.h"
#include "plugin/dialogue/DialogLine.h"
#include "plugin/dialogue/DialogLink.h"
#include "plugin/dialogue/DialogReaction.h"
#include "plugin/dialogue/DialogReactor.h"
#include "plugin/tables/ArrayManager.h"
#include "plugin/tables/ByteReader.h"
#include "shared/DebugLog.h"

#include "os/Files.h"
#include "os/Paths.h"

#include <filesystem>
#include <optional>

namespace {

// The heroine's name in the character tables and the registry.
constexpr const char *kHeroineName = "nirel";

// Turns null into an empty string, so the result can go to a string_view or a %s, neither of which
// takes null.
const char *Text(const char *text) {
    return text ? text : "";
}

const char *ConceptId(int row) {
    return Text(g_ArrayManager.GetConceptIdFromIndex(row));
}

// The length test must come first: with a text shorter than the ending, the unsigned subtraction
// would wrap and substr would throw. For "abc_qi" and "qi" the comparison starts at 6 - 2 = 4.
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

// ---- Cases ---------------------------------------------------------------------------------

CDialogCase::CDialogCase() = default;
// Defined here, where the condition type is complete: the header only declares it, and unique_ptr
// needs the full type to delete it.
CDialogCase::~CDialogCase() = default;

// The caller has already consumed the tag of the first condition, so the loop reads a record
// before it looks at a tag. With the tags 2, 2, 3 the first 2 is the caller's, the second brings
// another pass, and the 3 is returned.
std::optional<std::int32_t> CDialogCase::Load(CByteReader &file) {
    std::int32_t tag = 0;
    do {
        // A null condition has two causes, told apart by the position: an unknown kind has
        // consumed its record and reading can go on, while a record cut short has moved nothing.
        const std::size_t before = file.Position();
        std::unique_ptr<CDialogCondition> condition = CreateDialogCondition(file);
        if (!condition)
            Assert("Condition creation failed");
        // A record that did not fit was not read: nothing after it can be.
        if (!condition && file.Position() == before)
            return std::nullopt;
        // An unknown condition is kept as null instead of skipped; without the entry the case
        // could hold on its other conditions alone.
        m_Conditions.push_back(std::move(condition));
        if (!file.ReadInt32(tag)) {
            Assert("Corrupted file");
            return std::nullopt;
        }
    } while (tag == kTagCondition);
    if (tag == kTagReaction)
        return tag;
    Assert("Next entry should be a reaction!");
    // A wrong tag is reported but still returned, because the concept reads a reaction sequence
    // next whatever the tag.
    return tag;
}

// A case without conditions would hold, but a successful Load leaves at least one entry, even if
// it is null.
bool CDialogCase::Test(CDialogConditionTester &tester) const {
    for (const std::unique_ptr<CDialogCondition> &condition : m_Conditions)
        if (!condition || condition->Evaluate(tester) == 0)
            return false;
    return true;
}

std::int32_t CDialogCase::FirstKind() const {
    // An unknown condition in first place marks nothing.
    return !m_Conditions.empty() && m_Conditions.front() ? m_Conditions.front()->GetKind() : 0;
}

bool CDialogCase::IsPrologue() const {
    return FirstKind() == kCondPrologue;
}

bool CDialogCase::IsEpilogue() const {
    return FirstKind() == kCondEpilogue;
}

// ---- Concepts ------------------------------------------------------------------------------

CDialogConcept::CDialogConcept() = default;
CDialogConcept::~CDialogConcept() = default;

int CDialogConcept::Load(CByteReader &file) {
    std::int32_t tag = 0;
    if (!file.ReadInt32(m_Row) || !file.ReadInt32(tag)) {
        Assert("Corrupted file");
        return -1;
    }
    while (tag != kTagConceptsEnd && tag != kTagConcept) {
        // Whatever the tag, a case is read: each pass consumes a condition
        // and a reaction at least, so a damaged file always comes to its end.
        if (tag != kTagCondition)
            Assert("Entry tag must be a condition!");
        // Only a read that failed ends the concept: a tag of any other value
        // (a negative one too) is the file's, and reading goes on with it.
        auto dialogCase = std::make_unique<CDialogCase>();
        if (!dialogCase->Load(file))
            return -1;
        auto sequence = std::make_unique<CDialogReactionSequence>();
        // Case and sequence are added together, before the sequence is read, so both lists stay
        // the same length even when that read fails. Play relies on this to use one index for
        // both.
        m_Cases.push_back(std::move(dialogCase));
        m_Sequences.push_back(std::move(sequence));
        const std::optional<std::int32_t> next = m_Sequences.back()->Load(file);
        if (!next)
            return -1;
        tag = *next;
    }
    return tag;
}

// File order is priority: if case 0 is a prologue, case 1 fails and cases 2 and 3 hold, the result
// is 2.
int CDialogConcept::ChooseCase(CDialogConditionTester &tester) const {
    if (m_Cases.empty()) {
        Assert("the case vector is empty! (that's wrong...)");
        return -1;
    }
    for (std::size_t index = 0; index < m_Cases.size(); ++index)
        if (m_Cases[index]->Test(tester) && !m_Cases[index]->IsPrologue())
            return static_cast<int>(index);
    const char *id = ConceptId(m_Row);
    // A closing concept, whose id ends in "qf", may have no case that holds; for other concepts
    // that is reported.
    if (!EndsWith(id, "qf"))
        Assert("There was no default condition for the concept '%s'!", id);
    return -1;
}

void CDialogConcept::Play(CDialogReactor &reactor, CDialogConditionTester &tester) {
    if (m_Cases.empty())
        return;
    // Only the last case can be the epilogue. Its sequence is handed to the others as they play,
    // and is null when the last case is of another kind.
    const CDialogReactionSequence *epilogue =
        m_Cases.back()->IsEpilogue() ? m_Sequences.back().get() : nullptr;
    if (EndsWith(ConceptId(m_Row), "qi")) {
        // An opening concept plays every case that holds.
        for (std::size_t index = 0; index < m_Cases.size(); ++index)
            if (m_Cases[index]->Test(tester))
                m_Sequences[index]->Play(reactor, epilogue);
        // Prologue and epilogue cases have already had their turn in the loop above, in file
        // order, so the steps below must not run for an opening concept.
        return;
    }
    // The prologue plays on the strength of its first condition's kind alone; further conditions
    // in that case are not tested.
    if (m_Cases.front()->IsPrologue())
        m_Sequences.front()->Play(reactor, epilogue);
    const int chosen = ChooseCase(tester);
    // Without a chosen case the epilogue is left out too, although a prologue has already been
    // played.
    if (chosen < 0)
        return;
    m_Sequences[static_cast<std::size_t>(chosen)]->Play(reactor, epilogue);
    if (epilogue)
        epilogue->Play(reactor, nullptr);
}

// ---- Dialogues -----------------------------------------------------------------------------

DialogBase::DialogBase(std::string_view name, CDialogReactor &reactor, CDialogConditionTester &tester)
    : m_Reactor(reactor), m_Tester(tester), m_Name(name.substr(0, kNameMax)) {
    // The name is a view that need not end in a null, hence the explicit length. The report shows
    // the full name, while m_Name keeps the first 31 characters, which also go into the concept
    // ids built by Load.
    if (name.size() > kNameMax)
        Assert("Dialog name '%.*s' is longer than %zu characters", static_cast<int>(name.size()), name.data(),
               kNameMax);
}

DialogBase::~DialogBase() = default;

// If two concepts share a row, the first one in the file is played.
void DialogBase::PlayConcept(int conceptRow) {
    for (const std::unique_ptr<CDialogConcept> &concept_ : m_Concepts)
        if (concept_->GetRow() == conceptRow) {
            concept_->Play(m_Reactor, m_Tester);
            return;
        }
    Assert("Concept '%s' was not found in dialog", ConceptId(conceptRow));
}

CDialogLine *DialogBase::GetLine(int lineId) {
    auto found = m_Lines.find(lineId);
    if (found == m_Lines.end()) {
        Assert("CMorvaneDialog: The queried line was not found in the line list of the current dialog");
        return nullptr;
    }
    return found->second.get();
}

// Needs the character row from Load; until then it is -1.
void DialogBase::SaveIdleAnimations() {
    CDialogLink &link = GetDialogLink();
    m_SavedHeroineIdle = link.GetIdleAnimation(kHeroineName);
    m_SavedCharacterIdle = link.GetIdleAnimation(g_ArrayManager.GetCharacterIdFromIndex(m_CharacterRow));
}

// The saved values are not cleared, so another restore applies them again.
void DialogBase::RestoreIdleAnimations() {
    CDialogLink &link = GetDialogLink();
    if (m_SavedHeroineIdle)
        link.SetIdleAnimation(kHeroineName, *m_SavedHeroineIdle);
    // A character that was not managed when the dialogue started has nothing
    // saved: its idle animation stays as it is now.
    if (m_SavedCharacterIdle)
        link.SetIdleAnimation(g_ArrayManager.GetCharacterIdFromIndex(m_CharacterRow), *m_SavedCharacterIdle);
}

// Gives the answer without the report that PlayConcept makes for a missing concept.
bool DialogBase::HasConcept(int conceptRow) const {
    for (const std::unique_ptr<CDialogConcept> &concept_ : m_Concepts)
        if (concept_->GetRow() == conceptRow)
            return true;
    return false;
}

void DialogBase::WriteAnalysis(const char *path) const {
    if (!path)
        return;
    // The concepts add nothing of their own.
    os::WriteFileAtomic(os::ResolvePath(path),
                        "Morvane Dialog Analysis.\nConcept events list\n******************");
}

CMorvaneDialog::CMorvaneDialog(std::string_view name, CDialogReactor &reactor, CDialogConditionTester &tester)
    : DialogBase(name, reactor, tester) {}

CMorvaneDialog::~CMorvaneDialog() = default;

bool CMorvaneDialog::Load(const char *path) {
    const char *shown = Text(path);
    // The path is made from a name in the scripts: it must stay inside the
    // game folder.
    std::optional<std::filesystem::path> file = os::ResolvePathWithin(shown, std::filesystem::current_path());
    // A path outside the folder and a file that cannot be read end in the same report and the same
    // false.
    std::optional<std::vector<std::uint8_t>> bytes = file ? os::ReadFile(*file) : std::nullopt;
    if (!bytes) {
        Assert("File open failed: %s", shown);
        return false;
    }
    return Load(*bytes, shown);
}

// A well-formed file runs: character row, 1, concept, 98, 4, line, 99. Nothing is cleared at the
// start, and a failure keeps the concepts read so far, so a dialogue that returned false is only
// partly filled.
bool CMorvaneDialog::Load(std::span<const std::uint8_t> bytes, const char *path) {
    CByteReader file(bytes);
    std::int32_t tag = 0;
    if (!file.ReadInt32(m_CharacterRow) || !file.ReadInt32(tag)) {
        Assert("Corrupted file: %s", path);
        return false;
    }
    while (tag != kTagConceptsEnd) {
        // A wrong tag is only reported. The loop still ends, since each concept either consumes
        // its row and tag or returns -1.
        if (tag != kTagConcept)
            Assert("Current entry is not a concept!");
        auto concept_ = std::make_unique<CDialogConcept>();
        m_Concepts.push_back(std::move(concept_));
        tag = m_Concepts.back()->Load(file);
        if (tag < 0)
            return false;
    }
    if (!file.ReadInt32(tag)) {
        Assert("Corrupted file: %s", path);
        return false;
    }
    // Unlike in the concept loop, a wrong tag here ends the load.
    while (tag != kTagFileEnd) {
        if (tag != kTagLine) {
            Assert("Current entry should be a line");
            return false;
        }
        auto line = std::make_unique<CDialogLine>(m_CharacterRow);
        tag = line->Load(file);
        // The first line of an id keeps it; a later one is dropped.
        m_Lines.try_emplace(line->GetId(), std::move(line));
    }
    // For the name "abc" these are "abc_qi" and "abc_qf", the endings that Play and ChooseCase
    // look for. After a failed load both rows stay at their initial -1.
    const std::string opening = m_Name + "_qi";
    const std::string closing = m_Name + "_qf";
    m_OpeningConceptRow = g_ArrayManager.GetIndexFromConceptId(opening.c_str());
    m_ClosingConceptRow = g_ArrayManager.GetIndexFromConceptId(closing.c_str());
    return true;
}

void CMorvaneDialog::PlayConcept(int conceptRow) {
    // Playing comes before marking, so a case that asks whether this very concept was said sees
    // the answer from before this call.
    DialogBase::PlayConcept(conceptRow);
    g_ArrayManager.SetConceptHasBeenSaidFromIndex(conceptRow);
    g_ArrayManager.SetConceptActivityFromIndex(conceptRow, 2);
    DebugLog("  Dialog '%s', concept '%s' selected.\n", m_Name.c_str(), ConceptId(conceptRow));
}
