// "AlignCurvePointWithRef": a curve point takes its tangents from a reference
// object's forward axis, scaled by a factor.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

#include "engine/CKCurve.h"

namespace {

// Gives a curve point explicit tangents, so that the curve passes through it along the forward
// axis of a reference object. The declaration and the prototype describe the block to the engine;
// the behavior function then reads the point, the reference and the factor from its parameters. It
// does not use the target at all. A missing point or reference is reported and leaves "Out"
// silent, though the call still returns normally.
constexpr CKGUID kAlignCurvePointWithRefGuid{0x23003195, 0x1d5e4a5c};
constexpr CKGUID kAlignCurvePointAuthorGuid{0x05649525, 0x4f4f4c53};
// These are parameter indexes and must keep the order of the DeclareInParameter calls.
enum Params { kPoint, kReference, kFactor };

} // namespace

int AlignCurvePointWithRefBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateAlignCurvePointWithRefProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorAlignCurvePointWithRefDecl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("AlignCurvePointWithRef");
    od->SetDescription("Aligns a Curve point to fit with a reference");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kAlignCurvePointWithRefGuid);
    od->SetAuthorGuid(kAlignCurvePointAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreateAlignCurvePointWithRefProto);
    od->SetCompatibleClassId(CKCID_OBJECT);
    od->SetCategory("Morvane/Characters");
    return od;
}

CKERROR CreateAlignCurvePointWithRefProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("AlignCurvePointWithRef");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Curve Point", CKPGUID_CURVEPOINT);
    proto->DeclareInParameter("Reference (using -Z as forward)", CKPGUID_3DENTITY);
    proto->DeclareInParameter("Factor", CKPGUID_FLOAT, "10");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(AlignCurvePointWithRefBehavior);
    *prototype = proto;
    return CK_OK;
}

int AlignCurvePointWithRefBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    behavior->ActivateInput(0, false);
    auto *point = CKCast<CKCurvePoint>(behavior->GetInputParameterObject(kPoint), CKCID_CURVEPOINT);
    if (!point) {
        Assert("AlignCurvePointWithRef : Invalid Curve Point");
        return kBlockDone;
    }
    // The point must leave its tension, continuity and bias mode for explicit tangents to count.
    // This comes before the reference check, so it holds even when no reference is found.
    point->UseTCB(false);
    auto *reference = CKCast<CK3dEntity>(behavior->GetInputParameterObject(kReference), CKCID_3DENTITY);
    if (!reference) {
        Assert("AlignCurvePointWithRef : Invalid Ref");
        return kBlockDone;
    }
    VxVector z;
    reference->GetOrientation(&z, nullptr);
    const float factor = InputFloat(behavior, kFactor);
    // The two tangents are opposite, with the factor as their length for a unit axis. With z = (0,
    // 0, 1) and a factor of 10, in is (0, 0, 10) and out is (0, 0, -10), so the curve leaves along
    // -Z.
    const VxVector in = z * factor;
    const VxVector out = -z * factor;
    point->SetTangents(&in, &out);
    behavior->ActivateOutput(0);
    return kBlockDone;
}
