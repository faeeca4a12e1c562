/*
 * Implements a wave sound as a layer of settings over one VxSoundBuffer. Both Create methods build
 * new sample data, swap in a new buffer and put pitch and volume on it again. Gain and fade are
 * separate factors that ApplyVolume multiplies and turns into the buffer's logarithmic volume.
 * Play and Stop only set a fade up; Update moves it on each frame and carries out the stop that a
 * fade-out has put off. Positions are converted between milliseconds and bytes in whole frames.
 */
#include "engine/CKSound.h"

#include "engine/CK3dEntity.h"
#include "engine/CKClass.h"
#include "engine/CKContext.h"
#include "engine/CKPathManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

CK_REGISTER_ABSTRACT_CLASS(CKSound, CKCID_SOUND, CKCID_BEOBJECT, "Sound");
CK_REGISTER_CLASS(CKWaveSound, CKCID_WAVESOUND, CKCID_SOUND, "Wave Sound");

long CKGainToVolume(float gain) {
    // Written as a negated test so that NaN is caught along with zero and negative gains, before
    // the logarithm.
    if (!(gain > 0.0f))
        return kSoundVolumeMin;
    // A gain of 0.5 gives 2000 x -0.30103, rounded to -602; 0.1 gives -2000.
    const double value = 2000.0 * std::log10(static_cast<double>(gain));
    return std::clamp(std::lround(value), kSoundVolumeMin, kSoundVolumeMax);
}

CKWaveSound::CKWaveSound(CKContext *context)
    : CKSound(context), m_Source(std::make_unique<VxSoundBuffer>()) {}

CKWaveSound::~CKWaveSound() = default;

CKERROR CKWaveSound::Create(bool streaming, std::string_view fileName) {
    m_Streamed = streaming;
    m_FileName.assign(fileName);
    m_Paused = false;
    std::shared_ptr<const VxSoundData> data;
    // The result follows how far loading got: not found until bytes are read, invalid until they
    // decode, then CK_OK.
    CKERROR result = CKERR_NOTFOUND;
    if (CKPathManager *paths = m_Context->GetPathManager())
        if (auto bytes = paths->ReadFile(fileName, CK_SOUND_PATH)) {
            result = CKERR_INVALIDFILE;
            if (auto sound = VxDecodeSound(*bytes)) {
                data = std::make_shared<VxSoundData>(std::move(*sound));
                result = CK_OK;
            }
        }
    if (result != CK_OK)
        data = std::make_shared<VxSoundData>();
    // Keep the 3D settings across the new source.
    const VxSound3DBuffer settings = *m_Source->Get3DBuffer();
    // The old buffer is destroyed here, so a pointer taken earlier from GetSource no longer holds.
    m_Source = std::make_unique<VxSoundBuffer>(std::move(data));
    *m_Source->Get3DBuffer() = settings;
    // The frequency is the pitch times the data's own rate, so it has to be worked out again for
    // the new data.
    SetPitch(m_Pitch);
    ApplyVolume();
    return result;
}

CKERROR CKWaveSound::Create(int type, const CKWaveFormat &format, std::span<const std::byte> pcm) {
    constexpr int kMaxChannels = 8;
    // All checks come before the first change to a member, which is what leaves the sound as it
    // was on an error.
    if (format.bitsPerSample != 16 || format.sampleRate <= 0 || format.channels <= 0 ||
        format.channels > kMaxChannels)
        return CKERR_INVALIDPARAMETER;
    // A frame is one sample for each channel: stereo takes 4 bytes, so 10 bytes of PCM are refused
    // and 12 make 3 frames.
    const std::size_t frameBytes = static_cast<std::size_t>(format.channels) * sizeof(std::int16_t);
    if (pcm.size() % frameBytes != 0 || pcm.size() / frameBytes > static_cast<std::size_t>(kVxMaxSoundFrames))
        return CKERR_INVALIDPARAMETER;
    auto data = std::make_shared<VxSoundData>();
    data->sampleRate = format.sampleRate;
    data->channels = format.channels;
    data->samples.resize(pcm.size() / sizeof(std::int16_t));
    // Empty PCM is accepted and gives a sound without frames; the test keeps a possibly null
    // pointer away from memcpy.
    if (!pcm.empty())
        std::memcpy(data->samples.data(), pcm.data(), pcm.size());
    m_Streamed = false;
    m_FileName.clear();
    m_Paused = false;
    SetType(type);
    const VxSound3DBuffer settings = *m_Source->Get3DBuffer();
    m_Source = std::make_unique<VxSoundBuffer>(std::move(data));
    *m_Source->Get3DBuffer() = settings;
    SetPitch(m_Pitch);
    ApplyVolume();
    return CK_OK;
}

float CKWaveSound::GetSoundLength() const {
    const VxSoundData *data = m_Source->GetData();
    return data ? data->LengthMs() : 0.0f;
}

void CKWaveSound::GetSoundFormat(CKWaveFormat &format) const {
    const VxSoundData *data = m_Source->GetData();
    format = {};
    if (!data)
        return;
    format.sampleRate = data->sampleRate;
    format.channels = data->channels;
    format.bitsPerSample = 16;
    format.blockAlign = data->BlockAlign();
    format.bytesPerSecond = data->sampleRate * data->BlockAlign();
}

// Any value other than the point type becomes background, so m_Type holds one of the two.
void CKWaveSound::SetType(int type) {
    m_Type = type == kWaveSoundPoint ? kWaveSoundPoint : kWaveSoundBackground;
}

void CKWaveSound::SetGain(float gain) {
    // NaN would pass through the clamp unchanged, so a gain that is not finite becomes 0 first.
    m_Gain = std::clamp(std::isfinite(gain) ? gain : 0.0f, 0.0f, 1.0f);
    ApplyVolume();
}

void CKWaveSound::SetPitch(float pitch) {
    // A pitch that is zero, negative or not finite falls back to 1, and GetPitch then reports 1.
    if (!(pitch > 0.0f) || !std::isfinite(pitch))
        pitch = 1.0f;
    m_Pitch = pitch;
    const VxSoundData *data = m_Source->GetData();
    // 22050 stands in when the data has no usable rate. With a rate of 22050, a pitch of 1.5 sets
    // 33075.
    const double rate = data && data->sampleRate > 0 ? data->sampleRate : 22050;
    // A huge pitch must not overflow the integer rate; the buffer holds the
    // rate to its own range anyway.
    constexpr double kMaxFrequency = std::numeric_limits<std::uint32_t>::max();
    m_Source->SetFrequency(static_cast<std::uint32_t>(std::min(rate * pitch, kMaxFrequency)));
}

void CKWaveSound::SetPan(float pan) {
    m_Pan = std::clamp(std::isfinite(pan) ? pan : 0.0f, -1.0f, 1.0f);
    m_Source->SetPan(static_cast<long>(m_Pan * 10000.0f));
}

void CKWaveSound::ApplyVolume() {
    // A gain of 0.5 halfway through a fade-in to 1 multiplies to 0.25, which is a volume of -1204.
    m_Source->SetVolume(CKGainToVolume(m_Gain * m_Fade));
}

// Cancels a fade-out still under way, with its pending stop. The position is not touched, which
// lets a paused sound go on from where it was.
void CKWaveSound::Play(float fadeIn, float finalGain) {
    m_Paused = false;
    m_StopAfterFade = false;
    const float target = std::clamp(std::isfinite(finalGain) ? finalGain : 1.0f, 0.0f, 1.0f);
    if (fadeIn > 0.0f) {
        m_FadeFrom = 0.0f;
        m_FadeTo = target;
        m_FadeTime = fadeIn;
        m_FadeElapsed = 0.0f;
        m_Fade = 0.0f;
    } else {
        m_Fade = m_FadeFrom = m_FadeTo = target;
        m_FadeTime = 0.0f;
    }
    // Set before the buffer starts, or a fade-in would begin at the previous volume.
    ApplyVolume();
    m_Source->Play(m_Loop ? kSoundPlayLooping : 0);
}

void CKWaveSound::Stop(float fadeOut) {
    m_Paused = false;
    if (fadeOut > 0.0f && m_Source->IsPlaying()) {
        // Starting from the present factor avoids a jump when a fade-in is cut short. The buffer
        // plays on after this return, and Update stops and rewinds it when the fade ends.
        m_FadeFrom = m_Fade;
        m_FadeTo = 0.0f;
        m_FadeTime = fadeOut;
        m_FadeElapsed = 0.0f;
        m_StopAfterFade = true;
        return;
    }
    m_StopAfterFade = false;
    m_Source->Stop();
    m_Source->SetCurrentPosition(0);
}

void CKWaveSound::Pause() {
    if (!m_Source->IsPlaying())
        return;
    // Stops the buffer without rewinding it, unlike Stop. A running fade waits too, since Update
    // moves it only while the buffer plays.
    m_Source->Stop();
    m_Paused = true;
}

void CKWaveSound::Resume() {
    if (!m_Paused)
        return;
    m_Paused = false;
    m_Source->Play(m_Loop ? kSoundPlayLooping : 0);
}

void CKWaveSound::Rewind() {
    m_Source->SetCurrentPosition(0);
}

bool CKWaveSound::IsPlaying() const {
    return m_Source->IsPlaying();
}

int CKWaveSound::GetPlayPosition() const {
    const VxSoundData *data = m_Source->GetData();
    if (!data || data->sampleRate <= 0 || data->BlockAlign() <= 0)
        return 0;
    std::uint32_t bytes = 0;
    m_Source->GetCurrentPosition(&bytes, nullptr);
    // At 44100 Hz with 4-byte frames, 176400 bytes are 44100 frames, or 1000 ms. The count is 64
    // bits wide because frames x 1000 would overflow 32 bits after about 97 seconds at that rate.
    const std::uint64_t frames = bytes / static_cast<std::uint32_t>(data->BlockAlign());
    return static_cast<int>(frames * 1000 / static_cast<std::uint64_t>(data->sampleRate));
}

void CKWaveSound::SetPlayPosition(int ms) {
    const VxSoundData *data = m_Source->GetData();
    if (!data || data->sampleRate <= 0 || ms < 0)
        return;
    // Rounded down to a whole frame before the conversion to bytes, so the cursor never lands
    // inside one: 250 ms at 22050 Hz is 5512 frames, or 11024 bytes with 2-byte frames. A position
    // beyond the end is ignored, not clamped.
    const std::uint64_t frames =
        static_cast<std::uint64_t>(ms) * static_cast<std::uint64_t>(data->sampleRate) / 1000;
    const std::uint64_t bytes = frames * static_cast<std::uint64_t>(data->BlockAlign());
    if (bytes <= m_Source->GetBufferBytes())
        m_Source->SetCurrentPosition(static_cast<std::uint32_t>(bytes));
}

void CKWaveSound::PositionSound(CK3dEntity *entity, const VxVector *position, const VxVector *direction,
                                bool) {
    // Kept as an ID and looked up in GetAttachedEntity. A null entity detaches the sound, while a
    // null position or direction keeps the earlier value.
    m_Entity = entity ? entity->GetID() : 0;
    if (position)
        m_Offset = *position;
    if (direction)
        m_Direction = *direction;
}

CK3dEntity *CKWaveSound::GetAttachedEntity() const {
    return CKCast<CK3dEntity>(m_Context->GetObject(m_Entity), CKCID_3DENTITY);
}

void CKWaveSound::GetSoundPosition(VxVector *position, VxVector *direction) const {
    if (position)
        *position = m_Offset;
    if (direction)
        *direction = m_Direction;
}

void CKWaveSound::SetMinMaxDistance(float minimum, float maximum, bool) {
    // The distances live in the source's 3D buffer and not in this class, which is why Create
    // copies those settings across.
    m_Source->Get3DBuffer()->SetMinMaxDistance(minimum, maximum);
}

void CKWaveSound::GetMinMaxDistance(float &minimum, float &maximum) const {
    m_Source->Get3DBuffer()->GetMinMaxDistance(minimum, maximum);
}

void CKWaveSound::Update(float ms, bool moveCursor) {
    if (m_FadeTime > 0.0f && m_Source->IsPlaying()) {
        m_FadeElapsed += ms;
        // Fading from 1 to 0 over 500 ms, 100 ms give t = 0.2 and a factor of 0.8. The cap at 1
        // keeps a long frame from overshooting the target.
        const float t = std::min(1.0f, m_FadeElapsed / m_FadeTime);
        m_Fade = m_FadeFrom + (m_FadeTo - m_FadeFrom) * t;
        if (t >= 1.0f) {
            // Zero marks the fade as finished, so later frames skip this block and the division by
            // it.
            m_FadeTime = 0.0f;
            if (m_StopAfterFade) {
                m_StopAfterFade = false;
                m_Source->Stop();
                m_Source->SetCurrentPosition(0);
            }
        }
        ApplyVolume();
    }
    if (moveCursor)
        m_Source->Advance(ms);
}
