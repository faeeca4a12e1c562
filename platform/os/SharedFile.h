#pragma once
// A small block of memory shared by the programs of the user (in place of a
// named file mapping): a file in the runtime folder, held under an exclusive
// lock while an object of this class is alive.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace os {

class LockedSharedFile {
public:
    LockedSharedFile() = default;
    ~LockedSharedFile();
    LockedSharedFile(LockedSharedFile &&other) noexcept;
    LockedSharedFile &operator=(LockedSharedFile &&other) noexcept;
    LockedSharedFile(const LockedSharedFile &) = delete;
    LockedSharedFile &operator=(const LockedSharedFile &) = delete;

    // Opens (creating it zero-filled to at least size bytes) and locks the
    // block of that name, waiting for another holder to let go. Created()
    // tells whether this call made it.
    static LockedSharedFile Open(std::string_view name, std::size_t size);

    bool IsValid() const { return m_Fd >= 0; }
    bool Created() const { return m_Created; }
    // The first size bytes (zeros past the file's end).
    std::vector<std::uint8_t> Read() const;
    bool Write(std::span<const std::uint8_t> bytes);

private:
    int m_Fd = -1;
    std::size_t m_Size = 0;
    bool m_Created = false;
};

} // namespace os
