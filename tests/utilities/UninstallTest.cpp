/*
 * Checks what uninstalling removes and, just as much, what it has to leave alone. Some tests call
 * Uninstall directly with the install folder; others set the executable path to a temporary copy
 * and run setup with "-delself" and the path of the uninstaller to remove. Most install silently
 * first, because the checks on that path depend on the registered uninstall entry and on the log
 * beside it. Files that the log does not name keep the install folder in place, so tests that
 * expect the folder to vanish delete them beforehand.
 */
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
    // For ".bmp" the key ends in \FileExts\.bmp, dot included.
    std::string key = kFileExts;
    key += '\\';
    key += extension;
    return key;
}

// "VistcapOld" holds the program that handled the extension before the product took it over. A
// null previous leaves that value absent, which is not the same as storing an empty one.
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
    // Under the Users root each profile has its own branch, so the usual path is put after the
    // profile's name, here S-1.
    std::string shellFolders = std::string("S-1\\") + kShellFolders;
    os::WriteRegistryValue(RegistryRoot::Users, shellFolders, "Desktop", profileDesktop.string());
    os::WriteRegistryValue(RegistryRoot::Users, shellFolders, "Programs",
                           profileGroup.parent_path().string());
    os::WriteRegistryValue(RegistryRoot::Users, "S-1\\SOFTWARE\\Carvello\\Vistrel v.5\\Options", "x", "1");
    // A neighbour of the product's key, there to show that only the product's own branch is
    // removed from a profile.
    os::WriteRegistryValue(RegistryRoot::Users, "S-1\\SOFTWARE\\Carvello\\Other", "x", "1");
    fs::path lockedDesktop = sandbox.Root() / "profile2" / "Desktop";
    fs::create_directories(lockedDesktop);
    os::WriteFileAtomic(lockedDesktop / "Vistrel 5.lnk", "x");
    os::WriteRegistryValue(RegistryRoot::Users, std::string("S-2\\") + kShellFolders, "Desktop",
                           lockedDesktop.string());
    // Denied only now, after the desktop path has been stored. Uninstall then cannot learn where
    // this profile's desktop is, and its shortcut stays.
    os::DenyRegistryKey(RegistryRoot::Users, "S-2");
    os::WriteRegistryValue(RegistryRoot::ClassesRoot, "VT5.Document\\shell\\open", "", "x");
    // Three outcomes are prepared: .bmp goes back to its earlier program, .gif has none and loses
    // its handler, and .png belongs to another program, so even its "VistcapOld" stays.
    SetHandler(".bmp", "C:\\Vistrel\\Vistcap5.exe \"%1\"", "mspaint.exe");
    SetHandler(".gif", "C:\\Vistrel\\Vistcap5.exe", nullptr);
    SetHandler(".png", "viewer.exe", "kept");
    // The counter runs on across tests, so only the difference from this value means anything.
    int notices = os::AssociationChangeNotices();

    // The folder is passed with a separator at its end, as in the other direct calls.
    setup::Uninstall((sandbox.InstallFolder().string() + "/").c_str());

    // The settings file is not in the log and stays, so does the folder; the rest goes.
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(sandbox.InstallFolder()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Vistcap5.ini", "started.txt"}));
    EXPECT_FALSE(fs::exists(sandbox.Programs() / "Vistrel 5"));
    // Only the product's group goes; the Programs folder that held it stays.
    EXPECT_TRUE(fs::is_directory(sandbox.Programs()));
    EXPECT_FALSE(fs::exists(sandbox.Desktop() / "Vistrel 5.lnk"));
    EXPECT_FALSE(fs::exists(profileDesktop / "Vistrel 5.lnk"));
    EXPECT_FALSE(fs::exists(profileGroup));
    EXPECT_TRUE(fs::exists(lockedDesktop / "Vistrel 5.lnk"));

    // On the machine side the vendor's key goes as well, while in the profile below it stays
    // because another product's key is under it.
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
    // Two associations changed, .bmp and .gif, but a single notice covers them both.
    EXPECT_EQ(os::AssociationChangeNotices(), notices + 1);
}

TEST(Uninstall, NoNoticeWhenNoAssociationWasTheProducts) {
    SetupSandbox sandbox;
    // The only handler belongs to another program and nothing was installed, so uninstalling
    // changes no association and has nothing to announce.
    SetHandler(".png", "viewer.exe", nullptr);
    int notices = os::AssociationChangeNotices();
    setup::Uninstall((sandbox.InstallFolder().string() + "/").c_str());
    EXPECT_EQ(os::AssociationChangeNotices(), notices);
}

TEST(Uninstall, TheTemporaryCopyRemovesOnlyTheRegisteredUninstaller) {
    SetupSandbox sandbox;
    ASSERT_EQ(setup::RunSetupProgram({"-s"}), 0);
    fs::path stranger = sandbox.Runtime().Folder().Write("elsewhere/VistUnInst.exe", "x");
    // The tests run as the temporary copy by taking on its location and name; "-delself" and the
    // path then tell it what to remove.
    os::SetExecutablePath(os::TemporaryFolder() / "uni0001.tmp");

    // The file name is right but the path is not the registered one, so the run gives 1 and
    // removes neither the stranger nor the installation.
    EXPECT_EQ(setup::RunSetupProgram({"-delself", stranger.string(), "-s"}), 1);
    EXPECT_TRUE(fs::exists(stranger));
    EXPECT_TRUE(fs::exists(sandbox.InstallFolder() / "VistUnInst.exe"));
    EXPECT_TRUE(os::RegistryKeyExists(RegistryRoot::LocalMachine, setup::kProductKey));

    // The log names neither of these files, and the folder can only go once it is empty.
    fs::remove(sandbox.InstallFolder() / "Vistcap5.ini");
    fs::remove(sandbox.InstallFolder() / "started.txt");
    EXPECT_EQ(setup::RunSetupProgram({"-delself", (sandbox.InstallFolder() / "VistUnInst.exe").string()}), 0);
    EXPECT_FALSE(fs::exists(sandbox.InstallFolder()));
    // The refused run and the successful one both queue the same temporary copy, yet it is listed
    // once.
    EXPECT_EQ(os::PendingRestartDeletions(), std::vector<fs::path>{os::TemporaryFolder() / "uni0001.tmp"});
    std::vector<os::ShownMessage> boxes = os::TakeShownMessages();
    // The refused run was silent, so the only box is the closing message of the second run, which
    // had no "-s".
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Vistrel 5 has been completely uninstalled from this computer.");
}

// Program Files reached through a link: the running uninstaller's own path
// arrives with the link followed, and the next setup run takes the
// installation as the previous one and installs over it.
TEST(Uninstall, AnInstallFolderReachedThroughALinkIsFoundAgainAndCanBeUninstalled) {
    SetupSandbox sandbox;
    fs::create_directories(sandbox.Root() / "Program Files");
    // The first argument is the target and the second the link, so Apps leads to Program Files.
    fs::create_directory_symlink(sandbox.Root() / "Program Files", sandbox.Root() / "Apps");
    os::WriteRegistryValue(RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                           "ProgramFilesDir", (sandbox.Root() / "Apps").string());
    ASSERT_EQ(setup::RunSetupProgram({"-s"}), 0);
    const std::string linked = (sandbox.Root() / "Apps" / "Vistrel 5").string();
    // Setup records the path as it was given, through Apps, without following the link.
    ASSERT_EQ(os::ReadRegistryValue(RegistryRoot::LocalMachine, setup::kUninstallKey, "UninstallString"),
              linked + "/VistUnInst.exe");
    EXPECT_EQ(setup::FindPreviousInstallDir(), linked);
    setup::ResetSetupState(); // as a new run of the program starts
    ASSERT_EQ(setup::RunSetupProgram({"-s"}), 0);
    EXPECT_EQ(setup::g_InstallDir, linked);
    // Zero shows that the second run recognised the first installation in spite of the link.
    EXPECT_EQ(setup::g_FreshInstall, 0);
    fs::remove(sandbox.InstallFolder() / "Vistcap5.ini");
    fs::remove(sandbox.InstallFolder() / "started.txt");
    os::SetExecutablePath(os::TemporaryFolder() / "uni0001.tmp");

    // The path given here goes through Program Files while the registered one goes through Apps.
    // The texts differ although the file is the same, so the check must not rest on comparing
    // strings alone.
    EXPECT_EQ(
        setup::RunSetupProgram({"-delself", (sandbox.InstallFolder() / "VistUnInst.exe").string(), "-s"}), 0);
    EXPECT_FALSE(fs::exists(sandbox.InstallFolder()));
    EXPECT_FALSE(os::RegistryKeyExists(RegistryRoot::LocalMachine, setup::kUninstallKey));
}

TEST(Uninstall, TheTemporaryCopyRefusesAnythingButTheInstalledUninstaller) {
    struct Case {
        const char *name;
        std::string registered;  // "UninstallString", relative to the install folder
        const char *removedFile; // from the install folder before the run
        std::string given;       // the path on the command line, relative to the root
        bool silent;
    };
    // Each case breaks one condition. In the first, the given path equals the registered one but
    // is not the uninstaller; in the second, the right file lacks its install log; in the third,
    // the name is right but the place is not.
    for (const Case &c :
         {Case{"another file registered", "readme.txt", nullptr, "Program Files/Vistrel 5/readme.txt", true},
          Case{"no install log beside it", "VistUnInst.exe", "VistUnInst.log",
               "Program Files/Vistrel 5/VistUnInst.exe", true},
          Case{"not the registered one", "VistUnInst.exe", nullptr, "elsewhere/VistUnInst.exe", false}}) {
        SCOPED_TRACE(c.name);
        SetupSandbox sandbox;
        ASSERT_EQ(setup::RunSetupProgram({"-s"}), 0);
        // Written after the install, because setup stores its own value there.
        os::WriteRegistryValue(RegistryRoot::LocalMachine, setup::kUninstallKey, "UninstallString",
                               (sandbox.InstallFolder() / c.registered).string());
        if (c.removedFile)
            fs::remove(sandbox.InstallFolder() / c.removedFile);
        fs::path given = sandbox.Runtime().Folder().Path() / c.given;
        // The first two files come from the installation; the third has to be created, or its
        // survival would prove nothing.
        if (!fs::exists(given))
            sandbox.Runtime().Folder().Write(c.given, "x");
        os::SetExecutablePath(os::TemporaryFolder() / "uni0001.tmp");
        // Drops whatever the installation showed, so that the count below belongs to the refused
        // run.
        os::TakeShownMessages();

        std::vector<std::string> arguments = {"-delself", given.string()};
        if (c.silent)
            arguments.push_back("-s");
        EXPECT_EQ(setup::RunSetupProgram(arguments), 1);
        EXPECT_TRUE(fs::exists(given));
        EXPECT_TRUE(fs::exists(sandbox.InstallFolder() / "Vistcap5.exe"));
        EXPECT_TRUE(os::RegistryKeyExists(RegistryRoot::LocalMachine, setup::kProductKey));
        // The refusal is said unless silent, and the copy still goes at the next restart.
        std::vector<os::ShownMessage> boxes = os::TakeShownMessages();
        ASSERT_EQ(boxes.size(), c.silent ? 0u : 1u);
        if (!c.silent) {
            EXPECT_EQ(boxes[0].text, given.string() +
                                         " is not the uninstaller of Vistrel 5 installed on this "
                                         "computer.\n\nNothing was removed.");
            EXPECT_EQ(boxes[0].icon, os::MessageIcon::Error);
        }
        EXPECT_EQ(os::PendingRestartDeletions(),
                  std::vector<fs::path>{os::TemporaryFolder() / "uni0001.tmp"});
    }
}

TEST(Uninstall, LongInstallFoldersAreUninstalledWhole) {
    SetupSandbox sandbox;
    // Program Files deep enough that the uninstaller's path passes 260 characters.
    fs::path programFiles = sandbox.Root() / std::string(120, 'p') / std::string(120, 'q');
    // The two folder names, the product folder and VistUnInst.exe, with their separators, make 121
    // + 121 + 10 + 15 = 267 characters before the sandbox root is added. Splitting the length over
    // two names keeps each within the usual limit of 255.
    fs::create_directories(programFiles);
    os::WriteRegistryValue(RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                           "ProgramFilesDir", programFiles.string());
    ASSERT_EQ(setup::RunSetupProgram({"-s"}), 0);
    // InstallFolder() still names the default place, so the path is built from the new Program
    // Files.
    fs::path folder = programFiles / "Vistrel 5";
    ASSERT_TRUE(fs::exists(folder / "VistUnInst.exe"));
    // Guards the premise of the test: with a shorter path it would pass without testing anything.
    ASSERT_GT((folder / "VistUnInst.exe").string().size(), 260u);
    fs::remove(folder / "Vistcap5.ini");
    fs::remove(folder / "started.txt");
    os::SetExecutablePath(os::TemporaryFolder() / "uni0001.tmp");

    EXPECT_EQ(setup::RunSetupProgram({"-delself", (folder / "VistUnInst.exe").string(), "-s"}), 0);
    EXPECT_FALSE(fs::exists(folder));
}

TEST(Uninstall, AProgramGroupThatIsALinkIsLeftAlone) {
    SetupSandbox sandbox;
    fs::path documents = sandbox.Root() / "documents";
    fs::path thesis = sandbox.Runtime().Folder().Write("documents/thesis.doc", "years of work");
    // A link stands where the all-users program group would be, and a second one below does the
    // same in a user's profile. Deleting through either would empty the documents folder.
    fs::create_directory_symlink(documents, sandbox.Programs() / "Vistrel 5");
    fs::path profilePrograms = sandbox.Root() / "profile1" / "Programs";
    fs::create_directories(profilePrograms);
    fs::create_directory_symlink(documents, profilePrograms / "Vistrel 5");
    os::WriteRegistryValue(RegistryRoot::Users, std::string("S-1\\") + kShellFolders, "Programs",
                           profilePrograms.string());

    setup::Uninstall((sandbox.InstallFolder().string() + "/").c_str());
    EXPECT_EQ(SetupSandbox::Read(thesis), "years of work");
    // The link itself is left in place too, not merely the files behind it.
    EXPECT_TRUE(fs::is_symlink(sandbox.Programs() / "Vistrel 5"));
}

TEST(Uninstall, RegistryTreeGoesWithItsSubkeys) {
    SetupSandbox sandbox;
    // Only the deepest key is given a value, so a and b exist merely as its parents; removal has
    // to work through all the levels.
    os::WriteRegistryValue(RegistryRoot::LocalMachine, "SOFTWARE\\T\\a\\b\\c", "v", "1");
    os::WriteRegistryValue(RegistryRoot::LocalMachine, "SOFTWARE\\T\\d", "v", "1");
    EXPECT_TRUE(setup::DeleteRegKeyTree(RegistryRoot::LocalMachine, "SOFTWARE\\T"));
    EXPECT_FALSE(os::RegistryKeyExists(RegistryRoot::LocalMachine, "SOFTWARE\\T"));
    // A second attempt finds no key and reports false, so the result tells a removal from nothing
    // to remove.
    EXPECT_FALSE(setup::DeleteRegKeyTree(RegistryRoot::LocalMachine, "SOFTWARE\\T"));
}

} // namespace
