#pragma once
// Table files for the tests, written from their text sources by the same code
// as the maketables tool.

#include "tools/tables/TableSources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace table_fixtures {

inline GlobalListsFile GlobalListsFrom(std::string_view source) {
    GlobalListsFile file;
    tables::SourceError error;
    EXPECT_TRUE(tables::ParseGlobalListsSource(source, file, error)) << error.line << ": " << error.message;
    return file;
}

inline std::vector<std::uint8_t> GlobalListsBytes(std::string_view source) {
    return tables::EncodeGlobalLists(GlobalListsFrom(source));
}

inline std::vector<std::uint8_t> StringFileBytes(std::string_view source) {
    std::vector<tables::StringEntry> strings;
    tables::SourceError error;
    EXPECT_TRUE(tables::ParseStringSource(source, strings, error)) << error.line << ": " << error.message;
    return tables::EncodeStringFile(strings);
}

// Every section with something in it, names in mixed case, rows that the
// dialogue files would refer to.
inline constexpr std::string_view kFullSource = R"(# every section
expression Smile
expression Frown
area Harbour
area Lighthouse
item Key 0
item "Old Letter" 2
gamestate Door_Open
gamestate TideLevel
cinematic Intro 5
scene 100 0 Harbour 12.5
scene 101 1 1 0
scene 102 0 0 7.25
character Nirelia 255 128 0
anim Talk_A 1
anim Talk_B 0
character Keeper 10 20 30
dialog Keeper_Main
concept Tide 0
concept Lamp 3
dialog Keeper_Late
concept Storm 1
)";

} // namespace table_fixtures
