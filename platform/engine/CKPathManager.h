#pragma once
// Where the engine finds the files that data names: search folders by
// category (pictures, data, sounds) and big files. Every name is matched
// without regard to case and with "\" or "/" as separators.

#include "engine/CKBaseManager.h"
#include "engine/VxBigFile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int CK_BITMAP_PATH = 0;
inline constexpr int CK_DATA_PATH = 1;
inline constexpr int CK_SOUND_PATH = 2;

class CKPathManager : public CKBaseManager {
public:
    static constexpr int kCategoryCount = 3;

    explicit CKPathManager(CKContext *context);
    ~CKPathManager() override;

    // Search folders of a category, in the order they are searched. AddPath
    // returns the folder's index (an existing one when already listed) or -1
    // for an unknown category or an empty path.
    int AddPath(int category, std::string_view path);
    int GetPathCount(int category) const;
    // "" out of range.
    std::string GetPathName(int category, int index) const;
    bool RemovePath(int category, int index);
    void RemoveAllPaths(int category);

    // Adds a big file to the search, after the folders. False (nothing added)
    // when the file cannot be opened as a big file.
    bool AddBigFile(std::string_view path);
    int GetBigFileCount() const { return static_cast<int>(m_BigFiles.size()); }
    void RemoveAllBigFiles();

    // The file on disc for a name: the name itself (an absolute one, or one
    // relative to the current folder that stays inside it) when it exists,
    // else the name as a relative path inside each folder of the category, in
    // order (a name that would climb out of a folder is not looked for
    // there). Sets the result into name and gives CK_OK, or CKERR_NOTFOUND
    // with name kept.
    CKERROR ResolveFileName(std::string &name, int category) const;
    // The content of the file for a name: from the disc as ResolveFileName
    // finds it, else from the big files by the name's last component.
    std::optional<std::vector<std::uint8_t>> ReadFile(std::string_view name, int category) const;
    bool Exists(std::string_view name, int category) const;

    CKERROR OnCKEnd() override;

private:
    std::optional<std::filesystem::path> FindOnDisc(std::string_view name, int category) const;

    std::vector<std::string> m_Paths[kCategoryCount];
    std::vector<std::unique_ptr<VxBigFile>> m_BigFiles;
};
