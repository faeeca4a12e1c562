#include "SetupSandbox.h"

#include "SetupStrings.h"
#include "Uninstaller.h"

#include "os/MessageBox.h"
#include "os/Processes.h"
#include "os/Shortcuts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace setup_testing;
using os::RegistryRoot;

constexpr const char *kFileExts = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";

// Built with += rather than operator+, which GCC 12 at -O2 misreads as an overflow.
std::string FileExtKey(const char *extension) {
    std::string key = kFileExts;
    key += '\\';
    key += extension;
    return key;
}

void SetHandler(const char *extension, const char *handler, const char *previous) {
    const std::string key = FileExtKey(extension);
    os::WriteRegistryValue(RegistryRoot::CurrentUser, key, "Application", handler);
    if (previous)
        os::WriteRegistryValue(RegistryRoot::CurrentUser, key, "VistcapOld", previous);
}

std::optional<std::string> Handler(const char *extension, const char *name = "Application") {
    return os::ReadRegistryValue(RegistryRoot::CurrentUser, FileExtKey(extension), name);
}

TEST(Uninstall, RemovesWhatTheInstallationMade) {
    SetupSandbox sandbox;
    ASSERT_EQ(setup::RunSetupProgram({"-s"}), 0);
    // A user profile with its own product key and shortcuts; another that cannot be opened.
    fs::path profileDesktop = sandbox.Root() / "profile1" / "Desktop";
    fs::path profileGroup = sandbox.Root() / "profile1" / "Programs" / "Vistrel 5";
    fs::create_directories(profileGroup);
    os::WriteFileAtomic(profileDesktop.parent_path() / "Desktop" / "Vistrel 5.lnk", "x");
    os::WriteFileAtomic(profileGroup / "anything.lnk", "x");
    std::string shellFolders = std::string("S-1\\") + kShellFolders;
    os::WriteRegistryValue(RegistryRoot::Users, shellFolders, "Desktop", profileDesktop.string());
    os::WriteRegistryValue(RegistryRoot::Users, shellFolders, "Programs",
                           profileGroup.parent_path().string());
    os::WriteRegistryValue(RegistryRoot::Users, "S-1\\SOFTWARE\\Carvello\\Vistrel v.5\\Options", "x", "1");
    os::WriteRegistryValue(RegistryRoot::Users, "S-1\\SOFTWARE\\Carvello\\Other", "x", "1");
    fs::path lockedDesktop = sandbox.Root() / "profile2" / "Desktop";
    fs::create_directories(lockedDesktop);
    os::WriteFileAtomic(lockedDesktop / "Vistrel 5.lnk", "x");
    os::WriteRegistryValue(RegistryRoot::Users, std::string("S-2\\") + kShellFolders, "Desktop",
                           lockedDesktop.string());
    os::DenyRegistryKey(RegistryRoot::Users, "S-2");
    os::WriteRegistryValue(RegistryRoot::ClassesRoot, "VT5.Document\\shell\\open", "", "x");
    SetHandler(".bmp", "C:\\Vistrel\\Vistcap5.exe \"%1\"", "mspaint.exe");
    SetHandler(".gif", "C:\\Vistrel\\Vistcap5.exe", nullptr);
    SetHandler(".png", "viewer.exe", "kept");
    int notices = os::AssociationChangeNotices();

    setup::Uninstall((sandbox.InstallFolder().string() + "/").c_str());

    // The settings file is not in the log and stays, so does the folder; the rest goes.
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(sandbox.InstallFolder()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Vistcap5.ini", "started.txt"}));
    EXPECT_FALSE(fs::exists(sandbox.Programs() / "Vistrel 5"));
    EXPECT_TRUE(fs::is_directory(sandbox.Programs()));
    EXPECT_FALSE(fs::exists(sandbox.Desktop() / "Vistrel 5.lnk"));
    EXPECT_FALSE(fs::exists(profileDesktop / "Vistrel 5.lnk"));
    EXPECT_FALSE(fs::exists(profileGroup));
    EXPECT_TRUE(fs::exists(lockedDesktop / "Vistrel 5.lnk"));

    EXPECT_FALSE(os::RegistryKeyExists(RegistryRoot::LocalMachine, "SOFTWARE\\Carvello"));
    EXPECT_FALSE(os::RegistryKeyExists(RegistryRoot::LocalMachine, setup::kUninstallKey));
    EXPECT_FALSE(os::RegistryKeyExists(RegistryRoot::LocalMachine, setup::kAppPathKey));
    EXPECT_FALSE(os::RegistryKeyExists(RegistryRoot::ClassesRoot, "VT5.Document"));
    EXPECT_FALSE(os::RegistryKeyExists(RegistryRoot::Users, "S-1\\SOFTWARE\\Carvello\\Vistrel v.5"));
    EXPECT_TRUE(os::RegistryKeyExists(RegistryRoot::Users, "S-1\\SOFTWARE\\Carvello\\Other"));

    EXPECT_EQ(Handler(".bmp"), "mspaint.exe");
    EXPECT_EQ(Handler(".bmp", "VistcapOld"), std::nullopt);
    EXPECT_EQ(Handler(".gif"), std::nullopt);
    EXPECT_EQ(Handler(".png"), "viewer.exe");
    EXPECT_EQ(Handler(".png", "VistcapOld"), "kept");
    EXPECT_EQ(os::AssociationChangeNotices(), notices + 1);
}

TEST(Uninstall, NoNoticeWhenNoAssociationWasTheProducts) {
    SetupSandbox sandbox;
    SetHandler(".png", "viewer.exe", nullptr);
    int notices = os::AssociationChangeNotices();
    setup::Uninstall((sandbox.InstallFolder().string() + "/").c_str());
    EXPECT_EQ(os::AssociationChangeNotices(), notices);
}

TEST(Uninstall, TheTemporaryCopyRemovesOnlyTheRegisteredUninstaller) {
    SetupSandbox sandbox;
    ASSERT_EQ(setup::RunSetupProgram({"-s"}), 0);
    fs::path stranger = sandbox.Runtime().Folder().Write("elsewhere/VistUnInst.exe", "x");
    os::SetExecutablePath(os::TemporaryFolder() / "uni0001.tmp");

    EXPECT_EQ(setup::RunSetupProgram({"-delself", stranger.string(), "-s"}), 1);
    EXPECT_TRUE(fs::exists(stranger));
    EXPECT_TRUE(fs::exists(sandbox.InstallFolder() / "VistUnInst.exe"));
    EXPECT_TRUE(os::RegistryKeyExists(RegistryRoot::LocalMachine, setup::kProductKey));

    fs::remove(sandbox.InstallFolder() / "Vistcap5.ini");
    fs::remove(sandbox.InstallFolder() / "started.txt");
    EXPECT_EQ(setup::RunSetupProgram({"-delself", (sandbox.InstallFolder() / "VistUnInst.exe").string()}), 0);
    EXPECT_FALSE(fs::exists(sandbox.InstallFolder()));
    EXPECT_EQ(os::PendingRestartDeletions(), std::vector<fs::path>{os::TemporaryFolder() / "uni0001.tmp"});
    std::vector<os::ShownMessage> boxes = os::TakeShownMessages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Vistrel 5 has been completely uninstalled from this computer.");
}

TEST(Uninstall, RegistryTreeGoesWithItsSubkeys) {
    SetupSandbox sandbox;
    os::WriteRegistryValue(RegistryRoot::LocalMachine, "SOFTWARE\\T\\a\\b\\c", "v", "1");
    os::WriteRegistryValue(RegistryRoot::LocalMachine, "SOFTWARE\\T\\d", "v", "1");
    EXPECT_TRUE(setup::DeleteRegKeyTree(RegistryRoot::LocalMachine, "SOFTWARE\\T"));
    EXPECT_FALSE(os::RegistryKeyExists(RegistryRoot::LocalMachine, "SOFTWARE\\T"));
    EXPECT_FALSE(setup::DeleteRegKeyTree(RegistryRoot::LocalMachine, "SOFTWARE\\T"));
}

} // namespace
