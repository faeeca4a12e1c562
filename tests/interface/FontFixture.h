#pragma once
// A context with a texture folder, run from a temporary game folder, where
// tests paint font pages pixel by pixel and write their description files.

#include "engine/CKContext.h"
#include "engine/CKPathManager.h"
#include "plugin/core/Globals.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/MediaFiles.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A page picture: transparent, with opaque rectangles painted on it.
struct FontPage {
    FontPage(int w, int h) : width(w), height(h), argb(static_cast<std::size_t>(w * h), 0x00FFFFFFu) {}
    // Columns [x0, x1] and rows [y0, y1], both inclusive.
    void Ink(int x0, int x1, int y0, int y1, std::uint32_t colour = 0xFFFFFFFFu) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                argb[static_cast<std::size_t>(y * width + x)] = colour;
    }
    int width;
    int height;
    std::vector<std::uint32_t> argb;
};

class FontFixture : public ::testing::Test {
protected:
    FontFixture() : current(folder.Path()) {}
    void SetUp() override {
        ASSERT_GE(context.GetPathManager()->AddPath(CK_BITMAP_PATH, (folder.Path() / "Textures").string()),
                  0);
        g_NemoContext = &context;
        capture.Take();
    }

    void WritePage(const std::string &name, const FontPage &page) {
        const auto bytes = EncodeTga(page.argb, page.width, page.height);
        folder.Write("Textures/" + name + ".tga", std::string(bytes.begin(), bytes.end()));
    }
    void WriteDescription(const std::string &name, const std::string &text) {
        folder.Write("Data/" + name + ".dat", text);
    }

    DebugCapture capture;
    TempFolder folder;
    CurrentFolder current;
    CKContext context;
    PluginGlobalsGuard globals;
};

} // namespace testing_support
