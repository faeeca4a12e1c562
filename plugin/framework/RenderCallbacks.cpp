/*
 * Draws the game's 2D layer over the engine's frame and builds the interface resources it uses.
 * Before the scene the camera gets its pan offset; after the sprites the menu is updated, input is
 * processed, and veil, interface and subtitle are drawn in an order that depends on pause and
 * menu. Fog is switched off for this and put back on the way out. InitInterfaceResources hands the
 * cursor, fonts and tooltip to g_InterfaceManager, which the callback then draws.
 */
#include "plugin/framework/RenderCallbacks.h"

#include "plugin/core/Globals.h"
#include "plugin/dialogue/DialogReactor.h"
#include "plugin/framework/Boot.h"
#include "plugin/framework/InterfaceSubTitleCanvas.h"
#include "plugin/framework/UserInputManager.h"
#include "plugin/interface/FadeManager.h"
#include "plugin/interface/InGameMenuManager.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/JapaneseFont.h"
#include "plugin/interface/MorvaneFont.h"
#include "plugin/interface/MouseCursor.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/media/PanManager.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"

#include <cstring>
#include <memory>

namespace {

// Direct3D's numbers for the texture-stage states the overlay sets.
constexpr int kStageColorOperation = 1;
constexpr CKDWORD kStageDisable = 1;

constexpr int kJapaneseFontSize = 20;
constexpr int kToolTipWidth = 200;
constexpr int kToolTipHeight = 100;
constexpr unsigned kToolTipLineHeight = 20;

// The cursor shown over the paused game.
constexpr int kPauseCursor = 2;

// The game's cursors, in the order that gives each its number, with the pixel
// that sits on the pointer.
struct GameCursor {
    const char *picture;
    int hotSpotX;
    int hotSpotY;
};
// Moving or inserting a row renumbers the ones after it; kPauseCursor counts on "Cur_Menu" staying
// at index 2. A row too many does not compile, but a missing one leaves a null picture name.
constexpr GameCursor kGameCursors[kGameCursorCount] = {
    {"Cur_Action", 16, 16},     {"Cur_Dialog", 16, 16},     {"Cur_Menu", 0, 0},
    {"Cur_take", 16, 16},       {"Cur_WalkWarp", 16, 16},   {"Cur_Walk", 16, 16},
    {"Cur_Zoom", 16, 16},       {"Cur_ActionNo", 16, 16},   {"Cur_WalkWarpN", 32, 16},
    {"Cur_WalkWarpNE", 32, 16}, {"Cur_WalkWarpE", 32, 16},  {"Cur_WalkWarpSE", 32, 16},
    {"Cur_WalkWarpS", 32, 16},  {"Cur_WalkWarpSW", 32, 16}, {"Cur_WalkWarpW", 32, 16},
    {"Cur_WalkWarpNW", 32, 16},
};
// The cursor lies over the other widgets of its group.
constexpr int kMouseZOrder = 10;

// Packs the channels as ARGB, one byte each. Values outside 0 to 1 are clamped first, so none can
// run into its neighbour, and fractions are cut off: 0.3 gives 76.
CKDWORD ToColor(float red, float green, float blue, float alpha) {
    auto channel = [](float value) {
        const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
        return static_cast<CKDWORD>(clamped * 255.0f);
    };
    return (channel(alpha) << 24) | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

} // namespace

void DrawScreenOverlay(CKRenderContext *renderContext, float red, float green, float blue, float factor,
                       bool alphaBlend) {
    if (!renderContext)
        return;
    CKDWORD color;
    if (alphaBlend) {
        renderContext->SetState(CKRS_SRCBLEND, kBlendSrcAlpha);
        renderContext->SetState(CKRS_DESTBLEND, kBlendInvSrcAlpha);
        color = ToColor(red, green, blue, factor);
    } else {
        renderContext->SetState(CKRS_SRCBLEND, kBlendOne);
        renderContext->SetState(CKRS_DESTBLEND, kBlendOne);
        // With both blend factors at one, the alpha has no say in the result, so the strength has
        // to be scaled into the colour itself.
        color = ToColor(red * factor, green * factor, blue * factor, 1.0f);
    }
    renderContext->SetTexture(nullptr);
    renderContext->SetState(CKRS_CULLMODE, kCullNone);
    renderContext->SetState(CKRS_ALPHABLENDENABLE, 1);
    renderContext->SetState(CKRS_ZENABLE, 0);
    // The veil must cover the view whatever depth the scene left, and must leave no depth of its
    // own.
    renderContext->SetState(CKRS_ZWRITEENABLE, 0);
    renderContext->SetTextureStageState(kStageColorOperation, kStageDisable, 1);

    const VxRect &view = renderContext->GetViewRect();
    VxDrawPrimitiveData *data =
        renderContext->GetDrawPrimitiveStructure(CKRST_VF_SCREENSPACE | CKRST_VF_DIFFUSE, 4);
    // Without a vertex buffer nothing is drawn, but the depth states below are still set back.
    if (data) {
        auto *positions = static_cast<float *>(data->positions);
        auto *colors = static_cast<CKDWORD *>(data->colors);
        // The corners run clockwise from the top left, so the fan's two triangles fill the
        // rectangle. Positions are already in screen space, hence four floats each with w = 1.
        const float xs[4] = {view.left, view.right, view.right, view.left};
        const float ys[4] = {view.top, view.top, view.bottom, view.bottom};
        for (int i = 0; i < 4; ++i) {
            positions[4 * i + 0] = xs[i];
            positions[4 * i + 1] = ys[i];
            positions[4 * i + 2] = 0.0f;
            positions[4 * i + 3] = 1.0f;
            colors[i] = color;
        }
        renderContext->DrawPrimitive(CKRST_DP_TRIFAN, nullptr, 0, data);
    }

    // Depth writing and testing are switched on whatever they were before; blending, culling and
    // the texture stay as set above.
    renderContext->SetState(CKRS_ZWRITEENABLE, 1);
    renderContext->SetState(CKRS_ZENABLE, 1);
}

void MorvanePreRenderCallback(CKRenderContext *, void *) {
    TraceBootStep("CPanManager::ApplyCameraOffset");
    g_PanManager.ApplyCameraOffset();
}

void MorvanePostSpriteCallback(CKRenderContext *renderContext, void *) {
    // While a cinematic plays, the player draws the frame.
    if (g_BinkRequested != BinkRequest::None || !renderContext)
        return;
    // The 2D layer is drawn without the scene's fog.
    const bool fog = renderContext->GetState(CKRS_FOGENABLE) != 0;
    if (fog)
        renderContext->SetState(CKRS_FOGENABLE, 0);

    // Runs on the thumbnail frame too; input, drawing, subtitle and fade check are what that frame
    // skips.
    g_InGameMenuManager.Update();
    // The frame that becomes a save's thumbnail shows the scene alone; the
    // scene keeps its fog for the frames after it.
    if (g_SaveShotState == SaveShotState::Shooting) {
        if (fog)
            renderContext->SetState(CKRS_FOGENABLE, 1);
        return;
    }
    g_InterfaceManager.ProcessUserInput();

    // A stopped engine counts as a pause only in player mode, so stopping it in the authoring
    // editor brings no veil.
    const bool paused = g_NemoContext && !g_NemoContext->IsPlaying() && g_IsInPlayerMode;
    if (paused) {
        // The interface is drawn once either way: under the veil, and so tinted, while the menu is
        // closed; above it, in its own colours, while the menu is open.
        if (!g_InGameMenuManager.IsOpen())
            g_InterfaceManager.Draw();
        DrawScreenOverlay(renderContext, 240.0f / 255.0f, 90.0f / 255.0f, 50.0f / 255.0f, 0.3f, true);
        g_InterfaceManager.SetCursor(kPauseCursor);
        if (g_InGameMenuManager.IsOpen())
            g_InterfaceManager.Draw();
    } else {
        // The open inventory darkens the scene behind it.
        if (g_UserInputManager.IsInventoryOpen() && !g_UserInputManager.IsPhoneClosing() &&
            !g_UserInputManager.IsCloseUpOpen())
            DrawScreenOverlay(renderContext, 0.0f, 0.0f, 0.0f, 0.3f, true);
        g_InterfaceManager.Draw();
    }
    // Comes after veil and interface so that neither covers the subtitle.
    g_DialogReactor.DrawSubtitle();

    if (fog)
        renderContext->SetState(CKRS_FOGENABLE, 1);
    TraceBootStep("CFadeManager::CheckFinished");
    g_FadeManager.CheckFinished();
}

void InitInterfaceResources() {
    auto mouse = std::make_unique<CMouse>("Mouse");
    for (const GameCursor &cursor : kGameCursors) {
        const int index = mouse->AddCursor(cursor.picture, false);
        // The hot spot goes to the number AddCursor returned, which keeps picture and pointer
        // pixel together.
        mouse->SetHotSpot(index, cursor.hotSpotX, cursor.hotSpotY);
    }
    mouse->SetZOrder(kMouseZOrder);
    mouse->SetVisible(false);
    // Ownership passes to the interface manager here, so the cursor has to be fully set up before
    // this line.
    g_InterfaceManager.AddMouse(std::move(mouse), true);

    // Has to come before the tooltip, which asks for the default font further down.
    LoadGameFonts();
    if (IsGameInJapanese() && !g_InterfaceManager.GetFont(kJapaneseFontName)) {
        auto japanese = std::make_unique<CJapaneseFont>(kJapaneseFontSize);
        japanese->SelectShiftJisCharSet();
        g_InterfaceManager.AddFont(std::move(japanese));
    }
    auto cel = std::make_unique<CMorvaneFont>("CelFont");
    cel->AddPage("Cel_Chiffre");
    cel->CheckTextures();
    g_InterfaceManager.AddFont(std::move(cel));

    auto toolTip = std::make_unique<CTextStatic>("ToolTip");
    toolTip->SetPosition(0, 0);
    toolTip->SetSize(kToolTipWidth, kToolTipHeight);
    // Without a default font the tooltip is still added, with no font set here.
    if (CMorvaneFont *font = GetDefaultFont())
        toolTip->SetFont(font);
    toolTip->SetLineHeight(kToolTipLineHeight);
    toolTip->SetHorizontalAlignment(kAlignLeft);
    g_InterfaceManager.AddToolTipText(std::move(toolTip));

    SetSubTitleCanvas(&g_InterfaceSubTitleCanvas);
}

// May be called repeatedly: once the interface has the font, nothing is loaded again.
void LoadGameFonts() {
    if (g_InterfaceManager.GetFont(kDefaultFontName))
        return;
    auto font = std::make_unique<CMorvaneFont>(kDefaultFontName);
    // The pages are added before the move below, after which the local pointer is empty.
    AddNumberedFontPages(*font, "Font_Morvane");
    g_InterfaceManager.AddFont(std::move(font));
}
