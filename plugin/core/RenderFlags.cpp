/*
 * Points the player's render context at one of the fixed option sets, chosen for play from the
 * save-shot state at the moment of the call.
 */
#include "plugin/core/RenderFlags.h"

#include "plugin/core/Globals.h"

#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"

namespace {

CKRenderContext *PlayerRenderContext() {
    // Null without an engine context; the callers then change nothing.
    return g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
}

} // namespace

void RestoreRenderFlags() {
    if (CKRenderContext *rc = PlayerRenderContext())
        rc->SetCurrentRenderOptions(g_SaveShotState != SaveShotState::Idle ? kRenderOptionsInGameMenu
                                                                           : kRenderOptionsPlay);
}

void SetCloseUpRenderFlags() {
    if (CKRenderContext *rc = PlayerRenderContext())
        rc->SetCurrentRenderOptions(kRenderOptionsCloseUp);
}
