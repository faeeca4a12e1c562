// maketables: writes the game's table files from their text sources.
//
//   maketables globals SOURCE.txt Data/GlobalLists.dat
//   maketables strings SOURCE.txt Data/string.dat
//
// The source formats are described in TableSources.h. The output is written
// whole or not at all; errors name the source line and the exit status is 1.

#include "tools/tables/TableSources.h"

#include "os/Files.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: maketables globals|strings SOURCE OUTPUT\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4)
        return Usage();
    std::string_view mode = argv[1];
    if (mode != "globals" && mode != "strings")
        return Usage();
    std::optional<std::string> source = os::ReadTextFile(argv[2]);
    if (!source) {
        std::fprintf(stderr, "maketables: cannot read '%s'\n", argv[2]);
        return 1;
    }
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
    if (!os::WriteFileAtomic(argv[3], bytes)) {
        std::fprintf(stderr, "maketables: cannot write '%s'\n", argv[3]);
        return 1;
    }
    return 0;
}
