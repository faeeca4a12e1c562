#include "plugin/framework/RenderCallbacks.h"

#include "plugin/framework/DialogReactor.h"
#include "plugin/framework/Globals.h"
#include "plugin/interface/FadeManager.h"
#include "plugin/interface/InGameMenuManager.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/media/PanManager.h"

#include "engine/CKContext.h"

namespace {

// The cursor shown over the paused game.
constexpr int kPauseCursor = 2;

} // namespace

void MorvanePreRenderCallback(CKRenderContext *, void *) {
    g_PanManager.ApplyCameraOffset();
}

void MorvanePostSpriteCallback(CKRenderContext *, void *) {
    // While a cinematic plays, the player draws the frame.
    if (g_BinkRequested != 0)
        return;
    // PENDING(render context): fog off for the 2D layer when it is on.
    g_InGameMenuManager.Update();
    // PENDING(in-game menu): stop here while the menu takes the save thumbnail (page state 2).
    g_InterfaceManager.ProcessUserInput();
    const bool paused = g_NemoContext && !g_NemoContext->IsPlaying() && g_IsInPlayerMode;
    if (paused) {
        if (!g_InGameMenuManager.IsOpen())
            g_InterfaceManager.Draw();
        // PENDING(render context): orange veil (240, 90, 50)/255, factor 0.3, alpha-blended.
        g_InterfaceManager.SetCursor(kPauseCursor);
        if (g_InGameMenuManager.IsOpen())
            g_InterfaceManager.Draw();
    } else {
        // PENDING(render context, user input): black veil of 0.3 while the inventory is open.
        g_InterfaceManager.Draw();
    }
    g_DialogReactor.DrawSubtitle();
    // PENDING(render context): fog back on when it was on.
    g_FadeManager.CheckFinished();
}

void InitInterfaceResources() {
    // PENDING(interface widgets): the mouse "Mouse" with its sixteen cursors,
    // the fonts "Font", "Japanese Font" and "CelFont", and the tooltip "ToolTip".
}
