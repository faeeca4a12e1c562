#pragma once
// Big files: one container file holding many named files, so the game's media
// ship as a few large files. The format is our own, little-endian:
//
//   offset 0   4 bytes  "MVBF"
//          4   u32      version (1)
//          8   u32      number of entries
//         12   u32      size of the index in bytes
//         16   index    per entry: u16 name length (1..259), the name (no
//                       zero byte), u64 data offset from the file start,
//                       u64 data size
//              data     the entries' bytes, in index order
//
// Names are unique without regard to case and are looked up that way. A file
// that is truncated, claims data outside itself or repeats a name is refused
// whole when it is opened.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class VxBigFile;

// One entry of an open big file, read like a small file of its own.
class VxSubFile {
public:
    VxSubFile() = default;
    std::uint64_t GetSize() const { return m_Size; }
    std::uint64_t Tell() const { return m_Position; }
    // False (position kept) beyond the end.
    bool Seek(std::uint64_t position);
    // Reads up to size bytes from the current position; the bytes read (0 at
    // the end, or when the big file was closed meanwhile).
    std::size_t Read(void *buffer, std::size_t size);
    // The whole entry; nullopt when it cannot be read in full.
    std::optional<std::vector<std::uint8_t>> ReadAll();
    bool IsValid() const { return m_File != nullptr; }

private:
    friend class VxBigFile;
    VxBigFile *m_File = nullptr;
    std::uint64_t m_Generation = 0;
    std::uint64_t m_Offset = 0;
    std::uint64_t m_Size = 0;
    std::uint64_t m_Position = 0;
};

class VxBigFile {
public:
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::size_t kMaxNameLength = 259;
    static constexpr std::uint32_t kMaxEntries = 1u << 20;

    using ProgressCallback = void (*)(int done, int total, void *argument);

    VxBigFile() = default;
    ~VxBigFile();
    VxBigFile(const VxBigFile &) = delete;
    VxBigFile &operator=(const VxBigFile &) = delete;

    // Building: records an entry to be copied from sourcePath when the file is
    // saved. The two trailing integers are accepted for the callers' sake and
    // have no effect. Non-zero on success; 0 for an empty or over-long name, a
    // name already appended (without regard to case) or a source that is not
    // a readable file.
    int Append(std::string_view entryName, const std::filesystem::path &sourcePath, int compress = 1,
               int keep = 1);
    int GetAppendedCount() const { return static_cast<int>(m_Pending.size()); }
    // Writes every appended entry into a temporary file beside fileName and
    // renames it into place. A source that cannot be read in full by then is
    // reported and left out, as Append refuses one. False (old file untouched)
    // when the file cannot be written.
    bool Save(const std::filesystem::path &fileName, ProgressCallback progress = nullptr,
              void *argument = nullptr);

    // Reading. mode is accepted for the callers' sake (reading is the only mode).
    bool Open(const std::filesystem::path &path, int mode = 1);
    void Close();
    bool IsOpen() const { return m_Stream.is_open(); }
    const std::filesystem::path &GetPath() const { return m_Path; }

    // Looks an entry up without regard to case; false when absent.
    bool Find(std::string_view name, VxSubFile &subFile);
    bool Contains(std::string_view name) const;
    // The whole entry, or nullopt.
    std::optional<std::vector<std::uint8_t>> ReadEntry(std::string_view name);
    int GetEntryCount() const { return static_cast<int>(m_Entries.size()); }
    // The name as stored, "" out of range.
    std::string GetEntryName(int index) const;

private:
    friend class VxSubFile;
    struct Entry {
        std::string name;
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };
    struct Pending {
        std::string name;
        std::filesystem::path source;
    };
    std::size_t ReadAt(std::uint64_t offset, void *buffer, std::size_t size);
    struct Written;
    Written WriteContainer(const std::filesystem::path &fileName, ProgressCallback progress, void *argument);

    std::vector<Pending> m_Pending;
    std::vector<Entry> m_Entries;
    std::unordered_map<std::string, std::size_t> m_Index; // lower-cased name -> entry
    std::ifstream m_Stream;
    std::filesystem::path m_Path;
    std::uint64_t m_Generation = 1;
};
