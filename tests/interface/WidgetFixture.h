#pragma once
// An engine context with the player render context (800 x 600, recording its
// draw calls), installed as the game's context, for the widget tests; the
// plug-in's globals are guarded around each test.

#include "plugin/core/Globals.h"

#include "engine/CKContext.h"
#include "engine/CKPathManager.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/MediaFiles.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

class WidgetTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kBackground = 0xFF000000u;

    void SetUp() override {
        m_Render = m_Context.GetRenderManager()->CreateRenderContext(800, 600);
        ASSERT_NE(m_Render, nullptr);
        m_Render->SetRecordDrawCalls(true);
        m_Render->GetBackBuffer().Clear(nullptr, true, kBackground, false, 0.0f, false, 0);
        ASSERT_GE(
            m_Context.GetPathManager()->AddPath(CK_BITMAP_PATH, (m_Folder.Path() / "Textures").string()), 0);
        g_NemoContext = &m_Context;
    }

    // An engine texture holding the pixels (0xAARRGGBB, rows from the top).
    CKTexture *MakeTexture(const char *name, const std::vector<std::uint32_t> &pixels, int width,
                           int height) {
        auto *texture = CKCast<CKTexture>(m_Context.CreateObject(CKCID_TEXTURE, name), CKCID_TEXTURE);
        EXPECT_TRUE(texture && texture->Create(width, height));
        if (!texture)
            return nullptr;
        std::uint8_t *surface = texture->LockSurfacePtr();
        EXPECT_NE(surface, nullptr);
        if (surface) {
            std::memcpy(surface, pixels.data(), pixels.size() * sizeof(std::uint32_t));
            texture->ReleaseSurfacePtr();
        }
        return texture;
    }
    // A picture file "Textures/<name>.tga" that the texture loader finds.
    void WritePicture(const std::string &name, int width, int height, std::uint32_t fill = 0xFF336699u) {
        const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), fill);
        const auto bytes = EncodeTga(pixels, width, height);
        m_Folder.Write("Textures/" + name + ".tga", std::string(bytes.begin(), bytes.end()));
    }

    std::uint32_t Pixel(int x, int y) const { return m_Render->GetBackBuffer().Pixel(x, y); }
    const std::vector<CKDrawCall> &Calls() const { return m_Render->GetDrawCalls(); }

    DebugCapture m_Capture;
    TempFolder m_Folder;
    CKContext m_Context;
    CKRenderContext *m_Render = nullptr;
    PluginGlobalsGuard m_Globals;
};

} // namespace testing_support
