// Named mutexes, desktop settings, message boxes and shell opens.
#include "os/Desktop.h"
#include "os/Files.h"
#include "os/MessageBox.h"
#include "os/Mutex.h"
#include "os/Runtime.h"
#include "os/Shell.h"

#include "support/Capture.h"
#include "support/RuntimeSandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::RuntimeSandbox;

namespace {

TEST(NamedMutex, ASecondCreateIsToldItExistsUntilTheFirstLetsGo) {
    // Lock files go below the sandbox's runtime folder, so the sandbox has to exist before the
    // first mutex is created.
    RuntimeSandbox sandbox;
    os::NamedMutex first = os::NamedMutex::Create("Morvane Instance");
    ASSERT_TRUE(first.IsValid());
    EXPECT_TRUE(first.Owns());
    EXPECT_FALSE(first.AlreadyExisted());

    // A second Create still gives a valid handle, but one that does not own the name. A program
    // that wants to know whether it is the first instance must ask Owns or AlreadyExisted, not
    // IsValid.
    os::NamedMutex second = os::NamedMutex::Create("Morvane Instance");
    EXPECT_TRUE(second.IsValid());
    EXPECT_TRUE(second.AlreadyExisted());
    EXPECT_FALSE(second.Owns());
    EXPECT_TRUE(os::NamedMutex::Open("Morvane Instance").IsValid());

    // Names are case-sensitive and any character is allowed.
    EXPECT_FALSE(os::NamedMutex::Create("morvane instance").AlreadyExisted());
    EXPECT_FALSE(os::NamedMutex::Create("Morvane_Instance").AlreadyExisted());
    EXPECT_FALSE(os::NamedMutex::Create("../../x/Morvane Instance").AlreadyExisted());
    EXPECT_TRUE(fs::is_directory(sandbox.RuntimeFolder() / "locks"));
    // Even the name with ../ in it must leave its file below the runtime folder. The rfind call
    // with position 0 can match only at the start of the path, so it is a "starts with" test.
    for (const auto &entry : fs::recursive_directory_iterator(sandbox.Folder().Path()))
        EXPECT_TRUE(entry.path().string().rfind(sandbox.RuntimeFolder().string(), 0) == 0) << entry.path();

    // After both handles are closed nobody holds the name: Open then finds nothing, and a new
    // Create owns it again.
    second.Close();
    first.Close();
    EXPECT_FALSE(os::NamedMutex::Open("Morvane Instance").IsValid());
    os::NamedMutex third = os::NamedMutex::Create("Morvane Instance");
    EXPECT_TRUE(third.Owns());
}

TEST(NamedMutex, AHolderInAnotherProcessRefusesUsAndItsEndFreesTheName) {
    RuntimeSandbox sandbox;
    // Two pipes fix the order of events without any sleeping: the child writes to held once it has
    // tried for the name, then blocks on release until the parent has made its checks.
    int held[2];
    int release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    // The pipes and the sandbox are made before the fork, so that both processes share the
    // descriptors and look for the name in the same runtime folder.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        os::NamedMutex mine = os::NamedMutex::Create("Morvane Instance");
        // A failed expectation in the child would not count in the parent's test result, so the
        // child sends its answer as a byte and the parent checks it.
        char byte = mine.Owns() ? 'y' : 'n';
        (void)!::write(held[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0); // no clean-up: the lock must go with the process
    }
    char byte = 0;
    // This read blocks until the child has tried for the name, so the parent's Create below cannot
    // get there first.
    ASSERT_EQ(::read(held[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    EXPECT_TRUE(os::NamedMutex::Create("Morvane Instance").AlreadyExisted());

    (void)!::write(release[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The lock goes with the child's end, not with the byte that tells it to leave. Without the
    // waitpid before this line, the child could still be holding the name.
    EXPECT_TRUE(os::NamedMutex::Create("Morvane Instance").Owns());
    for (int fd : {held[0], held[1], release[0], release[1]})
        ::close(fd);
}

// A folder that group or others may write in is refused: the runtime folder becomes an empty path,
// and a mutex comes back invalid instead of being placed elsewhere. A folder that does not exist
// yet is created, open to its owner alone.
TEST(RuntimeFolder, AFolderOthersCanWriteInIsNotUsed) {
    RuntimeSandbox sandbox;
    fs::path shared = sandbox.Folder().Path() / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all);
    os::SetRuntimeFolder(shared);
    EXPECT_EQ(os::RuntimeFolder(), fs::path());
    EXPECT_FALSE(os::NamedMutex::Create("Morvane Instance").IsValid());
    os::SetRuntimeFolder(sandbox.Folder().Path() / "fresh");
    EXPECT_EQ(os::RuntimeFolder(), sandbox.Folder().Path() / "fresh");
    // The comparison is exact, so a single permission bit for group or others would fail it.
    EXPECT_EQ(fs::status(sandbox.Folder().Path() / "fresh").permissions(), fs::perms::owner_all);
}

// The settings are written one by one and read as a whole, then written as a whole and read one by
// one, which shows that both ways reach the same record.
TEST(Desktop, SettingsAreRecordedAndStartAsAFreshDesktop) {
    RuntimeSandbox sandbox;
    EXPECT_TRUE(os::GetScreenSaverActive());
    EXPECT_EQ(os::GetStickyKeys(), os::kStickyKeysDefault);
    os::SetScreenSaverActive(false);
    os::SetStickyKeys(0);
    EXPECT_EQ(os::GetDesktopSettings(), (os::DesktopSettings{false, 0}));
    os::SetDesktopSettings({true, 0x1FA});
    EXPECT_TRUE(os::GetScreenSaverActive());
    EXPECT_EQ(os::GetStickyKeys(), 0x1FAu);
}

TEST(Desktop, AnExitFromDeepInsideTheProgramStillRestoresTheSettings) {
    RuntimeSandbox sandbox;
    const os::DesktopSettings before{true, os::kStickyKeysAvailable | os::kStickyKeysHotKeyActive};
    os::SetDesktopSettings(before);
    // EXPECT_EXIT runs its statement in a child process, whose own memory never comes back here.
    // The checks afterwards work because the settings are kept where both processes see them.
    EXPECT_EXIT(
        {
            os::ArmDesktopRestoreAtExit(os::GetDesktopSettings());
            os::SetScreenSaverActive(false);
            os::SetStickyKeys(0);
            std::exit(1);
        },
        testing::ExitedWithCode(1), "");
    // The child left with the screen saver off and the sticky keys at 0. std::exit runs the exit
    // hooks, and the armed one put back the values it was given.
    EXPECT_EQ(os::GetDesktopSettings(), before);

    // Disarmed after the program's own restore, the hook changes nothing.
    EXPECT_EXIT(
        {
            os::ArmDesktopRestoreAtExit(os::GetDesktopSettings());
            os::SetScreenSaverActive(false);
            os::DisarmDesktopRestoreAtExit();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // The child's change is visible here, which also gives the check after the first exit its
    // meaning: without the hook, that change would have stayed too.
    EXPECT_FALSE(os::GetScreenSaverActive());
}

TEST(MessageBox, ScriptedAnswersComeFirstThenTheUsualOnes) {
    RuntimeSandbox sandbox;
    using os::MessageAnswer;
    using os::MessageButtons;
    using os::MessageIcon;
    // Each box uses up one scripted answer, fitting or not. Yes is spent on the OkCancel box,
    // which answers Cancel; if it were kept for a box it fits, the YesNo box further down would
    // answer Yes and not No.
    os::ScriptMessageAnswers({MessageAnswer::Retry, MessageAnswer::Yes, MessageAnswer::Ok});
    EXPECT_EQ(
        os::ShowMessage("Insert the disc", "Morvane", MessageIcon::Question, MessageButtons::RetryCancel),
        MessageAnswer::Retry);
    // Not one of the box's buttons: the usual answer.
    EXPECT_EQ(os::ShowMessage("q", "c", MessageIcon::None, MessageButtons::OkCancel), MessageAnswer::Cancel);
    EXPECT_EQ(os::ShowMessage("e", "c", MessageIcon::Error, MessageButtons::Ok), MessageAnswer::Ok);
    // Unscripted: whatever lets the program go on without asking again.
    EXPECT_EQ(os::ShowMessage("a", "b", MessageIcon::None, MessageButtons::RetryCancel),
              MessageAnswer::Cancel);
    EXPECT_EQ(os::ShowMessage("a", "b", MessageIcon::None, MessageButtons::YesNo), MessageAnswer::No);
    EXPECT_EQ(os::ShowMessage("a", "b", MessageIcon::None, MessageButtons::Ok), MessageAnswer::Ok);

    // Taking the list also empties it, so the second call at the end finds nothing. The scripted
    // and the unscripted boxes are both in it, in the order shown.
    std::vector<os::ShownMessage> shown = os::TakeShownMessages();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0].text, "Insert the disc");
    EXPECT_EQ(shown[0].caption, "Morvane");
    EXPECT_EQ(shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(shown[0].answer, MessageAnswer::Retry);
    EXPECT_TRUE(os::TakeShownMessages().empty());
}

TEST(MessageBox, AWholeRunTakesItsAnswersFromTheEnvironmentAfterTheScript) {
    RuntimeSandbox sandbox;
    ::setenv("MORVANE_MESSAGE_ANSWERS", "retry,bogus retry", 1);
    // The variable is set before the reset and the script is given after it, so that the boxes
    // start afresh with both sources in place.
    os::ResetMessageBoxes();
    os::ScriptMessageAnswers({os::MessageAnswer::Cancel});
    auto ask = [] {
        return os::ShowMessage("t", "c", os::MessageIcon::None, os::MessageButtons::RetryCancel);
    };
    // Four boxes are asked: Cancel comes from the script, then two Retry answers from the
    // variable, where a comma or a space separates words and the unknown word is skipped. With
    // both used up, the last box gives the usual Cancel.
    EXPECT_EQ(ask(), os::MessageAnswer::Cancel);
    EXPECT_EQ(ask(), os::MessageAnswer::Retry);
    EXPECT_EQ(ask(), os::MessageAnswer::Retry);
    EXPECT_EQ(ask(), os::MessageAnswer::Cancel);
    ::unsetenv("MORVANE_MESSAGE_ANSWERS");
}

TEST(MessageBox, BoxesAreWrittenToStandardError) {
    RuntimeSandbox sandbox;
    os::SetMessageEcho(true);
    testing::internal::CaptureStderr();
    os::ShowMessage("No sound card", "Morvane 2", os::MessageIcon::Error, os::MessageButtons::Ok);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Message box (error) [Morvane 2]: No sound card -> OK\n");
}

TEST(MessageBox, AnswerNamesParseWithoutRegardToCase) {
    os::MessageAnswer answer{};
    EXPECT_TRUE(os::ParseMessageAnswer("RETRY", answer));
    EXPECT_EQ(answer, os::MessageAnswer::Retry);
    // A failed parse is told by the return value alone; what is left in answer is not checked.
    EXPECT_FALSE(os::ParseMessageAnswer("maybe", answer));
}

TEST(Shell, OpensAreRecordedAndNeverRun) {
    RuntimeSandbox sandbox;
    testing_support::DebugCapture debugger;
    os::ShellOpen("http://www.example.com/morvane");
    os::ShellOpen("a\nb");
    // The list keeps the text exactly as given, while the log and the debug output turn its line
    // break into a space, so that one open stays one line there.
    EXPECT_EQ(os::TakeShellOpens(), (std::vector<std::string>{"http://www.example.com/morvane", "a\nb"}));
    EXPECT_EQ(os::ReadTextFile(sandbox.RuntimeFolder() / "shell-open.log"),
              "http://www.example.com/morvane\na b\n");
    EXPECT_EQ(debugger.Take(), "Shell open (recorded, not run): http://www.example.com/morvane\n"
                               "Shell open (recorded, not run): a b\n");
}

} // namespace
