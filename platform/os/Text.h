#pragma once
// Letter case the way the game compares names: the data's file names, table
// keys and class names are ASCII, so only A to Z change; every other byte
// (Shift-JIS text included) stays as it is, whatever the C locale.

#include <string>
#include <string_view>

namespace os {

constexpr char ToLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ToLower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace os
