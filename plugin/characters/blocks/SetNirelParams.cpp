// "SetNirelParams": the heroine's walking distances, the grid's start angle
// and the joystick's dead zone and dead angle.

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/PathFindingMap.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "plugin/core/Globals.h"

namespace {

// Defines a one-shot script block that overwrites the heroine's walking distances along with the
// global settings for path search and joystick. The prototype creator declares ten parameters with
// defaults, and the behavior reads them by index through the Input enum. The values go into state
// shared with the rest of the plugin, so they outlast the block's run.
constexpr CKGUID kSetNirelParamsGuid{0x5c7849fd, 0x28ad21b4};

// Each value is the index of a parameter, counted from 0 in the order the prototype creator
// declares them. For example kSearchAngle is 7 and reads the eighth one, "Pathfinding search
// angle". A parameter added or removed in the middle shifts all those after it, so enum and
// declarations must change together.
enum Input : int {
    kNodeProximity,
    kNodeProximityWithoutAlign,
    kFinalStep,
    kWhileRunning,
    kSlide,
    kRunFakeTarget,
    kWalkFakeTarget,
    kSearchAngle,
    kDeadZone,
    kDeadAngle,
};

} // namespace

int SetNirelParamsBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetNirelParamsProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetNirelParamsDecl() {
    return MorvaneBlockDeclaration("SetNirelParams", "Sets Nirel Parameters", kSetNirelParamsGuid,
                                   "Morvane/Nirel", CKCID_BEOBJECT, CreateSetNirelParamsProto);
}

CKERROR CreateSetNirelParamsProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetNirelParams");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Node Proximity", CKPGUID_FLOAT, "0.08");
    proto->DeclareInParameter("Node Proximity without align", CKPGUID_FLOAT, "0.08");
    proto->DeclareInParameter("Goal Proximity for final step", CKPGUID_FLOAT, "0.4");
    proto->DeclareInParameter("Goal Proximity while running", CKPGUID_FLOAT, "0.4");
    proto->DeclareInParameter("Goal Proximity for slide", CKPGUID_FLOAT, "0.005");
    proto->DeclareInParameter("Run Fake target distance", CKPGUID_FLOAT, "1.0");
    proto->DeclareInParameter("Walk Fake target distance", CKPGUID_FLOAT, "0.8");
    proto->DeclareInParameter("Pathfinding search angle", CKPGUID_ANGLE, "15.0");
    proto->DeclareInParameter("Joystick dead zone sensibility", CKPGUID_FLOAT, "500.0");
    proto->DeclareInParameter("Joystick dead angle", CKPGUID_ANGLE, "15.0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    // No targetable flag is set, because the behavior works on g_Nirelia and globals and never
    // asks for a target.
    proto->SetFunction(SetNirelParamsBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetNirelParamsBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    // This must stay a reference: with a copy, the assignments below would be lost when the
    // function returns.
    CPerso::WalkDistances &distances = g_Nirelia.Distances();
    // The current value serves as the fallback here and for the other stored settings, so a
    // parameter that cannot be read leaves its setting unchanged. The defaults in the prototype
    // are separate: they are what a newly placed block holds.
    distances.arrival = InputFloat(behavior, kNodeProximity, distances.arrival);
    distances.near = InputFloat(behavior, kFinalStep, distances.near);
    distances.run = InputFloat(behavior, kWhileRunning, distances.run);
    // The names differ between the two sides: the slide parameter sets exactArrival, just as the
    // final-step parameter sets near.
    distances.exactArrival = InputFloat(behavior, kSlide, distances.exactArrival);
    // Read by the original too, and used by nothing.
    (void)InputFloat(behavior, kNodeProximityWithoutAlign);
    (void)InputFloat(behavior, kRunFakeTarget);
    (void)InputFloat(behavior, kWalkFakeTarget);
    // The angle is stored as read, with no conversion, unlike SetNirelPosAndOrient, which turns
    // its degrees into radians.
    g_PFStartSearchAngle = InputFloat(behavior, kSearchAngle, g_PFStartSearchAngle);
    g_JoystickDeadZone = InputFloat(behavior, kDeadZone, g_JoystickDeadZone);
    g_JoystickDeadAngle = InputFloat(behavior, kDeadAngle, g_JoystickDeadAngle);
    // Out fires after the last assignment, so the script goes on with all the settings in place.
    behavior->ActivateOutput(0);
    return kBlockDone;
}
