// "RemoveMP3Blank": an authoring tool that copies its target wave without the
// quiet start and end that MP3 encoding adds, into a new wave "<name>_New".

#include "plugin/media/SoundBackend.h"
#include "plugin/media/SoundRules.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKSound.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the audible middle of a 16-bit wave into a new wave object. The behavior locks the
// source's sample data, has FindHeardRange look for the part worth keeping, and builds the copy
// straight from that part of the locked data. The lock therefore has to last until the copy is
// made. The output fires only when no step failed, including when there was nothing to trim.
constexpr CKGUID kRemoveMP3BlankGuid{0x4f316090, 0x2ab50597};

} // namespace

int RemoveMP3BlankBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateRemoveMP3BlankProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorRemoveMP3BlankDecl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("RemoveMP3Blank");
    od->SetDescription("Remove the starting 'blank' and trailing 'blank'");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kRemoveMP3BlankGuid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreateRemoveMP3BlankProto);
    od->SetCompatibleClassId(CKCID_WAVESOUND);
    od->SetCategory("Morvane/Sound");
    return od;
}

CKERROR CreateRemoveMP3BlankProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("RemoveMP3Blank");
    if (!proto) {
        return CKERR_OUTOFMEMORY;
    }
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(RemoveMP3BlankBehavior);
    *prototype = proto;
    return CK_OK;
}

int RemoveMP3BlankBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0)) {
        return CKBR_OK;
    }
    behavior->ActivateInput(0, false);
    CSoundBackend *backend = GetSoundBackend();
    auto *target = CKCast<CKWaveSound>(behavior->GetTarget(), CKCID_WAVESOUND);
    // A missing backend or a target that is not a wave gives an empty handle, so one test below
    // covers both.
    const WaveHandle wave = backend && target ? backend->WaveOfObject(target) : WaveHandle{};
    if (!wave) {
        return CKBR_PARAMETERERROR;
    }
    const std::span<const std::byte> pcm = backend->LockWave(wave);
    if (pcm.empty()) {
        return CKBR_PARAMETERERROR;
    }
    const WaveFormat format = backend->GetWaveFormat(wave);
    // The data is read as 16-bit integers below, so other sample sizes are turned away, after
    // giving back the lock.
    if (format.bitsPerSample != 16) {
        backend->UnlockWave(wave);
        return CKBR_PARAMETERERROR;
    }
    // Copied out of the raw bytes so that the samples are properly typed and aligned. An odd last
    // byte is dropped: 7 bytes give 3 samples.
    std::vector<std::int16_t> samples(pcm.size() / 2);
    std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
    const HeardRange heard = FindHeardRange(samples, format.channels);
    // The source wave is never changed: the heard part goes straight into the
    // new wave.
    if (heard.length != 0 && heard.length != pcm.size()) {
        const WaveHandle copy = backend->CreateWave(target->Name() + "_New", false);
        if (!copy) {
            backend->UnlockWave(wave);
            return CKBR_PARAMETERERROR;
        }
        // An authoring tool's product: kept with the level, played by no scene.
        backend->AddWaveToLevel(copy);
        // The subspan is a view into the locked source, so UnlockWave may only follow this call.
        const bool made = backend->CreateWaveSound(copy, backend->GetWaveType(wave), format,
                                                   pcm.subspan(heard.offset, heard.length));
        if (!made) {
            backend->UnlockWave(wave);
            return CKBR_PARAMETERERROR;
        }
        // The loop mode is not among the arguments of CreateWaveSound, so it is carried over
        // separately.
        backend->SetWaveLoopMode(copy, backend->GetWaveLoopMode(wave));
    }
    backend->UnlockWave(wave);
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
