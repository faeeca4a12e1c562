/*
 * Probes what the player's render context can do, lists reflection blocks by id and hands out
 * stencil bits. The stencil depth reads as 0 until the capability test has run. The bit counter
 * stands apart from the manager object, so resetting it leaves the list and the measured depth
 * alone.
 */
#include "plugin/media/MirrorManager.h"

#include "plugin/core/Globals.h"
#include "shared/DebugLog.h"

#include "engine/CKBehavior.h"
#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"

#include <algorithm>

CMirrorManager g_MirrorManager;

namespace {

constexpr int kReservedMirrors = 10;
constexpr int kTestTextureSide = 16;

int g_MirrorStencilCounter = 0;

} // namespace

void CMirrorManager::Init() {
    m_Mirrors.reserve(kReservedMirrors);
    CheckCapabilities();
}

void CMirrorManager::CheckCapabilities() {
    CKRenderContext *renderContext = g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
    m_StencilBits = renderContext ? renderContext->GetStencilBits() : 0;
    m_HasStencilBuffer = m_StencilBits >= 1;
    DebugLog(m_HasStencilBuffer ? "Mirror Effect : Stencil Buffer Support \n"
                                : "Mirror Effect : No Stencil Buffer Support \n");
    // The outcome of this trial goes to the log only; unlike the stencil depth it is not kept in a
    // member.
    bool rendersToTexture = false;
    if (renderContext) {
        auto *texture =
            CKCast<CKTexture>(g_NemoContext->CreateObject(CKCID_TEXTURE, "RenderTextureTest"), CKCID_TEXTURE);
        // The texture is made at the frame's colour depth: a texture drawn
        // into has to match the frame it stands in for.
        const CKRenderManager *renders = g_NemoContext->GetRenderManager();
        const int colorBits = renders ? renders->GetBitsPerPixel() : 32;
        if (texture && texture->Create(kTestTextureSide, kTestTextureSide, colorBits))
            rendersToTexture = renderContext->SetRenderTarget(texture);
        // The target is reset before the texture is destroyed, so that the context is not left
        // aimed at a dead object.
        renderContext->SetRenderTarget(nullptr);
        if (texture)
            g_NemoContext->DestroyObject(texture);
    }
    DebugLog(rendersToTexture ? "Mirror Effect : Support For Texture Render \n"
                              : "Mirror Effect : No Support For Texture Render \n");
}

void CMirrorManager::AddMirror(CKBehavior *mirror) {
    if (!mirror || std::find(m_Mirrors.begin(), m_Mirrors.end(), mirror->GetID()) != m_Mirrors.end())
        return;
    m_Mirrors.push_back(mirror->GetID());
}

void CMirrorManager::RemoveMirror(CKBehavior *mirror) {
    if (!mirror)
        return;
    if (const auto it = std::find(m_Mirrors.begin(), m_Mirrors.end(), mirror->GetID()); it != m_Mirrors.end())
        m_Mirrors.erase(it);
}

int TakeMirrorStencilBit(int stencilBits, bool &clearStencil) {
    // With 8 stencil bits the calls give 1, 2 and so on up to 7, then 0 with clearStencil true,
    // then 1 again. The caller has to clear the stencil when told, because the bits about to be
    // reused may still hold marks of earlier mirrors.
    clearStencil = g_MirrorStencilCounter + 1 == stencilBits;
    if (clearStencil)
        g_MirrorStencilCounter = 0;
    else
        ++g_MirrorStencilCounter;
    return g_MirrorStencilCounter;
}

void ResetMirrorStencilCounter() {
    g_MirrorStencilCounter = 0;
}
