// The dialogue file reader over arbitrary bytes, then every concept played:
// whatever the file, the reader stays inside it and the queue holds only
// reactions that the dialogue owns.
#include "plugin/dialogue/Dialog.h"
#include "plugin/dialogue/DialogCondition.h"
#include "plugin/dialogue/DialogReaction.h"
#include "plugin/dialogue/DialogReactor.h"

#include "os/Debugger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

// Answers from a bit pattern taken from the input, so that every case choice
// is reached.
class BitTester : public CDialogConditionTester {
public:
    explicit BitTester(std::uint32_t bits) : m_Bits(bits) {}
    bool AlwaysTrue() override { return true; }
    bool IsItemHeld(int) override { return Next(); }
    bool IsSceneVisited(int) override { return Next(); }
    bool IsGameStateEqual(int, int) override { return Next(); }
    bool IsGameStateGreater(int, int) override { return Next(); }
    bool IsGameStateLess(int, int) override { return Next(); }
    bool HasTalkedTo(int) override { return Next(); }
    bool IsConceptSaid(int) override { return Next(); }
    bool IsCinematicPlayed(int) override { return Next(); }

private:
    bool Next() {
        m_Bits = m_Bits >> 1 | m_Bits << 31;
        return (m_Bits & 1) != 0;
    }
    std::uint32_t m_Bits;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool quiet = [] {
        os::SetDebugEcho(false);
        return true;
    }();
    (void)quiet;
    CDialogReactor reactor;
    BitTester tester(size >= 4 ? static_cast<std::uint32_t>(data[size - 1]) * 0x01010101u : 0x5a5a5a5au);
    CMorvaneDialog dialog("fuzz", reactor, tester);
    if (!dialog.Load({data, size}, "fuzz.dlg"))
        return 0;

    std::set<const CDialogReaction *> owned;
    std::size_t records = 0;
    for (const auto &concept_ : dialog.GetConcepts()) {
        if (concept_->GetCases().size() != concept_->GetSequences().size())
            std::abort();
        for (const auto &dialogCase : concept_->GetCases())
            records += dialogCase->GetConditions().size();
        for (const auto &sequence : concept_->GetSequences())
            for (const auto &reaction : sequence->GetReactions()) {
                owned.insert(reaction.get());
                ++records;
            }
    }
    // Every record is made of bytes of the file.
    if (records * 12 + dialog.GetLines().size() * 63 > size)
        std::abort();

    for (const auto &concept_ : dialog.GetConcepts())
        concept_->Play(reactor, tester);
    for (const CDialogReaction *reaction : reactor.GetQueue())
        if (reaction && !owned.count(reaction))
            std::abort();
    return 0;
}
