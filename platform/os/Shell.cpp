#include "os/Shell.h"

#include "os/Debugger.h"
#include "os/Runtime.h"

#include <cstdio>
#include <memory>
#include <utility>

namespace os {

namespace {

std::vector<std::string> &Record() {
    static std::vector<std::string> record;
    return record;
}

} // namespace

void ShellOpen(std::string_view target) {
    // One line per request: a target with a line break in it cannot forge a second one.
    std::string line(target);
    for (char &c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    Record().push_back(std::string(target));
    OutputDebugString("Shell open (recorded, not run): " + line + "\n");
    std::filesystem::path folder = RuntimeFolder();
    if (folder.empty())
        return;
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> journal(
        std::fopen((folder / "shell-open.log").c_str(), "a"), std::fclose);
    if (journal)
        std::fprintf(journal.get(), "%s\n", line.c_str());
}

std::vector<std::string> TakeShellOpens() {
    return std::exchange(Record(), {});
}

} // namespace os
