/*
 * Reads dialogue reactions from a binary file and queues them for the reactor. A sequence owns its
 * reactions, while the reactor's queue holds plain pointers to them, so a sequence must outlive
 * its queued entries.
 */
#include "plugin/framework/dialogue/DialogReaction.h"

#include "plugin/framework/dialogue/DialogReactor.h"
#include "plugin/framework/tables/ByteReader.h"
#include "shared/DebugLog.h"

// A type missing from this list is refused on loading, so a new reaction type must be added here
// too.
bool IsDialogReactionType(std::int32_t type) {
    switch (type) {
    case kReactItemOn:
    case kReactItemOff:
    case kReactActivateConcept:
    case kReactConceptDone:
    case kReactSetGameState:
    case kReactAddGameState:
    case kReactPlayLine:
    case kReactWait:
    case kReactEndDialog:
    case kReactPlayCinematic:
    case kReactOrGameState:
    case kReactRandomGameState:
    case kReactCloseConcepts:
    case kReactSetIdleAnim:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<CDialogReaction> CreateDialogReaction(CByteReader &file) {
    if (file.Remaining() < kDialogReactionRecordSize) {
        Assert("file is corrupt!");
        return nullptr;
    }
    // All three integers are read before the type is checked, so a record of unknown type is still
    // consumed and the file stays aligned.
    std::int32_t type = 0, a = 0, b = 0;
    file.ReadInt32(type);
    file.ReadInt32(a);
    file.ReadInt32(b);
    if (!IsDialogReactionType(type)) {
        Assert("This reaction type does not exist!");
        return nullptr;
    }
    return std::make_unique<CDialogReaction>(type, a, b);
}

std::optional<std::int32_t> CDialogReactionSequence::Load(CByteReader &file) {
    std::int32_t tag = 0;
    do {
        // Tells the two failures apart: an unmoved position means a truncated file and ends the
        // load, while a moved one means an unknown type, kept as an empty entry.
        const std::size_t before = file.Position();
        std::unique_ptr<CDialogReaction> reaction = CreateDialogReaction(file);
        if (!reaction && file.Position() == before)
            return std::nullopt;
        m_Reactions.push_back(std::move(reaction));
        if (!file.ReadInt32(tag)) {
            Assert("file is corrupt!");
            return std::nullopt;
        }
    } while (tag == 3);
    // Tag 3 announces another reaction; a different tag ends the sequence and goes to the caller,
    // who has to interpret it.
    return tag;
}

void CDialogReactionSequence::Play(CDialogReactor &reactor, const CDialogReactionSequence *epilogue) const {
    for (const std::unique_ptr<CDialogReaction> &reaction : m_Reactions) {
        // An empty entry has no type: it is queued as it is, and reported when
        // it reaches the head of the queue.
        if (reaction && reaction->GetType() == kReactEndDialog && epilogue)
            epilogue->Play(reactor, nullptr);
        reactor.QueueReaction(reaction.get());
    }
}
