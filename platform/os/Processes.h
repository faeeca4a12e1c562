#pragma once
// Processes as the setup utility uses them: start a program (and wait for it,
// with a time limit), replace the running program by another, find out what
// program a process runs, ask a process's main window to do something, and
// end a process.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace os {

int CurrentProcessId();

// Starts the program with these arguments (argv[0] is the program's path);
// its process id, or -1 when it could not be started.
int StartProcess(const std::filesystem::path &program, const std::vector<std::string> &arguments);

// Waits until the process has ended, at most timeoutMs of real time; true when
// it has ended (a child of this process is reaped; exitCode, when given,
// receives its exit status).
bool WaitForProcessExit(int pid, std::uint32_t timeoutMs, int *exitCode = nullptr);

// Replaces the running program by another with these arguments, passed as
// they are (no quoting). Returns only when that failed.
void ReplaceProcess(const std::filesystem::path &program, const std::vector<std::string> &arguments);

bool IsProcessRunning(int pid);
// The file that the process runs; "" when unknown (ended, or another user's).
std::filesystem::path ProcessImage(int pid);
// Ends the process at once.
bool TerminateProcess(int pid);

// A message posted to a process's main window. There are no windows here: it
// is appended to the process's mailbox ("mailbox-<pid>.txt" in the runtime
// folder), which the process (or a test) reads.
struct PostedMessage {
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
};
bool PostProcessMessage(int pid, const PostedMessage &message);
std::vector<PostedMessage> ReadProcessMessages(int pid);

} // namespace os
