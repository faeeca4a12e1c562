// "StaircaseClimb": the heroine climbs a staircase up or down a number of
// steps; the block goes on once she stands at its end.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/ClimbBlock.h"

namespace {

constexpr CKGUID kStaircaseClimbGuid{0x2258592d, 0x1a672b37};

} // namespace

int StaircaseClimbBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateStaircaseClimbProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorStaircaseClimbDecl() {
    return MorvaneBlockDeclaration("StaircaseClimb", "Start Nirel to climb a staircase", kStaircaseClimbGuid,
                                   "Morvane/Nirel", CKCID_BEOBJECT, CreateStaircaseClimbProto);
}

CKERROR CreateStaircaseClimbProto(CKBehaviorPrototype **prototype) {
    return CreateClimbProto(prototype, "StaircaseClimb", "Nb of steps (Climb min:2  Resume min:1)", "2",
                            StaircaseClimbBehavior);
}

int StaircaseClimbBehavior(const CKBehaviorContext &behaviorContext) {
    return RunClimb(behaviorContext.Behavior, &CNirelia::BeginStairClimb, &CNirelia::ResumeStairClimb);
}
