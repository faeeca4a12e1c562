/*
 * Drives the wave sounds and the extra buffers that game code asks for, which are owned here in
 * m_Duplicates. PostProcess is the frame step. Without a device the elapsed time moves fades and
 * cursors; with one it moves the fades only, the cursors follow the device's reports, and the list
 * of playing buffers is then submitted afresh. Pause, play and reset change the sounds and submit
 * at once instead of waiting for the next frame. Each manager also has a number in a process-wide
 * table, through which FromOutputHandle finds it.
 */
#include "engine/CKSoundManager.h"

#include "os/Atoms.h"
#include "os/Clock.h"

#include "engine/CKContext.h"
#include "engine/CKEngineTime.h"
#include "engine/CKObject.h"
#include "engine/CKSound.h"
#include "engine/CKVariableManager.h"

#include <algorithm>
#include <cmath>

namespace {

// A sound the game places beside the listener (head-relative, its 3D
// sounds) is heard from that side: the far ear gets up to 12 dB less as it
// moves from straight ahead to fully aside. A place farther than any scene
// reaches is the game's mark for "not placed yet" and leaves the pan alone.
long HeardPan(VxSoundBuffer &buffer) {
    constexpr float kSidePan = 1200.0f;
    constexpr float kFarthestPlace = 1.0e6f;
    const long pan = buffer.GetPan();
    const VxSound3DBuffer *placement = buffer.Get3DBuffer();
    if (!placement || placement->GetMode() != VxSound3DBuffer::kModeHeadRelative)
        return pan;
    float x = 0, y = 0, z = 0;
    placement->GetPosition(x, y, z);
    // Height is left out, so only the direction in the x-z plane counts: x 3 and z 4 give a
    // distance of 5 and a shift of 0.6 x 1200 = 720, added to the buffer's own pan.
    const float distance = std::hypot(x, z);
    // A sound exactly at the listener has no side, and dividing by its zero distance would give
    // NaN.
    if (!std::isfinite(distance) || distance <= 0.0f || distance > kFarthestPlace)
        return pan;
    return std::clamp(pan + std::lround(x / distance * kSidePan), -10000L, 10000L);
}

const CKManagerRegistrar g_SoundManagerRegistrar{[](CKContext *context) -> std::unique_ptr<CKBaseManager> {
                                                     return std::make_unique<CKSoundManager>(context);
                                                 },
                                                 60};

// Slot handle - 1 holds the manager of that handle, null once it is gone.
std::vector<CKSoundManager *> &Outputs() {
    // Built on first use, so it exists however early the first manager is made.
    static std::vector<CKSoundManager *> outputs;
    return outputs;
}

} // namespace

CKSoundManager *CKContext::GetSoundManager() const {
    return static_cast<CKSoundManager *>(GetManagerByGuid(SOUND_MANAGER_GUID));
}

CKSoundManager::CKSoundManager(CKContext *context)
    : CKBaseManager(context, SOUND_MANAGER_GUID, "Sound Manager") {
    Outputs().push_back(this);
    // The size after the push is the slot index plus one. The first handle is 1, and 0 can never
    // name a manager.
    m_OutputHandle = static_cast<int>(Outputs().size());
    if (CKVariableManager *variables = context->GetVariableManager())
        variables->SetValue("Morvane/DirectSound", m_OutputHandle);
}

CKSoundManager::~CKSoundManager() {
    // The slot is emptied, not erased: erasing would shift the later managers and make their
    // handles point at the wrong ones.
    Outputs()[static_cast<std::size_t>(m_OutputHandle - 1)] = nullptr;
}

CKSoundManager *CKSoundManager::FromOutputHandle(int handle) {
    if (handle <= 0 || static_cast<std::size_t>(handle) > Outputs().size())
        return nullptr;
    return Outputs()[static_cast<std::size_t>(handle - 1)];
}

// The manager keeps ownership. The returned pointer stays good while the list grows, because the
// vector moves the owning pointers and not the buffers, and it ends with ReleaseSource or the
// manager.
VxSoundBuffer *CKSoundManager::DuplicateSource(VxSoundBuffer *source) {
    if (!source)
        return nullptr;
    m_Duplicates.push_back(source->Duplicate());
    return m_Duplicates.back().get();
}

VxSoundBuffer *CKSoundManager::CreateStreamBuffer(int rate, int channels, std::vector<std::int16_t> samples) {
    if (rate <= 0 || rate > 192000 || channels < 1 || channels > 2)
        return nullptr;
    auto data = std::make_shared<VxSoundData>();
    data->sampleRate = rate;
    data->channels = channels;
    data->samples = std::move(samples);
    // Cuts the samples to whole frames: 5 stereo samples become 4. The channel count must be set
    // before this, as the frame count depends on it.
    data->samples.resize(data->Frames() * static_cast<std::size_t>(channels));
    m_Duplicates.push_back(std::make_unique<VxSoundBuffer>(std::move(data)));
    return m_Duplicates.back().get();
}

void CKSoundManager::ReleaseSource(VxSoundBuffer *source) {
    // A pointer that is not in the list, such as a wave's own source, changes nothing.
    std::erase_if(m_Duplicates, [source](const auto &b) { return b.get() == source; });
}

void CKSoundManager::Play(CKWaveSound *wave, VxSoundBuffer *source, bool loop) {
    // A wave's own source is driven through the wave, so that its loop mode, fade and paused state
    // agree with the buffer. Any other source is driven directly. Stop and PlayAt choose in the
    // same way.
    if (wave && (!source || source == wave->GetSource())) {
        wave->SetLoopMode(loop);
        wave->Play();
        return;
    }
    if (source)
        source->Play(loop ? kSoundPlayLooping : 0);
}

void CKSoundManager::Stop(CKWaveSound *wave, VxSoundBuffer *source) {
    if (wave && (!source || source == wave->GetSource())) {
        wave->Stop();
        return;
    }
    if (source) {
        source->Stop();
        source->SetCurrentPosition(0);
    }
}

void CKSoundManager::PlayAt(CKWaveSound *wave, VxSoundBuffer *source, int ms) {
    if (wave && (!source || source == wave->GetSource())) {
        wave->SetPlayPosition(ms);
        // Resume comes first because it keeps a fade where it was. Play, which resets the fade to
        // full gain, is used only when the wave is still not playing.
        wave->Resume();
        if (!wave->IsPlaying())
            wave->Play();
        return;
    }
    if (source && source->GetData() && source->GetData()->sampleRate > 0 && ms >= 0) {
        const VxSoundData *data = source->GetData();
        // Divided by 1000 before the block size is applied, which keeps the offset on a frame
        // boundary.
        const std::uint64_t bytes =
            static_cast<std::uint64_t>(ms) * data->sampleRate / 1000 * data->BlockAlign();
        if (bytes <= source->GetBufferBytes())
            source->SetCurrentPosition(static_cast<std::uint32_t>(bytes));
        source->Play(source->GetStatus() & kSoundBufferLooping);
    }
}

void CKSoundManager::Advance(float ms, bool moveCursors) {
    // Waves are updated even when the cursors stay put, because their fades still run on frame
    // time. Duplicates have no fade here, so they are skipped in that case.
    for (CK_ID id : m_Context->GetObjectsListByClassID(CKCID_WAVESOUND))
        if (auto *wave = CKCast<CKWaveSound>(m_Context->GetObject(id), CKCID_WAVESOUND))
            wave->Update(ms, moveCursors);
    if (!moveCursors)
        return;
    for (const auto &buffer : m_Duplicates)
        buffer->Advance(ms);
}

void CKSoundManager::SetDevice(std::unique_ptr<VxSoundDevice> device) {
    m_Device = std::move(device);
    // Sounds already playing reach the new device at once. With a null device this does nothing,
    // and the next PostProcess moves the cursors by time.
    SubmitToDevice();
}

// The pointers are borrowed from the waves and from m_Duplicates, so use the list before anything
// can release a buffer or create a wave's sound anew.
std::vector<VxSoundBuffer *> CKSoundManager::PlayingBuffers() const {
    std::vector<VxSoundBuffer *> buffers;
    for (CK_ID id : m_Context->GetObjectsListByClassID(CKCID_WAVESOUND))
        if (auto *wave = CKCast<CKWaveSound>(m_Context->GetObject(id), CKCID_WAVESOUND))
            if (wave->GetSource()->IsPlaying())
                buffers.push_back(wave->GetSource());
    for (const auto &buffer : m_Duplicates)
        if (buffer->IsPlaying())
            buffers.push_back(buffer.get());
    return buffers;
}

// A buffer the game has not touched since the device took it (same epoch)
// is where the device says, ended when the device has played it out.
void CKSoundManager::FollowDevice(const std::vector<VxVoiceReport> &reports) {
    auto follow = [&reports](VxSoundBuffer &buffer) {
        for (const VxVoiceReport &report : reports)
            if (report.serial == buffer.Serial()) {
                // The serial finds the buffer and the epoch tells whether the report is still
                // current. Following an outdated report would undo what the game has done since,
                // such as a new position.
                if (report.epoch == buffer.Epoch())
                    buffer.FollowDevice(report.frame, report.playing);
                return;
            }
    };
    for (CK_ID id : m_Context->GetObjectsListByClassID(CKCID_WAVESOUND))
        if (auto *wave = CKCast<CKWaveSound>(m_Context->GetObject(id), CKCID_WAVESOUND))
            follow(*wave->GetSource());
    for (const auto &buffer : m_Duplicates)
        follow(*buffer);
}

void CKSoundManager::SubmitToDevice() {
    if (!m_Device)
        return;
    std::vector<VxVoice> voices;
    // The list is complete each time and holds playing buffers only. No separate stop is sent: a
    // buffer that has stopped or paused is simply missing from the next list.
    for (VxSoundBuffer *buffer : PlayingBuffers())
        voices.push_back({buffer->Serial(), buffer->Epoch(), buffer->ShareData(), buffer->FramePosition(),
                          buffer->GetFrequency(), buffer->GetVolume(), HeardPan(*buffer),
                          (buffer->GetStatus() & kSoundBufferLooping) != 0});
    m_Device->Submit(std::move(voices));
}

CKERROR CKSoundManager::PreProcess() {
    return CK_OK;
}

CKERROR CKSoundManager::PostProcess() {
    float elapsed = CKGetLastFrameMs(m_Context);
    if (m_Paused) {
        const std::uint32_t now = os::GetTickCount();
        // While paused, the time since the previous call is measured here instead of taking the
        // frame time: a pause at tick 1000 and a call at 1016 give 16 ms. Sounds that go on
        // through the pause still need it.
        elapsed = static_cast<float>(now - m_PausedTick);
        m_PausedTick = now;
    }
    if (m_Device && !m_Device->IsWorking()) {
        m_Context->OutputToConsole(
            "Sound Manager: the sound device has stopped, the game goes on in silence");
        // With the device dropped, this same frame goes on into the branch that moves cursors by
        // time, and the message appears only once.
        m_Device.reset();
    }
    if (!m_Device) {
        Advance(elapsed);
        return CK_OK;
    }
    // The frame time runs the fades only. The device places every cursor: a
    // sound it has not taken yet stays where the game put it, or the frame in
    // which it started (however long) would cut its beginning.
    const std::vector<VxVoiceReport> reports = m_Device->Report();
    Advance(elapsed, false);
    FollowDevice(reports);
    // Submitted last, so the voices carry the volumes after the fades and the positions just taken
    // from the device.
    SubmitToDevice();
    return CK_OK;
}

CKERROR CKSoundManager::OnCKPause() {
    // Set before the atom is looked at, because PostProcess needs its own clock during a pause
    // even when the sounds are left running.
    m_Paused = true;
    m_PausedTick = os::GetTickCount();
    if (os::FindAtom("DoNotPauseNemoSound") != 0)
        return CK_OK;
    // Paused where the device has got to, not where the last frame left them.
    if (m_Device)
        FollowDevice(m_Device->Report());
    for (CK_ID id : m_Context->GetObjectsListByClassID(CKCID_WAVESOUND))
        if (auto *wave = CKCast<CKWaveSound>(m_Context->GetObject(id), CKCID_WAVESOUND))
            if (wave->IsPlaying()) {
                wave->Pause();
                // Only waves that were playing are noted, so OnCKPlay does not wake one the game
                // had paused itself. A second pause adds nothing, as those waves no longer play.
                m_PausedByContext.push_back(id);
            }
    SubmitToDevice();
    return CK_OK;
}

CKERROR CKSoundManager::OnCKPlay() {
    m_Paused = false;
    for (CK_ID id : m_PausedByContext)
        if (auto *wave = CKCast<CKWaveSound>(m_Context->GetObject(id), CKCID_WAVESOUND))
            wave->Resume();
    m_PausedByContext.clear();
    SubmitToDevice();
    return CK_OK;
}

CKERROR CKSoundManager::OnCKReset() {
    for (CK_ID id : m_Context->GetObjectsListByClassID(CKCID_WAVESOUND))
        if (auto *wave = CKCast<CKWaveSound>(m_Context->GetObject(id), CKCID_WAVESOUND))
            wave->Stop();
    // Forgotten, so a later OnCKPlay does not try to resume sounds from before the reset.
    m_PausedByContext.clear();
    // Duplicates belong to the game code that made them and releases them
    // itself; they only fall silent here.
    for (const auto &buffer : m_Duplicates)
        buffer->Stop();
    SubmitToDevice();
    return CK_OK;
}

// Takes a destroyed sound off the pause list, so OnCKPlay is not left with the ID of an object
// that is gone.
void CKSoundManager::OnObjectDestroyed(CKObject *object) {
    if (object)
        std::erase(m_PausedByContext, object->GetID());
}
