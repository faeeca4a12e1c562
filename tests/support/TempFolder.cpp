/*
 * Gives tests folders of their own on disk and catches any that come back after removal.
 * Constructor and destructor record each folder in one process-wide map, as held or let go. The
 * check looks for folders let go that exist again, removes them and fails the running test.
 */
#include "support/TempFolder.h"

#include "os/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace testing_support {

namespace {

// Every folder a TempFolder of this process made, and whether one still holds
// it. Only these are checked: a folder of another process that had the same
// id before is none of this one's business.
std::mutex g_FoldersMutex;
std::map<fs::path, bool> g_Folders;

// Later calls overwrite the folder's entry, and entries are never erased, so a folder let go stays
// under watch until the process ends.
void NoteFolder(const fs::path &folder, bool live) {
    std::lock_guard lock(g_FoldersMutex);
    g_Folders[folder] = live;
}

std::vector<fs::path> FoldersBackOnDisk() {
    std::lock_guard lock(g_FoldersMutex);
    std::vector<fs::path> back;
    std::error_code ec;
    for (const auto &[folder, live] : g_Folders)
        if (!live && fs::exists(folder, ec))
            back.push_back(folder);
    return back;
}

} // namespace

void ExpectNoFoldersLeftBehind() {
    // The list is a copy, so the mutex is already free while folders are deleted here.
    for (const fs::path &folder : FoldersBackOnDisk()) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        ADD_FAILURE() << "Left behind after its test ended (a path remembered past its folder?): " << folder;
    }
}

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "fixture";
    // Parameterised tests have slashes in their names, which would otherwise split the folder's
    // name into nested folders.
    for (char &c : name)
        if (c == '/')
            c = '_';
    m_Path = fs::temp_directory_path() /
             ("morvane-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name);
    // The counter keeps names apart within one process only; leftovers of an earlier process with
    // the same id are cleared here.
    fs::remove_all(m_Path);
    fs::create_directories(m_Path);
    NoteFolder(m_Path, true);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    fs::remove_all(m_Path, ec);
    NoteFolder(m_Path, false);
    // Outside a running test there is none to fail, so the check is left to a later call.
    if (testing::UnitTest::GetInstance()->current_test_info())
        ExpectNoFoldersLeftBehind();
}

fs::path TempFolder::Write(std::string_view relative, std::string_view content) const {
    fs::path path = m_Path / relative;
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(os::WriteFileAtomic(path, content)) << path;
    return path;
}

namespace {

bool CanOpen(const fs::path &path) {
    return std::ifstream(path, std::ios::binary).is_open();
}

} // namespace

bool TempFolder::WriteUnreadable(std::string_view relative) const {
    const fs::path path = Write(relative, "unreadable");
    fs::permissions(path, fs::perms::none);
    if (!CanOpen(path))
        return true;
    const fs::path writeOnly = "/sys/bus/pci/rescan";
    std::error_code ec;
    if (!fs::is_regular_file(writeOnly, ec) || CanOpen(writeOnly))
        return false;
    // A link cannot be created over an existing file, so the readable one goes first.
    fs::remove(path, ec);
    fs::create_symlink(writeOnly, path, ec);
    return !ec;
}

CurrentFolder::CurrentFolder(const fs::path &folder) : m_Previous(fs::current_path()) {
    fs::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
    std::error_code ec;
    fs::current_path(m_Previous, ec);
}

} // namespace testing_support
