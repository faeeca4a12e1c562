#include "os/Mutex.h"

#include "os/Runtime.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace os {

namespace {

// Mutex names may hold any character and are case-sensitive; the file name
// keeps letters and digits and escapes the rest, so two names never share a file.
fs::path LockFile(std::string_view name) {
    std::string file;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            file += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            file += escaped;
        }
    }
    constexpr std::size_t kMaxFileName = 200;
    if (file.size() > kMaxFileName) {
        char hash[20];
        std::snprintf(hash, sizeof hash, "-%016zx", std::hash<std::string_view>{}(name));
        file = file.substr(0, kMaxFileName - 20) + hash;
    }
    fs::path folder = RuntimeFolder();
    if (folder.empty())
        return {};
    std::error_code ec;
    fs::create_directories(folder / "locks", ec);
    return folder / "locks" / (file + ".lock");
}

} // namespace

NamedMutex::~NamedMutex() {
    Close();
}

NamedMutex::NamedMutex(NamedMutex &&other) noexcept
    : m_Fd(std::exchange(other.m_Fd, -1)), m_AlreadyExisted(other.m_AlreadyExisted),
      m_Owns(std::exchange(other.m_Owns, false)) {}

NamedMutex &NamedMutex::operator=(NamedMutex &&other) noexcept {
    if (this != &other) {
        Close();
        m_Fd = std::exchange(other.m_Fd, -1);
        m_AlreadyExisted = other.m_AlreadyExisted;
        m_Owns = std::exchange(other.m_Owns, false);
    }
    return *this;
}

void NamedMutex::Close() {
    if (m_Fd >= 0)
        ::close(m_Fd); // releases the lock when this handle held it
    m_Fd = -1;
    m_Owns = false;
}

NamedMutex NamedMutex::Create(std::string_view name) {
    NamedMutex mutex;
    fs::path file = LockFile(name);
    if (file.empty())
        return mutex;
    mutex.m_Fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (mutex.m_Fd < 0)
        return mutex;
    // Each open file has its own lock, so a second handle in this same
    // process is refused just as one in another process is.
    if (::flock(mutex.m_Fd, LOCK_EX | LOCK_NB) == 0)
        mutex.m_Owns = true;
    else
        mutex.m_AlreadyExisted = errno == EWOULDBLOCK;
    if (!mutex.m_Owns && !mutex.m_AlreadyExisted)
        mutex.Close();
    return mutex;
}

NamedMutex NamedMutex::Open(std::string_view name) {
    NamedMutex mutex;
    fs::path file = LockFile(name);
    if (file.empty())
        return mutex;
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return mutex;
    // The name exists only while someone holds it.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
        ::close(fd);
        return mutex;
    }
    mutex.m_Fd = fd;
    mutex.m_AlreadyExisted = true;
    return mutex;
}

} // namespace os
