/*
 * Checks the debug log from outside by sending messages through the free functions and comparing
 * the log file with what the debugger capture received. The fixture moves the process into a
 * temporary folder, so the relative name debug.log lands there. A message goes to the file only
 * between open and close, while the debugger gets it either way.
 */
#include "shared/DebugLog.h"

#include "os/Files.h"
#include "support/Capture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using testing_support::CurrentFolder;
using testing_support::DebugCapture;
using testing_support::TempFolder;

namespace {

class DebugLogTest : public testing::Test {
protected:
    // The log is process-wide state. TearDown runs before the fixture's members are destroyed, so
    // the file is closed before its folder goes.
    void TearDown() override { CloseDebugLog(); }

    // The fallback text tells a missing log apart from an empty one.
    std::string LogText() const { return os::ReadTextFile(m_Folder.Path() / "debug.log").value_or("<none>"); }

    // Must stay above m_Current, whose initializer reads this folder's path.
    TempFolder m_Folder;
    CurrentFolder m_Current{m_Folder.Path()};
    DebugCapture m_Debugger;
};

TEST_F(DebugLogTest, WritesLinesToFileAndDebuggerWithoutAddingLineEnds) {
    OpenDebugLog();
    DebugLog("Loading %s", "scene");
    DebugLog(" done %d\n", 3);
    EXPECT_EQ(LogText(), "Loading scene done 3\n");
    EXPECT_EQ(m_Debugger.Take(), "Loading scene done 3\n");
}

TEST_F(DebugLogTest, AppendsToAnExistingLog) {
    m_Folder.Write("debug.log", "earlier\n");
    OpenDebugLog();
    OpenDebugLog(); // a second open changes nothing
    DebugLog("later\n");
    EXPECT_EQ(LogText(), "earlier\nlater\n");
}

TEST_F(DebugLogTest, AssertWritesOnePrefixedLine) {
    OpenDebugLog();
    // The format has no line end, yet the expected line has one: Assert adds it, unlike DebugLog.
    Assert("CArrayManager::GetPanWidth : Invalid Index ! %d", 7);
    EXPECT_EQ(LogText(), "Assert: CArrayManager::GetPanWidth : Invalid Index ! 7\n");
}

TEST_F(DebugLogTest, PercentSignsInArgumentsAreWrittenUnchanged) {
    OpenDebugLog();
    Assert("Can't open '%s'", "Data\\100%s.dat");
    DebugLog("%s\n", "50% done %d");
    EXPECT_EQ(LogText(), "Assert: Can't open 'Data\\100%s.dat'\n50% done %d\n");
}

TEST_F(DebugLogTest, LinesBeforeOpenAndAfterCloseReachOnlyTheDebugger) {
    DebugLog("before\n");
    OpenDebugLog();
    DebugLog("during\n");
    CloseDebugLog();
    DebugLog("after\n");
    EXPECT_EQ(LogText(), "during\n");
    EXPECT_EQ(m_Debugger.Take(), "before\nduring\nafter\n");
}

TEST_F(DebugLogTest, OverlongMessagesAreCutButKeepTheirLineEnd) {
    OpenDebugLog();
    // Has to stay longer than kDebugLogLineMax, or nothing below would be cut.
    const std::string longText(5000, 'x');
    Assert("%s", longText.c_str());
    DebugLog("%s\n", longText.c_str());
    DebugLog("%s", longText.c_str());
    std::string log = LogText();

    std::string assertLine = log.substr(0, log.find('\n') + 1);
    EXPECT_EQ(assertLine.size(), static_cast<std::size_t>(kDebugLogLineMax));
    EXPECT_EQ(assertLine.rfind("Assert: xxx", 0), 0u);

    // The limit counts the line end: a cut line holds kDebugLogLineMax - 1 x's and then the
    // newline.
    std::string logLine = log.substr(assertLine.size(), kDebugLogLineMax);
    std::string cutLine(kDebugLogLineMax, 'x');
    cutLine.back() = '\n';
    EXPECT_EQ(logLine, cutLine);

    // Text that did not end its line is cut without inventing a line end.
    EXPECT_EQ(log.substr(2 * kDebugLogLineMax), std::string(kDebugLogLineMax, 'x'));
}

TEST_F(DebugLogTest, UnwritableFolderLeavesMessagesOnTheDebugger) {
    std::filesystem::create_directory(m_Folder.Path() / "debug.log"); // a folder cannot be opened as the log
    OpenDebugLog();
    EXPECT_FALSE(IsDebugLogOpen());
    DebugLog("still here\n");
    EXPECT_EQ(m_Debugger.Take(), "Warning: Can't open 'debug.log' for output (read only?)\nstill here\n");
}

} // namespace
