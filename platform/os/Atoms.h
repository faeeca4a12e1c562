#pragma once
// Process-local atoms: named, reference-counted markers one part of the
// program raises for another to see (names compare without regard to case).

#include <cstdint>
#include <string_view>

namespace os {

// Raises the atom (or counts one more reference to it); its number, never 0.
std::uint16_t AddAtom(std::string_view name);
// Counts one reference less; the atom goes with its last one. 0 when it
// went (or was unknown), else the number.
std::uint16_t DeleteAtom(std::uint16_t atom);
// The atom's number, 0 when it does not exist.
std::uint16_t FindAtom(std::string_view name);

} // namespace os
