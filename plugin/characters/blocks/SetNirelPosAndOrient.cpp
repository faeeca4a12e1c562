// "SetNirelPosAndOrient": puts the heroine at a point facing a way, or where
// an activation frame stands, her walk ended and the pan camera on her.

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "plugin/core/Angles.h"
#include "plugin/media/PanManager.h"
#include "shared/DebugLog.h"

namespace {

// Defines a one-shot script block that places the heroine with a position and an orientation. Both
// come either from a frame entity or from two vector parameters, and are brought to the same form
// before they are applied. The behavior then works through g_Nirelia in order: place, turn, save
// the position, end the walk. Last it tells g_PanManager to follow.
constexpr CKGUID kSetNirelPosAndOrientGuid{0x42566b51, 0x31ef606c};

} // namespace

int SetNirelPosAndOrientBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetNirelPosAndOrientProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetNirelPosAndOrientDecl() {
    return MorvaneBlockDeclaration("SetNirelPosAndOrient", "Set Nirel's pos and orientation",
                                   kSetNirelPosAndOrientGuid, "Morvane/Nirel", CKCID_BEOBJECT,
                                   CreateSetNirelPosAndOrientProto);
}

CKERROR CreateSetNirelPosAndOrientProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetNirelPosAndOrient");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Nirel Position", CKPGUID_VECTOR);
    proto->DeclareInParameter("Nirel Orientation (euler)", CKPGUID_VECTOR);
    // Index 2 decides the source: if it holds a 3D entity, the two vectors before it are not read
    // at all.
    proto->DeclareInParameter("Activation Referential (overrides pos/orient)", CKPGUID_3DENTITY);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(0);
    proto->SetFunction(SetNirelPosAndOrientBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetNirelPosAndOrientBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    // Out fires before the checks, so the script continues even when the heroine has no character
    // yet and nothing is moved.
    behavior->ActivateOutput(0);
    if (!g_Nirelia.GetCharacter()) {
        Assert("SetNireliaPosAndOrient: in script '%s', Nirel has not initialised yet.",
               OwnerScriptName(behavior));
        return kBlockDone;
    }
    VxVector position;
    VxVector angles;
    // An empty parameter or an object that is not a 3D entity gives null, which selects the two
    // vectors.
    auto *frame = CKCast<CK3dEntity>(behavior->GetInputParameterObject(2), CKCID_3DENTITY);
    if (frame) {
        frame->GetPosition(&position);
        frame->GetEulerAngles(&angles);
    } else {
        position = InputVector(behavior, 0);
        // The vector is typed in degrees, and each axis is converted by itself: (0, 90, 0) becomes
        // about (0, 1.571, 0).
        const VxVector degrees = InputVector(behavior, 1);
        angles =
            VxVector(DegreesToRadians(degrees.x), DegreesToRadians(degrees.y), DegreesToRadians(degrees.z));
    }
    g_Nirelia.SetPosition(position);
    g_Nirelia.SetOrientation(angles);
    // Must come after SetPosition, so that the new place is the one in force when the position is
    // saved.
    g_Nirelia.SaveLastPosition();
    // Ends a walk that was under way when she was moved, since its goal was chosen from her old
    // place.
    g_Nirelia.WalkingDone();
    g_PanManager.FollowTarget(true);
    return kBlockDone;
}
