// make_speech: speaks one line of the demo's string table into a WAV file
// with espeak-ng, so that spoken lines carry real speech (the characters'
// lip-sync follows the sound's level).
//
//     make_speech Data/string.txt keeper_hello Sounds/keeper_hello.wav
//
// The text goes to espeak-ng on its standard input, never on a command line,
// so a line is read aloud whatever it holds. The file is written beside its
// name and renamed into place once espeak-ng has succeeded.

#include "os/Files.h"
#include "os/Text.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// The text of id in a string table: "id text" lines, '#' comments.
std::optional<std::string> FindText(const std::string &table, std::string_view id) {
    for (const std::string &line : os::SplitLines(table)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t space = line.find_first_of(" \t");
        if (space == std::string::npos || !os::EqualsNoCase(std::string_view(line).substr(0, space), id))
            continue;
        const std::size_t text = line.find_first_not_of(" \t", space);
        if (text == std::string::npos)
            return std::nullopt;
        return line.substr(text);
    }
    return std::nullopt;
}

// Runs espeak-ng writing to wav, the text on its standard input.
bool Speak(const std::string &text, const std::string &wav, std::string &failure) {
    int input[2];
    if (::pipe(input) != 0) {
        failure = "no pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    // A fixed voice, speed and pitch: the same file on every machine.
    std::vector<std::string> words = {"espeak-ng", "-v", "en", "-s", "150", "-p", "45", "--stdin", "-w", wav};
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "espeak-ng", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    if (spawned != 0) {
        ::close(input[1]);
        failure = "espeak-ng could not be started (is it installed?)";
        return false;
    }
    const std::string spoken = text + "\n";
    std::size_t written = 0;
    while (written < spoken.size()) {
        const ssize_t n = ::write(input[1], spoken.data() + written, spoken.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(input[1]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (written != spoken.size() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failure = "espeak-ng failed";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_speech STRING_TABLE ID OUT.wav\n");
        return 2;
    }
    const std::optional<std::string> table = os::ReadTextFile(argv[1]);
    if (!table) {
        std::fprintf(stderr, "make_speech: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::optional<std::string> text = FindText(*table, argv[2]);
    if (!text) {
        std::fprintf(stderr, "make_speech: %s has no text for '%s'\n", argv[1], argv[2]);
        return 1;
    }
    const std::filesystem::path out = argv[3];
    const std::filesystem::path temporary = out.string() + ".part";
    std::string failure;
    if (!Speak(*text, temporary.string(), failure)) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        std::fprintf(stderr, "make_speech: %s\n", failure.c_str());
        return 1;
    }
    std::error_code error;
    std::filesystem::rename(temporary, out, error);
    if (error) {
        std::fprintf(stderr, "make_speech: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
