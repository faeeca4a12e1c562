// make_widget_art LIST.txt GAMEDIR: draws the interface's art of a list
// (format in WidgetArt.h) into GAMEDIR/Textures and GAMEDIR/Data.

#include "os/Files.h"
#include "tools/art/WidgetArt.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_widget_art LIST.txt GAMEDIR\n");
        return 2;
    }
    std::optional<std::string> text = os::ReadTextFile(argv[1]);
    if (!text) {
        std::fprintf(stderr, "make_widget_art: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<art::ArtFile> files;
    art::SourceError error;
    // The whole list is drawn in memory before a folder or file is touched, so a bad line leaves
    // GAMEDIR as it was.
    if (!art::DrawWidgetArt(*text, files, error)) {
        std::fprintf(stderr, "make_widget_art: %s line %d: %s\n", argv[1], error.line, error.message.c_str());
        return 1;
    }
    const std::filesystem::path game(argv[2]);
    // Results are dropped here because folders that already exist are fine, and a folder that
    // could not be made shows up as a failed write below.
    std::error_code ignored;
    std::filesystem::create_directories(game / "Textures", ignored);
    std::filesystem::create_directories(game / "Data", ignored);
    for (const art::ArtFile &file : files) {
        // The first failed write ends the run; files written before it stay in place.
        if (!os::WriteFileAtomic(game / file.name, file.bytes)) {
            std::fprintf(stderr, "make_widget_art: cannot write %s\n", (game / file.name).string().c_str());
            return 1;
        }
    }
    return 0;
}
