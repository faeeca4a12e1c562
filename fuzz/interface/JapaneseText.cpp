// Shift-JIS text from the string tables, wrapped and cut into strips by the
// double-byte font: the first two bytes are the box width and line height.

#include "plugin/interface/JapaneseFont.h"

#include "os/Glyphs.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static CJapaneseFont *font = [] {
        os::SetGlyphFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        auto *made = new CJapaneseFont(20);
        made->SelectShiftJisCharSet();
        return made;
    }();
    if (size < 2)
        return 0;
    font->SetWrapWidth(data[0] * 2u);
    font->ApplyLineHeight(data[1] % 64u);
    const std::string_view text(reinterpret_cast<const char *>(data + 2), size - 2);
    const auto pages = font->GenerateTexturesFont(text);
    if (!pages || pages->empty())
        __builtin_trap();
    for (const JapaneseTexturePage &page : *pages)
        for (const FontTextureRect &strip : page.strips)
            if (strip.uLeft != 0.0f || strip.uRight < 0.0f || strip.vTop > strip.vBottom)
                __builtin_trap();
    return 0;
}
