/*
 * Turns a file name into a path on disc or into bytes. FindOnDisc does the disc half for
 * ResolveFileName, ReadFile and Exists, so the three agree on which disc file a name means;
 * ReadFile and Exists then go on to the big files, while ResolveFileName stops at the disc. The
 * state is a folder list per category and a list of opened big files, both searched in the order
 * they were filled.
 */
#include "engine/CKPathManager.h"

#include "engine/CKContext.h"
#include "os/Files.h"
#include "os/Paths.h"
#include "os/Text.h"

#include <system_error>

namespace {

const CKManagerRegistrar g_PathManagerRegistrar{[](CKContext *context) -> std::unique_ptr<CKBaseManager> {
                                                    return std::make_unique<CKPathManager>(context);
                                                },
                                                40};

// The error_code overload makes a missing or unreachable path give false instead of throwing. A
// folder gives false too.
bool IsFile(const std::filesystem::path &path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

// The cast holds because the constructor registers under this same GUID.
CKPathManager *CKContext::GetPathManager() const {
    return static_cast<CKPathManager *>(GetManagerByGuid(PATH_MANAGER_GUID));
}

CKPathManager::CKPathManager(CKContext *context)
    : CKBaseManager(context, PATH_MANAGER_GUID, "Path Manager") {}

CKPathManager::~CKPathManager() = default;

// The match is on the text, so the folder need not exist. With "Textures" at index 0, adding
// "TEXTURES" returns 0 and keeps the first spelling.
int CKPathManager::AddPath(int category, std::string_view path) {
    if (category < 0 || category >= kCategoryCount || path.empty())
        return -1;
    auto &list = m_Paths[category];
    for (std::size_t i = 0; i < list.size(); ++i)
        if (os::EqualsNoCase(list[i], path))
            return static_cast<int>(i);
    list.emplace_back(path);
    return static_cast<int>(list.size() - 1);
}

// An unknown category counts as 0 folders. GetPathName and RemovePath rely on this: every index
// then fails their range test before m_Paths is touched.
int CKPathManager::GetPathCount(int category) const {
    if (category < 0 || category >= kCategoryCount)
        return 0;
    return static_cast<int>(m_Paths[category].size());
}

std::string CKPathManager::GetPathName(int category, int index) const {
    if (index < 0 || index >= GetPathCount(category))
        return {};
    return m_Paths[category][static_cast<std::size_t>(index)];
}

// Later folders move down by one: after removing index 0, the old index 1 is 0. Indices a caller
// got from AddPath may then be out of date.
bool CKPathManager::RemovePath(int category, int index) {
    if (index < 0 || index >= GetPathCount(category))
        return false;
    m_Paths[category].erase(m_Paths[category].begin() + index);
    return true;
}

void CKPathManager::RemoveAllPaths(int category) {
    if (category >= 0 && category < kCategoryCount)
        m_Paths[category].clear();
}

// The file is stored after Open succeeds, so m_BigFiles never holds an unopened one.
bool CKPathManager::AddBigFile(std::string_view path) {
    auto file = std::make_unique<VxBigFile>();
    if (!file->Open(os::ResolvePath(path)))
        return false;
    m_BigFiles.push_back(std::move(file));
    return true;
}

void CKPathManager::RemoveAllBigFiles() {
    m_BigFiles.clear();
}

std::optional<std::filesystem::path> CKPathManager::FindOnDisc(std::string_view name, int category) const {
    if (name.empty())
        return std::nullopt;
    // A relative name may not climb out of the current folder; an absolute
    // one (the game's own data root) is taken as it is.
    if (os::IsAbsoluteGamePath(name)) {
        // An absolute name is settled here, found or not; the category folders are not tried.
        const std::filesystem::path direct = os::ResolvePath(name);
        return IsFile(direct) ? std::optional(direct) : std::nullopt;
    }
    // If the current folder cannot be had, the search goes on with the category folders.
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (!error)
        if (const auto direct = os::ResolvePathWithin(name, here); direct && IsFile(*direct))
            return direct;
    // The category is tested this late so that an unknown one still finds absolute names and files
    // under the current folder.
    if (category < 0 || category >= kCategoryCount)
        return std::nullopt;
    for (const std::string &folder : m_Paths[category]) {
        const auto found = os::ResolvePathWithin(name, os::ResolvePath(folder));
        if (found && IsFile(*found))
            return found;
    }
    return std::nullopt;
}

CKERROR CKPathManager::ResolveFileName(std::string &name, int category) const {
    const auto found = FindOnDisc(name, category);
    if (!found)
        return CKERR_NOTFOUND;
    name = found->string();
    return CK_OK;
}

// A disc file that is found but cannot be read does not end the search: the big files are tried
// next.
std::optional<std::vector<std::uint8_t>> CKPathManager::ReadFile(std::string_view name, int category) const {
    if (const auto found = FindOnDisc(name, category))
        if (auto bytes = os::ReadFile(*found))
            return bytes;
    if (m_BigFiles.empty() || name.empty())
        return std::nullopt;
    // Big-file entries are named by the file's own name, without folders.
    const auto parts = os::SplitGamePath(name);
    // Guards the back() below, which needs at least one component.
    if (parts.empty())
        return std::nullopt;
    for (const auto &file : m_BigFiles)
        if (auto bytes = file->ReadEntry(parts.back()))
            return bytes;
    return std::nullopt;
}

bool CKPathManager::Exists(std::string_view name, int category) const {
    if (FindOnDisc(name, category))
        return true;
    const auto parts = os::SplitGamePath(name);
    if (parts.empty())
        return false;
    for (const auto &file : m_BigFiles)
        if (file->Contains(parts.back()))
            return true;
    return false;
}

// Drops the big files but keeps the folder lists.
CKERROR CKPathManager::OnCKEnd() {
    m_BigFiles.clear();
    return CK_OK;
}
