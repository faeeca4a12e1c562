// "Object Slider V2": keeps a moving object out of the objects of a group by
// pushing a sphere around one of its points out of their triangles.

#include "plugin/core/BlockAuthor.h"
#include "plugin/media/SphereSlide.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"

namespace {

// Declares a block that, while switched on, runs once a frame and pushes its target clear of
// obstacles. The block function gathers the target, sphere centre, radius and groups into one
// SlideCall, then hands it to the sliding helpers, either place by place or object by object. The
// target's position is read before and after that work, and the difference becomes the block's
// Reaction output. The callback and the "On" input both write the start position into a local
// parameter, so that state belongs to each block and not to the file.
constexpr CKGUID kObjectSliderV2Guid{0x46ff34b2, 0x1aee38db};
constexpr int kNoTarget = 0xA004;

enum Input { kOn, kOff };
enum Output { kContact, kNoContact };
// These values are parameter positions, so they must stay in the order in which the prototype
// declares its input parameters.
enum Parameter { kRadius, kGroup, kSphereCenter };
// Locals and settings share one numbering in declaration order: the unnamed buffer is 0 and the
// two settings follow as 1 and 2.
enum Local { kRecord, kTouchedGroup, kPlaceOptimization };

// The local record: the sphere centre's world position when "On" fired.
struct Record {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The struct is stored as raw bytes, so Record must stay plain data without pointers or owning
// members.
void WriteRecord(CKBehavior *behavior, const Record &record) {
    behavior->SetLocalParameterValue(kRecord, &record, sizeof record);
}

} // namespace

int ObjectSliderV2Behavior(const CKBehaviorContext &behaviorContext);
CKERROR ObjectSliderV2CallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateObjectSliderV2Proto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorObjectSliderV2Decl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("Object Slider V2");
    od->SetDescription(
        "Object Ball Slider ; Impede the 3d object from penetrating a 3dobject in the specified group.");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kObjectSliderV2Guid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Virtools");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreateObjectSliderV2Proto);
    od->SetCompatibleClassId(CKCID_3DENTITY);
    od->SetCategory("Morvane/Utils");
    return od;
}

CKERROR CreateObjectSliderV2Proto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("Object Slider V2");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("On");
    proto->DeclareInput("Off");
    proto->DeclareOutput("Contact");
    proto->DeclareOutput("No Contact");
    proto->DeclareInParameter("Radius", CKPGUID_FLOAT, "1");
    proto->DeclareInParameter("Group", CKPGUID_GROUP);
    proto->DeclareInParameter("Sphere Center", CKPGUID_3DENTITY);
    proto->DeclareOutParameter("Reaction", CKPGUID_VECTOR);
    proto->DeclareLocalParameter("", CKPGUID_VOIDBUF);
    proto->DeclareSetting("Touched Objects Group", CKPGUID_GROUP);
    proto->DeclareSetting("Place Optimization", CKPGUID_BOOL);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(ObjectSliderV2Behavior);
    proto->SetBehaviorCallbackFct(ObjectSliderV2CallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int ObjectSliderV2Behavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // "Off" is tested before anything else, so it wins over an "On" in the same frame. It fires no
    // output and leaves Reaction as it was.
    if (behavior->IsInputActive(kOff)) {
        behavior->ActivateInput(kOff, false);
        return CKBR_OK;
    }
    SlideCall call;
    call.target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    if (!call.target) {
        behavior->ActivateInput(kOn, false);
        behavior->ActivateOutput(kNoContact);
        return kNoTarget;
    }
    // This must be read before any sliding, because Reaction is measured from it.
    VxVector old;
    call.target->GetPosition(&old);
    call.centreEntity = CKCast<CK3dEntity>(behavior->GetInputParameterObject(kSphereCenter), CKCID_3DENTITY);
    if (!call.centreEntity)
        call.centreEntity = call.target;
    if (behavior->IsInputActive(kOn)) {
        behavior->ActivateInput(kOn, false);
        // A block run before it was attached or loaded has no record yet:
        // writing it makes one.
        VxVector centre;
        call.centreEntity->GetPosition(&centre);
        WriteRecord(behavior, {centre.x, centre.y, centre.z});
    }
    if (behavior->GetInputParameterValue(kRadius, &call.radius) != CK_OK)
        call.radius = 1.0f;
    // Without a group the block stops here for good: no output fires, and a new "On" is needed to
    // start it again.
    call.obstacles = CKCast<CKGroup>(behavior->GetInputParameterObject(kGroup), CKCID_GROUP);
    if (!call.obstacles)
        return CKBR_OK;
    call.touched = CKCast<CKGroup>(behavior->GetLocalParameterObject(kTouchedGroup), CKCID_GROUP);
    CKBOOL places = 0;
    if (behavior->GetLocalParameterValue(kPlaceOptimization, &places) != CK_OK)
        places = 0;
    // The two branches exclude each other: with the setting on, the work is divided by the places
    // of the context, otherwise the group is walked directly. An unreadable setting counts as off.
    if (places) {
        for (CKObject *place : behaviorContext.Context->GetObjectListByType(CKCID_PLACE, true))
            SlideSphereInPlace(CKCast<CK3dEntity>(place, CKCID_3DENTITY), call);
    } else {
        for (int i = 0; i < call.obstacles->GetObjectCount(); ++i)
            SlideSphereOnObject(CKCast<CK3dEntity>(call.obstacles->GetObject(i), CKCID_3DENTITY), call);
    }
    VxVector now;
    call.target->GetPosition(&now);
    // This is the total push of the frame: a target moved from (1,0,0) to (1,0,2) gives (0,0,2),
    // and an unmoved one gives zero.
    const VxVector reaction = now - old;
    behavior->SetOutputParameterValue(0, &reaction, sizeof reaction);
    behavior->ActivateOutput(call.contact ? kContact : kNoContact);
    // The block keeps itself running each frame until "Off" arrives or the target or the group is
    // missing.
    return CKBR_ACTIVATENEXTFRAME;
}

CKERROR ObjectSliderV2CallBack(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // The record lives in the block's own local parameter, which goes with the
    // block: nothing to free on delete.
    const CKDWORD message = behaviorContext.CallbackMessage;
    if (message == CKM_BEHAVIORATTACH || message == CKM_BEHAVIORLOAD)
        WriteRecord(behavior, Record{});
    return CK_OK;
}
