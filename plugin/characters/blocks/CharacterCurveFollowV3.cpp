// "CharacterCurveFollowV3": a character walked by its own animations keeps
// turning along a curve. "In" puts it at the curve's start; each "Loop In"
// measures how far it walked on the ground and turns it along the curve at
// that distance, until it has walked the curve's length.

#include "plugin/characters/CurveFollowing.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Turns a character along a curve while something else animates its walk. "In" places it on the
// curve's first point and clears the travelled distance; each "Loop In" adds the ground covered
// since the last call and uses travelled over length as the place on the curve. The last position
// and the distance live in the block's local parameters, so they carry over from call to call.
// "Loop Out" is meant to be wired back to "Loop In"; "Out" fires when the length is reached.
constexpr CKGUID kCharacterCurveFollowV3Guid{0x77cd3d24, 0x5f2f2914};
// The engine maker's curve blocks are declared so.
constexpr CKDWORD kCurveFollowFlags = CKBEHAVIOR_TARGETABLE | 0x00010000;
enum Inputs { kIn, kLoopIn };
enum Outputs { kOut, kLoopOut };
enum Params { kCurve, kDirection };
// The locals are declared with empty names and reached by index alone, so this order must match
// the DeclareLocalParameter calls: a vector, then a float.
enum Locals { kLastPosition, kTravelled };

} // namespace

int CharacterCurveFollowV3Behavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateCharacterCurveFollowV3Proto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorCharacterCurveFollowV3Decl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("CharacterCurveFollowV3");
    od->SetDescription("Makes a character follow a 3D Curve.");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kCharacterCurveFollowV3Guid);
    od->SetAuthorGuid(CKGUID{0, 0});
    od->SetAuthorName("Virtools");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreateCharacterCurveFollowV3Proto);
    od->SetCompatibleClassId(CKCID_CHARACTER);
    od->SetCategory("Morvane/Cutscenes");
    return od;
}

CKERROR CreateCharacterCurveFollowV3Proto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("CharacterCurveFollowV3");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareInput("Loop In");
    proto->DeclareOutput("Out");
    proto->DeclareOutput("Loop Out");
    proto->DeclareInParameter("Curve To Follow", CKPGUID_CURVE);
    proto->DeclareInParameter("Character Direction", CKPGUID_VECTOR, "0,0,-1");
    proto->DeclareLocalParameter("", CKPGUID_VECTOR);
    proto->DeclareLocalParameter("", CKPGUID_FLOAT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(kCurveFollowFlags);
    proto->SetFunction(CharacterCurveFollowV3Behavior);
    *prototype = proto;
    return CK_OK;
}

namespace {

// Restarts the walk: any distance kept from an earlier run is overwritten with zero, and the
// curve's start becomes the point from which travel is measured.
void StartOnCurve(CKBehavior *behavior, CKCharacter &character, const CKCurve &curve, const VxVector &axis) {
    float travelled = 0.0f;
    character.AlignCharacterWithRootPosition();
    VxVector start, ahead;
    curve.GetPos(0.0f, &start);
    // A second point a hundredth of the way along gives the starting direction as a difference of
    // positions.
    curve.GetPos(0.01f, &ahead);
    character.SetPosition(&start);
    VxVector d = ahead - start;
    // Height is dropped so that the character starts upright on a sloping curve.
    d.y = 0.0f;
    const VxVector up(0.0f, 1.0f, 0.0f);
    // A curve that starts straight up leaves nothing after flattening; normalizing that would
    // divide by zero, so a zero direction is passed instead.
    OrientAlongCurve(character, d.SquareMagnitude() > 1e-12f ? Normalize(d) : VxVector(), up, axis);
    behavior->SetLocalParameterValue(kLastPosition, &start, sizeof start);
    behavior->SetLocalParameterValue(kTravelled, &travelled, sizeof travelled);
    behavior->ActivateOutput(kLoopOut);
}

void StepOnCurve(CKBehavior *behavior, CKCharacter &character, const CKCurve &curve, const VxVector &axis) {
    VxVector last;
    float travelled = 0.0f;
    behavior->GetLocalParameterValue(kLastPosition, &last);
    behavior->GetLocalParameterValue(kTravelled, &travelled);
    // The character is brought to where its animation moved the root before its travel is
    // measured.
    character.AlignCharacterWithRootPosition();
    VxVector up(0.0f, 1.0f, 0.0f);
    character.GetOrientation(nullptr, &up);
    AddGroundTravel(character, last, travelled);
    // Both values are saved before the end test, so they are up to date whichever output fires.
    behavior->SetLocalParameterValue(kLastPosition, &last, sizeof last);
    behavior->SetLocalParameterValue(kTravelled, &travelled, sizeof travelled);
    const float length = curve.GetLength();
    // A curve of no length is walked at once.
    if (!(travelled < length)) {
        behavior->ActivateOutput(kOut);
        return;
    }
    VxVector d = CurveDirection(curve, travelled / length);
    // Removes the part of the direction that lies along the character's up axis. With d = (0.6,
    // 0.8, 0) and up = (0, 1, 0) the inner product is (0, 0, 0.6) and the result (0.6, 0, 0).
    d = CrossProduct(up, CrossProduct(d, up));
    OrientAlongCurve(character, d, up, axis);
    behavior->ActivateOutput(kLoopOut);
}

} // namespace

int CharacterCurveFollowV3Behavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    auto *character = CKCast<CKCharacter>(behavior->GetTarget(), CKCID_CHARACTER);
    if (!character) {
        Assert("CharacterCurveFollowV3 : No character!");
        return kNoCharacter;
    }
    const VxVector axis = InputVector(behavior, kDirection);
    auto *curve = CKCast<CKCurve>(behavior->GetInputParameterObject(kCurve), CKCID_CURVE);
    // "In" wins when both inputs are active; "Loop In" then stays active, since only the branch
    // taken consumes its input.
    if (behavior->IsInputActive(kIn)) {
        behavior->ActivateInput(kIn, false);
        if (!curve) {
            Assert("CharacterCurveFollowV3 : No curve!");
            behavior->ActivateOutput(kOut);
            return kBlockDone;
        }
        StartOnCurve(behavior, *character, *curve, axis);
    } else if (behavior->IsInputActive(kLoopIn)) {
        behavior->ActivateInput(kLoopIn, false);
        // Without a curve neither output fires, so a loop wired through this block ends here.
        if (curve)
            StepOnCurve(behavior, *character, *curve, axis);
    }
    return kBlockDone;
}
