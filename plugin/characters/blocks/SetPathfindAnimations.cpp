// "SetPathfindAnimations": names the walk, turn and adjustment animations of
// a registered character.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Defines a script block that assigns a character's path-following animations by name. The table
// kPathfindSlots drives both halves: the prototype creator declares one text parameter for each
// entry, and the behavior walks the same table to load the names into the matching slots. The
// order of the table is thus also the order of the parameters.
constexpr CKGUID kSetPathfindAnimationsGuid{0x02201d7d, 0x65446863};

} // namespace

int SetPathfindAnimationsBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetPathfindAnimationsProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetPathfindAnimationsDecl() {
    return MorvaneBlockDeclaration("SetPathfindAnimations", "Load all pathfinding animation on a character",
                                   kSetPathfindAnimationsGuid, "Morvane/Characters", CKCID_CHARACTER,
                                   CreateSetPathfindAnimationsProto);
}

CKERROR CreateSetPathfindAnimationsProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetPathfindAnimations");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // Parameter i belongs to table entry i, and nothing else may be declared before this loop or
    // the indices read by the behavior would shift.
    for (const SPathfindSlot &slot : kPathfindSlots)
        proto->DeclareInParameter(slot.input, CKPGUID_STRING, "");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetPathfindAnimationsBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetPathfindAnimationsBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKBeObject *target = behavior->GetTarget();
    // A missing target or an unregistered character ends the run before the input is looked at, so
    // the input stays set and Out does not fire.
    if (!target) {
        Assert("SetPathfindAnimations: No character!");
        return kNoCharacter;
    }
    CPerso *perso = g_PersoManager.FindPersoNamed(target->GetName());
    if (!perso) {
        Assert(
            "SetPathfindAnimations : Couldn't find CPerso named '%s'.. Does the perso have a PersoManager?",
            target->GetName());
        return kNoCharacter;
    }
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    for (int i = 0; i < static_cast<int>(kPathfindSlots.size()); ++i) {
        const std::string name = InputText(behavior, i);
        // A blank name means "leave this slot alone", so one block can replace a few animations
        // and keep the others. If only the first parameter is filled in, LoadAnimationName is
        // called once, with the slot and steerable flag of entry 0.
        if (!name.empty())
            perso->LoadAnimationName(name.c_str(), kPathfindSlots[static_cast<std::size_t>(i)].slot,
                                     kPathfindSlots[static_cast<std::size_t>(i)].steerable);
    }
    // Fires once after the whole table, even if no name was filled in.
    behavior->ActivateOutput(0);
    return kBlockDone;
}
