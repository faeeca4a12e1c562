// The rendering side of levels and scenes: the level's render contexts and
// the scene's background colour.

#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderContext.h"

#include <algorithm>

namespace {

// The lookup goes by id, and callers take a null result to mean that the id no longer names a
// render context.
CKRenderContext *AsRenderContext(CKContext *context, CK_ID id) {
    return CKCast<CKRenderContext>(context->GetObject(id), CKCID_RENDERCONTEXT);
}

} // namespace

// Looking the id up must give back this very object, so a context the engine does not hold under
// that id is refused.
CKERROR CKLevel::AddRenderContext(CKRenderContext *renderContext, bool main) {
    if (!renderContext || AsRenderContext(m_Context, renderContext->GetID()) != renderContext)
        return CKERR_INVALIDPARAMETER;
    // Erasing first keeps an id in the list once, so adding it again only moves it: with [A, B],
    // adding B as main gives [B, A].
    std::erase(m_RenderContexts, renderContext->GetID());
    if (main)
        m_RenderContexts.insert(m_RenderContexts.begin(), renderContext->GetID());
    else
        m_RenderContexts.push_back(renderContext->GetID());
    return CK_OK;
}

CKERROR CKLevel::RemoveRenderContext(CKRenderContext *renderContext) {
    if (!renderContext)
        return CKERR_INVALIDPARAMETER;
    const auto before = m_RenderContexts.size();
    std::erase(m_RenderContexts, renderContext->GetID());
    return m_RenderContexts.size() != before ? CK_OK : CKERR_NOTFOUND;
}

int CKLevel::GetRenderContextCount() const {
    // The list is mutable so that this const method can drop ids of destroyed contexts before
    // counting.
    std::erase_if(m_RenderContexts, [this](CK_ID id) { return !AsRenderContext(m_Context, id); });
    return static_cast<int>(m_RenderContexts.size());
}

CKRenderContext *CKLevel::GetRenderContext(int index) const {
    // The count call also prunes, so the index is checked against the same cleaned list that is
    // read below.
    if (index < 0 || index >= GetRenderContextCount())
        return nullptr;
    return AsRenderContext(m_Context, m_RenderContexts[static_cast<std::size_t>(index)]);
}

void CKScene::ApplyEnvironmentSettings() {
    CKLevel *level = m_Context->GetCurrentLevel();
    if (!level)
        return;
    for (int i = 0; i < level->GetRenderContextCount(); ++i) {
        CKRenderContext *rc = level->GetRenderContext(i);
        rc->SetClearColor(m_BackgroundColor);
        // The scene's fog: on with any mode, in the mode, range and colour given.
        rc->SetState(CKRS_FOGENABLE, m_FogMode != 0 ? 1u : 0u);
        rc->SetFogMode(m_FogMode);
        rc->SetFogStart(m_FogStart);
        rc->SetFogEnd(m_FogEnd);
        rc->SetFogColor(m_FogColor);
    }
}
