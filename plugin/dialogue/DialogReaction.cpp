/*
 * Builds reaction objects from the records of a dialogue file and hands them to the reactor in
 * playing order. Load reads a sequence through CreateDialogReaction, and Play later queues plain
 * pointers to its entries. When the reactor applies an entry, it calls back the one reactor
 * operation its class stands for, and the operation's result tells the reactor whether to keep the
 * entry for another frame.
 */
#include "plugin/dialogue/DialogReaction.h"

#include "plugin/dialogue/DialogReactor.h"
#include "plugin/tables/ByteReader.h"
#include "shared/DebugLog.h"

int CReactItemOn::Apply(CDialogReactorBase &reactor) {
    return reactor.ItemOn(m_A);
}
int CReactItemOff::Apply(CDialogReactorBase &reactor) {
    return reactor.ItemOff(m_A);
}
int CReactActivateConcept::Apply(CDialogReactorBase &reactor) {
    return reactor.ActivateConcept(m_A);
}
int CReactConceptDone::Apply(CDialogReactorBase &reactor) {
    return reactor.ConceptDone(m_A);
}
int CReactSetGameState::Apply(CDialogReactorBase &reactor) {
    return reactor.SetGameState(m_A, m_B);
}
int CReactAddGameState::Apply(CDialogReactorBase &reactor) {
    return reactor.AddGameState(m_A, m_B);
}
int CReactPlayLine::Apply(CDialogReactorBase &reactor) {
    return reactor.PlayLine(m_A);
}
int CReactWait::Apply(CDialogReactorBase &reactor) {
    return reactor.Wait(m_A);
}
int CReactEndDialog::Apply(CDialogReactorBase &reactor) {
    return reactor.EndDialog();
}
int CReactPlayCinematic::Apply(CDialogReactorBase &reactor) {
    return reactor.RequestCinematic(m_A);
}
int CReactOrGameState::Apply(CDialogReactorBase &reactor) {
    return reactor.OrGameState(m_A, m_B);
}
int CReactRandomGameState::Apply(CDialogReactorBase &reactor) {
    return reactor.RandomGameState(m_A);
}
int CReactCloseConcepts::Apply(CDialogReactorBase &reactor) {
    return reactor.CloseDialogConcepts();
}
int CReactSetIdleAnim::Apply(CDialogReactorBase &reactor) {
    return reactor.SetIdleAnim(m_A, m_B);
}

namespace {

// Gives every reaction class a creation function of the same signature, so that MakerOf can return
// any of them as a plain pointer.
template <class Reaction>
std::unique_ptr<CDialogReaction> Make(std::int32_t type, std::int32_t a, std::int32_t b) {
    return std::make_unique<Reaction>(type, a, b);
}

using ReactionMaker = std::unique_ptr<CDialogReaction> (*)(std::int32_t, std::int32_t, std::int32_t);

// The one list of types that can be created: IsDialogReactionType and CreateDialogReaction both
// ask it. A new type needs a case here, or its records load as empty entries.
ReactionMaker MakerOf(std::int32_t type) {
    switch (type) {
    case kReactItemOn:
        return Make<CReactItemOn>;
    case kReactItemOff:
        return Make<CReactItemOff>;
    case kReactActivateConcept:
        return Make<CReactActivateConcept>;
    case kReactConceptDone:
        return Make<CReactConceptDone>;
    case kReactSetGameState:
        return Make<CReactSetGameState>;
    case kReactAddGameState:
        return Make<CReactAddGameState>;
    case kReactPlayLine:
        return Make<CReactPlayLine>;
    case kReactWait:
        return Make<CReactWait>;
    case kReactEndDialog:
        return Make<CReactEndDialog>;
    case kReactPlayCinematic:
        return Make<CReactPlayCinematic>;
    case kReactOrGameState:
        return Make<CReactOrGameState>;
    case kReactRandomGameState:
        return Make<CReactRandomGameState>;
    case kReactCloseConcepts:
        return Make<CReactCloseConcepts>;
    case kReactSetIdleAnim:
        return Make<CReactSetIdleAnim>;
    default:
        return nullptr;
    }
}

} // namespace

bool IsDialogReactionType(std::int32_t type) {
    return MakerOf(type) != nullptr;
}

std::unique_ptr<CDialogReaction> CreateDialogReaction(CByteReader &file) {
    if (file.Remaining() < kDialogReactionRecordSize) {
        Assert("file is corrupt!");
        return nullptr;
    }
    std::int32_t type = 0, a = 0, b = 0;
    file.ReadInt32(type);
    file.ReadInt32(a);
    file.ReadInt32(b);
    // Looked up after the three fields are read, so an unknown type still uses up its 12 bytes and
    // the reader stands at the tag that follows.
    const ReactionMaker make = MakerOf(type);
    if (!make) {
        Assert("This reaction type does not exist!");
        return nullptr;
    }
    return make(type, a, b);
}

std::optional<std::int32_t> CDialogReactionSequence::Load(CByteReader &file) {
    std::int32_t tag = 0;
    do {
        const std::size_t before = file.Position();
        std::unique_ptr<CDialogReaction> reaction = CreateDialogReaction(file);
        // A null reaction has two causes, told apart by the reader's position: unmoved means the
        // record did not fit and loading stops, moved means an unknown type and loading goes on.
        if (!reaction && file.Position() == before)
            return std::nullopt;
        m_Reactions.push_back(std::move(reaction));
        if (!file.ReadInt32(tag)) {
            Assert("file is corrupt!");
            return std::nullopt;
        }
    } while (tag == 3);
    // Three records with the tags 3, 3 and 7 take 48 bytes, leave three entries and give 7.
    return tag;
}

void CDialogReactionSequence::Play(CDialogReactor &reactor, const CDialogReactionSequence *epilogue) const {
    // The epilogue has to go in before the end reaction because EndDialog empties the queue, and
    // whatever stood behind it would be lost. A, End with the epilogue E is queued as A, E, End.
    // The inner call passes no epilogue, so an end reaction inside the epilogue does not start it
    // again.
    for (const std::unique_ptr<CDialogReaction> &reaction : m_Reactions) {
        // An empty entry has no type: it is queued as it is, and reported when
        // it reaches the head of the queue.
        if (reaction && reaction->GetType() == kReactEndDialog && epilogue)
            epilogue->Play(reactor, nullptr);
        reactor.QueueReaction(reaction.get());
    }
}
