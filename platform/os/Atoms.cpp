/*
 * Keeps the atoms in one vector, where an atom's number is its index plus kFirstAtom and a
 * reference count of 0 marks a free slot. Adding searches by name first, so a name holds one slot
 * however often it is raised.
 */
#include "os/Atoms.h"

#include "os/Text.h"

#include <string>
#include <vector>

namespace os {

namespace {

struct Atom {
    std::string name;
    int references = 0;
};

// Numbers count from 0xC000, as the Windows string atoms do; a slot is
// reused once its atom is gone.
constexpr std::uint16_t kFirstAtom = 0xC000;
std::vector<Atom> g_Atoms;

Atom *Slot(std::uint16_t atom) {
    // Also turns away 0, the answer for an unknown atom.
    if (atom < kFirstAtom || static_cast<std::size_t>(atom - kFirstAtom) >= g_Atoms.size())
        return nullptr;
    Atom &slot = g_Atoms[atom - kFirstAtom];
    return slot.references > 0 ? &slot : nullptr;
}

} // namespace

std::uint16_t FindAtom(std::string_view name) {
    for (std::size_t i = 0; i < g_Atoms.size(); ++i)
        if (g_Atoms[i].references > 0 && EqualsNoCase(g_Atoms[i].name, name))
            return static_cast<std::uint16_t>(kFirstAtom + i);
    return 0;
}

std::uint16_t AddAtom(std::string_view name) {
    if (std::uint16_t atom = FindAtom(name)) {
        ++Slot(atom)->references;
        return atom;
    }
    // The lowest free slot is taken, so the number of a deleted atom can later stand for another
    // name.
    std::size_t free = 0;
    while (free < g_Atoms.size() && g_Atoms[free].references > 0)
        ++free;
    if (free == g_Atoms.size()) {
        // Numbers end at 0xFFFF, which leaves room for 0x4000 slots; when all are in use the
        // answer is 0.
        if (g_Atoms.size() >= 0x10000u - kFirstAtom)
            return 0;
        g_Atoms.emplace_back();
    }
    g_Atoms[free] = {std::string(name), 1};
    return static_cast<std::uint16_t>(kFirstAtom + free);
}

std::uint16_t DeleteAtom(std::uint16_t atom) {
    Atom *slot = Slot(atom);
    if (!slot)
        return 0;
    return --slot->references > 0 ? atom : 0;
}

} // namespace os
