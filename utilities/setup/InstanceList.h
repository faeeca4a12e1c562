#pragma once
// The shared list of running copies, which the utility and the installed
// product keep together: a block named "COXInstanceManager_FileMap_" + list
// name, 32-bit little-endian words: 1, the number of entries, then up to 1000
// process ids. A member joining posts 0x79A to the others' main windows, one
// leaving posts 0x79B; both with the member's id as lParam.

#include <cstdint>
#include <string>
#include <vector>

namespace setup {

inline constexpr const char *kInstanceListName = "Carvello.Vistrel.v4";
inline constexpr std::uint32_t kMessageJoined = 0x79A;
inline constexpr std::uint32_t kMessageLeft = 0x79B;
inline constexpr std::size_t kMaxInstances = 1000;

class CInstanceList {
public:
    explicit CInstanceList(std::string name = kInstanceListName);
    ~CInstanceList();
    CInstanceList(const CInstanceList &) = delete;
    CInstanceList &operator=(const CInstanceList &) = delete;

    // Adds this process (false when the list is full or cannot be opened).
    bool Join();
    void Leave();
    // The listed ids; the count read from the block is bounded by the list's room.
    std::vector<int> Members() const;

    // Adds or removes another process's id, as that process would (tests).
    bool Add(int pid);
    void Remove(int pid);

private:
    std::string m_Name;
    bool m_Joined = false;
};

} // namespace setup
