// "PlayBink": asks the player to play a full-screen cinematic and waits until
// the player has played it (the request is cleared), then goes on.

#include "plugin/core/Globals.h"
#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKParameter.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Passes a cinematic request to the player through globals and waits for the answer. The
// triggering call stores the name and gain and sets g_BinkRequested; the following calls poll that
// flag each frame until it returns to None, then fire "Out". Only one request can be pending,
// shared by all blocks of this kind. Outside player mode the block does not wait.
constexpr CKGUID kPlayBinkGuid{0x7fe11c55, 0x35f0699f};
constexpr CKERROR kAlreadyRequested = static_cast<CKERROR>(0xA008);
constexpr std::size_t kMaxNameLength = 255;

std::string VideoName(const CKBehavior *behavior) {
    const auto *text = static_cast<const char *>(behavior->GetInputParameterReadDataPtr(0));
    // A null data pointer becomes an empty name, since building a std::string from null is
    // undefined. Longer names are cut to 255 characters.
    std::string name = text ? text : "";
    if (name.size() > kMaxNameLength)
        name.resize(kMaxNameLength);
    return name;
}

// 1.0 for an older instance without the gain, else the gain held to 0..1.
float VideoGain(const CKBehavior *behavior) {
    float gain = 1.0f;
    if (behavior->GetInputParameterCount() > 1)
        behavior->GetInputParameterValue(1, &gain);
    // NaN needs its own test because its comparisons are all false, so std::clamp would return it
    // unchanged. A gain of 1.5 becomes 1.0, -0.2 becomes 0.0 and NaN becomes 1.0.
    return std::isnan(gain) ? 1.0f : std::clamp(gain, 0.0f, 1.0f);
}

// The result is the behavior's return code: next-frame activation to start the wait, or an error
// if a request is pending. A refused request leaves the pending name and gain as they are.
int Request(CKBehavior *behavior) {
    if (g_BinkRequested != BinkRequest::None) {
        const char *message = "Bink was requested while a bink was already requested";
        if (CKContext *context = behavior->GetCKContext())
            context->OutputToConsole(message, true);
        Assert("%s", message);
        return kAlreadyRequested;
    }
    g_BinkRequested = BinkRequest::FromScript;
    const std::string name = VideoName(behavior);
    DebugLog("  Starting cinematic playback '%s'...", name.c_str());
    g_BinkGain = VideoGain(behavior);
    g_BinkName = name;
    // The cinematic is unlocked when it is requested, not when playback ends.
    g_GameOptions.UnlockCinematic(name);
    return CKBR_ACTIVATENEXTFRAME;
}

} // namespace

int PlayBinkBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreatePlayBinkProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorPlayBinkDecl() {
    return MorvaneBlockDeclaration("PlayBink", "Instructs the player to play a bink", kPlayBinkGuid,
                                   "Morvane/Gameplay", CKCID_BEOBJECT, CreatePlayBinkProto);
}

CKERROR CreatePlayBinkProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("PlayBink");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Bink Name", CKPGUID_STRING, "");
    proto->DeclareInParameter("Bink Gain (0..1)", CKPGUID_FLOAT, "1");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(PlayBinkBehavior);
    *prototype = proto;
    return CK_OK;
}

int PlayBinkBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        return Request(behavior);
    }
    // In the editor there is no wait, so the next call goes straight on, clears the request itself
    // and fires "Out".
    if (g_BinkRequested != BinkRequest::None && g_IsInPlayerMode)
        return CKBR_ACTIVATENEXTFRAME;
    DebugLog("done\n");
    g_BinkRequested = BinkRequest::None;
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
