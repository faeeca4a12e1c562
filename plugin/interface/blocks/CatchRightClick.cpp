// "CatchRightClick": waits while a game state is not zero for the player's
// right click (or keypad 0), which the inventory reports to the block it has
// registered; either way the game state ends at zero.

#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKParameter.h"

#include <string>

namespace {

// Waits over many frames until one of two exits is taken. An activation registers the block with
// the inventory manager and clears a local flag; each run then looks at the flag and the named
// game state and asks for another frame while neither ends the wait. The code here only reads and
// clears the flag, so a click has to be reported from outside through the registration. The
// callback gives the registration up when the wait is cut short.
constexpr CKGUID kCatchRightClickGuid{0x4f1c3310, 0x2e74233f};

// Starting from 0 makes a flag that cannot be read count as not caught.
bool Caught(const CKBehavior *behavior) {
    CKBOOL caught = 0;
    behavior->GetLocalParameterValue(0, &caught);
    return caught != 0;
}

// The state's name; empty when the parameter is unset.
std::string GameStateName(const CKBehavior *behavior) {
    const auto *text = static_cast<const char *>(behavior->GetInputParameterReadDataPtr(0));
    return text ? std::string(text) : std::string();
}

// Let go of the inventory's registration when it is this block's.
void Unregister(CKBehavior *behavior) {
    // If another block has registered since, its registration is left alone instead of being
    // cleared by this one.
    if (g_InventoryManager.GetRightClickCatcher() == behavior)
        g_InventoryManager.SetRightClickCatcher(nullptr);
}

} // namespace

int CatchRightClickBehavior(const CKBehaviorContext &behaviorContext);
int CatchRightClickCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateCatchRightClickProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorCatchRightClickDecl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("CatchRightClick");
    od->SetDescription("Intercept right-click event if the gamestate is not zero");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kCatchRightClickGuid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreateCatchRightClickProto);
    od->SetCompatibleClassId(CKCID_BEOBJECT);
    od->SetCategory("Morvane/Gameplay");
    return od;
}

CKERROR CreateCatchRightClickProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("CatchRightClick");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out (right-click)");
    proto->DeclareOutput("Out (gamestate is zero)");
    proto->DeclareInParameter("GameState to check", CKPGUID_STRING);
    // Reached as local index 0. Local and input parameters are numbered apart, so the state's name
    // is index 0 as well.
    proto->DeclareLocalParameter("", CKPGUID_BOOL, "FALSE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(CatchRightClickBehavior);
    proto->SetBehaviorCallbackFct(CatchRightClickCallBack, CKCB_BEHAVIORALL, nullptr);
    *prototype = proto;
    return CK_OK;
}

int CatchRightClickBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        g_InventoryManager.SetRightClickCatcher(behavior);
        // The flag outlives a run, so a click caught last time would end the new wait at once if
        // it were not cleared here.
        const CKBOOL caught = 0;
        behavior->SetLocalParameterValue(0, &caught, sizeof caught);
    }
    // An unset name is a state that is already zero.
    const std::string name = GameStateName(behavior);
    const int value = name.empty() ? 0 : g_ArrayManager.GetGameState(name.c_str());
    int exit = 0;
    // The click is tested before the state, so it wins when both happen in one frame. Not caught
    // with state 2 waits another frame, not caught with state 0 takes exit 1, and caught with
    // either state takes exit 0.
    if (!Caught(behavior)) {
        if (value != 0)
            return CKBR_ACTIVATENEXTFRAME;
        exit = 1;
    }
    Unregister(behavior);
    if (!name.empty())
        g_ArrayManager.SetGameState(name.c_str(), 0);
    behavior->ActivateOutput(exit);
    return CKBR_OK;
}

int CatchRightClickCallBack(const CKBehaviorContext &behaviorContext) {
    switch (behaviorContext.CallbackMessage) {
    // These messages can end the wait before the run function reaches its own Unregister. Without
    // the release the inventory would keep pointing at a block that is gone or no longer waiting.
    case CKM_BEHAVIORDELETE:
    case CKM_BEHAVIORDETACH:
    case CKM_BEHAVIORRESET:
    case CKM_BEHAVIORNEWSCENE:
    case CKM_BEHAVIORDEACTIVATESCRIPT:
        Unregister(behaviorContext.Behavior);
        break;
    default:
        break;
    }
    return CKBR_OK;
}
