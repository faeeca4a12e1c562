// "PushButtonV2": turns a 2D frame of a composition into a push button drawn
// with one material per state. The pointer is the game's cursor (the
// keyboard-driven one too), tested through the 2D entity the engine picks
// under it after each frame is drawn; the button itself reads the engine's
// left mouse button.

#include "plugin/core/Globals.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/blocks/Blocks.h"

#include "engine/CK2dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKContext.h"
#include "engine/CKInputManager.h"
#include "engine/CKMaterial.h"
#include "engine/CKParameter.h"
#include "engine/CKRenderContext.h"

#include <bit>
#include <cstdint>

// Shared by every button: each one's drawing forgets it, each one's pick after
// the frame finds it again, so after a frame it is the 2D entity under the
// cursor.
CK_ID g_PushButtonPickedEntity = 0;

namespace {

constexpr CKGUID kPushButtonV2Guid{0x3fd26eb4, 0x76c01d43};
// As the compositions hold the block.
constexpr CKDWORD kPushButtonBehaviorFlags = 0x2000000;

// State bits of local 0.
constexpr int kMouseDown = 1;
constexpr int kOverFrame = 2;
constexpr int kDisabled = 4;

// Output bits of the mask; the outputs fired are numbered over the bits set.
enum Output { kPressed, kReleased, kActive, kEnter, kExit, kIn };
constexpr CKDWORD kAllOutputs = 63;

// Input parameters.
constexpr int kReleasedMaterial = 0;
constexpr int kPressedMaterial = 1;
constexpr int kRollOverMaterial = 2;
constexpr int kDisabledMaterial = 4;

// Texture-stage state switched off on stage 1.
constexpr int kStageState = 40;

int State(const CKBehavior *behavior) {
    int state = 0;
    behavior->GetLocalParameterValue(0, &state);
    return state;
}

void SetState(CKBehavior *behavior, int state) {
    behavior->SetLocalParameterValue(0, &state, sizeof state);
}

// Local 1 holds the mask; holding nothing, it is unreadable: every output.
CKDWORD OutputMask(const CKBehavior *behavior) {
    CKDWORD mask = 0;
    if (behavior->GetLocalParameterValue(1, &mask) != CK_OK || mask == 0)
        return kAllOutputs;
    return mask;
}

void Fire(CKBehavior *behavior, CKDWORD mask, Output output) {
    const CKDWORD bit = 1u << output;
    if (!(mask & bit))
        return;
    behavior->ActivateOutput(std::popcount(mask & (bit - 1)));
}

void *BehaviorArgument(const CKBehavior *behavior) {
    return reinterpret_cast<void *>(static_cast<std::uintptr_t>(behavior->GetID()));
}

CKBehavior *BehaviorOf(void *argument) {
    if (!g_NemoContext)
        return nullptr;
    const auto id = static_cast<CK_ID>(reinterpret_cast<std::uintptr_t>(argument));
    return CKCast<CKBehavior>(g_NemoContext->GetObject(id), CKCID_BEHAVIOR);
}

CKMaterial *StateMaterial(const CKBehavior *behavior, int state) {
    int input = kReleasedMaterial;
    if (state == (kMouseDown | kOverFrame))
        input = kPressedMaterial;
    else if (state == kOverFrame)
        input = kRollOverMaterial;
    else if (state & kDisabled)
        input = kDisabledMaterial;
    return CKCast<CKMaterial>(behavior->GetInputParameterObject(input), CKCID_MATERIAL);
}

// Draws the frame's quad with the material of the state, just before the
// engine draws the frame.
bool DrawButton(CKRenderContext *renderContext, CKRenderObject *object, void *argument) {
    CKBehavior *behavior = BehaviorOf(argument);
    auto *frame = CKCast<CK2dEntity>(object, CKCID_2DENTITY);
    if (!behavior || !frame || !renderContext)
        return true;
    if (!frame->IsClipToCamera())
        renderContext->SetViewRect(VxRect(0.0f, 0.0f, static_cast<float>(renderContext->GetWidth()),
                                          static_cast<float>(renderContext->GetHeight())));
    CKMaterial *material = StateMaterial(behavior, State(behavior));
    const CKDWORD color = material ? material->GetDiffuse().GetRGBA() : 0xFFFFFFFFu;
    behavior->SetOutputParameterObject(0, material);
    if (material)
        material->SetAsCurrent(renderContext, true);
    else
        renderContext->SetTexture(nullptr);
    renderContext->SetState(CKRS_CULLMODE, 1);
    renderContext->SetState(CKRS_ZWRITEENABLE, 0);
    const bool translucent = (color >> 24) < 255;
    renderContext->SetState(CKRS_ALPHABLENDENABLE, translucent ? 1 : 0);
    renderContext->SetState(CKRS_SRCBLEND, translucent ? kBlendSrcAlpha : kBlendOne);
    renderContext->SetState(CKRS_DESTBLEND, translucent ? kBlendInvSrcAlpha : kBlendZero);

    VxDrawPrimitiveData *data = renderContext->GetDrawPrimitiveStructure(CKRST_VF_SCREENQUAD, 4);
    if (data) {
        const VxRect &rect = frame->GetRect();
        const float xs[4] = {rect.left, rect.right, rect.right, rect.left};
        const float ys[4] = {rect.top, rect.top, rect.bottom, rect.bottom};
        const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        auto *positions = static_cast<float *>(data->positions);
        auto *colors = static_cast<CKDWORD *>(data->colors);
        auto *uvs = static_cast<float *>(data->texCoords);
        for (int i = 0; i < 4; ++i) {
            positions[4 * i + 0] = xs[i];
            positions[4 * i + 1] = ys[i];
            positions[4 * i + 2] = 0.0f;
            positions[4 * i + 3] = 1.0f;
            colors[i] = color;
            uvs[2 * i + 0] = us[i];
            uvs[2 * i + 1] = vs[i];
        }
        renderContext->SetTextureStageState(kStageState, 0, 1);
        renderContext->DrawPrimitive(CKRST_DP_TRIFAN, nullptr, 4, data);
    }
    g_PushButtonPickedEntity = 0;
    return true;
}

// After the frame is drawn: the 2D entity under the game's cursor, unless a
// button already found it this frame.
bool PickUnderCursor(CKRenderContext *renderContext, CKRenderObject *, void *) {
    if (!renderContext || (g_NemoContext && g_NemoContext->GetObject(g_PushButtonPickedEntity)))
        return true;
    VxRect window;
    renderContext->GetWindowRect(window);
    const CInterfaceInput &input = g_InterfaceManager.GetInput();
    const CK2dEntity *picked = renderContext->Pick2D(static_cast<float>(input.m_X) + window.left,
                                                     static_cast<float>(input.m_Y) + window.top);
    g_PushButtonPickedEntity = picked ? picked->GetID() : 0;
    return true;
}

} // namespace

int PushButtonV2Behavior(const CKBehaviorContext &behaviorContext);
int PushButtonV2CallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreatePushButtonV2Proto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorPushButtonV2Decl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("PushButtonV2");
    od->SetDescription("Transforms a 2D Frame into a push button.");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kPushButtonV2Guid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreatePushButtonV2Proto);
    od->SetCompatibleClassId(CKCID_2DENTITY);
    od->SetCategory("Morvane/Interface");
    return od;
}

CKERROR CreatePushButtonV2Proto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("PushButtonV2");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("On");
    proto->DeclareInput("Off");
    proto->DeclareInput("Disable");
    proto->DeclareOutput("Pressed");
    proto->DeclareOutput("Released");
    proto->DeclareOutput("Active");
    proto->DeclareOutput("Enter Button");
    proto->DeclareOutput("Exit Button");
    proto->DeclareOutput("In Button");
    proto->DeclareInParameter("Released Material", CKPGUID_MATERIAL);
    proto->DeclareInParameter("Pressed Material", CKPGUID_MATERIAL);
    proto->DeclareInParameter("RollOver Material", CKPGUID_MATERIAL);
    // Kept for the compositions that set it; the button does not move.
    proto->DeclareInParameter("Pressed Offset", CKPGUID_2DVECTOR, "1,1");
    proto->DeclareInParameter("Disabled Material", CKPGUID_MATERIAL);
    proto->DeclareLocalParameter("", CKPGUID_INT, "0");
    proto->DeclareLocalParameter("Picked Entity", CKPGUID_2DENTITY);
    proto->DeclareOutParameter("Current Material", CKPGUID_MATERIAL);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(kPushButtonBehaviorFlags);
    proto->SetFunction(PushButtonV2Behavior);
    proto->SetBehaviorCallbackFct(PushButtonV2CallBack, CKCB_BEHAVIORALL, nullptr);
    *prototype = proto;
    return CK_OK;
}

int PushButtonV2Behavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        SetState(behavior, 0);
    }
    if (behavior->IsInputActive(1)) {
        // Off: from the next frame the engine draws the frame alone.
        behavior->ActivateInput(1, false);
        return CKBR_OK;
    }
    if (behavior->IsInputActive(2)) {
        behavior->ActivateInput(2, false);
        SetState(behavior, kDisabled);
    }
    CKBeObject *target = behavior->GetTarget();
    const int old = State(behavior);
    if (!(old & kDisabled)) {
        const CKDWORD mask = OutputMask(behavior);
        auto *input = g_NemoContext
                          ? static_cast<CKInputManager *>(g_NemoContext->GetManagerByGuid(INPUT_MANAGER_GUID))
                          : nullptr;
        if (!input)
            return CKBR_ACTIVATENEXTFRAME;
        int state = 0;
        if (target && target->GetID() == g_PushButtonPickedEntity)
            state |= kOverFrame;
        if (input->IsMouseButtonDown(0))
            state |= kMouseDown;
        if (state != old)
            SetState(behavior, state);
        const bool both = (state & (kMouseDown | kOverFrame)) == (kMouseDown | kOverFrame);
        if (!(old & kMouseDown) && both)
            Fire(behavior, mask, kPressed);
        if (old == (kMouseDown | kOverFrame) && !(state & kMouseDown) && (state & kOverFrame))
            Fire(behavior, mask, kReleased);
        if (both)
            Fire(behavior, mask, kActive);
        if (!(old & kOverFrame) && (state & kOverFrame))
            Fire(behavior, mask, kEnter);
        if ((old & kOverFrame) && !(state & kOverFrame))
            Fire(behavior, mask, kExit);
        if (state & kOverFrame)
            Fire(behavior, mask, kIn);
    }
    if (auto *frame = CKCast<CKRenderObject>(target, CKCID_2DENTITY)) {
        frame->AddPreRenderCallBack(DrawButton, BehaviorArgument(behavior), true);
        frame->AddPostRenderCallBack(PickUnderCursor, BehaviorArgument(behavior), true);
    }
    return CKBR_ACTIVATENEXTFRAME;
}

int PushButtonV2CallBack(const CKBehaviorContext &) {
    // Blocks of this version keep their six outputs whatever the mask says.
    return CKBR_OK;
}
