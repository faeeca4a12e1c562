/*
 * Reads files through one bounded loop and replaces them through a temporary file. The reading
 * functions share ReadHead and differ in the size limit and in whether a failed read still hands
 * over its bytes. WriteFileAtomic takes its descriptor from CreateTemporaryBeside, then writes,
 * syncs, closes and renames in that order, and removes the temporary file if a step fails.
 */
#include "os/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace os {

namespace {

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

namespace {

PartialRead ReadHead(const fs::path &path, std::size_t maxBytes) {
    PartialRead read;
    std::error_code ec;
    // Directories and pipes are refused before the open; opening a pipe could wait for a writer.
    if (!fs::is_regular_file(path, ec))
        return read;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return read;
    read.opened = true;
    std::uint8_t chunk[65536];
    std::size_t got = 0;
    // Each request is cut to the room left, so the limit is met exactly: with maxBytes 100000 the
    // requests are 65536 and then 34464 bytes.
    while (read.bytes.size() < maxBytes &&
           (got = std::fread(chunk, 1, std::min(sizeof chunk, maxBytes - read.bytes.size()), file.get())) > 0)
        read.bytes.insert(read.bytes.end(), chunk, chunk + got);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
    read.complete = !std::ferror(file.get());
    return read;
}

} // namespace

std::optional<std::vector<std::uint8_t>> ReadFileHead(const fs::path &path, std::size_t maxBytes) {
    PartialRead read = ReadHead(path, maxBytes);
    // A file that was not opened also has complete false, so this one test covers both failures.
    if (!read.complete)
        return std::nullopt;
    return std::move(read.bytes);
}

PartialRead ReadFileAsFarAsPossible(const fs::path &path) {
    return ReadHead(path, std::numeric_limits<std::size_t>::max());
}

std::optional<std::vector<std::uint8_t>> ReadFile(const fs::path &path) {
    return ReadFileHead(path, std::numeric_limits<std::size_t>::max());
}

std::optional<std::string> ReadTextFile(const fs::path &path) {
    std::optional<std::vector<std::uint8_t>> bytes = ReadFile(path);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// Under a name nobody can guess and never through a link: a link or file
// planted at a predictable name would otherwise receive the bytes meant for
// path.
int CreateTemporaryBeside(const fs::path &path, fs::path &temporary) {
    std::random_device entropy;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".tmp-%08x%08x", static_cast<unsigned>(entropy()),
                      static_cast<unsigned>(entropy()));
        temporary = path;
        temporary += suffix;
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // A name already taken leads to another try; other errors, such as a missing directory,
        // would only repeat and are returned at once.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteFileAtomic(const fs::path &path, std::span<const std::uint8_t> bytes) {
    fs::path temporary;
    int fd = CreateTemporaryBeside(path, temporary);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        // One write may take only part of the bytes, so the loop continues from the count reached.
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // The data is synced before the rename, so that the final name does not come to stand for
    // content still unwritten.
    bool ok = written == bytes.size() && ::fsync(fd) == 0;
    // close comes first in the expression so that it runs even when ok is already false.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::error_code ec;
        fs::remove(temporary, ec);
    }
    return ok;
}

bool AddOwnerWrite(const fs::path &path) {
    struct stat status {};
    if (::fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(status.st_mode))
        return false;
    // The mask keeps the permission bits and drops the file type bits that st_mode also holds.
    if (status.st_mode & S_IWUSR)
        return true;
    // Without following: if a link replaced the file since the look above,
    // the change is refused instead of reaching the link's target.
    return ::fchmodat(AT_FDCWD, path.c_str(), (status.st_mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW) == 0;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        // Steps over the line end; "a\n\nb" gives "a", "" and "b".
        start = end + 1;
    }
    return lines;
}

bool WriteFileAtomic(const fs::path &path, std::string_view text) {
    return WriteFileAtomic(path, std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
}

} // namespace os
