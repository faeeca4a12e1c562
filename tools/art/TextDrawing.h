#pragma once
// Words drawn into a picture at build time with FreeType, in one of the
// DejaVu faces the build depends on (fonts-dejavu-core).

#include "tools/art/PictureSource.h"

#include <optional>
#include <string>
#include <string_view>

namespace art {

enum class TextAlign { Left, Centre };

struct TextRun {
    int x = 0;        // the left end (or the centre) of the line
    int baseline = 0; // the row the letters stand on
    int size = 0;     // pixels to the em
    std::uint32_t colour = 0;
    std::string face; // "sans", "sans-bold", "serif", "serif-bold" or "mono"
    std::string text; // UTF-8
    TextAlign align = TextAlign::Left;
};

// The font file of a face name; nullopt for a name it does not know.
std::optional<std::string> FaceFile(std::string_view face);

// Blends the run's letters over the picture with their coverage, clipped to
// it; an error message when the face cannot be loaded or the text is not
// UTF-8, else empty.
std::string DrawText(const TextRun &run, Picture &picture);

} // namespace art
