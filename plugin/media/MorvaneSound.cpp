/*
 * Plays one wave through the installed sound back end, either from the wave's own source or from a
 * private duplicate buffer, and handles its fades, pausing, 3D position and level. Init binds the
 * wave and must succeed before Play does anything. After that Update has to run every frame: it
 * notices the end, moves the fades on and refreshes the position. Waves are shared between sounds,
 * so a use count stored with the wave decides when the last user may destroy it. Volume changes
 * pass through ApplyGain, which adds the player's music or sound setting.
 */
#include "plugin/media/MorvaneSound.h"

#include "engine/CK3dEntity.h"

#include "plugin/core/Globals.h"
#include "plugin/media/SoundRules.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

CSoundBackend *g_Backend = nullptr;

// The shared fallback wave: never counted down or destroyed by a sound.
constexpr std::string_view kSilenceWave = "silence";
constexpr std::string_view kDeletedWaveName = "-del-";

// Serials are never given twice in a run: 0 stays "no sound".
std::uint64_t g_LastSoundSerial = 0;

} // namespace

CSoundBackend *GetSoundBackend() {
    return g_Backend;
}
void SetSoundBackend(CSoundBackend *backend) {
    g_Backend = backend;
}

// The count lives in the wave's application data in the back end, so all sounds bound to the same
// wave see the same number. Nothing else may store a value there.
void IncrementSoundUseCount(WaveHandle wave) {
    CSoundBackend *backend = GetSoundBackend();
    if (!wave || !backend) {
        return;
    }
    backend->SetWaveAppData(wave, backend->GetWaveAppData(wave) + 1);
}

// True is given only for the step from 1 to 0, which tells the caller that it was the last user.
// From 2 the count drops to 1 and the answer is false; an uncounted wave also gives false and so
// is not destroyed on this answer.
bool DecrementSoundUseCount(WaveHandle wave) {
    CSoundBackend *backend = GetSoundBackend();
    if (!wave || !backend) {
        return false;
    }
    const std::uintptr_t count = backend->GetWaveAppData(wave);
    // A wave nobody counted stays at 0 rather than wrapping to a huge count.
    if (count == 0) {
        return false;
    }
    backend->SetWaveAppData(wave, count - 1);
    return count == 1;
}

int GetSoundUseCount(WaveHandle wave) {
    CSoundBackend *backend = GetSoundBackend();
    return wave && backend ? static_cast<int>(backend->GetWaveAppData(wave)) : 0;
}

CMorvaneSound::CMorvaneSound() : m_Serial(++g_LastSoundSerial) {}

CK3dEntity *CMorvaneSound::GetEntity() const {
    return m_Entity.Get();
}

CMorvaneSound::~CMorvaneSound() {
    // A fade-out cannot finish once the sound is gone: stop it now, so that no
    // buffer is left playing without an owner.
    StopNow();
    if (m_WaveSound) {
        ApplyGain();
    }
    // StopNow returns early without a back end or a wave, so the buffer and the state are cleared
    // here as well.
    m_Buffer.reset();
    m_RelativePosition = {};
    m_Entity.Clear();
    m_Playing = m_FadingIn = m_FadingOut = m_Paused = false;
    m_FadeElapsed = 0.0f;
    m_PausedPosition = 0;
    m_LastCursor = 0;
    // The holder's pointer is emptied, so that it does not go on pointing at a destroyed sound.
    if (m_OwnerSlot) {
        *m_OwnerSlot = nullptr;
    }
    CSoundBackend *backend = GetSoundBackend();
    if (m_WaveSound && backend && backend->GetWaveName(m_WaveSound) != kSilenceWave) {
        // Another sound may still play the same wave: it is destroyed only
        // with its last user.
        const bool unused = DecrementSoundUseCount(m_WaveSound);
        if (m_DestroyWaveOnDelete && unused) {
            backend->SetWaveName(m_WaveSound, kDeletedWaveName);
            backend->DestroyWave(m_WaveSound);
        }
    }
    m_WaveSound = {};
}

// Each early return leaves the wave unbound, and Play, Stop and Pause then do nothing. The use
// count taken here is given back once, by the destructor, so Init is meant to run once per sound.
void CMorvaneSound::Init(WaveHandle wave, const SoundOptions &options) {
    if (!g_NemoContext) {
        Assert("CMorvaneSound::Init : g_NemoContext is invalid. Have you forgotten MorvaneBoot?");
        return;
    }
    if (!wave) {
        Assert("CMorvaneSound::Init : in_WaveSound is NULL.");
        return;
    }
    CSoundBackend *backend = GetSoundBackend();
    if (!backend) {
        Assert("CMorvaneSound::Init : there is no sound back end; the sound stays unbound.");
        return;
    }
    m_WaveSound = wave;
    IncrementSoundUseCount(wave);
    m_FadeInTime = options.fadeInMs;
    m_FadeOutTime = options.fadeOutMs;
    m_Loop = options.loop;
    m_OwnBuffer = options.ownBuffer;
    m_Entity = options.entity;
    m_MeasureLevel = options.measureLevel;
    m_Pausable = options.pausable;

    const std::string name = backend->GetWaveName(wave);
    // The entity decides the kind of wave: with one it becomes a point wave, without one a
    // background wave. A mismatch is reported and converted all the same.
    if (options.entity) {
        if (backend->GetWaveType(wave) != kWaveTypePoint) {
            Assert("Sound: Performance warning: the sound '%s' was 2D but is converted to 3D here!",
                   name.c_str());
        }
        backend->SetWaveType(wave, kWaveTypePoint);
    } else {
        if (backend->GetWaveType(wave) != kWaveTypeBackground) {
            Assert("Sound: Performance warning: the sound '%s' was 3D but is converted to 2D here!",
                   name.c_str());
        }
        backend->SetWaveType(wave, kWaveTypeBackground);
    }
    backend->SetWaveLoopMode(wave, options.loop);
}

float CMorvaneSound::GetEffectiveGain() const {
    const float option = m_IsMusic ? g_GameOptions.GetMusicGain() : g_GameOptions.GetSoundGain();
    return m_Gain * option;
}

void CMorvaneSound::ApplyGain() {
    ApplyGain(m_Gain);
}

// Takes the gain as an argument so that a fade can pass a scaled value while m_Gain keeps the
// level to return to. A gain of 0.5 under an option of 0.8 gives 0.4. A private buffer gets its
// own volume, converted to the buffer's scale; otherwise the gain is set on the wave itself.
void CMorvaneSound::ApplyGain(float gain) {
    const float option = m_IsMusic ? g_GameOptions.GetMusicGain() : g_GameOptions.GetSoundGain();
    const float g = gain * option;
    if (m_OwnBuffer) {
        if (m_Buffer) {
            m_Buffer->SetVolume(GainToBufferVolume(g));
        }
        return;
    }
    CSoundBackend *backend = GetSoundBackend();
    if (backend && m_WaveSound) {
        backend->SetWaveGain(m_WaveSound, g);
    }
}

void CMorvaneSound::SetBuffer3dPosition() {
    if (m_Buffer && m_Buffer->Has3d()) {
        m_Buffer->Set3dPosition(m_RelativePosition);
    }
}

// A sound already playing is left alone, not restarted; Stop it or wait for its end first.
void CMorvaneSound::Play() {
    CSoundBackend *backend = GetSoundBackend();
    if (m_Playing || !backend || !m_WaveSound) {
        return;
    }
    backend->RewindWave(m_WaveSound);
    m_LastCursor = 0;
    CK3dEntity *entity = m_Entity.Get();
    if (entity) {
        backend->PositionWave(m_WaveSound, entity);
    }
    if (m_OwnBuffer) {
        // On failure the sound stays marked as not playing, so a later Play tries again.
        m_Buffer = backend->DuplicateSource(m_WaveSound);
        if (!m_Buffer) {
            DebugLog("CMorvaneSound::Play: Warning, cannot instanciate the sound '%s'\n",
                     backend->GetWaveName(m_WaveSound).c_str());
            return;
        }
        // The wave's own rate: undoes the pitch of an earlier play.
        m_Buffer->SetFrequency(static_cast<std::uint32_t>(backend->GetWaveFormat(m_WaveSound).sampleRate));
        if (m_Buffer->Has3d()) {
            m_Buffer->Set3dHeadRelative();
        }
        if (entity) {
            if (!backend->GetCameraRelativePosition(entity, m_RelativePosition)) {
                // With no camera to measure from, the sound is put very far off until Update
                // obtains a real position.
                m_RelativePosition = {9999999.0f, 9999999.0f, 9999999.0f};
            }
        }
        // The position is set before playback starts, so that the first samples are not heard from
        // a stale place.
        SetBuffer3dPosition();
        backend->PlayBuffer(*m_Buffer, m_Loop);
    } else {
        backend->PlayWave(m_WaveSound, 0.0f, 1.0f);
    }
    m_Playing = true;
    m_Paused = false;
    if (m_FadeInTime > 0.0f) {
        m_FadingIn = true;
    }
    ApplyGain();
    m_FadeElapsed = 0.0f;
}

void CMorvaneSound::ReleaseBuffer() {
    m_Buffer.reset();
}

// Looks at the source rather than at a timer, so a looping sound goes on until it is stopped. For
// a shared wave, a missing source counts as ended. The last ApplyGain gives the wave back its full
// gain in case it ended during a fade.
void CMorvaneSound::CheckEnd() {
    CSoundBackend *backend = GetSoundBackend();
    if (!m_WaveSound || !backend) {
        m_Playing = m_FadingIn = m_FadingOut = false;
        return;
    }
    // A paused sound keeps its place until Resume; its stopped buffer is not
    // an ending.
    if (m_Paused) {
        return;
    }
    if (m_OwnBuffer) {
        if (!m_Buffer || m_Buffer->IsPlaying()) {
            return;
        }
        ReleaseBuffer();
    } else {
        CSoundBuffer *source = backend->GetWaveSource(m_WaveSound);
        if (source && source->IsPlaying()) {
            return;
        }
    }
    m_Playing = m_FadingIn = m_FadingOut = false;
    ApplyGain();
}

// Sets the gain for the time elapsed so far, then adds the frame. With a 100 ms fade and 40 ms
// frames the factors are 0, 0.4 and 0.8; the next call finds 120, holds it to 100 and ends at
// exactly 1. The division is sound because Play starts a fade only for a time above 0.
void CMorvaneSound::UpdateFadeIn(float frameMs) {
    if (!m_FadingIn) {
        return;
    }
    if (m_FadeElapsed > m_FadeInTime) {
        m_FadingIn = false;
        m_FadeElapsed = m_FadeInTime;
    }
    ApplyGain(m_FadeElapsed / m_FadeInTime * m_Gain);
    if (m_FadingIn) {
        m_FadeElapsed += frameMs;
    } else {
        m_FadeElapsed = 0.0f;
    }
}

// The mirror image of the fade-in: at 50 of 200 ms a gain of 0.5 gives 0.5 - 0.125 = 0.375. The
// call that passes the end sets 0 and then stops the sound for good.
void CMorvaneSound::UpdateFadeOut(float frameMs) {
    if (!m_FadingOut) {
        return;
    }
    if (m_FadeElapsed > m_FadeOutTime) {
        m_FadingOut = false;
        m_FadeElapsed = m_FadeOutTime;
    }
    ApplyGain(m_Gain - m_Gain * m_FadeElapsed / m_FadeOutTime);
    if (m_FadingOut) {
        m_FadeElapsed += frameMs;
    } else {
        m_FadeElapsed = 0.0f;
        StopNow();
    }
}

bool CMorvaneSound::Update() {
    CSoundBackend *backend = GetSoundBackend();
    const float frameMs = backend ? backend->GetLastFrameMs() : 0.0f;
    // The end is checked first, so a sound that has run out has no fade left to advance. The level
    // comes after the fades, since a finished fade-out stops the sound and the level must then be
    // 0.
    CheckEnd();
    UpdateFadeIn(frameMs);
    UpdateFadeOut(frameMs);
    const float level = m_MeasureLevel ? MeasureLevel(frameMs) : 0.0f;
    if (m_OwnBuffer && backend) {
        // Without a camera the last known position stays.
        SoundVector position;
        CK3dEntity *entity = m_Entity.Get();
        if (entity && backend->GetCameraRelativePosition(entity, position)) {
            m_RelativePosition = position;
        }
        SetBuffer3dPosition();
    }
    m_Level = level;
    return m_Playing;
}

// Measures the part of the buffer between the last cursor and the present one. Any failure gives 0
// for this frame, and m_SmoothedLevel is then left as it was.
float CMorvaneSound::MeasureLevel(float frameMs) {
    CSoundBackend *backend = GetSoundBackend();
    if (!m_Playing || !backend) {
        return 0.0f;
    }
    CSoundBuffer *source =
        m_OwnBuffer ? m_Buffer.get() : (m_WaveSound ? backend->GetWaveSource(m_WaveSound) : nullptr);
    if (!source) {
        return 0.0f;
    }
    const std::uint32_t frequency = source->GetFrequency();
    const std::uint32_t cursor = source->GetCurrentPosition();
    const std::uint32_t previous = m_LastCursor;
    // Stored before the later exits, so that a frame that cannot be measured does not widen the
    // next window.
    m_LastCursor = cursor;
    const std::uint32_t size = source->GetSize();
    if (size == 0) {
        return 0.0f;
    }
    const LevelWindow window = MeasureLevelWindow(cursor, previous, frequency, size);
    if (window.length == 0) {
        return 0.0f;
    }
    const std::span<const std::byte> bytes = source->Lock(window.offset, window.length);
    if (bytes.empty()) {
        return 0.0f;
    }
    // Too few bytes to measure, but the lock was granted and has to be released.
    if (bytes.size() < 10) {
        source->Unlock();
        return 0.0f;
    }
    const std::uint64_t sum = LevelSampleSum(bytes);
    // A buffer that cannot be unlocked measured nothing trustworthy.
    if (!source->Unlock()) {
        return 0.0f;
    }
    return SmoothLevel(RawLevel(sum, frequency, frameMs), frameMs, m_SmoothedLevel);
}

void CMorvaneSound::StopNow() {
    CSoundBackend *backend = GetSoundBackend();
    if (!backend || !m_WaveSound) {
        return;
    }
    if (m_OwnBuffer) {
        if (m_Buffer) {
            m_Buffer->Stop();
            ReleaseBuffer();
        }
    } else {
        backend->StopWaveSource(m_WaveSound);
    }
    // The fade may have left the wave at gain 0, so the full gain is restored for its next use.
    // This comes after the stop, or the sound would jump back to full volume for a moment.
    ApplyGain();
    m_Playing = m_FadingIn = m_FadingOut = m_Paused = false;
}

// With a fade-out time the sound keeps playing and Update stops it when the fade ends. Both fades
// share m_FadeElapsed, so the fade-in is switched off and the clock set back to 0.
void CMorvaneSound::Stop() {
    if (!GetSoundBackend() || !m_WaveSound) {
        return;
    }
    if (m_FadeOutTime > 0.0f) {
        m_FadingOut = true;
        m_FadingIn = false;
        m_FadeElapsed = 0.0f;
        return;
    }
    StopNow();
}

void CMorvaneSound::Pause() {
    CSoundBackend *backend = GetSoundBackend();
    if (!backend || !m_WaveSound || !m_Pausable) {
        return;
    }
    // For a shared wave only the position is noted here; a private buffer is stopped as well.
    if (!m_OwnBuffer) {
        m_PausedPosition = backend->GetWavePlayPosition(m_WaveSound);
    } else if (m_Buffer) {
        m_PausedPosition = m_Buffer->GetCurrentPosition();
        m_Buffer->Stop();
    }
    // A sound that was not playing is not marked paused, as CheckEnd leaves paused sounds alone.
    m_Paused = m_Playing;
}

void CMorvaneSound::Resume() {
    CSoundBackend *backend = GetSoundBackend();
    if (!backend) {
        return;
    }
    // The back end is told even when this sound cannot be paused or has no wave.
    backend->NotifyPlay();
    if (!m_WaveSound || !m_Pausable) {
        return;
    }
    m_Paused = false;
    if (!m_OwnBuffer) {
        if (backend->IsWavePaused(m_WaveSound)) {
            backend->RestartWaveSourceAt(m_WaveSound, m_PausedPosition);
        }
        return;
    }
    if (!m_Buffer || m_Buffer->IsPlaying()) {
        return;
    }
    // The position goes in before Play, so that the buffer continues where Pause stopped it.
    m_Buffer->SetCurrentPosition(m_PausedPosition);
    m_Buffer->Play(m_Loop);
    ApplyGain();
}

void CMorvaneSound::Rewind() {
    if (m_OwnBuffer && m_Playing && m_Buffer) {
        m_Buffer->SetCurrentPosition(0);
    }
}

// During a fade the next Update replaces this volume with the faded share of the new gain.
void CMorvaneSound::SetGain(float gain) {
    m_Gain = gain;
    ApplyGain();
}

// For a private buffer the factor multiplies its current rate: 22050 at factor 2 becomes 44100.
// Zero, negative and NaN results become 0, and larger ones are capped, because converting an
// out-of-range double to an integer is undefined. A shared wave passes the factor on unchanged.
void CMorvaneSound::SetPitch(float factor) {
    CSoundBackend *backend = GetSoundBackend();
    if (!m_OwnBuffer) {
        if (backend && m_WaveSound) {
            backend->SetWavePitch(m_WaveSound, factor);
        }
        return;
    }
    if (m_Buffer) {
        // Script tables give any pitch: the rate is held to what a buffer
        // takes before it becomes an integer.
        const double frequency = static_cast<double>(m_Buffer->GetFrequency()) * factor;
        constexpr double kMaxFrequency = std::numeric_limits<std::uint32_t>::max();
        m_Buffer->SetFrequency(
            frequency > 0.0 ? static_cast<std::uint32_t>(std::min(frequency, kMaxFrequency)) : 0u);
    }
}

// In milliseconds; 0 also stands for an unbound sound.
float CMorvaneSound::GetLength() const {
    CSoundBackend *backend = GetSoundBackend();
    return backend && m_WaveSound ? backend->GetWaveLengthMs(m_WaveSound) : 0.0f;
}
