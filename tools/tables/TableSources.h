#pragma once
// Readable text sources of the two table files, and their binary form.
//
// Global lists source (one record per line; blank lines and lines starting
// with '#' are ignored; fields are separated by blanks, a field holding blanks
// or nothing is written in double quotes):
//
//   version 20030731          optional, the current version when absent
//   expression NAME
//   area NAME
//   item NAME KIND
//   gamestate NAME
//   cinematic NAME VALUE
//   scene NUMBER CLOSEUP AREA CELLSIZE   AREA: a row number or an area name
//                                         listed before; CELLSIZE 0: no grid
//   character NAME RED GREEN BLUE
//   anim NAME LOOP            a dialogue animation of the last character
//   dialog NAME
//   concept ID [ROW]          a concept of the last dialogue; ROW defaults to
//                             one past the highest row given so far
//
// Records of one kind keep their order, which gives their row numbers; the
// kinds may be mixed freely. Names hold at most 23 characters.
//
// String source (one string per line; blank lines and lines starting with '#'
// are ignored):
//
//   ID TEXT                   the id ends at the first blank or tab, the text
//                             is the rest of the line as written (no blank:
//                             an empty text). Escapes in the text: \n line end,
//                             \t tab, \\ backslash, \xHH any byte but zero.

#include "plugin/tables/GlobalListsFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tables {

struct SourceError {
    int line = 0;
    std::string message;
};

struct StringEntry {
    std::string id;
    std::string text;
};

// Parse a source; false with the first error when it is not valid.
bool ParseGlobalListsSource(std::string_view source, GlobalListsFile &file, SourceError &error);
bool ParseStringSource(std::string_view source, std::vector<StringEntry> &strings, SourceError &error);

std::vector<std::uint8_t> EncodeGlobalLists(const GlobalListsFile &file);
std::vector<std::uint8_t> EncodeStringFile(const std::vector<StringEntry> &strings);

} // namespace tables
