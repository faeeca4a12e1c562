/*
 * Checks that a head read stops at the requested count or at the end of the file, and that the
 * processor frequency and system version can be overridden for the process and given back with
 * nullopt. An override outlives the test that sets it unless that reset follows.
 */
#include "os/Files.h"
#include "os/System.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(FileHead, ReadsNoMoreThanAsked) {
    testing_support::TempFolder folder;
    folder.Write("big.dat", "0123456789");
    EXPECT_EQ(os::ReadFileHead(folder.Path() / "big.dat", 4),
              (std::vector<std::uint8_t>{'0', '1', '2', '3'}));
    EXPECT_EQ(os::ReadFileHead(folder.Path() / "big.dat", 100)->size(), 10u);
    EXPECT_EQ(os::ReadFileHead(folder.Path() / "big.dat", 0)->size(), 0u);
    EXPECT_FALSE(os::ReadFileHead(folder.Path() / "none.dat", 4).has_value());
}

TEST(System, ProcessorFrequencyCanBeFixedForTests) {
    os::SetProcessorFrequencyMHz(790);
    EXPECT_EQ(os::ProcessorFrequencyMHz(), 790);
    os::SetProcessorFrequencyMHz(std::nullopt);
    EXPECT_GE(os::ProcessorFrequencyMHz(), 0);
}

TEST(System, VersionIsOfTheNtLineWithTheKernelNumbers) {
    os::SystemVersion version = os::GetSystemVersion();
    EXPECT_EQ(version.platformId, 2);
    EXPECT_GT(version.major, 0);
    EXPECT_EQ(version.servicePack, "");
    os::SetSystemVersion(os::SystemVersion{1, 4, 10, 2222, "A"});
    EXPECT_EQ(os::GetSystemVersion().build, 2222);
    os::SetSystemVersion(std::nullopt);
    // With the 1.4 override withdrawn, the major number read at the start must come back.
    EXPECT_EQ(os::GetSystemVersion().major, version.major);
}

} // namespace
