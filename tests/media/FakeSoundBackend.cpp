/*
 * Plays sounds without a device: waves are samples in memory and buffers are cursors that Frame
 * moves by a given time. AddFile supplies the files, LoadWaveFile copies one into a wave and gives
 * it a source buffer, and DuplicateSource makes more buffers on the same samples. Buffers enter
 * themselves in the back end's list when built and leave it when destroyed, so the back end has to
 * outlive them. Handles are resolved by Get, which reports a test failure for a wave that no
 * longer exists.
 */
#include "FakeSoundBackend.h"

#include "engine/CKSound.h"
#include "os/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace testing_support {

struct FakeSoundBackend::Wave {
    std::string name;
    std::uintptr_t appData = 0;
    int type = 0;
    bool loop = false;
    bool markedForDeletion = false;
    bool streamed = false;
    WaveFormat format;
    // Shared with the source and its duplicates, so a duplicate keeps its samples after the wave
    // is destroyed. Never null, even before a file is loaded.
    std::shared_ptr<std::vector<std::byte>> pcm = std::make_shared<std::vector<std::byte>>();
    // Gain and pitch are just recorded for tests to read; they do not change how the buffers
    // advance.
    float gain = 1.0f;
    float pitch = 1.0f;
    // Null until a file or samples are loaded.
    std::unique_ptr<FakeBuffer> source;
    WaveHandle handle;
    CKObjectHandle external; // an engine object standing for this wave
};

FakeSoundBackend::FakeSoundBackend() = default;

FakeSoundBackend::~FakeSoundBackend() {
    for (auto &wave : m_Waves) {
        // A source takes itself off the buffer list as it dies, so the sources go here, while all
        // members still exist.
        wave->source.reset();
    }
}

void FakeSoundBackend::AddFile(const std::string &name, int sampleRate, int channels, std::size_t frames,
                               std::int16_t (*sample)(std::size_t)) {
    // Samples are interleaved and the callback gets the sample index, not the frame: in stereo,
    // frame 3 is samples 6 and 7.
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = sample ? sample(i) : static_cast<std::int16_t>(1000);
    }
    AddFile(name, sampleRate, channels, std::move(samples));
}

void FakeSoundBackend::AddFile(const std::string &name, int sampleRate, int channels,
                               std::vector<std::int16_t> samples, int bitsPerSample) {
    File file;
    file.format = {sampleRate, channels, bitsPerSample};
    file.samples = std::move(samples);
    // The key is lower case, as in LoadWaveFile, so lookups ignore case. Adding a name again
    // replaces the file.
    m_Files[os::ToLower(name)] = std::move(file);
}

void FakeSoundBackend::Frame(float ms) {
    m_FrameMs = ms;
    // Sources and duplicates move alike. Advance never destroys a buffer, so the list does not
    // change during the loop.
    for (FakeBuffer *buffer : m_Buffers) {
        buffer->Advance(ms);
    }
}

FakeSoundBackend::Wave *FakeSoundBackend::Get(WaveHandle wave) const {
    for (const auto &w : m_Waves) {
        if (w->handle == wave) {
            return w.get();
        }
    }
    // This failure does not stop the test, so the caller still needs a wave to work on. It gets
    // one shared dummy with no samples and no source.
    ADD_FAILURE_AT(__FILE__, __LINE__) << "unknown or destroyed wave used";
    static Wave dead;
    return &dead;
}

// Asks about a handle without causing the failure that Get reports.
bool FakeSoundBackend::IsAlive(WaveHandle wave) const {
    return std::any_of(m_Waves.begin(), m_Waves.end(), [&](const auto &w) { return w->handle == wave; });
}

WaveHandle FakeSoundBackend::AddExternalWave(CKWaveSound *object, const std::string &name,
                                             const std::string &file) {
    const WaveHandle wave = CreateWave(name, false);
    // CreateWave appends, so the new wave is the last one. The file must have been added before,
    // or the wave stays without a source.
    m_Waves.back()->external = CKObjectHandle(object);
    LoadWaveFile(wave, file, false);
    return wave;
}

WaveHandle FakeSoundBackend::WaveOfObject(CKWaveSound *object) const {
    const CKObjectHandle external(object);
    for (const auto &w : m_Waves) {
        // Ordinary waves have an empty external handle, so without the first check a null object
        // could match one of them.
        if (!external.IsEmpty() && w->external == external) {
            return w->handle;
        }
    }
    return {};
}

void FakeSoundBackend::MarkForDeletion(WaveHandle wave) {
    // Sets a flag and no more; the wave stays listed and usable until DestroyWave.
    Get(wave)->markedForDeletion = true;
}

std::vector<FakeBuffer *> FakeSoundBackend::LiveDuplicates() const {
    std::vector<FakeBuffer *> result;
    for (FakeBuffer *b : m_Buffers) {
        // The list also holds the waves' own sources, which are not duplicates.
        if (b->IsDuplicate()) {
            result.push_back(b);
        }
    }
    return result;
}

FakeBuffer *FakeSoundBackend::Source(WaveHandle wave) const {
    return Get(wave)->source.get();
}
float FakeSoundBackend::WaveGain(WaveHandle wave) const {
    return Get(wave)->gain;
}

std::vector<std::string> FakeSoundBackend::WaveNames() const {
    std::vector<std::string> names;
    for (const auto &w : m_Waves) {
        names.push_back(w->name);
    }
    return names;
}

bool FakeSoundBackend::GetCameraRelativePosition(CK3dEntity *entity, SoundVector &position) const {
    // Without a camera the caller's position is left as it was.
    if (!m_HasCamera) {
        return false;
    }
    const auto it = m_Positions.find(entity);
    // The stored positions are already relative to the camera. An entity without one is placed at
    // the camera itself.
    position = it != m_Positions.end() ? it->second : SoundVector{};
    return true;
}

WaveHandle FakeSoundBackend::FindWave(std::string_view name) const {
    for (const auto &w : m_Waves) {
        // Case counts here, unlike for files, and the oldest wave wins if two share a name.
        if (w->name == name) {
            return w->handle;
        }
    }
    return {};
}

WaveHandle FakeSoundBackend::CreateWave(std::string_view name, bool) {
    auto wave = std::make_unique<Wave>();
    wave->name = std::string(name);
    // Numbers count up and are not given out again, so the handle of a destroyed wave cannot come
    // to mean a newer one.
    wave->handle = {++m_LastHandle};
    m_Waves.push_back(std::move(wave));
    return m_Waves.back()->handle;
}

void FakeSoundBackend::DestroyWave(WaveHandle wave) {
    const auto it =
        std::find_if(m_Waves.begin(), m_Waves.end(), [&](const auto &w) { return w->handle == wave; });
    if (it == m_Waves.end()) {
        ADD_FAILURE() << "destroying a wave twice";
        return;
    }
    // The source dies with the wave, while duplicates live on with their owners.
    m_Waves.erase(it);
}

// Returns a copy, so the caller may destroy waves while walking through it.
std::vector<WaveHandle> FakeSoundBackend::ListWaves() const {
    std::vector<WaveHandle> list;
    for (const auto &w : m_Waves) {
        list.push_back(w->handle);
    }
    return list;
}

std::string FakeSoundBackend::GetWaveName(WaveHandle wave) const {
    return Get(wave)->name;
}
void FakeSoundBackend::SetWaveName(WaveHandle wave, std::string_view name) {
    Get(wave)->name = name;
}
bool FakeSoundBackend::IsWaveMarkedForDeletion(WaveHandle wave) const {
    return Get(wave)->markedForDeletion;
}
std::uintptr_t FakeSoundBackend::GetWaveAppData(WaveHandle wave) const {
    return Get(wave)->appData;
}
void FakeSoundBackend::SetWaveAppData(WaveHandle wave, std::uintptr_t value) {
    Get(wave)->appData = value;
}

bool FakeSoundBackend::LoadWaveFile(WaveHandle wave, std::string_view fileName, bool streamed) {
    const auto it = m_Files.find(os::ToLower(fileName));
    // An unknown file returns before the wave is touched, so it keeps what it had.
    if (it == m_Files.end()) {
        return false;
    }
    Wave *w = Get(wave);
    w->format = it->second.format;
    w->streamed = streamed;
    // Two bytes per sample. The vector is resized in place, so duplicates made earlier see the new
    // samples too.
    w->pcm->resize(it->second.samples.size() * 2);
    std::memcpy(w->pcm->data(), it->second.samples.data(), w->pcm->size());
    // Replaces any earlier source with one that is stopped and at the start.
    w->source = std::make_unique<FakeBuffer>(*this, w->pcm, w->format, false);
    return true;
}

bool FakeSoundBackend::CreateWaveSound(WaveHandle wave, int type, const WaveFormat &format,
                                       std::span<const std::byte> pcm) {
    Wave *w = Get(wave);
    w->type = type;
    w->format = format;
    // Copies the samples, so the caller's memory need not outlive the call.
    w->pcm->assign(pcm.begin(), pcm.end());
    w->source = std::make_unique<FakeBuffer>(*this, w->pcm, w->format, false);
    return true;
}

bool FakeSoundBackend::IsWaveStreamed(WaveHandle wave) const {
    return Get(wave)->streamed;
}
WaveFormat FakeSoundBackend::GetWaveFormat(WaveHandle wave) const {
    return Get(wave)->format;
}
std::uint32_t FakeSoundBackend::GetWaveSize(WaveHandle wave) const {
    return static_cast<std::uint32_t>(Get(wave)->pcm->size());
}
std::span<const std::byte> FakeSoundBackend::LockWave(WaveHandle wave) {
    // Lets a test see how its code copes with a refused lock, which shows as an empty span.
    if (m_FailLocks) {
        return {};
    }
    return *Get(wave)->pcm;
}
int FakeSoundBackend::GetWaveType(WaveHandle wave) const {
    return Get(wave)->type;
}
void FakeSoundBackend::SetWaveType(WaveHandle wave, int type) {
    Get(wave)->type = type;
}
bool FakeSoundBackend::GetWaveLoopMode(WaveHandle wave) const {
    return Get(wave)->loop;
}
void FakeSoundBackend::SetWaveLoopMode(WaveHandle wave, bool loop) {
    Get(wave)->loop = loop;
}

void FakeSoundBackend::RewindWave(WaveHandle wave) {
    if (FakeBuffer *s = Get(wave)->source.get()) {
        s->SetCurrentPosition(0);
    }
}

void FakeSoundBackend::PlayWave(WaveHandle wave, float, float finalGain) {
    Wave *w = Get(wave);
    // The fade time is ignored and the final gain applies at once.
    w->gain = finalGain;
    if (w->source) {
        // The loop mode is read at this moment; a later SetWaveLoopMode does not reach a buffer
        // that is already playing.
        w->source->Play(w->loop);
    }
}

void FakeSoundBackend::SetWaveGain(WaveHandle wave, float gain) {
    Get(wave)->gain = gain;
}
void FakeSoundBackend::SetWavePitch(WaveHandle wave, float factor) {
    Get(wave)->pitch = factor;
}

float FakeSoundBackend::GetWaveLengthMs(WaveHandle wave) const {
    const Wave *w = Get(wave);
    // Avoids dividing by zero for a wave without a usable format.
    if (w->format.sampleRate <= 0 || w->format.channels <= 0) {
        return 0.0f;
    }
    // 4410 bytes of 16-bit mono are 2205 frames, which at 22050 Hz last 100 ms.
    const std::size_t frames = w->pcm->size() / 2 / static_cast<std::size_t>(w->format.channels);
    return static_cast<float>(frames) * 1000.0f / static_cast<float>(w->format.sampleRate);
}

std::uint32_t FakeSoundBackend::GetWavePlayPosition(WaveHandle wave) const {
    const Wave *w = Get(wave);
    return w->source ? w->source->GetCurrentPosition() : 0;
}

bool FakeSoundBackend::IsWavePaused(WaveHandle wave) const {
    const Wave *w = Get(wave);
    return w->source && w->source->paused;
}

CSoundBuffer *FakeSoundBackend::GetWaveSource(WaveHandle wave) {
    return Get(wave)->source.get();
}

// The new buffer shares the samples but has its own cursor, and the caller owns it. Null stands
// for a wave without a source or a failure the test asked for.
std::unique_ptr<CSoundBuffer> FakeSoundBackend::DuplicateSource(WaveHandle wave) {
    Wave *w = Get(wave);
    if (m_FailDuplicates || !w->source) {
        return nullptr;
    }
    return std::make_unique<FakeBuffer>(*this, w->pcm, w->format, true);
}

void FakeSoundBackend::StopWaveSource(WaveHandle wave) {
    if (FakeBuffer *s = Get(wave)->source.get()) {
        s->Stop();
        // A full stop ends a pause as well; otherwise IsWavePaused would go on answering true.
        s->paused = false;
    }
}

void FakeSoundBackend::RestartWaveSourceAt(WaveHandle wave, std::uint32_t position) {
    Wave *w = Get(wave);
    if (w->source) {
        // The position is in bytes and is set before playing, so no sound starts from the old
        // place.
        w->source->SetCurrentPosition(position);
        w->source->Play(w->loop);
    }
}

void FakeSoundBackend::NotifyPause() {
    ++pauseNotifications;
    // The engine pauses the sounds it plays itself.
    for (const auto &w : m_Waves) {
        // Duplicates are left running, for the code under test to pause. A source that was not
        // playing is not marked, so it does not count as paused.
        if (w->source && w->source->IsPlaying()) {
            w->source->Stop();
            w->source->paused = true;
        }
    }
}

FakeBuffer::FakeBuffer(FakeSoundBackend &owner, std::shared_ptr<std::vector<std::byte>> pcm,
                       WaveFormat format, bool duplicate)
    : m_Owner(owner), m_Pcm(std::move(pcm)), m_Format(format), m_Duplicate(duplicate),
      m_Frequency(static_cast<std::uint32_t>(format.sampleRate)) {
    m_Owner.Register(this);
}

FakeBuffer::~FakeBuffer() {
    m_Owner.Unregister(this);
}

void FakeBuffer::Advance(float ms) {
    if (!m_Playing) {
        return;
    }
    // Bytes per frame, at least 1 even for an empty format.
    const int align = std::max(1, m_Format.channels * m_Format.bitsPerSample / 8);
    // For 20 ms of 16-bit mono at 22050 Hz this adds 20 * 22050 * 2 / 1000 = 882 bytes, so a
    // 4410-byte sound ends on the fifth such frame. The cursor is a double, so fractions of a byte
    // add up across frames.
    m_Cursor += static_cast<double>(ms) * m_Frequency * align / 1000.0;
    const double size = static_cast<double>(m_Pcm->size());
    if (m_Cursor >= size) {
        // The size check matters: with no samples the loop below would never end.
        if (m_Loop && size > 0) {
            while (m_Cursor >= size) {
                // Subtracting keeps the overshoot, and repeating it handles a step longer than the
                // sound: 250 in a buffer of 100 ends at 50.
                m_Cursor -= size;
            }
        } else {
            m_Cursor = 0;
            m_Playing = false;
        }
    }
}

std::span<const std::byte> FakeBuffer::Lock(std::uint32_t offset, std::uint32_t length) {
    // The length is compared with what is left after the offset, because adding two 32-bit numbers
    // could wrap. With 100 bytes, offset 90 allows a length of 10 but not 11. A second lock before
    // Unlock is refused.
    if (m_Locked || offset > m_Pcm->size() || length > m_Pcm->size() - offset) {
        return {};
    }
    m_Locked = true;
    return std::span<const std::byte>(m_Pcm->data() + offset, length);
}

// Answers false when nothing was locked, so an unmatched call shows.
bool FakeBuffer::Unlock() {
    const bool was = m_Locked;
    m_Locked = false;
    return was;
}

} // namespace testing_support
