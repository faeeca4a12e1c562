// "QuitGame": asks the player to end the game.

#include "plugin/core/Globals.h"
#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Signals the end of the game through the global g_QuitRequested and does nothing else. The
// declaration registers the prototype's creation function, and the prototype names
// QuitGameBehavior as the code the engine runs on "In".
constexpr CKGUID kQuitGameGuid{0x10962c4b, 0x72b05d52};

} // namespace

int QuitGameBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateQuitGameProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorQuitGameDecl() {
    return MorvaneBlockDeclaration("QuitGame", "Tells the player that it's time to quit the game",
                                   kQuitGameGuid, "Morvane/Game system", CKCID_BEOBJECT, CreateQuitGameProto);
}

// On failure *prototype is left unset, so the caller has to check the return code before using it.
CKERROR CreateQuitGameProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("QuitGame");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(QuitGameBehavior);
    *prototype = proto;
    return CK_OK;
}

// The block sets the flag without stopping anything itself, so the code after it in the frame
// still runs.
int QuitGameBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // The player ends its main loop when it next polls; "Out" never fires.
    if (behavior->IsInputActive(0))
        g_QuitRequested = 1;
    return CKBR_OK;
}
