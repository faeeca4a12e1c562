/*
 * Drives the setup program through whole runs and checks what it installs, what it asks and how it
 * deals with other running copies. Most tests build a SetupSandbox, script the message answers or
 * wizard steps, call RunSetupProgram in process, and then look at files, shown boxes and posted
 * messages. Because the setup globals survive such a call, a second run in the same test is
 * preceded by ResetSetupState. Running products are played by real child processes, which the
 * tests end themselves where setup should leave them alone. The end-to-end test starts the built
 * program as a separate process and passes its folders through the environment.
 */
#include "SetupSandbox.h"

#include "InstanceList.h"
#include "SetupStrings.h"

#include "os/MessageBox.h"
#include "os/Processes.h"
#include "os/SharedFile.h"
#include "os/Shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace setup_testing;
using os::MessageAnswer;

// A stand-in for a running copy of a program: the system's sleep under another name.
int StartFakeProgram(const fs::path &file) {
    // A second start of the same program reuses the file already copied. The file name matters,
    // since setup tells the product from other programs by what a listed process is running.
    if (!fs::exists(file)) {
        fs::create_directories(file.parent_path());
        fs::copy_file("/bin/sleep", file);
    }
    // The argument makes the process end by itself after 30 seconds, even when a test stops early.
    return os::StartProcess(file, {"30"});
}

TEST(SetupApp, ModeFollowsTheNameAndTheSwitches) {
    struct Case {
        const char *program;
        // A program name containing setup or install, in either case, installs, and "-install"
        // overrides the uninstaller's name. The switch "-s" is case-sensitive: "-S" leaves the run
        // with the wizard, whose empty script installs nothing.
        std::vector<std::string> arguments;
        bool installs;
        std::vector<std::string> questions;
    };
    // The uninstall question is declined, and the wizard is never finished here.
    for (const Case &c :
         {Case{"setup.exe", {"-s"}, true, {}}, Case{"SETUP.EXE", {"-s"}, true, {}},
          Case{"MySetup.exe", {"-s"}, true, {}}, Case{"vistrel5_install.exe", {"-s"}, true, {}},
          Case{"VistUnInst.exe", {"-install", "-s"}, true, {}}, Case{"setup.exe", {"-S"}, false, {}},
          Case{"VistUnInst.exe", {}, false, {setup::LoadResString(6)}}}) {
        SCOPED_TRACE(c.program);
        SetupSandbox sandbox;
        os::SetExecutablePath(sandbox.Package() / c.program);
        os::ScriptMessageAnswers({MessageAnswer::No});
        EXPECT_EQ(setup::RunSetupProgram(c.arguments), 0);
        EXPECT_EQ(fs::exists(sandbox.InstallFolder() / "readme.txt"), c.installs);
        // Comparing the whole list checks number and text together, so an empty expectation means
        // that no box was shown.
        std::vector<std::string> questions;
        for (const os::ShownMessage &box : os::TakeShownMessages())
            questions.push_back(box.text);
        EXPECT_EQ(questions, c.questions);
    }
}

TEST(SetupApp, RunningCopiesAreAskedToCloseThenEnded) {
    SetupSandbox sandbox;
    fs::path product = sandbox.Root() / "running" / "Vistcap5.exe";
    int first = StartFakeProgram(product), second = StartFakeProgram(product);
    int stranger = StartFakeProgram(sandbox.Root() / "running" / "editor");
    ASSERT_GT(first, 0);
    ASSERT_GT(stranger, 0);
    setup::CInstanceList list;
    // Setup does not count itself: the question below speaks of 3 instances, and the stranger is
    // among them although it runs another program.
    list.Add(first);
    list.Add(second);
    list.Add(stranger);

    // "/S" counts only after the first argument.
    os::ScriptMessageAnswers({MessageAnswer::Yes});
    EXPECT_EQ(setup::RunSetupProgram({"/S", "-s"}), 0);
    std::vector<os::ShownMessage> boxes = os::TakeShownMessages();
    ASSERT_EQ(boxes.size(), 1u);
    // Only the first 40 characters are compared, which is enough to pin the count and the product
    // name.
    EXPECT_EQ(boxes[0].text.substr(0, 40), "3 instances of Vistrel are currently ope");
    EXPECT_EQ(boxes[0].caption, "Vistrel Setup");
    EXPECT_TRUE(fs::exists(sandbox.InstallFolder() / "readme.txt"));

    for (int pid : {first, second, stranger}) {
        // Joined, asked to close (WM_CLOSE with 1001) when it runs the
        // product, told that the utility left.
        std::vector<os::PostedMessage> mail = os::ReadProcessMessages(pid);
        std::vector<std::pair<std::uint32_t, std::uint64_t>> got;
        for (const os::PostedMessage &message : mail)
            got.emplace_back(message.message, message.wParam);
        // Looks for the close request anywhere in the mail, since other messages come before and
        // after it.
        bool askedToClose = std::find(got.begin(), got.end(),
                                      std::pair<std::uint32_t, std::uint64_t>{0x10, 1001}) != got.end();
        EXPECT_EQ(askedToClose, pid != stranger);
        // 0x79B is the message a leaving member sends, so it has to be the last one in every
        // mailbox.
        EXPECT_EQ(got.back().first, 0x79Bu);
    }
    // The copied sleep program reads no messages and cannot obey the close request, so it exits
    // this early only because setup ended it once the close wait was over.
    EXPECT_TRUE(os::WaitForProcessExit(first, 5000));
    EXPECT_TRUE(os::WaitForProcessExit(second, 5000));
    // A listed id that runs another program is never ended.
    EXPECT_TRUE(os::IsProcessRunning(stranger));
    // Setup left this process running, so the test ends it and waits for the exit. The list below
    // still holds all three ids: ended processes are not dropped from it, only setup's own id is
    // gone.
    os::TerminateProcess(stranger);
    os::WaitForProcessExit(stranger, 5000);
    // The utility left the list when it ended.
    EXPECT_EQ(list.Members(), (std::vector<int>{first, second, stranger}));
}

TEST(SetupApp, DecliningToCloseCopiesInstallsNothing) {
    SetupSandbox sandbox;
    int copy = StartFakeProgram(sandbox.Root() / "running" / "Vistcap5.exe");
    setup::CInstanceList list;
    list.Add(copy);
    os::ScriptMessageAnswers({MessageAnswer::No});
    // Declining still gives exit code 0, so the missing install folder is what proves that nothing
    // was done.
    EXPECT_EQ(setup::RunSetupProgram({"-s"}), 0);
    std::vector<os::ShownMessage> boxes = os::TakeShownMessages();
    ASSERT_EQ(boxes.size(), 2u);
    // For a single copy the question is string 1 as it stands, without the count that several
    // copies get.
    EXPECT_EQ(boxes[0].text, setup::LoadResString(1));
    EXPECT_EQ(boxes[1].text, setup::LoadResString(3));
    EXPECT_EQ(boxes[1].icon, os::MessageIcon::Information);
    EXPECT_FALSE(fs::exists(sandbox.InstallFolder()));
    EXPECT_TRUE(os::IsProcessRunning(copy));
    os::TerminateProcess(copy);
    os::WaitForProcessExit(copy, 5000);
}

TEST(SetupApp, EveryRunIsListedFromItsStart) {
    struct Case {
        const char *program;
        std::vector<std::string> arguments;
    };
    // The uninstall question declined; a temporary copy refused at once.
    for (const Case &c : {Case{"VistUnInst.exe", {}}, Case{"uni0001.tmp", {"-delself", "/none", "-s"}}}) {
        SCOPED_TRACE(c.program);
        SetupSandbox sandbox;
        // This id lies far above those Linux hands out, so it matches no real process; its mailbox
        // can still be read to see what a run announces.
        constexpr int kOtherCopy = 0x7FFFFFF0;
        setup::CInstanceList list;
        list.Add(kOtherCopy);
        os::SetExecutablePath(sandbox.Package() / c.program);
        os::ScriptMessageAnswers({MessageAnswer::No});
        // The exit code is left unchecked because only the listing matters here.
        setup::RunSetupProgram(c.arguments);
        std::vector<std::pair<std::uint32_t, std::int64_t>> got;
        for (const os::PostedMessage &message : os::ReadProcessMessages(kOtherCopy))
            got.emplace_back(message.message, message.lParam);
        int self = os::CurrentProcessId();
        // 0x79A announces joining and 0x79B leaving, both with the sender's process id in lParam.
        // Setup runs in process, so that id is the test's own.
        EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, std::int64_t>>{{0x79A, self}, {0x79B, self}}));
        EXPECT_EQ(list.Members(), std::vector<int>{kOtherCopy});
    }
}

TEST(SetupApp, ListCountFromAnotherProgramIsBounded) {
    SetupSandbox sandbox;
    {
        // The block has its own scope so that it is closed before CInstanceList opens the same
        // shared file. Its size of 4008 bytes is an 8-byte head followed by 1000 ids of 4 bytes.
        os::LockedSharedFile block =
            os::LockedSharedFile::Open("COXInstanceManager_FileMap_Carvello.Vistrel.v4", 4008);
        std::vector<std::uint8_t> bytes = block.Read();
        bytes[0] = 1;
        // Bytes 4 to 7 hold the member count, which becomes 0xFFFFFFFF here, far more than the
        // block has room for.
        bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0xFF;
        block.Write(bytes);
    }
    setup::CInstanceList list;
    // The count is cut to the 1000 slots that exist, and a list that looks full takes no further
    // member.
    EXPECT_EQ(list.Members().size(), 1000u);
    EXPECT_FALSE(list.Join());
}

TEST(SetupApp, ReinstallationAsksByVersion) {
    struct Case {
        const char *package;
        std::string question;
    };
    // The sandbox first installs 5,1,2,0, and each case then offers another package. Equal and
    // older versions ask with different texts; 5,1,2,100 differs in the last part alone and
    // already counts as newer. Version parts are shown with two digits, so 5,0,9,0 reads
    // 5.00.09.00.
    for (const Case &c :
         {Case{"5,1,2,0", "Vistrel ver. 5.01.02.00 is already installed on this machine.\n\nWould you like"},
          Case{"5,0,9,0",
               "Vistrel v. 5.01.02.00 is already installed on this machine. You are trying to install an "
               "older version 5.00.09.00 .\n\nDo you still want to continue?"},
          Case{"5,1,3,0", ""}, Case{"5,1,2,100", ""}}) {
        SCOPED_TRACE(c.package);
        SetupSandbox sandbox;
        ASSERT_EQ(setup::RunSetupProgram({"-s"}), 0);
        // Stands for the start of a new process; without it the second run would see the globals
        // of the first.
        setup::ResetSetupState();
        sandbox.WritePackage(c.package);
        os::ScriptMessageAnswers({MessageAnswer::No});
        EXPECT_EQ(setup::RunSetupProgram({}), 0);
        std::vector<os::ShownMessage> boxes = os::TakeShownMessages();
        if (c.question.empty()) {
            // Newer: no question; the wizard (closed here) runs.
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(setup::g_Upgrade, 1);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            // Compared only as far as the expected text goes, because the first question continues
            // after "Would you like".
            EXPECT_EQ(boxes[0].text.substr(0, c.question.size()), c.question);
            EXPECT_EQ(boxes[0].buttons, os::MessageButtons::YesNo);
        }
    }
}

TEST(SetupApp, ReinstallationKeepsTheOldGroupAndRemovesItsShortcuts) {
    SetupSandbox sandbox;
    // Each step of the script answers one wizard page, and "group=" names the program group. This
    // run puts the group in the user's own Programs folder, hence Programs(false) below.
    setup::g_WizardScript = setup::SplitWizardScript("next;accept;next;next;group=Old Group;next;next;next");
    ASSERT_EQ(setup::RunSetupProgram({}), 0);
    ASSERT_TRUE(fs::exists(sandbox.Programs(false) / "Old Group" / "Vistrel 5.lnk"));
    EXPECT_EQ(os::TakeShellOpens(), std::vector<std::string>{"http://www.carvello.com/vtrl/installed.asp"});

    setup::ResetSetupState();
    // 5,2,0,0 is newer than the installed 5,1,2,0, so no version question interrupts the script.
    sandbox.WritePackage("5,2,0,0");
    setup::g_WizardScript = setup::SplitWizardScript("next;accept;next;next;group=New Group;next;next;next");
    ASSERT_EQ(setup::RunSetupProgram({}), 0);
    EXPECT_FALSE(fs::exists(sandbox.Programs(false) / "Old Group"));
    EXPECT_TRUE(fs::exists(sandbox.Programs(false) / "New Group" / "Vistrel 5.lnk"));
}

TEST(SetupApp, HomePageQueryIsKeptToAddressCharacters) {
    SetupSandbox sandbox;
    fs::path folder = sandbox.Root() / "home";
    fs::create_directories(folder);
    // Only the query of this address is carried over, onto the product's own page. Characters such
    // as = and & stay, while the blank becomes %20, the quote %22 and the < %3C.
    os::WriteFileAtomic(folder / "HomePage.url",
                        "[InternetShortcut]\r\nURL=http://x.example/p?id=5&n=a b\"<\r\n");
    EXPECT_EQ(setup::InstalledPageAddress(folder.string()),
              "http://www.carvello.com/vtrl/InstScript.asp?id=5&n=a%20b%22%3C");
    // With no shortcut file to read, the plain page without a query is the result.
    EXPECT_EQ(setup::InstalledPageAddress((sandbox.Root() / "none").string()),
              "http://www.carvello.com/vtrl/installed.asp");
}

// The real program: install from a package, then uninstall through the
// installed uninstaller and its temporary copy.
TEST(SetupApp, InstallAndUninstallEndToEnd) {
    SetupSandbox sandbox;
    // Replaces the placeholder text with the built program. A child process does not see the
    // overrides made in this one, so the variables below give it the same runtime and machine
    // folders.
    fs::copy_file(SETUP_PROGRAM, sandbox.Package() / "setup.exe", fs::copy_options::overwrite_existing);
    ::setenv("MORVANE_RUNTIME_DIR", sandbox.Runtime().RuntimeFolder().c_str(), 1);
    ::setenv("MORVANE_MACHINE_DIR", (sandbox.Root() / "machine").c_str(), 1);
    ::setenv("MORVANE_MESSAGE_ANSWERS", "", 1);

    // Starts at -1 so that an exit code which was never filled in cannot pass for success.
    int exitCode = -1;
    int pid = os::StartProcess(sandbox.Package() / "setup.exe", {"-s"});
    ASSERT_TRUE(os::WaitForProcessExit(pid, 30000, &exitCode));
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(fs::exists(sandbox.InstallFolder() / "VistUnInst.exe"));
    // One line means that setup started the product once, with "-readopts" as its only argument.
    EXPECT_EQ(SetupSandbox::Read(sandbox.InstallFolder() / "started.txt"), "-readopts\n");

    // The checks follow as soon as this process has exited, so the work of its temporary copy has
    // to be finished by then.
    pid = os::StartProcess(sandbox.InstallFolder() / "VistUnInst.exe", {"-s"});
    ASSERT_TRUE(os::WaitForProcessExit(pid, 30000, &exitCode));
    ::unsetenv("MORVANE_RUNTIME_DIR");
    ::unsetenv("MORVANE_MACHINE_DIR");
    ::unsetenv("MORVANE_MESSAGE_ANSWERS");
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(fs::exists(sandbox.InstallFolder() / "VistUnInst.exe"));
    EXPECT_FALSE(fs::exists(sandbox.InstallFolder() / "readme.txt"));
    EXPECT_FALSE(fs::exists(sandbox.Programs() / "Vistrel 5"));
    EXPECT_FALSE(os::RegistryKeyExists(os::RegistryRoot::LocalMachine, setup::kUninstallKey));
    // The temporary copy cannot remove itself while it runs, so it is queued for the next restart.
    // This process reads the queue through its own overrides, which name the folders the child
    // used.
    std::vector<fs::path> pending = os::PendingRestartDeletions();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].parent_path(), os::TemporaryFolder());
    EXPECT_EQ(pending[0].filename().string().substr(0, 3), "uni");
    os::SimulateRestart();
    EXPECT_FALSE(fs::exists(pending[0]));
}

} // namespace
