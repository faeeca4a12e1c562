#pragma once
// Named mutexes shared by every process of the user, as lock files in the
// runtime folder. A mutex exists while some handle holds it; the lock goes
// away with the handle or with the process, however it ends, so a crashed or
// exit()-ed program never leaves its name taken.

#include <string>
#include <string_view>

namespace os {

class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(NamedMutex &&other) noexcept;
    NamedMutex &operator=(NamedMutex &&other) noexcept;
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    // Creates the mutex and takes it; when another handle (of this or another
    // process) holds it already, the handle joins it without owning it and
    // AlreadyExisted() tells so.
    static NamedMutex Create(std::string_view name);
    // Joins a mutex that exists; an invalid handle when none of that name does.
    static NamedMutex Open(std::string_view name);

    bool IsValid() const { return m_Fd >= 0; }
    bool AlreadyExisted() const { return m_AlreadyExisted; }
    bool Owns() const { return m_Owns; }
    // Lets go of the mutex (as closing the handle).
    void Close();

private:
    int m_Fd = -1;
    bool m_AlreadyExisted = false;
    bool m_Owns = false;
};

} // namespace os
