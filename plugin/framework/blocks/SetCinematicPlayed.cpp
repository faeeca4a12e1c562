// "SetCinematicPlayed": marks a cinematic as played (or not).

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Lets a script write a cinematic's value into the global tables. A trigger reads the name and the
// integer from the input parameters, passes them to g_ArrayManager and fires "Out" in the same
// call; the block itself remembers nothing.
constexpr CKGUID kSetCinematicPlayedGuid{0x2d3d755c, 0x494a5b6e};

} // namespace

int SetCinematicPlayedBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetCinematicPlayedProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetCinematicPlayedDecl() {
    return MorvaneBlockDeclaration("SetCinematicPlayed", "Set the value of a cinematic (global array)",
                                   kSetCinematicPlayedGuid, "Morvane/Array Management", CKCID_BEOBJECT,
                                   CreateSetCinematicPlayedProto);
}

CKERROR CreateSetCinematicPlayedProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetCinematicPlayed");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // Declaration order sets the indices read in SetCinematicPlayedBehavior: the name is 0 and the
    // value is 1.
    proto->DeclareInParameter("Cinematic Name", CKPGUID_STRING);
    proto->DeclareInParameter("Value", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetCinematicPlayedBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetCinematicPlayedBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    // Clearing the input makes each trigger count once; left active, it would repeat the write on
    // the next call.
    behavior->ActivateInput(0, false);
    const std::string name = InputText(behavior, 0);
    // The integer goes through unchanged, not reduced to 0 or 1.
    const int value = InputInt(behavior, 1);
    g_ArrayManager.SetCinematicPlayed(name.c_str(), value);
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
