/*
 * Keeps fog off while an excluded object is drawn, by a pair of render callbacks that share one
 * depth counter and one saved state. The attribute callback and direct callers both go through
 * SetFogExcluded to attach or detach the pair.
 */
#include "plugin/media/FogExclusion.h"

#include "engine/CKBeObject.h"
#include "engine/CKRenderContext.h"

namespace {

// How many fog-excluded objects are being drawn, one inside the other, and
// the fog state before the outermost one.
int g_FogExclusionDepth = 0;
CKDWORD g_SavedFogState = 0;

} // namespace

bool FogOffPreRender(CKRenderContext *renderContext, CKRenderObject *, void *) {
    if (!renderContext)
        return true;
    // Only the step from 0 to 1 saves: a nested object would read the 0 set by the outer one and
    // lose the real state.
    if (g_FogExclusionDepth++ == 0)
        g_SavedFogState = renderContext->GetState(CKRS_FOGENABLE);
    renderContext->SetState(CKRS_FOGENABLE, 0);
    return true;
}

bool FogRestorePostRender(CKRenderContext *renderContext, CKRenderObject *, void *) {
    if (!renderContext || g_FogExclusionDepth == 0)
        return true;
    if (--g_FogExclusionDepth == 0)
        renderContext->SetState(CKRS_FOGENABLE, g_SavedFogState);
    return true;
}

void SetFogExcluded(CKRenderObject *object, bool excluded) {
    if (!object)
        return;
    if (excluded) {
        object->AddPreRenderCallBack(FogOffPreRender, nullptr);
        object->AddPostRenderCallBack(FogRestorePostRender, nullptr);
    } else {
        object->RemovePreRenderCallBack(FogOffPreRender, nullptr);
        object->RemovePostRenderCallBack(FogRestorePostRender, nullptr);
    }
}

void ExcludeFromFog2AttributeCallback(int, bool set, CKBeObject *object, void *) {
    SetFogExcluded(CKCast<CKRenderObject>(object, CKCID_RENDEROBJECT), set);
}

// A depth left above 0 would keep the next outermost object from saving.
void ResetFogExclusion() {
    g_FogExclusionDepth = 0;
    g_SavedFogState = 0;
}
