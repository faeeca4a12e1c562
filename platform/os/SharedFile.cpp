/*
 * Keeps a named block of bytes in a runtime-folder file that one holder at a time may use. Open
 * does the steps that can fail and returns either an object owning the locked descriptor or an
 * invalid one with descriptor -1. Read and Write then work through that descriptor from offset 0.
 * No call unlocks: the lock ends when the destructor or a move assignment closes the descriptor.
 */
#include "os/SharedFile.h"

#include "os/Runtime.h"

#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

LockedSharedFile::~LockedSharedFile() {
    if (m_Fd >= 0)
        ::close(m_Fd);
}

LockedSharedFile::LockedSharedFile(LockedSharedFile &&other) noexcept
    : m_Fd(other.m_Fd), m_Size(other.m_Size), m_Created(other.m_Created) {
    // Ownership moves with the descriptor: without -1 here both destructors would close the same
    // number.
    other.m_Fd = -1;
}

LockedSharedFile &LockedSharedFile::operator=(LockedSharedFile &&other) noexcept {
    if (this != &other) {
        if (m_Fd >= 0)
            ::close(m_Fd);
        m_Fd = other.m_Fd;
        m_Size = other.m_Size;
        m_Created = other.m_Created;
        other.m_Fd = -1;
    }
    return *this;
}

LockedSharedFile LockedSharedFile::Open(std::string_view name, std::size_t size) {
    LockedSharedFile file;
    std::filesystem::path folder = RuntimeFolder();
    if (folder.empty() || name.empty() || name.find('/') != std::string_view::npos)
        return file;
    std::filesystem::path path = folder / std::string(name);
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, and the lock with
    // it. O_NOFOLLOW makes the open fail when the name is a symbolic link.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return file;
    if (::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return file;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return file;
    }
    // Must come before ftruncate, which gives a new file its length, and under the lock, so that
    // no other holder is creating it meanwhile.
    file.m_Created = status.st_size == 0;
    // Only ever grows the file: one of 100 bytes opened with size 64 stays at 100, and Read
    // returns the first 64.
    if (static_cast<std::size_t>(status.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        return file;
    }
    file.m_Fd = fd;
    file.m_Size = size;
    return file;
}

std::vector<std::uint8_t> LockedSharedFile::Read() const {
    std::vector<std::uint8_t> bytes(m_Size, 0);
    if (m_Fd < 0)
        return bytes;
    std::size_t got = 0;
    while (got < m_Size) {
        ssize_t n = ::pread(m_Fd, bytes.data() + got, m_Size - got, static_cast<off_t>(got));
        // End of file or an error ends the loop, and the bytes not reached stay zero.
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return bytes;
}

bool LockedSharedFile::Write(std::span<const std::uint8_t> bytes) {
    if (m_Fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(m_Fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        // On false, the first done bytes may already be in the file.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace os
