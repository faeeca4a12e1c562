#include "plugin/media/MirrorManager.h"

#include "plugin/framework/core/Globals.h"

#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"

CMirrorManager g_MirrorManager;

void CMirrorManager::Init() {
    // Mirrors are drawn through the stencil buffer; without one they stay off.
    CKRenderContext *renderContext = g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
    m_HasStencilBuffer = renderContext && renderContext->GetStencilBits() > 0;
}
