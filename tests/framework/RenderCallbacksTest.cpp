/*
 * Drives the render callbacks, the overlay helper and the texture helpers with an engine context
 * of the test's own. Each test sets the plugin globals that the callbacks read, then runs a
 * callback directly or through Render(). The outcome is read from three places: the recorded draw
 * calls, the render states left behind and the step names reported through the boot trace. Draw
 * calls and steps pile up within a test, so a test that loops has to allow for what earlier passes
 * left.
 */
#include "plugin/framework/RenderCallbacks.h"
#include "plugin/core/EngineUtilities.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/Boot.h"
#include "plugin/framework/UserInputManager.h"
#include "plugin/interface/InterfaceManager.h"

#include "engine/CKAll.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"
#include "engine/VxPixelFormat.h"
#include "shared/GameOptions.h"
#include "support/PluginGlobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RenderCallbacksTest : public testing::Test {
protected:
    void SetUp() override {
        m_Render = m_Context.GetRenderManager()->CreateRenderContext(800, 600);
        ASSERT_NE(m_Render, nullptr);
        m_Render->SetRecordDrawCalls(true);
        g_NemoContext = &m_Context;
        // The lambda captures the fixture, so the trace must not fire once the fixture is gone.
        SetBootTrace([this](std::string_view step) { m_Steps.emplace_back(step); });
    }
    CKContext m_Context;
    CKRenderContext *m_Render = nullptr;
    std::vector<std::string> m_Steps;
    // Declared last, so it is destroyed first, while the context that g_NemoContext points to is
    // still alive.
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST_F(RenderCallbacksTest, NothingIsDrawnWhileAVideoIsRequestedButThePanStillApplies) {
    m_Render->AddPreRenderCallBack(MorvanePreRenderCallback, nullptr);
    m_Render->AddPostSpriteRenderCallBack(MorvanePostSpriteCallback, nullptr);
    g_BinkRequested = BinkRequest::FromScript;
    m_Render->Render();
    // Comparing the whole list also rules out CFadeManager::CheckFinished, the step the
    // post-sprite callback reports when no video is requested.
    EXPECT_EQ(m_Steps, std::vector<std::string>{"CPanManager::ApplyCameraOffset"});
}

TEST_F(RenderCallbacksTest, FogIsOffForThe2DLayerAndBackAfterIt) {
    m_Render->SetState(CKRS_FOGENABLE, 1);
    MorvanePostSpriteCallback(m_Render, nullptr);
    EXPECT_EQ(m_Render->GetState(CKRS_FOGENABLE), 1u);
    // The step proves that the callback did its work; an early return would leave the fog on as
    // well.
    EXPECT_EQ(m_Steps, std::vector<std::string>{"CFadeManager::CheckFinished"});
}

TEST_F(RenderCallbacksTest, TheThumbnailFrameShowsNoInterfaceAndKeepsTheScenesFog) {
    // Both values are needed: with 1 alone, a callback that simply switched fog on at its end
    // would pass.
    for (CKDWORD fog : {1u, 0u}) {
        m_Render->SetState(CKRS_FOGENABLE, fog);
        // Player mode plus pause is what brings up the orange veil in the next test, so an empty
        // draw list shows that Shooting takes precedence over it.
        g_IsInPlayerMode = true;
        m_Context.Pause();
        g_SaveShotState = SaveShotState::Shooting;
        MorvanePostSpriteCallback(m_Render, nullptr);
        g_SaveShotState = SaveShotState::Idle;
        EXPECT_EQ(m_Render->GetState(CKRS_FOGENABLE), fog);
        EXPECT_TRUE(m_Render->GetDrawCalls().empty());
        EXPECT_TRUE(m_Steps.empty());
    }
}

TEST_F(RenderCallbacksTest, ThePausedPlayerShowsAnOrangeVeilAndTheWaitCursor) {
    g_IsInPlayerMode = true;
    m_Context.Pause();
    // Starts from another cursor, so the 2 below can only come from the callback.
    g_InterfaceManager.SetCursor(0);
    MorvanePostSpriteCallback(m_Render, nullptr);
    EXPECT_EQ(g_InterfaceManager.GetCursor(), 2);
    const std::vector<CKDrawCall> &calls = m_Render->GetDrawCalls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].vertices.size(), 4u);
    EXPECT_EQ(calls[0].primitiveType, CKRST_DP_TRIFAN);
    EXPECT_TRUE(calls[0].state.alphaBlend);
    EXPECT_EQ(calls[0].state.srcBlend, 5);
    EXPECT_EQ(calls[0].state.dstBlend, 6);
    EXPECT_EQ(calls[0].vertices[0].color, 0x4CF05A32u); // (240, 90, 50) at 0.3
    // The veil must leave depth testing and depth writing on for whatever is drawn next.
    EXPECT_EQ(m_Render->GetState(CKRS_ZENABLE), 1u);
    EXPECT_EQ(m_Render->GetState(CKRS_ZWRITEENABLE), 1u);
}

TEST_F(RenderCallbacksTest, ThePausedEditorShowsNoVeil) {
    m_Context.Pause();
    MorvanePostSpriteCallback(m_Render, nullptr);
    EXPECT_TRUE(m_Render->GetDrawCalls().empty());
}

TEST_F(RenderCallbacksTest, TheOpenInventoryDarkensTheSceneUnlessAPhoneOrCloseUpIsInFront) {
    struct Case {
        bool inventory, phoneClosing, closeUp;
        bool veil;
    };
    // The inventory alone gives the veil; a closing phone or an open close-up each suppresses it
    // even though the inventory stays open.
    for (const Case &c : {Case{false, false, false, false}, Case{true, false, false, true},
                          Case{true, true, false, false}, Case{true, false, true, false}}) {
        g_UserInputManager.SetInventoryOpen(c.inventory);
        g_UserInputManager.SetPhoneClosing(c.phoneClosing);
        g_UserInputManager.SetCloseUpOpen(c.closeUp);
        // Recorded calls accumulate: without this the veil of the second case would still be
        // counted in the third.
        m_Render->ClearDrawCalls();
        MorvanePostSpriteCallback(m_Render, nullptr);
        const std::vector<CKDrawCall> &calls = m_Render->GetDrawCalls();
        ASSERT_EQ(calls.size(), c.veil ? 1u : 0u);
        if (c.veil) {
            // Black at 0.3: 0.3 * 255 = 76.5, cut to 76 = 0x4C.
            EXPECT_EQ(calls[0].vertices[0].color, 0x4C000000u);
        }
    }
    // The last case leaves the inventory open, so the reset has something to close.
    g_UserInputManager.OnCKReset();
    EXPECT_FALSE(g_UserInputManager.IsInventoryOpen());
}

TEST_F(RenderCallbacksTest, AnAddedOverlayScalesItsColour) {
    m_Render->SetViewRect(VxRect(10.0f, 20.0f, 110.0f, 220.0f));
    DrawScreenOverlay(m_Render, 1.0f, 0.5f, 0.0f, 0.5f, false);
    const std::vector<CKDrawCall> &calls = m_Render->GetDrawCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].state.srcBlend, 2);
    EXPECT_EQ(calls[0].state.dstBlend, 2);
    // The strength goes into the colour and the alpha stays opaque: 1.0 * 0.5 * 255 = 127.5 gives
    // 0x7F, 0.5 * 0.5 * 255 = 63.75 gives 0x3F.
    EXPECT_EQ(calls[0].vertices[0].color, 0xFF7F3F00u);
    EXPECT_EQ(calls[0].vertices[0].x, 10.0f);
    EXPECT_EQ(calls[0].vertices[0].y, 20.0f);
    // Vertices 0 and 2 are opposite corners of the view rectangle, which starts away from the
    // origin so that an ignored offset shows.
    EXPECT_EQ(calls[0].vertices[2].x, 110.0f);
    EXPECT_EQ(calls[0].vertices[2].y, 220.0f);
    EXPECT_EQ(m_Render->GetTextureStageState(1, 1), 1u);
}

TEST_F(RenderCallbacksTest, AlphaTexturesTake4444OnlyWhen16BitsMeetADriverWithout32BitTextures) {
    auto *group = static_cast<CKGroup *>(m_Context.CreateObject(CKCID_GROUP, "BaseAlphaTextures"));
    auto *texture = static_cast<CKTexture *>(m_Context.CreateObject(CKCID_TEXTURE, "Cur_Action"));
    auto *outside = static_cast<CKTexture *>(m_Context.CreateObject(CKCID_TEXTURE, "Elsewhere"));
    group->AddObject(texture);
    CKRenderManager *renderManager = m_Context.GetRenderManager();
    VxDriverDesc driver = *renderManager->GetRenderDriverDescription(renderManager->GetCurrentDriver());
    const VxDriverDesc with32Bits = driver;
    VxDriverDesc without32Bits = driver;
    without32Bits.textureFormats = {4, 6, 7};

    struct Case {
        int bitDepth;
        const VxDriverDesc *driver;
        int format;
    };
    // Neither condition is enough alone: a 32-bit depth or a driver with 32-bit textures keeps
    // 8888.
    const Case cases[] = {{32, &without32Bits, kVideoFormatArgb8888},
                          {16, &with32Bits, kVideoFormatArgb8888},
                          {16, &without32Bits, kVideoFormatArgb4444}};
    for (const Case &c : cases) {
        g_GameOptions.SetBitDepth(c.bitDepth);
        renderManager->SetRenderDriverDescription(renderManager->GetCurrentDriver(), *c.driver);
        // Puts back a format that no case expects, so a call that changes nothing cannot pass on
        // the result of the case before.
        texture->SetDesiredVideoFormat(kVideoFormatRgb565);
        SetAlphaTexturesVideoFormat("BaseAlphaTextures");
        EXPECT_EQ(texture->GetDesiredVideoFormat(), c.format) << c.bitDepth;
    }
    outside->SetDesiredVideoFormat(kVideoFormatRgb565);
    // An unknown group name must leave textures outside the group untouched.
    SetAlphaTexturesVideoFormat("NoSuchGroup");
    EXPECT_EQ(outside->GetDesiredVideoFormat(), kVideoFormatRgb565);
}

TEST_F(RenderCallbacksTest, TexturesAreLimitedAt256Pixels) {
    CKRenderManager *renderManager = m_Context.GetRenderManager();
    const int current = renderManager->GetCurrentDriver();
    VxDriverDesc driver = *renderManager->GetRenderDriverDescription(current);
    struct Case {
        int width, height;
        bool limited;
    };
    // One side at 256 is enough to count as limited, whatever the other allows; 257 on both sides
    // is not.
    for (const Case &c :
         {Case{2048, 2048, false}, Case{256, 2048, true}, Case{2048, 256, true}, Case{257, 257, false}}) {
        driver.maxTextureWidth = c.width;
        driver.maxTextureHeight = c.height;
        renderManager->SetRenderDriverDescription(current, driver);
        EXPECT_EQ(IsTextureSizeLimited(), c.limited) << c.width << "x" << c.height;
    }
}

} // namespace
