// "BinkAnimBlock": plays an in-scene video (an anim bloc) while the block is
// on: a sprite behind or in front of the 3D objects, or a video copied into a
// texture. The bloc lives in g_BinkManager; the block keeps its id.

#include "plugin/core/Globals.h"
#include "plugin/media/BinkBloc.h"
#include "plugin/media/BinkBlocLocal.h"
#include "plugin/media/BinkManager.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKParameter.h"
#include "engine/CKTexture.h"
#include "shared/GameOptions.h"

#include <string>

namespace {

constexpr CKGUID kBinkAnimBlockGuid{0x66eb20ea, 0x51dd4736};

// These values are used as engine indices, so each list has to keep the order of the declarations
// in CreateBinkAnimBlockProto; a parameter inserted in one place and not the other shifts all that
// follow.
enum { kInOn, kInOff };
enum { kOutExitOn, kOutExitOff, kOutPlayOnceDone };
enum {
    kParamFile,
    kParamX,
    kParamY,
    kParamFrameRate,
    kParamPlayOnce,
    kParamBackwards,
    kParamZOrder,
    kParamVolume,
    kParamTexture,
    kParamLayer,
    kParamStayOnLastFrame
};
enum { kLocalBink, kLocalNotified };

// Zero means that the block has no bloc, which the behavior uses to see whether Start created one.
int BlocId(const CKBehavior *behavior) {
    return BinkBlocId(behavior, kLocalBink);
}

void SetNotified(CKBehavior *behavior, int value) {
    behavior->SetLocalParameterValue(kLocalNotified, &value, sizeof value);
}

// Resets both locals together, so that the next start begins from a clean state. It runs on "Off",
// before each start, at the end of a play-once video and from the callback.
void DropBloc(CKBehavior *behavior) {
    DropBinkBloc(behavior, kLocalBink);
    SetNotified(behavior, 0);
}

// Gives the fallback when the block has fewer inputs than the index asks for: on a block with nine
// inputs, kParamLayer (index 9) reads as 0 instead of going past the end.
template <class T> T Input(const CKBehavior *behavior, int index, T fallback) {
    T value = fallback;
    if (index < behavior->GetInputParameterCount())
        behavior->GetInputParameterValue(index, &value);
    return value;
}

// Copies the text into a string of its own, and a missing value becomes an empty name, since
// std::string must not be built from a null pointer.
std::string FileName(const CKBehavior *behavior) {
    const auto *text = static_cast<const char *>(behavior->GetInputParameterReadDataPtr(kParamFile));
    return text ? text : "";
}

// Expects the former bloc to be dropped already, because the stored id is overwritten here.
void Start(CKBehavior *behavior) {
    const int layer = Input<int>(behavior, kParamLayer, 0);
    // On low detail a video laid on a pan layer is not played.
    if (layer != 0 && g_GameOptions.GetDetailLevel() == 0) {
        // Reports the end at once, so a graph waiting for the video goes on. No id is stored,
        // which makes the behavior return without waiting.
        behavior->ActivateOutput(kOutPlayOnceDone);
        return;
    }
    auto *texture = CKCast<CKTexture>(behavior->GetInputParameterObject(kParamTexture), CKCID_TEXTURE);
    auto *bloc = new CBinkAnimBloc(
        FileName(behavior), Input<int>(behavior, kParamX, 0), Input<int>(behavior, kParamY, 0),
        Input<int>(behavior, kParamFrameRate, -1), Input<CKBOOL>(behavior, kParamPlayOnce, 0) != 0,
        Input<CKBOOL>(behavior, kParamBackwards, 0) != 0, Input<int>(behavior, kParamZOrder, 10), texture,
        true, layer);
    bloc->SetVolume(Input<float>(behavior, kParamVolume, 1.0f));
    // The manager gets the bloc and hands back an id. The block keeps that id rather than the
    // pointer and looks the bloc up on each later call.
    SetBinkBlocId(behavior, kLocalBink, g_BinkManager.AddBink(bloc));
    bloc->Load(true);
}

} // namespace

int BinkAnimBlockBehavior(const CKBehaviorContext &behaviorContext);
int BinkAnimBlockCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateBinkAnimBlockProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorBinkAnimBlockDecl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("BinkAnimBlock");
    od->SetDescription("Shows a bink behind the 3D objects of a scene at coordinates x,y");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kBinkAnimBlockGuid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreateBinkAnimBlockProto);
    od->SetCompatibleClassId(CKCID_BEOBJECT);
    od->SetCategory("Morvane/Gameplay");
    return od;
}

CKERROR CreateBinkAnimBlockProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("BinkAnimBlock");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("On");
    proto->DeclareInput("Off");
    proto->DeclareOutput("Exit On");
    proto->DeclareOutput("Exit Off");
    proto->DeclareOutput("Play Once Done");
    proto->DeclareInParameter("Bink File", CKPGUID_STRING, "");
    proto->DeclareInParameter("X", CKPGUID_INT, "0");
    proto->DeclareInParameter("Y", CKPGUID_INT, "0");
    proto->DeclareInParameter("Frame Rate (-1 = movie default)", CKPGUID_INT, "-1");
    proto->DeclareInParameter("Play Once", CKPGUID_BOOL, "FALSE");
    proto->DeclareInParameter("Play Backwards", CKPGUID_BOOL, "FALSE");
    proto->DeclareInParameter("Z Order (negative for foreground bink)", CKPGUID_INT, "10");
    proto->DeclareInParameter("Volume (0=off  1=full)", CKPGUID_FLOAT, "1");
    proto->DeclareInParameter("(Optional) Use texture", CKPGUID_TEXTURE);
    proto->DeclareInParameter("Layer # (0=default)", CKPGUID_INT);
    proto->DeclareInParameter("Stay On Last Frame", CKPGUID_BOOL);
    proto->DeclareOutParameter("Current Frame", CKPGUID_INT);
    proto->DeclareLocalParameter("Bink", CKPGUID_POINTER);
    proto->DeclareLocalParameter("Notified PlayOnce Done", CKPGUID_INT, "0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(BinkAnimBlockBehavior);
    proto->SetBehaviorCallbackFct(BinkAnimBlockCallBack, CKCB_BEHAVIORALL, nullptr);
    *prototype = proto;
    return CK_OK;
}

// "Off" is tested first and clears both inputs, so it wins when both arrive together and no start
// is left pending. After "On" the same call goes straight on to the first state check.
int BinkAnimBlockBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(kInOff)) {
        DropBloc(behavior);
        behavior->ActivateInput(kInOn, false);
        behavior->ActivateInput(kInOff, false);
        behavior->ActivateOutput(kOutExitOff);
        return CKBR_OK;
    }
    if (behavior->IsInputActive(kInOn)) {
        DropBloc(behavior);
        // The block stays active from frame to frame, so the input has to be consumed here; left
        // set, it would restart the video on each frame.
        behavior->ActivateInput(kInOn, false);
        behavior->ActivateOutput(kOutExitOn);
        Start(behavior);
        // Start gave up on low detail and has already fired "Play Once Done", so there is nothing
        // to follow.
        if (BlocId(behavior) == 0)
            return CKBR_OK;
    }
    // The cast relies on Start being the one place that stores an id in this block, and on it
    // storing that of a CBinkAnimBloc. If the id is not found, the block stays active and waits
    // for an input.
    auto *bloc = static_cast<CBinkAnimBloc *>(g_BinkManager.Find(BlocId(behavior)));
    if (!bloc)
        return CKBR_ACTIVATENEXTFRAME;
    const int state = bloc->GetState();
    if (behavior->GetOutputParameterCount() > 0) {
        // Read before the bloc may be dropped further down, so the output still shows the frame on
        // which the video ended.
        const int frame = bloc->GetCurrentFrame();
        behavior->SetOutputParameterValue(0, &frame, sizeof frame);
    }
    if (!(state & kBlocPlayOnceEnd))
        return CKBR_ACTIVATENEXTFRAME;
    // When staying on the last frame the bloc and its id are kept, so a later "Off" or "On" can
    // still remove it. Otherwise it goes now. In both cases the block stops asking for further
    // frames.
    if (Input<CKBOOL>(behavior, kParamStayOnLastFrame, 0) != 0)
        bloc->RefreshFrame();
    else
        DropBloc(behavior);
    behavior->ActivateOutput(kOutPlayOnceDone);
    return CKBR_OK;
}

// For the messages that EndsBinkBloc picks out, drops the bloc as "Off" does but activates no
// output.
int BinkAnimBlockCallBack(const CKBehaviorContext &behaviorContext) {
    if (EndsBinkBloc(behaviorContext.CallbackMessage))
        DropBloc(behaviorContext.Behavior);
    return 0;
}
