/*
 * Runs the installer and its log-driven deletion on the folders, package and registry of a
 * SetupSandbox. Some tests go through RunSetupProgram with -s and judge its exit code; others set
 * the setup globals themselves and call InstallFiles or a single helper. The log VistUnInst.log
 * ties the two halves together: installing adds the folders and links it makes, and the deleting
 * functions take such lines as orders. Where both deleting functions run, links and folders go
 * before files. Message boxes and shell opens are collected by the os layer, and tests take them
 * from there.
 */
#include "SetupSandbox.h"

#include "InstallLog.h"
#include "SetupStrings.h"

#include "os/MessageBox.h"
#include "os/Shell.h"
#include "os/Shortcuts.h"

#include <gtest/gtest.h>

namespace {

using namespace setup_testing;
using os::RegistryRoot;

// The marker keeps a value that doesn't exist apart from one stored as empty text.
std::string Value(RegistryRoot root, const char *key, const char *name) {
    return os::ReadRegistryValue(root, key, name).value_or("<missing>");
}

TEST(InstallLog, LinesAreTrimmedAndOverlongLinesDropped) {
    // The line has 10 + 600 + 13 = 623 characters. Its tail is an entry in itself: a reader that
    // cut long lines into pieces could take "File Del: *.*" for an order to delete everything, so
    // the line must be dropped whole.
    std::string longLine = "File Del: " + std::string(600, 'x') + "File Del: *.*";
    std::vector<std::string> lines =
        setup::SplitLogLines("File Copy: a.dll \t\r\n\r\n" + longLine + "\nMade Dir: /p");
    // The empty line is kept as an empty entry and the overlong one leaves no trace, which makes
    // three.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "File Copy: a.dll");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Made Dir: /p");

    // Tags match by exact case. The text after the tag comes back, or nullopt when the line has
    // another tag.
    EXPECT_EQ(setup::EntryText("File Copy: x", setup::kTagFileCopy), "x");
    EXPECT_EQ(setup::EntryText("file copy: x", setup::kTagFileCopy), std::nullopt);
    EXPECT_EQ(setup::CutAtBar("File Del: a.txt | note"), "File Del: a.txt");
    setup::CopyEntry renamed = setup::ParseCopyEntry("a.dll  >  b.dll");
    EXPECT_EQ(renamed.source, "a.dll");
    EXPECT_EQ(renamed.destination, "b.dll");
}

TEST(InstallLog, OnlyPlainNamesStayInTheirFolder) {
    // Wildcards and inner blanks are allowed, because deletion entries may hold patterns such as
    // *.*.
    for (const char *name : {"a.dll", "*.*", "Vist?ap5.exe", "read me.txt"})
        EXPECT_TRUE(setup::IsPlainName(name)) << name;
    // Either kind of slash, a colon or two dots in a row refuse a name on every platform. "x..y"
    // would stay in its folder, but is refused as well.
    for (const char *name : {"", ".", "..", "..\\x", "../x", "a/b", "C:x", "\\x", "/etc/passwd", "x..y"})
        EXPECT_FALSE(setup::IsPlainName(name)) << name;
}

TEST(InstallEngine, GetParentDirCutsAtTheLastSeparator) {
    // A separator at the end doesn't count as the last one, so the folder's own name is still cut
    // off. A name without a parent gives an empty string, as does null.
    EXPECT_EQ(setup::GetParentDir("C:\\a\\b\\"), "C:\\a");
    EXPECT_EQ(setup::GetParentDir("/a/b"), "/a");
    EXPECT_EQ(setup::GetParentDir("Tools\\Capture\\x.lnk"), "Tools\\Capture");
    EXPECT_EQ(setup::GetParentDir("x.lnk"), "");
    EXPECT_EQ(setup::GetParentDir("\\x"), "");
    EXPECT_EQ(setup::GetParentDir(nullptr), "");
}

TEST(InstallEngine, SilentFreshInstallationLaysOutFilesLogLinksAndRegistry) {
    SetupSandbox sandbox;
    // The silent run must end with 0 and show neither a message box nor a page, which the next two
    // lines confirm.
    EXPECT_EQ(setup::RunSetupProgram({"-s"}), 0);
    EXPECT_TRUE(os::TakeShownMessages().empty());
    EXPECT_TRUE(os::TakeShellOpens().empty());

    fs::path folder = sandbox.InstallFolder();
    EXPECT_EQ(SetupSandbox::Read(folder / "readme.txt"), "read me");
    // The setup program is installed under the uninstaller's name, and no copy called setup.exe
    // may remain beside it.
    EXPECT_EQ(SetupSandbox::Read(folder / "VistUnInst.exe"), "the setup program");
    EXPECT_FALSE(fs::exists(folder / "setup.exe"));
    EXPECT_EQ(SetupSandbox::Read(folder / "Vistcap5.ini"), "[Options]");
    EXPECT_EQ(SetupSandbox::Read(folder / "started.txt"), "-readopts\n");

    // Silent fresh installations are for all users.
    fs::path group = sandbox.Programs() / "Vistrel 5";
    // The log is compared whole, so order counts: the package's own lines, the group folder, its
    // four links, then the desktop link. Every added line ends in CR LF.
    std::string expectedLog = SetupSandbox::Read(sandbox.Package() / "VistUnInst.log") + "\r\n" +
                              "Made Dir: " + group.string() + "\r\n";
    for (const char *link :
         {"Vistrel 5.lnk", "Vistrel 5 Help.lnk", "Read about Vistrel 5.lnk", "Uninstall Vistrel 5.lnk"})
        expectedLog += "Shell Link: " + (group / link).string() + "\r\n";
    expectedLog += "Shell Link: " + (sandbox.Desktop() / "Vistrel 5.lnk").string() + "\r\n";
    EXPECT_EQ(SetupSandbox::Read(folder / "VistUnInst.log"), expectedLog);

    std::optional<os::Shortcut> uninstall = os::ReadShortcut(group / "Uninstall Vistrel 5.lnk");
    ASSERT_TRUE(uninstall);
    EXPECT_EQ(uninstall->target, (folder / "VistUnInst.exe").string());
    EXPECT_FALSE(fs::exists(sandbox.Root() / "allusers/Startup/Vistrel 5.lnk"));

    using setup::kProductKey;
    using setup::kUninstallKey;
    EXPECT_EQ(Value(RegistryRoot::LocalMachine, kProductKey, "AllUsers"), "B");
    EXPECT_EQ(Value(RegistryRoot::LocalMachine, kProductKey, "Path"), folder.string());
    // The empty name stands for a registry key's default value, which is where Windows looks up
    // the program's path.
    EXPECT_EQ(Value(RegistryRoot::LocalMachine, setup::kAppPathKey, ""), (folder / "Vistcap5.exe").string());
    EXPECT_EQ(Value(RegistryRoot::LocalMachine, kUninstallKey, "DisplayName"), "Vistrel 5");
    EXPECT_EQ(Value(RegistryRoot::LocalMachine, kUninstallKey, "DisplayVersion"), "5");
    EXPECT_EQ(Value(RegistryRoot::LocalMachine, kUninstallKey, "Publisher"), "Carvello Technology LLC");
    EXPECT_EQ(Value(RegistryRoot::LocalMachine, kUninstallKey, "Contact"), "Support");
    EXPECT_EQ(Value(RegistryRoot::LocalMachine, kUninstallKey, "UninstallString"),
              (folder / "VistUnInst.exe").string());
}

TEST(InstallEngine, GroupPathsCreateEachFolderAndStayBelowPrograms) {
    SetupSandbox sandbox;
    // InstallFiles takes its choices from these globals. RunSetupProgram isn't called here, so the
    // test has to fill them first.
    setup::g_InstallDir = sandbox.InstallFolder().string();
    setup::g_SourceDir = sandbox.Package().string();
    setup::g_FreshInstall = 1;
    setup::g_DesktopIcon = 0;
    // Blanks around the group and its closing slash are dropped, and the slash inside makes two
    // nested folders.
    setup::g_ProgramGroup = " Tools/Capture/ ";
    EXPECT_EQ(setup::InstallFiles(), 0);
    EXPECT_TRUE(fs::is_directory(sandbox.Programs(false) / "Tools" / "Capture"));
    std::string log = SetupSandbox::Read(sandbox.InstallFolder() / "VistUnInst.log");
    EXPECT_NE(log.find("Made Dir: " + (sandbox.Programs(false) / "Tools/Capture").string() + "\r\n"),
              std::string::npos);

    // From allusers/Programs, one step up lands in allusers and two land in the sandbox's root, so
    // both places are searched. The result of InstallFiles is left open; only where folders appear
    // matters here.
    for (const char *hostile : {"..\\..\\outside", "../outside", "C:\\outside"}) {
        setup::g_ProgramGroup = hostile;
        setup::InstallFiles();
        EXPECT_FALSE(fs::exists(sandbox.Root() / "outside")) << hostile;
        EXPECT_FALSE(fs::exists(sandbox.Root() / "allusers/outside")) << hostile;
    }
}

TEST(InstallEngine, HostileLogLinesTouchNothingOutside) {
    SetupSandbox sandbox;
    fs::path victim = sandbox.Runtime().Folder().Write("victim.txt", "keep");
    fs::path victimDir = sandbox.Root() / "victimdir";
    fs::create_directories(victimDir);
    fs::path notALink = sandbox.Runtime().Folder().Write("allusers/Programs/notes.txt", "keep");
    // This file really exists beside the package, so copying it would succeed if the name weren't
    // refused. A missing source would prove nothing.
    sandbox.Runtime().Folder().Write("package/../escaped.txt", "source outside");
    // One log serves as the package's copy list and as the deletion list. Its entries climb out
    // with "..", name a plain file as a link, and name folders outside Programs. The last one
    // begins with the Programs path but leads out of it, so comparing the beginnings of paths
    // isn't enough.
    std::string log = "File Copy: ../victim.txt\r\nFile Copy: readme.txt > ../copied.txt\r\n"
                      "File Copy: ../escaped.txt\r\nFile Del: " +
                      victim.string() + "\r\nShell Link: " + victim.string() +
                      "\r\nShell Link: " + notALink.string() + "\r\nMade Dir: " + victimDir.string() +
                      "\r\nMade Dir: " + sandbox.Programs().string() + "/../../victimdir\r\n";
    sandbox.WritePackage("5,1,2,0", log);
    fs::create_directories(sandbox.InstallFolder());
    os::WriteFileAtomic(sandbox.InstallFolder() / "VistUnInst.log", log);

    setup::g_InstallDir = sandbox.InstallFolder().string();
    setup::g_SourceDir = sandbox.Package().string();
    EXPECT_EQ(setup::InstallFiles(), 1); // the refused copies count as failures
    setup::DeleteLoggedLinksAndDirs((sandbox.InstallFolder() / "VistUnInst.log").c_str());
    setup::DeleteLoggedFiles((sandbox.InstallFolder() / "VistUnInst.log").c_str(),
                             (sandbox.InstallFolder().string() + "/").c_str(), nullptr);

    EXPECT_EQ(SetupSandbox::Read(victim), "keep");
    EXPECT_EQ(SetupSandbox::Read(notALink), "keep");
    EXPECT_TRUE(fs::is_directory(victimDir));
    // From the install folder, "../copied.txt" would land directly in Program Files, so that is
    // where a copy let through would show.
    EXPECT_FALSE(fs::exists(sandbox.Root() / "Program Files" / "copied.txt"));
    EXPECT_FALSE(fs::exists(sandbox.Root() / "Program Files" / "escaped.txt"));
}

TEST(InstallEngine, DeletingReadersTakeTheDestinationAndStopAtPrograms) {
    SetupSandbox sandbox;
    fs::path folder = sandbox.InstallFolder();
    for (const char *name : {"a.dll", "b.dll", "c.txt", "d.txt"})
        sandbox.Runtime().Folder().Write(("Program Files/Vistrel 5/" + std::string(name)), "x");
    fs::path capture = sandbox.Programs() / "Tools" / "Capture";
    fs::create_directories(capture);
    sandbox.Runtime().Folder().Write("allusers/Programs/Other/keep.lnk", "x");
    // The copy entry gives a source and a destination, the overwrite entry carries a note behind a
    // bar, and only the innermost of two nested folders is logged.
    os::WriteFileAtomic(folder / "install.log", "File Copy: a.dll > b.dll\r\nFile Overwrite: c.txt | note\r\n"
                                                "Made Dir: " +
                                                    capture.string() + "\r\n");
    setup::DeleteLoggedLinksAndDirs((folder / "install.log").c_str());
    setup::DeleteLoggedFiles((folder / "install.log").c_str(), (folder.string() + "/").c_str(), nullptr);
    // Of "a.dll > b.dll" only b.dll was put in the folder, so only b.dll goes. c.txt goes once its
    // note is cut off, and d.txt stays because no line names it.
    EXPECT_TRUE(fs::exists(folder / "a.dll"));
    EXPECT_FALSE(fs::exists(folder / "b.dll"));
    EXPECT_FALSE(fs::exists(folder / "c.txt"));
    EXPECT_TRUE(fs::exists(folder / "d.txt"));
    // Only Capture is logged, yet its emptied parent Tools goes with it. Programs itself must
    // remain.
    EXPECT_FALSE(fs::exists(sandbox.Programs() / "Tools"));
    EXPECT_TRUE(fs::is_directory(sandbox.Programs()));

    os::WriteFileAtomic(folder / "install.log", "File Copy: *.*\r\n");
    setup::DeleteLoggedFiles((folder / "install.log").c_str(), (folder.string() + "/").c_str(), nullptr);
    // The wildcard takes a.dll, d.txt and install.log, the very log that gave the order.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(InstallEngine, CopyKeepsTheInstalledFileWhenTheSourceIsMissing) {
    SetupSandbox sandbox;
    fs::path installed =
        sandbox.Runtime().Folder().Write("Program Files/Vistrel 5/Vistcap5.ini", "user settings");
    fs::remove(sandbox.Package() / "Vistcap5.ini");
    // A missing source must be noticed before the installed file is touched; otherwise a failed
    // update would cost the user the settings.
    EXPECT_FALSE(setup::CopyOneFile("Vistcap5.ini", sandbox.Package().c_str(),
                                    installed.parent_path().c_str(), nullptr));
    EXPECT_EQ(SetupSandbox::Read(installed), "user settings");
    // The package running from the install folder: same name is a success without copying.
    EXPECT_TRUE(setup::CopyOneFile("Vistcap5.ini", installed.parent_path().c_str(),
                                   (installed.parent_path().string() + "/").c_str(), nullptr));
}

TEST(InstallEngine, RestartDeletionFallsBackToWininit) {
    SetupSandbox sandbox;
    // While the system offers deletion at restart, the path is only queued there.
    setup::DeleteFileAtReboot("/tmp/one.old");
    EXPECT_EQ(os::PendingRestartDeletions(), std::vector<fs::path>{"/tmp/one.old"});

    os::SetDeleteAtRestartAvailable(false);
    // Another section follows [rename], so the new line has to go in at the end of its own
    // section. Appended to the file, it would belong to [other].
    os::WriteFileAtomic(os::WindowsFolder() / "WININIT.INI", "[rename]\r\nNUL=/a\r\n\r\n[other]\r\nx=1\r\n");
    setup::DeleteFileAtReboot("/b");
    EXPECT_EQ(SetupSandbox::Read(os::WindowsFolder() / "WININIT.INI"),
              "[rename]\r\nNUL=/a\r\nNUL=/b\r\n\r\n[other]\r\nx=1\r\n");
    // A section that would outgrow 16384 bytes takes no further entry.
    std::string big = "/" + std::string(16370, 'x');
    // The section holds 10 + 8 + 8 = 26 bytes by now. The new line would add 4 + 16371 + 2 =
    // 16377, and 16403 is over the limit.
    setup::DeleteFileAtReboot(big.c_str());
    EXPECT_EQ(SetupSandbox::Read(os::WindowsFolder() / "WININIT.INI").find(big), std::string::npos);
}

TEST(InstallEngine, DamagedPackageIsRefused) {
    // Two kinds of damage, each in a new sandbox: an empty version text, and a good version with
    // the log missing.
    for (bool withVersion : {false, true}) {
        SetupSandbox sandbox;
        sandbox.WritePackage(withVersion ? "5,1,2,0" : "");
        if (withVersion)
            fs::remove(sandbox.Package() / "VistUnInst.log");
        EXPECT_EQ(setup::RunSetupProgram({"-s"}), 1);
        std::vector<os::ShownMessage> boxes = os::TakeShownMessages();
        ASSERT_EQ(boxes.size(), 1u);
        // The first 51 characters are exactly this sentence; whatever follows it in the box is
        // left open.
        EXPECT_EQ(boxes[0].text.substr(0, 51), "This setup files are damaged, installation aborted.");
        EXPECT_EQ(boxes[0].icon, os::MessageIcon::Error);
        EXPECT_EQ(os::TakeShellOpens().size(), 1u);
        // The refusal comes before anything is written, so not even the install folder exists.
        // Exit code 1 means this, while 2 is a run that finished with failures.
        EXPECT_FALSE(fs::exists(sandbox.InstallFolder()));
    }
}

} // namespace

namespace {

TEST(InstallEngine, FailedCopiesAreNotReportedAsSuccess) {
    setup_testing::SetupSandbox sandbox;
    // The package has no missing.dll. That one failure turns the exit code into 2, but the program
    // listed before it is still installed.
    sandbox.WritePackage("5,1,2,0", "File Copy: Vistcap5.exe\r\nFile Copy: missing.dll\r\n");
    EXPECT_EQ(setup::RunSetupProgram({"-s"}), 2);
    EXPECT_TRUE(setup_testing::fs::exists(sandbox.InstallFolder() / "Vistcap5.exe"));
}

} // namespace

namespace {

using namespace setup_testing;
using os::RegistryRoot;

TEST(InstallEngine, DeletingALinkNeverChangesItsTarget) {
    SetupSandbox sandbox;
    fs::path system = sandbox.Runtime().Folder().Write("system/shared.dll", "x");
    // The target is made read-only because deleting a read-only file can involve changing its
    // permissions first. Done through the link, that would alter a file elsewhere.
    fs::permissions(system, fs::perms::owner_read);
    fs::create_directories(sandbox.InstallFolder());
    fs::create_symlink(system, sandbox.InstallFolder() / "shared.dll");

    EXPECT_EQ(setup::DeleteMatchingFiles((sandbox.InstallFolder().string() + "/").c_str(), "*.dll"), 1);
    // symlink_status looks at the link itself. A plain exists would follow it and say nothing
    // about whether the link is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(sandbox.InstallFolder() / "shared.dll")));
    EXPECT_EQ(fs::status(system).permissions(), fs::perms::owner_read);
}

TEST(InstallEngine, EveryRegistryValueIsWrittenAndEachRefusalLogged) {
    SetupSandbox sandbox;
    // Only the product key refuses writes. The values of the other keys must still arrive, so one
    // refusal may not end the writing.
    os::DenyRegistryKey(RegistryRoot::LocalMachine, setup::kProductKey);
    EXPECT_EQ(setup::RunSetupProgram({"-s"}), 2);

    fs::path folder = sandbox.InstallFolder();
    EXPECT_EQ(os::ReadRegistryValue(RegistryRoot::LocalMachine, setup::kAppPathKey, ""),
              (folder / "Vistcap5.exe").string());
    EXPECT_EQ(os::ReadRegistryValue(RegistryRoot::LocalMachine, setup::kUninstallKey, "UninstallString"),
              (folder / "VistUnInst.exe").string());
    EXPECT_EQ(os::ReadRegistryValue(RegistryRoot::LocalMachine, setup::kUninstallKey, "URLInfoAbout"),
              setup::g_MakerWebAddress);
    std::string log = SetupSandbox::Read(folder / "VistUnInst.log");
    // Each refused value has a line of its own, with the key and the value's name in quotes, so
    // the log shows exactly what is missing.
    for (const char *value : {"AllUsers", "Path"})
        EXPECT_NE(
            log.find(std::string("Registry write failed: HKEY_LOCAL_MACHINE\\SOFTWARE\\Carvello\\Vistrel "
                                 "v.5 \"") +
                     value + "\"\r\n"),
            std::string::npos)
            << value;
    // The text stops at Microsoft, so it would find a failure line for any key below it.
    EXPECT_EQ(log.find("Registry write failed: HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft"), std::string::npos);
}

TEST(InstallEngine, OnlyARealFolderCountsAsThePreviousInstallation) {
    SetupSandbox sandbox;
    fs::path installed = sandbox.InstallFolder();
    fs::create_directories(installed);
    // Both links lead to real folders, so a test that merely asks whether the path is a folder
    // would accept them.
    fs::create_directory_symlink(installed, sandbox.Root() / "linked");
    fs::create_directory_symlink("/", sandbox.Root() / "top");
    struct Case {
        std::string recorded;
        std::string found;
    };
    // Only the install folder is accepted, and a slash at its end is dropped. Relative paths, the
    // root, missing folders, links, the system's folders and Program Files itself give an empty
    // string. The last path reads like the install folder, but on disk ".." after a link starts
    // from the link's target, so it leads elsewhere.
    for (const Case &c :
         {Case{installed.string(), installed.string()}, Case{installed.string() + "/", installed.string()},
          Case{"Vistrel 5", ""}, Case{"/", ""}, Case{(sandbox.Root() / "missing").string(), ""},
          Case{(sandbox.Root() / "linked").string(), ""}, Case{(sandbox.Root() / "top").string(), ""},
          Case{os::WindowsFolder().string(), ""}, Case{os::TemporaryFolder().string(), ""},
          Case{(sandbox.Root() / "Program Files").string(), ""},
          Case{(sandbox.Root() / "linked" / ".." / "Program Files" / "Vistrel 5").string(), ""}}) {
        SCOPED_TRACE(c.recorded);
        os::WriteRegistryValue(RegistryRoot::LocalMachine, setup::kRecordedPathKey, "Path", c.recorded);
        EXPECT_EQ(setup::FindPreviousInstallDir(), c.found);
    }
}

TEST(InstallEngine, LongRegistryValuesAreReadWhole) {
    SetupSandbox sandbox;
    // A recorded folder whose first 259 characters end just after a separator.
    std::string root = sandbox.Root().string();
    // Fills the parent's path up to 258 characters, so that the separator after it is the 259th: a
    // root of 40 takes 217 letters, 40 + 1 + 217 = 258. A read cut at 259 would then name the
    // parent, a real folder, and the mistake could pass for a valid answer.
    fs::path parent = sandbox.Root() / std::string(258 - root.size() - 1, 'd');
    ASSERT_EQ(parent.string().size() + 1, 259u);
    fs::path installed = parent / "Vistrel 5";
    fs::create_directories(installed);
    os::WriteRegistryValue(RegistryRoot::LocalMachine, setup::kRecordedPathKey, "Path", installed.string());
    EXPECT_EQ(setup::FindPreviousInstallDir(), installed.string());

    // Far longer than a path, so the general reader can't rely on a buffer of path size either.
    std::string text(5000, 'v');
    os::WriteRegistryValue(RegistryRoot::LocalMachine, setup::kProductKey, "Long", text);
    EXPECT_EQ(setup::ReadRegString(RegistryRoot::LocalMachine, setup::kProductKey, "Long"), text);
}

} // namespace
