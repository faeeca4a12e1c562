#pragma once
// The interface's art drawn from a readable list: flat panels, buttons in
// their three looks, cursors and bitmap-font pages with their description
// files, every text set in a Latin TrueType face (DejaVu Sans unless the list
// names another).
//
// One entry per line; blank lines, lines starting with '#' and text after
// " # " are ignored:
//
//   panel NAME W H FILL EDGE            a flat panel with a 2-pixel edge
//   button NAME W H FILL LABEL...       NAME, NAME_Roll (lighter) and NAME_On
//                                       (darker, the label 2 pixels lower)
//   button- NAME W H FILL LABEL...      the same, suffixes "Roll" and "On"
//                                       without the underscore
//   cursor NAME SHAPE COLOUR            a cursor picture: SHAPE is arrow (tip
//                                       at 0, 0, 32 x 32), a letter in a ring
//                                       (ring:L, centre 16, 16, 32 x 32), or a
//                                       direction n, ne, e, se, s, sw, w, nw
//                                       (an arrow around 32, 16, 64 x 32)
//   face FILE                           the TrueType file of the texts drawn
//                                       by the entries after it
//   font NAME SIZE PADDING CHARACTERS   a 256-pixel-wide font page of those
//                                       characters (no blanks) in white at SIZE
//                                       pixels, and its description "NAME.dat"
//                                       with each character's extra advance
//                                       (the face's advance beyond the ink)
//                                       and the blank's
//
// COLOUR, FILL and EDGE are #RRGGBB or #AARRGGBB. The label is the rest of
// the line, centred.

#include "tools/art/PictureSource.h"

#include <string>
#include <string_view>
#include <vector>

namespace art {

struct ArtFile {
    std::string name; // "Textures/X.tga" or "Data/X.dat"
    std::vector<std::uint8_t> bytes;
};

// Every file the list makes; false with the first error (its line) when the
// list cannot be drawn.
bool DrawWidgetArt(std::string_view list, std::vector<ArtFile> &files, SourceError &error);

} // namespace art
