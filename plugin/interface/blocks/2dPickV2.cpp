// "2dPickV2": which member of a group of 3D entities lies under the game
// cursor, with the point hit relative to that member; one pick per activation.

#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/MouseCursor.h"
#include "plugin/interface/Picking.h"
#include "plugin/interface/blocks/Blocks.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"

namespace {

// Finds the member of a group under the cursor and reports it through outputs. The declaration
// names the prototype function, the prototype fixes the pins and names the run function, and the
// run function reaches them by index, so the order of the Declare calls matters. A run hands the
// mouse position and the group to ScreenPickGroup, then leaves by one of two outputs. Nothing is
// kept between runs.
constexpr CKGUID k2dPickV2Guid{0x7bc46a94, 0x5ee70dca};

} // namespace

int Run2dPickV2Behavior(const CKBehaviorContext &behaviorContext);
CKERROR Create2dPickV2Proto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehavior2dPickV2Decl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("2dPickV2");
    od->SetDescription(
        "New 2D picking which supports pans and picking groups. The Intersection point is ALWAYS relative to "
        "the picked object");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(k2dPickV2Guid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(Create2dPickV2Proto);
    od->SetCompatibleClassId(CKCID_BEOBJECT);
    od->SetCategory("Morvane/Interface");
    return od;
}

CKERROR Create2dPickV2Proto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("2dPickV2");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("True");
    proto->DeclareOutput("False");
    proto->DeclareInParameter("Picking group", CKPGUID_GROUP);
    proto->DeclareOutParameter("Object Picked", CKPGUID_3DENTITY);
    proto->DeclareOutParameter("Intersection Point", CKPGUID_VECTOR);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(Run2dPickV2Behavior);
    *prototype = proto;
    return CK_OK;
}

int Run2dPickV2Behavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    // Left active, the input would pass the test above again on the next run and pick a second
    // time.
    behavior->ActivateInput(0, false);
    auto *group = CKCast<CKGroup>(behavior->GetInputParameterObject(0), CKCID_GROUP);
    CK3dEntity *picked = nullptr;
    VxVector point;
    CMouse *mouse = g_InterfaceManager.GetMouse();
    // An unset group or a missing mouse leaves picked null, so both leave through "False" just as
    // a miss does.
    if (group && mouse) {
        const CInterfacePosition cursor = mouse->GetPosition();
        ScreenPickGroup(group, static_cast<float>(cursor.x), static_cast<float>(cursor.y), picked, point);
    }
    // A miss writes neither output parameter, so a script should read them only after "True".
    if (!picked) {
        behavior->ActivateOutput(1);
        return CKBR_OK;
    }
    behavior->SetOutputParameterObject(0, picked);
    // Packed as x, y, z, so the bytes written do not depend on how VxVector is laid out.
    const float xyz[3] = {point.x, point.y, point.z};
    behavior->SetOutputParameterValue(1, xyz, sizeof xyz);
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
