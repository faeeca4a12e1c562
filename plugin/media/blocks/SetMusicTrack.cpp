// "SetMusicTrack": changes the music track, the old one fading out before the
// new one fades in.

#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKParameter.h"

namespace {

// Passes a track name and a loop flag to the sound manager, which does the actual change of music.
// The block only reads its parameters when triggered and keeps no state. It finishes in the same
// call, so its output marks the request and not the end of a fade.
constexpr CKGUID kSetMusicTrackGuid{0x71cc341a, 0x67e90703};

} // namespace

int SetMusicTrackBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetMusicTrackProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetMusicTrackDecl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("SetMusicTrack");
    od->SetDescription("Sets the music track");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kSetMusicTrackGuid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreateSetMusicTrackProto);
    od->SetCompatibleClassId(CKCID_BEOBJECT);
    od->SetCategory("Morvane/Sound");
    return od;
}

CKERROR CreateSetMusicTrackProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetMusicTrack");
    if (!proto) {
        return CKERR_OUTOFMEMORY;
    }
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // The name must stay at index 0 and the loop flag after it, as SetMusicTrackBehavior reads
    // them by position and saved instances may have the name alone.
    proto->DeclareInParameter("Music name", CKPGUID_STRING);
    proto->DeclareInParameter("Loop music", CKPGUID_BOOL, "FALSE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetMusicTrackBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetMusicTrackBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0)) {
        return CKBR_OK;
    }
    // Cleared first, so that the same trigger is not taken up again on a later call.
    behavior->ActivateInput(0, false);
    behavior->ActivateOutput(0);
    const auto *name = static_cast<const char *>(behavior->GetInputParameterReadDataPtr(0));
    // Instances saved before the loop flag existed have one parameter.
    CKBOOL loop = 0;
    // With a single parameter the read is skipped and loop stays 0, so such instances play their
    // music once through.
    if (behavior->GetInputParameterCount() > 1) {
        behavior->GetInputParameterValue(1, &loop);
    }
    g_SoundManager.PlayMusic(name, loop != 0);
    return CKBR_OK;
}
