// "LadderClimb": the heroine climbs a ladder up or down a number of rungs;
// the block goes on once she stands at its end.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/ClimbBlock.h"

namespace {

constexpr CKGUID kLadderClimbGuid{0x2f094aa0, 0x003f173f};

} // namespace

int LadderClimbBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateLadderClimbProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorLadderClimbDecl() {
    return MorvaneBlockDeclaration("LadderClimb", "Start Nirel to climb a Ladder", kLadderClimbGuid,
                                   "Morvane/Nirel", CKCID_BEOBJECT, CreateLadderClimbProto);
}

CKERROR CreateLadderClimbProto(CKBehaviorPrototype **prototype) {
    return CreateClimbProto(prototype, "LadderClimb", "Number of steps", "3", LadderClimbBehavior);
}

int LadderClimbBehavior(const CKBehaviorContext &behaviorContext) {
    return RunClimb(behaviorContext.Behavior, &CNirelia::BeginLadderClimb, &CNirelia::ResumeLadderClimb);
}
