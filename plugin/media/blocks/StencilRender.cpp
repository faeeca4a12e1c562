// "StencilRender": its target's pixels get the stencil value 255 each time it
// is drawn, over a stencil buffer cleared just before.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKBeObject.h"
#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"

namespace {

constexpr CKGUID kStencilRenderGuid{0x4e80789e, 0x53d41e7c};
constexpr int kEngineError = 0xA008;

// Gives null when the target is missing or is not a render object; both callers test for that.
CKRenderObject *Target(const CKBehavior *behavior) {
    return CKCast<CKRenderObject>(behavior->GetTarget(), CKCID_RENDEROBJECT);
}

} // namespace

bool StencilWritePreRender(CKRenderContext *renderContext, CKRenderObject *, void *) {
    // Starting from 0 means that the value 255 afterwards marks this target's pixels and not those
    // of an earlier draw.
    renderContext->Clear(CK_RENDER_CLEARSTENCIL, 0);
    // The frame's own clear then leaves the marks alone.
    renderContext->ChangeCurrentRenderOptions(0, CK_RENDER_CLEARSTENCIL);
    renderContext->SetState(CKRS_STENCILENABLE, 1);
    // The comparison accepts every pixel, and the pass operation then replaces the stored value
    // with the reference, 255. With the usual stencil rules, a pixel hidden by the depth test does
    // not count as a pass.
    renderContext->SetState(CKRS_STENCILPASS, static_cast<CKDWORD>(kStencilReplace));
    renderContext->SetState(CKRS_STENCILREF, 255);
    renderContext->SetState(CKRS_STENCILMASK, 255);
    renderContext->SetState(CKRS_STENCILFUNC, static_cast<CKDWORD>(kCompareAlways));
    return true;
}

bool StencilWritePostRender(CKRenderContext *renderContext, CKRenderObject *, void *) {
    // Turned off right after the target, so objects drawn later do not write their own marks. The
    // other stencil states keep the values set before the draw.
    renderContext->SetState(CKRS_STENCILENABLE, 0);
    return true;
}

int StencilRenderBehavior(const CKBehaviorContext &behaviorContext);
CKERROR StencilRenderCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateStencilRenderProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorStencilRenderDecl() {
    return MorvaneBlockDeclaration("StencilRender", "Render an object in the stencil buffer",
                                   kStencilRenderGuid, "Morvane/Utils", CKCID_RENDEROBJECT,
                                   CreateStencilRenderProto);
}

CKERROR CreateStencilRenderProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("StencilRender");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(StencilRenderBehavior);
    proto->SetBehaviorCallbackFct(StencilRenderCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int StencilRenderBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    behavior->ActivateInput(0, false);
    // "Out" fires before the target is checked, so the script goes on even when the block reports
    // an error.
    behavior->ActivateOutput(0);
    CKRenderObject *target = Target(behavior);
    if (!target) {
        behaviorContext.Context->OutputToConsole("StencilRender: no entity", true);
        return kEngineError;
    }
    // One activation is enough: the callbacks stay registered and run at each draw, though the
    // block asks for no further frames. The behavior is passed as the argument so that the removal
    // can name the same pair.
    target->AddPreRenderCallBack(StencilWritePreRender, behavior);
    target->AddPostRenderCallBack(StencilWritePostRender, behavior);
    return CKBR_OK;
}

CKERROR StencilRenderCallBack(const CKBehaviorContext &behaviorContext) {
    const CKDWORD message = behaviorContext.CallbackMessage;
    // Detach and reset are the two messages that end the effect; the others leave the callbacks in
    // place.
    if (message != CKM_BEHAVIORDETACH && message != CKM_BEHAVIORRESET)
        return CK_OK;
    if (CKRenderObject *target = Target(behaviorContext.Behavior)) {
        // Function and argument must be the same as at registration, or the entry would not be
        // recognised.
        target->RemovePreRenderCallBack(StencilWritePreRender, behaviorContext.Behavior);
        target->RemovePostRenderCallBack(StencilWritePostRender, behaviorContext.Behavior);
    }
    return CK_OK;
}
