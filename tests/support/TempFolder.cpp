#include "support/TempFolder.h"

#include "os/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testing_support {

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "fixture";
    for (char &c : name)
        if (c == '/')
            c = '_';
    m_Path = fs::temp_directory_path() /
             ("morvane-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name);
    fs::remove_all(m_Path);
    fs::create_directories(m_Path);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    fs::remove_all(m_Path, ec);
}

fs::path TempFolder::Write(std::string_view relative, std::string_view content) const {
    fs::path path = m_Path / relative;
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(os::WriteFileAtomic(path, content)) << path;
    return path;
}

CurrentFolder::CurrentFolder(const fs::path &folder) : m_Previous(fs::current_path()) {
    fs::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
    std::error_code ec;
    fs::current_path(m_Previous, ec);
}

} // namespace testing_support
