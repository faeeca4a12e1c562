/*
 * Packs named files into one container and reads them back from it. The container is a 16-byte
 * header, an index of names, offsets and sizes, then the files' bytes, with all numbers
 * little-endian. For writing, Append only queues source paths and Save copies their contents, so
 * the sources must still exist by then. For reading, Open checks the whole index before taking it
 * over, Find points a VxSubFile at an entry, and its reads go through the container's one stream.
 * Open and Close change the generation, which cuts off sub-files found earlier.
 */
#include "engine/VxBigFile.h"

#include "os/Debugger.h"
#include "os/Files.h"
#include "os/Paths.h"
#include "os/Text.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace {

constexpr char kMagic[4] = {'M', 'V', 'B', 'F'};
// The magic, the version, the entry count and the index size, four bytes each.
constexpr std::uint64_t kHeaderSize = 16;

// Builds the line by appending: GCC 12 warns wrongly about chains of
// std::string operator+ at high optimisation.
template <class... Parts> void Report(const Parts &...parts) {
    std::string line = "VxBigFile: ";
    (line.append(std::string_view(parts)), ...);
    line += '\n';
    os::OutputDebugString(line);
}

void PutU16(std::vector<std::uint8_t> &out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t> &out, std::uint32_t v) {
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<std::uint8_t> &out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Little-endian reads over a bounded buffer; a read past the end fails and
// leaves the reader failed.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t> &bytes) : m_Bytes(bytes) {}
    // Because failure sticks and later reads give 0 or empty text, Open can read all the fields of
    // an entry and check once.
    bool Failed() const { return m_Failed; }
    std::size_t Remaining() const { return m_Bytes.size() - m_Position; }
    std::uint64_t Get(int size) {
        if (m_Failed || Remaining() < static_cast<std::size_t>(size)) {
            m_Failed = true;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i)
            v |= std::uint64_t{m_Bytes[m_Position + i]} << (8 * i);
        m_Position += static_cast<std::size_t>(size);
        return v;
    }
    std::string GetText(std::size_t size) {
        if (m_Failed || Remaining() < size) {
            m_Failed = true;
            return {};
        }
        std::string s(reinterpret_cast<const char *>(m_Bytes.data() + m_Position), size);
        m_Position += size;
        return s;
    }

private:
    // Held by reference: the buffer must outlive the reader.
    const std::vector<std::uint8_t> &m_Bytes;
    std::size_t m_Position = 0;
    bool m_Failed = false;
};

bool ValidName(std::string_view name) {
    return !name.empty() && name.size() <= VxBigFile::kMaxNameLength &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

bool VxSubFile::Seek(std::uint64_t position) {
    // The end itself is allowed, and Read gives 0 there. Refusing anything beyond it keeps m_Size
    // - m_Position in Read from wrapping.
    if (position > m_Size)
        return false;
    m_Position = position;
    return true;
}

std::size_t VxSubFile::Read(void *buffer, std::size_t size) {
    // The generation differs once the container has been closed or opened again; the stored offset
    // could then point into other data.
    if (!m_File || m_Generation != m_File->m_Generation || !m_File->IsOpen() || !buffer)
        return 0;
    const std::uint64_t left = m_Size - m_Position;
    // The entry's end caps the read, so it cannot run into the next entry: with 10 bytes left,
    // asking for 64 gives 10.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, size));
    if (n == 0)
        return 0;
    const std::size_t got = m_File->ReadAt(m_Offset + m_Position, buffer, n);
    m_Position += got;
    return got;
}

std::optional<std::vector<std::uint8_t>> VxSubFile::ReadAll() {
    if (!m_File || m_Size > static_cast<std::uint64_t>(SIZE_MAX / 2))
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(m_Size));
    // Starts from the beginning wherever the position was; after a full read it stands at the end.
    m_Position = 0;
    if (Read(bytes.data(), bytes.size()) != bytes.size() && !bytes.empty())
        return std::nullopt;
    return bytes;
}

VxBigFile::~VxBigFile() {
    Close();
}

// Returns 1 when the file is queued and 0 when it is refused. The two unnamed integers are
// ignored.
int VxBigFile::Append(std::string_view entryName, const std::filesystem::path &sourcePath, int, int) {
    if (!ValidName(entryName)) {
        Report("refused the entry name '", std::string(entryName.substr(0, 300)), "'");
        return 0;
    }
    // Case is ignored here because Open looks names up in lower case and refuses a container that
    // has the same one twice.
    for (const Pending &p : m_Pending)
        if (os::EqualsNoCase(p.name, entryName)) {
            Report("the entry '", std::string(entryName), "' is already in the file");
            return 0;
        }
    std::error_code error;
    if (!std::filesystem::is_regular_file(sourcePath, error))
        return 0;
    // Refused here, one file is left out; found at saving, it would cost the
    // whole container.
    if (!std::ifstream(sourcePath, std::ios::binary).is_open()) {
        Report("cannot read '", sourcePath.string(), "'");
        return 0;
    }
    m_Pending.push_back({std::string(entryName), sourcePath});
    return 1;
}

// What one attempt at writing the container came to.
struct VxBigFile::Written {
    // False with no unreadable entry means a failure that leaving out an entry would not cure,
    // such as a failed write.
    bool saved = false;
    std::optional<std::size_t> unreadable; // the entry whose source failed
};

bool VxBigFile::Save(const std::filesystem::path &fileName, ProgressCallback progress, void *argument) {
    // A source that fails now, though it was readable when appended, is left
    // out as Append would have, and the rest is written again without it.
    for (;;) {
        // Each retry follows the removal of one entry, so the loop ends, at the latest with an
        // empty container. The progress count starts again with each attempt.
        const Written written = WriteContainer(fileName, progress, argument);
        if (!written.unreadable)
            return written.saved;
        Report("cannot read '", m_Pending[*written.unreadable].source.string(), "' in full: left out");
        m_Pending.erase(m_Pending.begin() + static_cast<std::ptrdiff_t>(*written.unreadable));
    }
}

VxBigFile::Written VxBigFile::WriteContainer(const std::filesystem::path &fileName, ProgressCallback progress,
                                             void *argument) {
    std::vector<std::uint64_t> sizes;
    std::error_code error;
    // The index goes ahead of the data and holds every offset, so all sizes must be known before
    // anything is written.
    for (std::size_t i = 0; i < m_Pending.size(); ++i) {
        const auto size = std::filesystem::file_size(m_Pending[i].source, error);
        if (error)
            return {false, i};
        sizes.push_back(size);
    }
    std::vector<std::uint8_t> head;
    head.insert(head.end(), std::begin(kMagic), std::end(kMagic));
    PutU32(head, kVersion);
    PutU32(head, static_cast<std::uint32_t>(m_Pending.size()));
    std::uint64_t indexBytes = 0;
    for (const Pending &p : m_Pending)
        indexBytes += 2 + p.name.size() + 16;
    // The header stores the index size in 32 bits.
    if (indexBytes > 0xFFFFFFFFull)
        return {};
    PutU32(head, static_cast<std::uint32_t>(indexBytes));
    // Offsets count from the start of the container. Entries named "a" and "bcd" take 19 + 21 = 40
    // bytes of index, so the first one's data starts at 56.
    std::uint64_t offset = kHeaderSize + indexBytes;
    for (std::size_t i = 0; i < m_Pending.size(); ++i) {
        PutU16(head, static_cast<std::uint16_t>(m_Pending[i].name.size()));
        head.insert(head.end(), m_Pending[i].name.begin(), m_Pending[i].name.end());
        PutU64(head, offset);
        PutU64(head, sizes[i]);
        offset += sizes[i];
    }

    std::filesystem::path temp;
    // The container is built under a temporary name, so a file already at fileName stays as it was
    // until the rename at the end.
    const int descriptor = os::CreateTemporaryBeside(fileName, temp);
    if (descriptor < 0)
        return {};
    std::FILE *out = ::fdopen(descriptor, "wb");
    // If fdopen fails the descriptor is still ours to close; once it succeeds, fclose closes it.
    if (!out) {
        ::close(descriptor);
        std::filesystem::remove(temp, error);
        return {};
    }
    // Drops the temporary file and passes the result on: {} makes Save give up, {false, i} makes
    // it leave out entry i and try again.
    const auto abandon = [&](Written written) {
        std::fclose(out);
        std::filesystem::remove(temp, error);
        return written;
    };
    if (std::fwrite(head.data(), 1, head.size(), out) != head.size())
        return abandon({});
    std::vector<char> buffer(1 << 16);
    for (std::size_t i = 0; i < m_Pending.size(); ++i) {
        std::ifstream in(m_Pending[i].source, std::ios::binary);
        std::uint64_t left = sizes[i];
        // Copies exactly the size recorded in the index, so a source that has grown since is cut
        // there and the later offsets still hold. A 100000-byte file goes as 65536 and then 34464
        // bytes.
        while (in && left > 0) {
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
            in.read(buffer.data(), static_cast<std::streamsize>(chunk));
            if (static_cast<std::size_t>(in.gcount()) != chunk)
                break;
            if (std::fwrite(buffer.data(), 1, chunk, out) != chunk)
                return abandon({});
            left -= chunk;
        }
        // The source shrank, vanished or failed since its size was taken.
        if (left != 0)
            return abandon({false, i});
        if (progress)
            progress(static_cast<int>(i + 1), static_cast<int>(m_Pending.size()), argument);
    }
    // The data is forced to disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    const bool flushed = std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
    // fclose stands first in the condition so that it runs even after a failed flush. The stream
    // is gone whatever it returns, so abandon, which would close it again, cannot be used from
    // here on.
    if (std::fclose(out) != 0 || !flushed) {
        std::filesystem::remove(temp, error);
        return {};
    }
    std::filesystem::rename(temp, fileName, error);
    if (error) {
        std::filesystem::remove(temp, error);
        return {};
    }
    return {true, std::nullopt};
}

// The previous container is closed first, so a failed Open leaves none open. Everything is parsed
// into locals and moved into the members only after the last check.
bool VxBigFile::Open(const std::filesystem::path &path, int) {
    Close();
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    // A failed tellg gives -1 and is caught here too. Past this test, fileSize - kHeaderSize
    // cannot wrap.
    if (end < static_cast<std::streamoff>(kHeaderSize)) {
        Report("'", path.string(), "' is too short");
        return false;
    }
    const std::uint64_t fileSize = static_cast<std::uint64_t>(end);
    stream.seekg(0);
    std::vector<std::uint8_t> header(kHeaderSize);
    stream.read(reinterpret_cast<char *>(header.data()), static_cast<std::streamsize>(header.size()));
    if (!stream || std::memcmp(header.data(), kMagic, 4) != 0) {
        Report("'", path.string(), "' is not a big file");
        return false;
    }
    Reader head(header);
    head.Get(4);
    const std::uint32_t version = static_cast<std::uint32_t>(head.Get(4));
    const std::uint32_t count = static_cast<std::uint32_t>(head.Get(4));
    // Compared with the real file size below before it decides how much memory the index takes.
    const std::uint32_t indexBytes = static_cast<std::uint32_t>(head.Get(4));
    // Each entry takes at least 2 + 1 + 16 bytes of index.
    if (version != kVersion || count > kMaxEntries || indexBytes > fileSize - kHeaderSize ||
        static_cast<std::uint64_t>(count) * 19 > indexBytes) {
        Report("'", path.string(), "' has a damaged header");
        return false;
    }
    std::vector<std::uint8_t> index(indexBytes);
    stream.read(reinterpret_cast<char *>(index.data()), static_cast<std::streamsize>(index.size()));
    if (!stream) {
        Report("'", path.string(), "' is truncated");
        return false;
    }
    Reader reader(index);
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> lookup;
    entries.reserve(count);
    const std::uint64_t dataStart = kHeaderSize + indexBytes;
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry e;
        const std::size_t length = static_cast<std::size_t>(reader.Get(2));
        e.name = reader.GetText(length);
        e.offset = reader.Get(8);
        e.size = reader.Get(8);
        // The offset is tested before the size so that fileSize - e.offset cannot wrap, while
        // e.offset + e.size could overflow. In a 100-byte file, an entry at offset 90 may hold at
        // most 10 bytes.
        if (reader.Failed() || !ValidName(e.name) || e.offset < dataStart || e.offset > fileSize ||
            e.size > fileSize - e.offset) {
            Report("'", path.string(), "' has a damaged index");
            return false;
        }
        // entries.size() is the place this entry is about to take, so the lookup must be filled
        // before the push_back below.
        if (!lookup.emplace(os::ToLower(e.name), entries.size()).second) {
            Report("'", path.string(), "' names the entry '", e.name, "' twice");
            return false;
        }
        entries.push_back(std::move(e));
    }
    // Bytes left over mean that the entry count and the index size disagree.
    if (reader.Remaining() != 0) {
        Report("'", path.string(), "' has a damaged index");
        return false;
    }
    m_Stream = std::move(stream);
    m_Path = path;
    m_Entries = std::move(entries);
    m_Index = std::move(lookup);
    ++m_Generation;
    return true;
}

// Open and the destructor call this as well, so it has to work with nothing open.
void VxBigFile::Close() {
    if (m_Stream.is_open())
        m_Stream.close();
    m_Stream.clear();
    m_Entries.clear();
    m_Index.clear();
    m_Path.clear();
    ++m_Generation;
}

// On a miss subFile is left unchanged. On a hit it keeps a bare pointer to this container, which
// must therefore outlive it and stay at the same address.
bool VxBigFile::Find(std::string_view name, VxSubFile &subFile) {
    const auto it = m_Index.find(os::ToLower(name));
    if (it == m_Index.end())
        return false;
    const Entry &e = m_Entries[it->second];
    subFile.m_File = this;
    subFile.m_Generation = m_Generation;
    subFile.m_Offset = e.offset;
    subFile.m_Size = e.size;
    subFile.m_Position = 0;
    return true;
}

bool VxBigFile::Contains(std::string_view name) const {
    return m_Index.count(os::ToLower(name)) != 0;
}

// Gives nullopt for an unknown name or a short read, but an empty vector for an entry of size 0.
std::optional<std::vector<std::uint8_t>> VxBigFile::ReadEntry(std::string_view name) {
    VxSubFile sub;
    if (!Find(name, sub))
        return std::nullopt;
    return sub.ReadAll();
}

// Names come in index order, spelt as stored. Open accepts no empty name, so an empty result can
// only mean an index out of range.
std::string VxBigFile::GetEntryName(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_Entries.size())
        return {};
    return m_Entries[static_cast<std::size_t>(index)].name;
}

std::size_t VxBigFile::ReadAt(std::uint64_t offset, void *buffer, std::size_t size) {
    if (!m_Stream.is_open())
        return 0;
    // Reaching the end of the file sets the fail flag, and with it set the seek would not work.
    // Every read seeks first because all sub-files share this stream, so reads from several
    // threads need a lock outside.
    m_Stream.clear();
    m_Stream.seekg(static_cast<std::streamoff>(offset));
    m_Stream.read(static_cast<char *>(buffer), static_cast<std::streamsize>(size));
    const std::size_t got = static_cast<std::size_t>(m_Stream.gcount());
    m_Stream.clear();
    return got;
}
