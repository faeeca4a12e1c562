#pragma once
// A one-page bitmap font for widget tests: letters 4 pixels wide in white on a
// 128 x 10 page (at most 21 letters), height 10, one pixel of extra advance; written into the test's
// folder and loaded.

#include "plugin/interface/MorvaneFont.h"

#include "support/MediaFiles.h"
#include "support/TempFolder.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

inline std::unique_ptr<CMorvaneFont> MakeTestFont(TempFolder &folder, const std::string &name,
                                                  const std::string &letters) {
    auto font = std::make_unique<CMorvaneFont>(name);
    std::vector<std::uint32_t> pixels(128 * 10, 0x00FFFFFFu);
    for (std::size_t g = 0; g < letters.size(); ++g)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 4; ++x)
                pixels[static_cast<std::size_t>(y * 128) + g * 6 + static_cast<std::size_t>(x)] = 0xFFFFFFFFu;
    const auto bytes = EncodeTga(pixels, 128, 10);
    folder.Write("Textures/" + name + ".tga", std::string(bytes.begin(), bytes.end()));
    std::string description = letters + "\n10\n0\n";
    for (char c : letters)
        description += std::string(1, c) + " 1\n";
    folder.Write("data/" + name + ".dat", description);
    font->AddPage(name);
    return font;
}

} // namespace testing_support
