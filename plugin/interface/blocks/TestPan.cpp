// "TestPan": a stand-alone trial of the pan technique. While active it scrolls
// one background sprite by the given offset and shifts the projection to
// match, from the sprite's pre-render callback.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/core/Globals.h"
#include "plugin/interface/blocks/Blocks.h"

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKContext.h"
#include "engine/CKParameter.h"
#include "engine/CKRenderContext.h"

#include <cmath>
#include <cstdint>

namespace {

// The block only adds and removes a callback; the work is done in ShiftPan, when the engine is
// about to render the sprite. ShiftPan finds the block by its id and reads sprite, camera and
// offsets again on each call, so a changed offset shows without a restart. It places the sprite
// first, then shifts the player context's projection to match. Removal passes the same function
// and key as adding, so the sprite parameter must still name the same sprite.
constexpr CKGUID kTestPanGuid{0x1ea91a50, 0x058166f3};

// The values are parameter indices and follow the order of the DeclareInParameter calls in
// CreateTestPanProto.
enum Param { kSpriteParam, kCameraParam, kXParam, kYParam };

// The callback's argument is the block's id, not its address: the block may
// be deleted while the sprite still holds the callback.
void *BlockKey(const CKBehavior *behavior) {
    return reinterpret_cast<void *>(static_cast<std::uintptr_t>(behavior->GetID()));
}

CKSprite *Sprite(const CKBehavior *behavior) {
    return CKCast<CKSprite>(behavior->GetInputParameterObject(kSpriteParam), CKCID_SPRITE);
}

bool ShiftPan(CKRenderContext *, CKRenderObject *, void *argument) {
    CKContext *context = g_NemoContext;
    const auto id = static_cast<CK_ID>(reinterpret_cast<std::uintptr_t>(argument));
    auto *behavior = context ? CKCast<CKBehavior>(context->GetObject(id), CKCID_BEHAVIOR) : nullptr;
    if (!behavior)
        return true;
    CKSprite *sprite = Sprite(behavior);
    auto *camera = CKCast<CKCamera>(behavior->GetInputParameterObject(kCameraParam), CKCID_CAMERA);
    if (!sprite || !camera)
        return true;
    const float x = static_cast<float>(InputInt(behavior, kXParam));
    const float y = static_cast<float>(InputInt(behavior, kYParam));
    const float w = static_cast<float>(sprite->GetWidth());
    const float h = static_cast<float>(sprite->GetHeight());
    sprite->SetPosition(-x, -y);
    sprite->SetSourceRect(VxRect(0.0f, 0.0f, w, h));
    // Both edges move by the offset, so the size stays w by h: w = 1600 with x = 100 spans -100 to
    // 1500.
    sprite->SetRect(VxRect(-x, -y, w - x, h - y));

    CKRenderContext *player = context->GetPlayerRenderContext();
    if (!player)
        return true;
    VxMatrix projection = player->GetProjectionTransformationMatrix();
    // A 90 degree field of view gives 1 / tan(45) = 1, so [0][0] is 1 and [1][1] is 1.33, the 4:3
    // ratio of an 800 by 600 screen.
    const float cotangent = 1.0f / std::tan(camera->GetFov() * 0.5f);
    projection[0][0] = cotangent;
    projection[1][1] = cotangent * 1.3333334f;
    // The visible window's offset from the picture's centre, in half screens.
    projection[2][0] = ((w - 800.0f) * 0.5f - x) * 0.0025f;
    // The sign flips because screen y grows downwards and projected y upwards: h = 1200 with y = 0
    // gives 300 / -300 = -1. Across, w = 1600 gives 1 at x = 0 and 0 at x = 400.
    projection[2][1] = ((h - 600.0f) * 0.5f - y) * -0.0033333334f;
    player->SetProjectionTransformationMatrix(projection);
    return true;
}

} // namespace

int TestPanBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateTestPanProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorTestPanDecl() {
    return MorvaneBlockDeclaration("TestPan", "Test de pan externe a la technologie de Morvane", kTestPanGuid,
                                   "Test/Pan", CKCID_BEOBJECT, CreateTestPanProto);
}

CKERROR CreateTestPanProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("TestPan");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("Activate");
    proto->DeclareInput("Desactivate");
    proto->DeclareOutput("Activated");
    proto->DeclareOutput("Desactivated");
    proto->DeclareInParameter("Background Sprite", CKPGUID_SPRITE);
    proto->DeclareInParameter("Camera", CKPGUID_CAMERA);
    proto->DeclareInParameter("X Offset", CKPGUID_INT);
    proto->DeclareInParameter("Y Offset", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(TestPanBehavior);
    *prototype = proto;
    return CK_OK;
}

int TestPanBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        // Cleared by hand, or the next run would see the input again and add the callback a second
        // time.
        behavior->ActivateInput(0, false);
        behavior->ActivateOutput(0);
        if (CKSprite *sprite = Sprite(behavior))
            sprite->AddPreRenderCallBack(ShiftPan, BlockKey(behavior));
    }
    // Tested after "Activate": when both inputs arrive in one run, the callback is added, then
    // removed, and the block stops.
    if (behavior->IsInputActive(1)) {
        behavior->ActivateInput(1, false);
        behavior->ActivateOutput(1);
        if (CKSprite *sprite = Sprite(behavior))
            sprite->RemovePreRenderCallBack(ShiftPan, BlockKey(behavior));
        return CKBR_OK;
    }
    return CKBR_ACTIVATENEXTFRAME;
}
