// "RenderAfterSprite": draws a hidden 3D object right after a 2D sprite, so
// that it shows over that sprite and under what is drawn after it.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/core/Globals.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKParameter.h"

#include <cstdint>

namespace {

// Hooks a callback onto a sprite so that a 3D target is drawn as soon as the sprite has been.
// Start adds the callback and Stop removes it, both using the block's id as the argument. On each
// sprite draw the callback turns the id back into the block, finds the block's target and renders
// it. If the block no longer exists, the callback takes itself off the sprite.
constexpr CKGUID kRenderAfterSpriteGuid{0x36e908b6, 0x005e21cc};

enum Input { kStart, kStop };
enum Output { kStartOut, kStopOut };

// The sprite keeps the callback after the block is gone (a deleted script, an
// unloaded scene while the sprite lives on), so it names the block by id.
void *BlockKey(const CKBehavior *behavior) {
    return reinterpret_cast<void *>(static_cast<std::uintptr_t>(behavior->GetID()));
}

// Null when the context is gone or the id no longer leads to a behavior; the callback takes that
// as the sign to unhook.
CKBehavior *BlockOf(void *argument) {
    if (!g_NemoContext)
        return nullptr;
    const auto id = static_cast<CK_ID>(reinterpret_cast<std::uintptr_t>(argument));
    return CKCast<CKBehavior>(g_NemoContext->GetObject(id), CKCID_BEHAVIOR);
}

} // namespace

bool RenderTargetAfterSprite(CKRenderContext *renderContext, CKRenderObject *sprite, void *argument) {
    const CKBehavior *behavior = BlockOf(argument);
    if (!behavior) {
        // Removal names the same function and argument that were added, so other blocks' callbacks
        // on this sprite, which carry other ids, stay.
        if (sprite)
            sprite->RemovePostRenderCallBack(RenderTargetAfterSprite, argument);
        return false;
    }
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    if (!target)
        return false;
    // The target is visible only for the length of this Render call. Hiding it again keeps it out
    // of the normal scene drawing, where it would appear a second time.
    target->Show(CKSHOW);
    target->Render(renderContext, CKRENDER_DEFAULT);
    target->Show(CKHIDE);
    return false;
}

int RenderAfterSpriteBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateRenderAfterSpriteProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorRenderAfterSpriteDecl() {
    return MorvaneBlockDeclaration("RenderAfterSprite", "Renders the target after the specified 2D Sprite",
                                   kRenderAfterSpriteGuid, "Morvane/FX", CKCID_RENDEROBJECT,
                                   CreateRenderAfterSpriteProto);
}

CKERROR CreateRenderAfterSpriteProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("RenderAfterSprite");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("Start");
    proto->DeclareInput("Stop");
    proto->DeclareOutput("Start Out");
    proto->DeclareOutput("Stop Out");
    proto->DeclareInParameter("Sprite", CKPGUID_SPRITE);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(RenderAfterSpriteBehavior);
    *prototype = proto;
    return CK_OK;
}

int RenderAfterSpriteBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Looked up anew on each call, so Stop acts on the sprite the parameter holds at that moment;
    // it should still be the one given at Start.
    auto *sprite = CKCast<CKSprite>(behavior->GetInputParameterObject(0), CKCID_SPRITE);
    // Start is handled before Stop: when both arrive in one frame, the callback is added and then
    // removed. The outputs fire even without a sprite.
    if (behavior->IsInputActive(kStart)) {
        if (sprite)
            sprite->AddPostRenderCallBack(RenderTargetAfterSprite, BlockKey(behavior));
        behavior->ActivateInput(kStart, false);
        behavior->ActivateOutput(kStartOut);
    }
    if (behavior->IsInputActive(kStop)) {
        if (sprite)
            sprite->RemovePostRenderCallBack(RenderTargetAfterSprite, BlockKey(behavior));
        behavior->ActivateInput(kStop, false);
        behavior->ActivateOutput(kStopOut);
    }
    return CKBR_ACTIVATENEXTFRAME;
}
