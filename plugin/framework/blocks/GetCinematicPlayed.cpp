// "GetCinematicPlayed": reads whether a cinematic was played.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Registers a block that looks up a cinematic by name in g_ArrayManager and hands the result to
// the script as an integer. One trigger gives one lookup and one Out, within the same call. The
// value is a snapshot: a later change in the table reaches the script only when the block is
// triggered again.
constexpr CKGUID kGetCinematicPlayedGuid{0x235e3a4e, 0x60cd2eb5};

} // namespace

int GetCinematicPlayedBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateGetCinematicPlayedProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorGetCinematicPlayedDecl() {
    return MorvaneBlockDeclaration("GetCinematicPlayed", "Get the value of a cinematic (global array)",
                                   kGetCinematicPlayedGuid, "Morvane/Array Management", CKCID_BEOBJECT,
                                   CreateGetCinematicPlayedProto);
}

CKERROR CreateGetCinematicPlayedProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("GetCinematicPlayed");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Cinematic Name", CKPGUID_STRING);
    proto->DeclareOutParameter("Value", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(GetCinematicPlayedBehavior);
    *prototype = proto;
    return CK_OK;
}

int GetCinematicPlayedBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    // Held in a local string so that the pointer from c_str() stays valid throughout the lookup.
    // Index 0 is "Cinematic Name", the first input parameter declared; inputs, outputs and
    // parameters are each numbered separately from 0.
    const std::string name = InputText(behavior, 0);
    OutputInt(behavior, 0, g_ArrayManager.GetCinematicPlayed(name.c_str()));
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
