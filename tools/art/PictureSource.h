#pragma once
// A picture described in readable text, drawn into 32-bit pixels and written
// as an uncompressed TGA file (the demo's backgrounds, masks and sprites).
//
// One command per line; blank lines, lines starting with '#' and text after
// " # " (a '#' before a blank) are ignored. The first
// command is "size"; later shapes cover earlier ones, alpha included.
//
//   size W H                      the picture's width and height (1..4096)
//   fill COLOUR                   every pixel
//   gradient X Y W H TOP BOTTOM   a rectangle shaded from TOP (first row) to
//                                 BOTTOM (last row), each channel linearly
//   rect X Y W H COLOUR
//   ellipse CX CY RX RY COLOUR    the pixels whose centres lie inside
//   polygon COLOUR X1 Y1 X2 Y2 X3 Y3 ...
//                                 three or more corners; the pixels whose
//                                 centres lie inside (even-odd rule)
//   text X Y SIZE COLOUR FACE TEXT
//                                 TEXT (UTF-8, the rest of the line) from X,
//                                 standing on row Y, SIZE (4..256) pixels to
//                                 the em, in FACE: sans, sans-bold, serif,
//                                 serif-bold or mono (DejaVu); the letters
//                                 blend over what is under them
//   ctext X Y SIZE COLOUR FACE TEXT
//                                 the same, centred on X
//   noise AMOUNT                  adds a fixed pseudo-random -AMOUNT..AMOUNT
//                                 (0..64) to the red, green and blue of every pixel
//
// COLOUR is #RRGGBB (opaque) or #AARRGGBB. Coordinates are whole pixels, 0,0
// at the top left; shapes are clipped to the picture. The same source always
// gives the same pixels.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace art {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB, rows top to bottom
};

struct SourceError {
    int line = 0;
    std::string message;
};

// False with the first error when the source is not valid.
bool DrawPictureSource(std::string_view source, Picture &picture, SourceError &error);

// Uncompressed 32-bit TGA, rows stored top first.
std::vector<std::uint8_t> EncodeTga(const Picture &picture);

} // namespace art
