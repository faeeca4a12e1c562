// "SetRenderLast": draws an object with the transparent ones, after the
// opaque objects.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKParameter.h"

namespace {

// Switches a 3D entity's render-as-transparent flag on or off from the "Active" input. The
// declaration gives the engine the identifier and the prototype creator; the creator describes the
// pins and names the behaviour function, which does the work when "In" is active. The flag is set
// on the entity itself, so nothing is kept here between calls.
constexpr CKGUID kSetRenderLastGuid{0x01ce6824, 0x69801e41};
constexpr int kEngineError = 0xA008;

} // namespace

int SetRenderLastBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetRenderLastProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetRenderLastDecl() {
    CKObjectDeclaration *od = MorvaneBlockDeclaration(
        "SetRenderLast", "Sets an object to be rendered last (during transparent object rendering)",
        kSetRenderLastGuid, "Morvane/Utils", CKCID_3DENTITY, CreateSetRenderLastProto);
    od->SetAuthorGuid(CKGUID(0, 0));
    return od;
}

CKERROR CreateSetRenderLastProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetRenderLast");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Active", CKPGUID_BOOL);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    // Targetable lets the block act on an entity other than the script's owner, which is why the
    // behaviour asks for the target.
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetRenderLastBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetRenderLastBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    if (!target) {
        behaviorContext.Context->OutputToConsole("SetRenderLast: no entity", true);
        return kEngineError;
    }
    // The result of the read is not checked, so this zero stands, and the flag is cleared, when
    // the call writes no value.
    CKBOOL active = 0;
    behavior->GetInputParameterValue(0, &active);
    target->SetRenderAsTransparent(active != 0);
    return CKBR_OK;
}
