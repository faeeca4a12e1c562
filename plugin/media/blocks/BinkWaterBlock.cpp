// "BinkWaterBlock": plays a directional water video (a water bloc: three
// cross-faded sprites) while the block is on. The bloc lives in
// g_BinkManager; the block keeps its id.

#include "plugin/core/Globals.h"
#include "plugin/media/BinkBloc.h"
#include "plugin/media/BinkBlocLocal.h"
#include "plugin/media/BinkManager.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKParameter.h"
#include "shared/GameOptions.h"

#include <string>

namespace {

constexpr CKGUID kBinkWaterBlockGuid{0x4b56375f, 0x32265a20};

// Used as engine indices, so the lists have to keep the order of the declarations in
// CreateBinkWaterBlockProto.
enum { kInOn, kInOff };
enum { kOutStarted, kOutStopped };
enum { kParamFile, kParamX, kParamY, kParamFrameRate, kParamZOrder };
enum { kLocalBink };

// The value starts as the fallback, which is therefore returned when the engine writes nothing.
// The index is not checked against the input count, so callers pass just the parameters declared
// below.
int InputInt(const CKBehavior *behavior, int index, int fallback) {
    int value = fallback;
    behavior->GetInputParameterValue(index, &value);
    return value;
}

// Both ends of the range count: at detail level 0, scenes 20000 and 29999 match and 30000 does
// not. At any other level the result is false.
bool IsLowDetailCloseUp() {
    return g_GameOptions.GetDetailLevel() == 0 && g_SceneNumber >= 20000 && g_SceneNumber <= 29999;
}

} // namespace

int BinkWaterBlockBehavior(const CKBehaviorContext &behaviorContext);
int BinkWaterBlockCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateBinkWaterBlockProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorBinkWaterBlockDecl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("BinkWaterBlock");
    od->SetDescription("Displays the directionnal water effect (blended bink)");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kBinkWaterBlockGuid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreateBinkWaterBlockProto);
    od->SetCompatibleClassId(CKCID_BEOBJECT);
    od->SetCategory("Morvane/Gameplay");
    return od;
}

CKERROR CreateBinkWaterBlockProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("BinkWaterBlock");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("On");
    proto->DeclareInput("Off");
    proto->DeclareOutput("Started");
    proto->DeclareOutput("Stopped");
    proto->DeclareInParameter("Bink File", CKPGUID_STRING, "");
    proto->DeclareInParameter("X", CKPGUID_INT, "0");
    proto->DeclareInParameter("Y", CKPGUID_INT, "0");
    proto->DeclareInParameter("Frame Rate (-1 = movie default)", CKPGUID_INT, "-1");
    proto->DeclareInParameter("ZOrder (requires 2 slots)", CKPGUID_INT);
    proto->DeclareLocalParameter("Bink", CKPGUID_POINTER);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(BinkWaterBlockBehavior);
    proto->SetBehaviorCallbackFct(BinkWaterBlockCallBack, CKCB_BEHAVIORALL, nullptr);
    *prototype = proto;
    return CK_OK;
}

// "Off" goes first and clears both inputs, so it wins over an "On" of the same frame. The block
// never steps the video itself: without an input it just stays active.
int BinkWaterBlockBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(kInOff)) {
        DropBinkBloc(behavior, kLocalBink);
        behavior->ActivateInput(kInOn, false);
        behavior->ActivateInput(kInOff, false);
        behavior->ActivateOutput(kOutStopped);
        return CKBR_OK;
    }
    if (!behavior->IsInputActive(kInOn))
        return CKBR_ACTIVATENEXTFRAME;
    // Consumed at once, since an input left set would restart the video on the next frame.
    behavior->ActivateInput(kInOn, false);
    behavior->ActivateOutput(kOutStarted);
    // A second "On" replaces the running bloc rather than leaving it behind.
    DropBinkBloc(behavior, kLocalBink);
    // Tested after the drop and after "Started", so in these scenes an old bloc still goes and the
    // graph still continues, but no new video is created and the block ends.
    if (IsLowDetailCloseUp())
        return CKBR_OK;
    const auto *text = static_cast<const char *>(behavior->GetInputParameterReadDataPtr(kParamFile));
    // The constructor takes the Z order before the frame rate, the reverse of the block's
    // parameter order, so the two must not be swapped to match. A missing file name becomes an
    // empty string.
    auto *bloc =
        new CBinkWaterBloc(text ? text : "", InputInt(behavior, kParamX, 0), InputInt(behavior, kParamY, 0),
                           InputInt(behavior, kParamZOrder, 0), InputInt(behavior, kParamFrameRate, -1));
    // The id is stored before loading begins, so the block can already find and drop the bloc by
    // then.
    SetBinkBlocId(behavior, kLocalBink, g_BinkManager.AddBink(bloc));
    bloc->Load(true);
    return CKBR_ACTIVATENEXTFRAME;
}

// Drops the bloc on the messages that end it, without firing "Stopped"; a block that has none goes
// through the same call.
int BinkWaterBlockCallBack(const CKBehaviorContext &behaviorContext) {
    if (EndsBinkBloc(behaviorContext.CallbackMessage))
        DropBinkBloc(behaviorContext.Behavior, kLocalBink);
    return 0;
}
