/*
 * Gives climb blocks one common declaration and one common run function. CreateClimbProto declares
 * the inputs, the output and the parameters, and RunClimb reads them back by index, so the order
 * of the declarations and those indexes must change together. The caller passes two CNirelia
 * member pointers, one to begin a climb and one to resume it, and RunClimb calls one of them on
 * g_Nirelia. After that the player control alone tells when the climb is over.
 */
#pragma once
// What StaircaseClimb and LadderClimb share: four inputs start a climb up or
// down, from its first step or resumed, and the block waits for its end.

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "plugin/core/PlayerControl.h"

using ClimbStart = void (CNirelia::*)(int, bool, const VxVector &, const VxVector &, bool);

inline CKERROR CreateClimbProto(CKBehaviorPrototype **prototype, const char *name, const char *stepsName,
                                const char *stepsDefault, CKBEHAVIORFCT function) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype(name);
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("Climb Upstair");
    proto->DeclareInput("Climb Downstair");
    proto->DeclareInput("Resume Upstair");
    proto->DeclareInput("Resume Downstair");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter(stepsName, CKPGUID_INT, stepsDefault);
    proto->DeclareInParameter("Down Activation Position", CKPGUID_VECTOR);
    proto->DeclareInParameter("Up Activation Position", CKPGUID_VECTOR);
    proto->DeclareInParameter("Should do the stop anim", CKPGUID_BOOL);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(function);
    *prototype = proto;
    return CK_OK;
}

inline int RunClimb(CKBehavior *behavior, ClimbStart begin, ClimbStart resume) {
    bool active[4];
    for (int i = 0; i < 4; ++i)
        active[i] = behavior->IsInputActive(i);
    if (active[0] || active[1] || active[2] || active[3]) {
        // Down wins when inputs of both directions are active: inputs 0 and 1 together give up ==
        // false. In the call below, begin likewise wins over resume.
        const bool up = !active[1] && !active[3];
        const int steps = InputInt(behavior, 0);
        const VxVector down = InputVector(behavior, 1);
        const VxVector upper = InputVector(behavior, 2);
        const bool stop = InputBool(behavior, 3);
        (g_Nirelia.*(active[0] || active[1] ? begin : resume))(steps, up, down, upper, stop);
        for (int i = 0; i < 4; ++i)
            behavior->ActivateInput(i, false);
    }
    // This is also tested in the run that started the climb, so a start that leaves no action in
    // progress fires Out at once.
    if (GetPlayerControl().IsActionInProgress())
        return kBlockAgain;
    behavior->ActivateOutput(0);
    return kBlockDone;
}
