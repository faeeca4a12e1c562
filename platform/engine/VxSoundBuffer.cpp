/*
 * Keeps the playback state of one sound: its shared sample data, the play position, rate, volume,
 * pan and the settings for placing it in space. The position is held in sample frames as a double,
 * while callers seek, query and lock in bytes, so the block alignment converts between the two.
 * Time moves on either through Advance, which computes the position from elapsed milliseconds, or
 * through FollowDevice, which takes it from outside. Nothing here mixes or outputs sound.
 */
#include "engine/VxSoundBuffer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Counts from 1, so 0 is never handed out first; the atomic increment keeps numbers distinct when
// buffers are made on several threads.
std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

} // namespace

void VxSound3DBuffer::GetPosition(float &x, float &y, float &z) const {
    x = m_Position[0];
    y = m_Position[1];
    z = m_Position[2];
}

void VxSound3DBuffer::SetPosition(float x, float y, float z) {
    m_Position[0] = x;
    m_Position[1] = y;
    m_Position[2] = z;
}

void VxSound3DBuffer::GetConeOrientation(float &x, float &y, float &z) const {
    x = m_Cone[0];
    y = m_Cone[1];
    z = m_Cone[2];
}

void VxSound3DBuffer::SetConeOrientation(float x, float y, float z) {
    m_Cone[0] = x;
    m_Cone[1] = y;
    m_Cone[2] = z;
}

void VxSound3DBuffer::GetConeAngles(std::uint32_t &inside, std::uint32_t &outside) const {
    inside = m_ConeInside;
    outside = m_ConeOutside;
}

// The outside angle is never left smaller than the inside one: (90, 45) is stored as 90 and 90,
// and (400, 90) as 360 and 360.
void VxSound3DBuffer::SetConeAngles(std::uint32_t inside, std::uint32_t outside) {
    m_ConeInside = std::min<std::uint32_t>(inside, 360);
    m_ConeOutside = std::max(m_ConeInside, std::min<std::uint32_t>(outside, 360));
}

void VxSound3DBuffer::SetConeOutsideVolume(long volume) {
    m_ConeOutsideVolume = std::clamp(volume, kSoundVolumeMin, kSoundVolumeMax);
}

void VxSound3DBuffer::GetMinMaxDistance(float &minimum, float &maximum) const {
    minimum = m_MinDistance;
    maximum = m_MaxDistance;
}

void VxSound3DBuffer::SetMinMaxDistance(float minimum, float maximum) {
    m_MinDistance = minimum;
    m_MaxDistance = maximum;
}

VxSoundBuffer::VxSoundBuffer() : VxSoundBuffer(std::make_shared<VxSoundData>()) {}

// Null data is replaced by an empty sound, so the other methods can use m_Data without a check.
// The rate is read from m_Data because the parameter has been moved from by then.
VxSoundBuffer::VxSoundBuffer(std::shared_ptr<const VxSoundData> data)
    : m_Data(data ? std::move(data) : std::make_shared<VxSoundData>()), m_Serial(NextSerial()) {
    m_Frequency = m_Data->sampleRate > 0 ? static_cast<std::uint32_t>(m_Data->sampleRate) : 22050u;
}

std::uint32_t VxSoundBuffer::GetStatus() const {
    std::uint32_t status = 0;
    if (m_Playing) {
        status |= kSoundBufferPlaying;
        if (m_Looping)
            status |= kSoundBufferLooping;
    }
    return status;
}

std::uint32_t VxSoundBuffer::GetBufferBytes() const {
    return static_cast<std::uint32_t>(m_Data->Bytes());
}

VxSoundBufferCaps VxSoundBuffer::GetCaps() const {
    return {GetBufferBytes()};
}

void VxSoundBuffer::GetCurrentPosition(std::uint32_t *play, std::uint32_t *write) const {
    // The cast drops the fraction of a frame, so the result falls on a block boundary: frame 10.7
    // with 4-byte blocks gives 40.
    const std::uint32_t bytes =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_Frame) * std::max(1, m_Data->BlockAlign()));
    if (play)
        *play = bytes;
    if (write)
        *write = bytes;
}

// The end of the buffer itself is accepted. Offsets inside a block round down: byte 10 with 4-byte
// blocks becomes frame 2.
bool VxSoundBuffer::SetCurrentPosition(std::uint32_t bytes) {
    if (bytes > GetBufferBytes())
        return false;
    const int align = std::max(1, m_Data->BlockAlign());
    m_Frame = static_cast<double>(bytes / static_cast<std::uint32_t>(align));
    ++m_Epoch;
    return true;
}

void VxSoundBuffer::SetFrequency(std::uint32_t frequency) {
    // Zero means the sound's own rate, or 22050 when the data has none.
    if (frequency == 0)
        frequency = m_Data->sampleRate > 0 ? static_cast<std::uint32_t>(m_Data->sampleRate) : 22050u;
    m_Frequency = std::clamp<std::uint32_t>(frequency, 100, 200000);
}

void VxSoundBuffer::SetVolume(long hundredthsOfDecibel) {
    m_Volume = std::clamp(hundredthsOfDecibel, kSoundVolumeMin, kSoundVolumeMax);
}

void VxSoundBuffer::SetPan(long pan) {
    m_Pan = std::clamp(pan, -10000L, 10000L);
}

// Starts from the current position without rewinding. On a buffer already playing, only the
// looping flag changes and the epoch stays.
void VxSoundBuffer::Play(std::uint32_t flags) {
    m_Looping = (flags & kSoundPlayLooping) != 0;
    if (!m_Playing)
        ++m_Epoch;
    m_Playing = true;
    // A buffer without any sample has nothing to play: it is over at once.
    if (m_Data->Frames() == 0) {
        m_Playing = false;
        m_Frame = 0;
    }
}

void VxSoundBuffer::Stop() {
    if (m_Playing)
        ++m_Epoch;
    m_Playing = false;
}

// Leaves the epoch alone, unlike Play, Stop and SetCurrentPosition, so following the device does
// not count as a caller's change.
void VxSoundBuffer::FollowDevice(double frame, bool playing) {
    const double frames = static_cast<double>(m_Data->Frames());
    m_Playing = playing && frames > 0;
    m_Frame = m_Playing ? std::clamp(frame, 0.0, frames) : 0.0;
}

// Hands out pointers straight into the shared samples, in two parts when the range wraps past the
// end. With 100 bytes, offset 80 and length 50, the first part is 20 bytes from 80 and the second
// 30 bytes from the start.
bool VxSoundBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, const void **first,
                         std::uint32_t *firstBytes, const void **second, std::uint32_t *secondBytes,
                         std::uint32_t flags) const {
    auto clear = [&] {
        if (first)
            *first = nullptr;
        if (firstBytes)
            *firstBytes = 0;
        if (second)
            *second = nullptr;
        if (secondBytes)
            *secondBytes = 0;
    };
    clear();
    const std::uint32_t size = GetBufferBytes();
    if (flags & kSoundLockFromWriteCursor)
        GetCurrentPosition(nullptr, &offset);
    // Only the length is replaced; a non-zero offset still splits the buffer in two.
    if (flags & kSoundLockEntireBuffer)
        bytes = size;
    // Lengths are checked without overflow: bytes may not exceed the buffer and
    // the start must lie inside it.
    if (!first || !firstBytes || bytes == 0 || bytes > size || offset >= size)
        return false;
    const auto *pcm = reinterpret_cast<const std::uint8_t *>(m_Data->samples.data());
    const std::uint32_t head = std::min(bytes, size - offset);
    *first = pcm + offset;
    *firstBytes = head;
    if (head < bytes) {
        if (!second || !secondBytes) {
            // The first part is already filled in here, so it is reset to leave no half result.
            clear();
            return false;
        }
        *second = pcm;
        *secondBytes = bytes - head;
    }
    return true;
}

bool VxSoundBuffer::Unlock(const void *first, std::uint32_t, const void *, std::uint32_t) const {
    return first != nullptr;
}

// The copy shares the samples but gets its own serial from the constructor; position and playing
// state are not carried over.
std::unique_ptr<VxSoundBuffer> VxSoundBuffer::Duplicate() const {
    auto copy = std::make_unique<VxSoundBuffer>(m_Data);
    copy->m_Frequency = m_Frequency;
    copy->m_Volume = m_Volume;
    copy->m_Pan = m_Pan;
    copy->m_3D = m_3D;
    return copy;
}

void VxSoundBuffer::Advance(float ms) {
    // The negated comparison also turns away NaN.
    if (!m_Playing || !(ms > 0.0f))
        return;
    const double frames = static_cast<double>(m_Data->Frames());
    if (frames <= 0) {
        m_Playing = false;
        return;
    }
    // For example, 10 ms at 44100 adds 441 frames.
    m_Frame += static_cast<double>(ms) * m_Frequency / 1000.0;
    if (m_Frame < frames)
        return;
    if (m_Looping) {
        // Keeps the overshoot, even across several loops: 2300 in a sound of 1000 frames becomes
        // 300.
        m_Frame = std::fmod(m_Frame, frames);
    } else {
        // Played to its end: stopped, and ready to play again from the start.
        m_Playing = false;
        m_Frame = 0;
    }
}
