/*
 * Keeps the ids of running copies in a named shared block and tells the other members of each
 * change. Every operation opens the block afresh and decodes it into a vector; Add and Remove then
 * write the whole block back. The opened list object lives until the function returns, so it spans
 * both the read and the write. Only m_Joined is remembered between calls.
 */
#include "InstanceList.h"

#include "os/Processes.h"
#include "os/SharedFile.h"

namespace setup {

namespace {

// The list part of the block: two words and 1000 ids.
constexpr std::size_t kListBytes = 4008;

// Built byte by byte, so the host's byte order does not matter: 9A 07 00 00 reads as 0x79A. The
// caller must keep index * 4 + 3 inside the block.
std::uint32_t Word(const std::vector<std::uint8_t> &bytes, std::size_t index) {
    std::size_t at = index * 4;
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void SetWord(std::vector<std::uint8_t> &bytes, std::size_t index, std::uint32_t value) {
    std::size_t at = index * 4;
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

os::LockedSharedFile OpenList(const std::string &name) {
    return os::LockedSharedFile::Open("COXInstanceManager_FileMap_" + name, kListBytes);
}

std::vector<int> Ids(const std::vector<std::uint8_t> &bytes) {
    std::vector<int> ids;
    // Another program writes the block: its count is not trusted.
    std::uint32_t count = Word(bytes, 1);
    if (count > kMaxInstances)
        count = kMaxInstances;
    for (std::uint32_t i = 0; i < count; ++i)
        ids.push_back(static_cast<int>(Word(bytes, 2 + i)));
    return ids;
}

// Slots after the last id are zeroed, so a removed id does not linger. No more than kMaxInstances
// ids may be passed, or the count would exceed what is stored.
void Store(std::vector<std::uint8_t> &bytes, const std::vector<int> &ids) {
    SetWord(bytes, 0, 1);
    SetWord(bytes, 1, static_cast<std::uint32_t>(ids.size()));
    for (std::size_t i = 0; i < kMaxInstances; ++i)
        SetWord(bytes, 2 + i, i < ids.size() ? static_cast<std::uint32_t>(ids[i]) : 0);
}

} // namespace

CInstanceList::CInstanceList(std::string name) : m_Name(std::move(name)) {}

CInstanceList::~CInstanceList() {
    Leave();
}

bool CInstanceList::Add(int pid) {
    os::LockedSharedFile list = OpenList(m_Name);
    if (!list.IsValid())
        return false;
    std::vector<std::uint8_t> bytes = list.Read();
    std::vector<int> ids = Ids(bytes);
    if (ids.size() >= kMaxInstances)
        return false;
    // Posted before the new id is appended, so the newcomer gets no message about itself.
    for (int id : ids)
        os::PostProcessMessage(id, os::PostedMessage{kMessageJoined, 0, pid});
    ids.push_back(pid);
    Store(bytes, ids);
    return list.Write(bytes);
}

void CInstanceList::Remove(int pid) {
    os::LockedSharedFile list = OpenList(m_Name);
    if (!list.IsValid())
        return;
    std::vector<std::uint8_t> bytes = list.Read();
    std::vector<int> ids = Ids(bytes);
    std::erase(ids, pid);
    Store(bytes, ids);
    list.Write(bytes);
    for (int id : ids)
        os::PostProcessMessage(id, os::PostedMessage{kMessageLeft, 0, pid});
}

bool CInstanceList::Join() {
    // A repeated Join adds nothing, while a failed one leaves the flag false and can be tried
    // again.
    if (!m_Joined)
        m_Joined = Add(os::CurrentProcessId());
    return m_Joined;
}

void CInstanceList::Leave() {
    // The flag makes the destructor's call harmless after an explicit Leave.
    if (m_Joined)
        Remove(os::CurrentProcessId());
    m_Joined = false;
}

std::vector<int> CInstanceList::Members() const {
    os::LockedSharedFile list = OpenList(m_Name);
    return list.IsValid() ? Ids(list.Read()) : std::vector<int>{};
}

} // namespace setup
