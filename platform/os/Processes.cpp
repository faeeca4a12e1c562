/*
 * Starts, replaces, watches and ends processes by number through POSIX calls, and gives a process
 * a text mailbox in the runtime folder. StartProcess and ReplaceProcess both build their argument
 * array with Argv. A child that has ended keeps its number until WaitForProcessExit or
 * IsProcessRunning reaps it, and whichever comes first takes the exit status. PostProcessMessage
 * appends one line to a mailbox; ReadProcessMessages parses the whole file and leaves it in place.
 */
#include "os/Processes.h"

#include "os/Files.h"
#include "os/Runtime.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace os {

namespace {

// The pointers lead into programText and the strings of arguments, so the caller must keep both
// alive and unchanged until the spawn or exec call.
std::vector<char *> Argv(const fs::path &program, const std::vector<std::string> &arguments,
                         std::string &programText) {
    programText = program.string();
    std::vector<char *> argv;
    argv.push_back(programText.data());
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

fs::path Mailbox(int pid) {
    return RuntimeFolder() / ("mailbox-" + std::to_string(pid) + ".txt");
}

} // namespace

int CurrentProcessId() {
    return static_cast<int>(::getpid());
}

int StartProcess(const fs::path &program, const std::vector<std::string> &arguments) {
    std::string programText;
    std::vector<char *> argv = Argv(program, arguments, programText);
    pid_t pid = -1;
    // Takes a path and does not search PATH; the child gets this process's environment.
    if (::posix_spawn(&pid, programText.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return static_cast<int>(pid);
}

bool WaitForProcessExit(int pid, std::uint32_t timeoutMs, int *exitCode) {
    if (pid <= 0)
        return true;
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int status = 0;
        pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid) {
            // A child ended by a signal has no exit status and gives -1.
            if (exitCode)
                *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        // waitpid fails for a process that is not our child, so signal 0 asks whether it exists.
        // EPERM would mean that it does. exitCode stays untouched here.
        if (reaped < 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative: from 2.9 s to 4.1 s is 2000 - 800 = 1200 ms.
        long long elapsed = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
        // Tested after the checks above, so a timeout of 0 still looks once.
        if (elapsed >= timeoutMs)
            return false;
        timespec pause{0, 5 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

void ReplaceProcess(const fs::path &program, const std::vector<std::string> &arguments) {
    std::string programText;
    std::vector<char *> argv = Argv(program, arguments, programText);
    ::execv(programText.c_str(), argv.data());
}

bool IsProcessRunning(int pid) {
    if (pid <= 0)
        return false;
    int status = 0;
    // An unreaped child would still answer signal 0 below and seem to run.
    if (::waitpid(pid, &status, WNOHANG) == pid)
        return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

fs::path ProcessImage(int pid) {
    std::error_code ec;
    fs::path image = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return ec ? fs::path() : image;
}

bool TerminateProcess(int pid) {
    return pid > 0 && ::kill(pid, SIGKILL) == 0;
}

bool PostProcessMessage(int pid, const PostedMessage &message) {
    fs::path mailbox = Mailbox(pid);
    // With no runtime folder the mailbox name would be relative to the working directory.
    if (RuntimeFolder().empty())
        return false;
    int fd = ::open(mailbox.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    char line[96];
    int length = std::snprintf(line, sizeof line, "%u %llu %lld\n", message.message,
                               static_cast<unsigned long long>(message.wParam),
                               static_cast<long long>(message.lParam));
    bool ok = length > 0 && ::write(fd, line, static_cast<std::size_t>(length)) == length;
    ::close(fd);
    return ok;
}

std::vector<PostedMessage> ReadProcessMessages(int pid) {
    std::vector<PostedMessage> messages;
    for (const std::string &line : SplitLines(ReadTextFile(Mailbox(pid)).value_or(""))) {
        unsigned message = 0;
        unsigned long long wParam = 0;
        long long lParam = 0;
        if (std::sscanf(line.c_str(), "%u %llu %lld", &message, &wParam, &lParam) == 3)
            messages.push_back(PostedMessage{message, wParam, lParam});
    }
    return messages;
}

} // namespace os
