// make_picture SOURCE.txt OUT.tga [COMMAND]: draws a picture from its
// readable description (format in PictureSource.h), and the one command
// given after it (a label on a shared shape), and writes it as a TGA file.

#include "os/Files.h"
#include "tools/art/PictureSource.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_picture SOURCE.txt OUT.tga [COMMAND]\n");
        return 2;
    }
    std::optional<std::string> text = os::ReadTextFile(argv[1]);
    if (!text) {
        std::fprintf(stderr, "make_picture: cannot read %s\n", argv[1]);
        return 1;
    }
    if (argc == 4)
        *text += std::string("\n") + argv[3] + "\n";
    art::Picture picture;
    art::SourceError error;
    if (!art::DrawPictureSource(*text, picture, error)) {
        std::fprintf(stderr, "make_picture: %s line %d: %s\n", argv[1], error.line, error.message.c_str());
        return 1;
    }
    if (!os::WriteFileAtomic(argv[2], art::EncodeTga(picture))) {
        std::fprintf(stderr, "make_picture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
