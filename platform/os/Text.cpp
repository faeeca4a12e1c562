/*
 * Copies or compares strings one byte at a time through ToLowerAscii, so a lowered string keeps
 * its length and strings of different length are unequal.
 */
#include "os/Text.h"

#include <algorithm>

namespace os {

std::string ToLower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), ToLowerAscii);
    return result;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ToLowerAscii(x) == ToLowerAscii(y);
           });
}

} // namespace os
