// maketables: writes the game's table files from their text sources.
//
//   maketables globals SOURCE.txt Data/GlobalLists.dat
//   maketables strings SOURCE.txt Data/string.dat
//   maketables dialog GLOBALS.txt SOURCE.txt Data/dialogs/NAME.dlg
//
// The source formats are described in TableSources.h and DialogSource.h (a
// dialogue source is read against the global lists source it goes with). The output is written
// whole or not at all; errors name the source line and the exit status is 1.

#include "tools/tables/DialogSource.h"
#include "tools/tables/TableSources.h"

#include "os/Files.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: maketables globals|strings SOURCE OUTPUT\n"
                         "       maketables dialog GLOBALS SOURCE OUTPUT\n");
    return 2;
}

} // namespace

std::optional<std::string> ReadSource(const char *path) {
    std::optional<std::string> source = os::ReadTextFile(path);
    if (!source)
        std::fprintf(stderr, "maketables: cannot read '%s'\n", path);
    return source;
}

int Write(const char *path, const std::vector<std::uint8_t> &bytes) {
    if (!os::WriteFileAtomic(path, bytes)) {
        std::fprintf(stderr, "maketables: cannot write '%s'\n", path);
        return 1;
    }
    return 0;
}

int MakeDialog(const char *globalsPath, const char *sourcePath, const char *output) {
    std::optional<std::string> globalsSource = ReadSource(globalsPath);
    std::optional<std::string> source = ReadSource(sourcePath);
    if (!globalsSource || !source)
        return 1;
    GlobalListsFile globals;
    tables::SourceError error;
    if (!tables::ParseGlobalListsSource(*globalsSource, globals, error)) {
        std::fprintf(stderr, "%s:%d: %s\n", globalsPath, error.line, error.message.c_str());
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    if (!tables::ParseDialogSource(*source, globals, bytes, error)) {
        std::fprintf(stderr, "%s:%d: %s\n", sourcePath, error.line, error.message.c_str());
        return 1;
    }
    return Write(output, bytes);
}

int main(int argc, char **argv) {
    if (argc == 5 && std::string_view(argv[1]) == "dialog")
        return MakeDialog(argv[2], argv[3], argv[4]);
    if (argc != 4)
        return Usage();
    std::string_view mode = argv[1];
    if (mode != "globals" && mode != "strings")
        return Usage();
    std::optional<std::string> source = ReadSource(argv[2]);
    if (!source)
        return 1;
    std::vector<std::uint8_t> bytes;
    tables::SourceError error;
    bool parsed = false;
    if (mode == "globals") {
        GlobalListsFile file;
        parsed = tables::ParseGlobalListsSource(*source, file, error);
        if (parsed)
            bytes = tables::EncodeGlobalLists(file);
    } else {
        std::vector<tables::StringEntry> strings;
        parsed = tables::ParseStringSource(*source, strings, error);
        if (parsed)
            bytes = tables::EncodeStringFile(strings);
    }
    if (!parsed) {
        std::fprintf(stderr, "%s:%d: %s\n", argv[2], error.line, error.message.c_str());
        return 1;
    }
    return Write(argv[3], bytes);
}
