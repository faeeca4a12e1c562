/*
 * Exercises sounds without a device: waves loaded from a temporary folder or made from PCM are
 * played, and their cursors are moved by Manager()->Advance with a given number of milliseconds,
 * or by the context's frames and the process clock. The shared door sound lasts 500 ms at 22050 Hz
 * in 16-bit stereo, and the expected positions and frame counts follow from that. Further tests
 * cover duplicated sources, byte-range locks, decibel conversion, 3D settings, and the atom table
 * that can keep sounds playing through a pause.
 */
#include "engine/CKContext.h"
#include "engine/CKPathManager.h"
#include "engine/CKSound.h"
#include "engine/CKSoundManager.h"
#include "engine/CKTimeManager.h"

#include "os/Atoms.h"
#include "support/Capture.h"
#include "support/MediaFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using testing_support::TempFolder;

std::vector<std::int16_t> Tone(int frames, int channels) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(frames) * channels);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(6000.0 * std::sin(static_cast<double>(i) * 0.1));
    return s;
}

// The folder is declared before the context, so it is destroyed after it and the files exist for
// as long as the context does.
class Sound : public testing::Test {
protected:
    void SetUp() override {
        const auto wav = testing_support::EncodeWav(Tone(11025, 2), 22050, 2); // 500 ms
        const std::string bytes(wav.begin(), wav.end());
        // The tests ask for "door.wav" or "Door.wav" while the file is "Door.WAV", so loading also
        // depends on the path manager ignoring case.
        m_Folder.Write("Sounds/Door.WAV", bytes);
        // Begins like a WAV file but holds no usable format, so it is found and then fails to
        // decode, unlike a missing file.
        m_Folder.Write("Sounds/broken.wav", "RIFF....WAVEfmt nonsense");
        ASSERT_GE(Paths()->AddPath(CK_SOUND_PATH, (m_Folder.Path() / "Sounds").string()), 0);
    }
    CKPathManager *Paths() { return m_Context.GetPathManager(); }
    CKSoundManager *Manager() { return m_Context.GetSoundManager(); }
    // Returns the wave even when its file fails to load, so the tests of silent sounds can go on
    // using it. Pass a result pointer to see the error; without one the failure is not checked
    // here.
    CKWaveSound *NewWave(const char *name, const char *file, CKERROR *result = nullptr) {
        auto *wave = CKCast<CKWaveSound>(m_Context.CreateObject(CKCID_WAVESOUND, name), CKCID_WAVESOUND);
        EXPECT_NE(wave, nullptr);
        const CKERROR r = wave->Create(false, file);
        if (result)
            *result = r;
        return wave;
    }

    TempFolder m_Folder;
    CKContext m_Context;
};

TEST_F(Sound, PlayedSoundEndsAfterItsLength) {
    CKERROR result = -1;
    CKWaveSound *wave = NewWave("door", "door.wav", &result);
    ASSERT_EQ(result, CK_OK);
    EXPECT_FLOAT_EQ(wave->GetSoundLength(), 500.0f);
    CKWaveFormat format;
    wave->GetSoundFormat(format);
    EXPECT_EQ(format.sampleRate, 22050);
    EXPECT_EQ(format.blockAlign, 4);
    wave->Play();
    int frames = 0;
    // The limit of 1000 ends the test with a failed count if the sound never stops.
    while (wave->IsPlaying() && frames < 1000) {
        Manager()->Advance(20.0f);
        ++frames;
    }
    EXPECT_EQ(frames, 25); // 25 frames of 20 ms
    EXPECT_EQ(wave->GetSource()->GetStatus(), 0u);

    // Looping keeps going past the end and wraps the cursor.
    wave->SetLoopMode(true);
    wave->Play();
    // 520 ms into a loop of 500 ms leaves the cursor at 20 ms. The overshoot must be kept, or
    // loops would drift with the frame length.
    Manager()->Advance(520.0f);
    EXPECT_TRUE(wave->IsPlaying());
    EXPECT_EQ(wave->GetSource()->GetStatus(), kSoundBufferPlaying | kSoundBufferLooping);
    EXPECT_EQ(wave->GetPlayPosition(), 20);
}

TEST_F(Sound, PauseKeepsThePositionAndPitchChangesTheRate) {
    CKWaveSound *wave = NewWave("door", "Door.wav");
    wave->Play();
    Manager()->Advance(100.0f);
    wave->Pause();
    EXPECT_TRUE(wave->IsPaused());
    EXPECT_FALSE(wave->IsPlaying());
    // Time passing during the pause must not reach the cursor, or the sound would resume further
    // on than where it was stopped.
    Manager()->Advance(300.0f);
    EXPECT_EQ(wave->GetPlayPosition(), 100);
    wave->Resume();
    wave->SetPitch(2.0f);
    EXPECT_EQ(wave->GetSource()->GetFrequency(), 44100u);
    // 100 ms were already played and 200 ms at twice the rate add 400, exactly the 500 ms of the
    // sound, so reaching the end counts as finished.
    Manager()->Advance(200.0f); // 400 ms of sound at double speed
    EXPECT_FALSE(wave->IsPlaying());

    // The context's pause stops playing waves and its play resumes them.
    wave->SetPitch(1.0f);
    wave->Play();
    m_Context.Play();
    m_Context.Pause();
    EXPECT_FALSE(wave->IsPlaying());
    m_Context.Play();
    EXPECT_TRUE(wave->IsPlaying());
}

TEST_F(Sound, ExtremePitchesKeepTheRateInTheBuffersRange) {
    CKWaveSound *wave = NewWave("door", "Door.wav");
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Pitches too high are capped at 200000 Hz, while infinities, NaN and the negative value fall
    // back to the sound's own 22050 Hz. The range has to be checked before the conversion to an
    // integer, because converting a float that does not fit is undefined in C++. The pitch
    // multiplies the sound's own rate, not the last one set, so earlier cases do not affect later
    // ones.
    const struct {
        float pitch;
        std::uint32_t frequency;
    } cases[] = {{1e30f, 200000u},
                 {static_cast<float>(std::numeric_limits<int>::max()), 200000u},
                 {std::numeric_limits<float>::max(), 200000u},
                 {kInf, 22050u},
                 {-kInf, 22050u},
                 {static_cast<float>(std::numeric_limits<int>::min()), 22050u},
                 {std::numeric_limits<float>::quiet_NaN(), 22050u}};
    for (const auto &c : cases) {
        wave->SetPitch(c.pitch);
        EXPECT_EQ(wave->GetSource()->GetFrequency(), c.frequency) << c.pitch;
    }
}

TEST_F(Sound, MissingOrCorruptFilesGiveSilentSounds) {
    CKERROR missing = CK_OK, corrupt = CK_OK;
    CKWaveSound *a = NewWave("a", "nothing.mp3", &missing);
    CKWaveSound *b = NewWave("b", "broken.wav", &corrupt);
    EXPECT_EQ(missing, CKERR_NOTFOUND);
    EXPECT_EQ(corrupt, CKERR_INVALIDFILE);
    // Both waves still have a source, but one without samples: the length is 0, Play does not
    // start it and Lock refuses.
    for (CKWaveSound *wave : {a, b}) {
        EXPECT_FLOAT_EQ(wave->GetSoundLength(), 0.0f);
        wave->Play();
        EXPECT_FALSE(wave->IsPlaying());
        const void *p1 = nullptr, *p2 = nullptr;
        std::uint32_t n1 = 0, n2 = 0;
        EXPECT_FALSE(wave->GetSource()->Lock(0, 4, &p1, &n1, &p2, &n2));
        Manager()->Advance(20.0f);
    }
}

TEST_F(Sound, FadeInRaisesTheVolume) {
    CKWaveSound *wave = NewWave("door", "door.wav");
    wave->Play(100.0f, 1.0f);
    // The fade starts from silence at once, before any time has passed; otherwise the first frame
    // would be heard at full volume.
    EXPECT_EQ(wave->GetSource()->GetVolume(), kSoundVolumeMin);
    Manager()->Advance(50.0f);
    // The fade is linear in amplitude, not in decibels: halfway the gain is 0.5, and 2000 *
    // log10(0.5) is -602.
    EXPECT_EQ(wave->GetSource()->GetVolume(), -602); // half amplitude
    Manager()->Advance(50.0f);
    EXPECT_EQ(wave->GetSource()->GetVolume(), 0);
    // A stop with a fade keeps the sound playing until the fade is over, then stops it and
    // rewinds. Only 200 ms of the 500 have passed by then, so it is the fade that ends it and not
    // the end of the sound.
    wave->Stop(100.0f);
    Manager()->Advance(50.0f);
    EXPECT_TRUE(wave->IsPlaying());
    Manager()->Advance(50.0f);
    EXPECT_FALSE(wave->IsPlaying());
    EXPECT_EQ(wave->GetPlayPosition(), 0);
}

TEST_F(Sound, DuplicatesPlayOnTheirOwn) {
    CKWaveSound *wave = NewWave("door", "door.wav");
    VxSoundBuffer *copy = Manager()->DuplicateSource(wave->GetSource());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Manager()->DuplicateSource(nullptr), nullptr);
    copy->SetFrequency(static_cast<std::uint32_t>(copy->GetFrequency() * 1.2));
    EXPECT_EQ(copy->GetFrequency(), 26460u);
    EXPECT_EQ(wave->GetSource()->GetFrequency(), 22050u);
    // Volumes are held between kSoundVolumeMin and 0: a buffer can be made quieter than its
    // samples but not louder.
    copy->SetVolume(5);
    EXPECT_EQ(copy->GetVolume(), 0);
    copy->SetVolume(-20000);
    EXPECT_EQ(copy->GetVolume(), kSoundVolumeMin);
    copy->Get3DBuffer()->SetMode(VxSound3DBuffer::kModeHeadRelative);
    copy->Get3DBuffer()->SetPosition(1, 2, 3);
    copy->Play(0);
    Manager()->Advance(100.0f);
    std::uint32_t play = 0, write = 0;
    copy->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 2646u * 4); // 100 ms at 26460 Hz, 4 bytes a frame
    EXPECT_FALSE(wave->IsPlaying());

    // Locking gives the PCM bytes; a range past the end is refused whole.
    const void *p1 = nullptr, *p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    const std::uint32_t size = copy->GetCaps().bufferBytes;
    EXPECT_EQ(size, 11025u * 4);
    // Offset 8 and length 16 lie within the buffer, so the first range covers the whole request.
    ASSERT_TRUE(copy->Lock(8, 16, &p1, &n1, &p2, &n2));
    EXPECT_EQ(n1, 16u);
    EXPECT_EQ(
        std::memcmp(
            p1, reinterpret_cast<const std::uint8_t *>(wave->GetSource()->GetData()->samples.data()) + 8, 16),
        0);
    // A range that starts inside the buffer and runs past its end wraps round: 4 bytes up to the
    // end, then 8 from the beginning. The offset itself must be below the size, which is why the
    // next call is refused.
    ASSERT_TRUE(copy->Lock(size - 4, 12, &p1, &n1, &p2, &n2));
    EXPECT_EQ(n1, 4u);
    EXPECT_EQ(n2, 8u);
    EXPECT_FALSE(copy->Lock(size, 4, &p1, &n1, &p2, &n2));
    EXPECT_FALSE(copy->Lock(0, 0xFFFFFFF0u, &p1, &n1, &p2, &n2));
    // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, so a check on the sum alone would accept this
    // range.
    EXPECT_FALSE(copy->Lock(0xFFFFFFF0u, 0x20, &p1, &n1, &p2, &n2));
    // The pointer was set by the earlier successful lock, so a refused lock must clear it rather
    // than leave the old address behind.
    EXPECT_EQ(p1, nullptr);

    // The copy outlives its wave.
    m_Context.DestroyObject(wave);
    // At 26460 Hz the 11025 frames last about 417 ms, so 500 ms more takes the copy past its end.
    Manager()->Advance(500.0f);
    EXPECT_FALSE(copy->IsPlaying());
    Manager()->ReleaseSource(copy);
    EXPECT_EQ(Manager()->GetDuplicateCount(), 0);
}

// The volume is 2000 * log10(gain), held between kSoundVolumeMin and 0. A gain of 2 would give
// +602 and is cut to 0; 1e-9 would give -18000 and is raised to the minimum, which also serves for
// 0, where the logarithm has no finite value.
TEST(SoundVolume, GainToHundredthsOfDecibel) {
    EXPECT_EQ(CKGainToVolume(1.0f), 0);
    EXPECT_EQ(CKGainToVolume(0.5f), -602);
    EXPECT_EQ(CKGainToVolume(0.1f), -2000);
    EXPECT_EQ(CKGainToVolume(0.0f), kSoundVolumeMin);
    EXPECT_EQ(CKGainToVolume(2.0f), 0);
    EXPECT_EQ(CKGainToVolume(1e-9f), kSoundVolumeMin);
}

} // namespace

namespace {

TEST_F(Sound, WaveMadeFromPcmInMemory) {
    auto *wave = CKCast<CKWaveSound>(m_Context.CreateObject(CKCID_WAVESOUND, "made"), CKCID_WAVESOUND);
    const std::vector<std::int16_t> pcm = Tone(2205, 2); // 100 ms at 22050 Hz
    CKWaveFormat format;
    // Rate and channels are enough here; the other fields keep their defaults, and the block size
    // does not have to be filled in.
    format.sampleRate = 22050;
    format.channels = 2;
    ASSERT_EQ(wave->Create(kWaveSoundPoint, format, std::as_bytes(std::span(pcm))), CK_OK);
    EXPECT_EQ(wave->GetType(), kWaveSoundPoint);
    EXPECT_FLOAT_EQ(wave->GetSoundLength(), 100.0f);
    CKWaveFormat read;
    wave->GetSoundFormat(read);
    EXPECT_EQ(read.sampleRate, 22050);
    EXPECT_EQ(read.channels, 2);
    const void *first = nullptr;
    std::uint32_t firstBytes = 0;
    // With kSoundLockEntireBuffer the offset and length of 0 are not used and the first range is
    // the whole buffer. The second range may then be null, as nothing can wrap.
    ASSERT_TRUE(wave->GetSource()->Lock(0, 0, &first, &firstBytes, nullptr, nullptr, kSoundLockEntireBuffer));
    ASSERT_EQ(firstBytes, pcm.size() * 2);
    EXPECT_EQ(std::memcmp(first, pcm.data(), firstBytes), 0);
    wave->Play();
    Manager()->Advance(100.0f);
    EXPECT_FALSE(wave->IsPlaying());

    // Formats the buffers cannot hold leave the sound as it was.
    struct Case {
        int rate, channels, bits;
        std::size_t bytes;
    };
    // In order: 8-bit samples, a rate of 0, no channels, nine channels, and 6 bytes where a stereo
    // frame needs 4. The nine channels come with 18 bytes, one whole frame, so it is the channel
    // count that gets them refused.
    for (const Case c : {Case{22050, 2, 8, 8}, Case{0, 1, 16, 8}, Case{22050, 0, 16, 8},
                         Case{22050, 9, 16, 18}, Case{22050, 2, 16, 6}}) {
        CKWaveFormat bad;
        bad.sampleRate = c.rate;
        bad.channels = c.channels;
        bad.bitsPerSample = c.bits;
        const std::vector<std::byte> bytes(c.bytes);
        EXPECT_EQ(wave->Create(kWaveSoundBackground, bad, bytes), CKERR_INVALIDPARAMETER)
            << c.rate << " " << c.channels << " " << c.bits << " " << c.bytes;
        // The earlier 100 ms are still there, so the format has to be checked before the old
        // samples are let go.
        EXPECT_FLOAT_EQ(wave->GetSoundLength(), 100.0f);
    }
}

// The context's frame steps the sounds by the time manager's frame time.
TEST_F(Sound, ContextFramesAdvanceSounds) {
    CKWaveSound *wave = NewWave("door", "door.wav");
    ASSERT_NE(m_Context.GetTimeManager(), nullptr);
    m_Context.GetTimeManager()->SetLastDeltaTime(100.0f);
    m_Context.Play();
    wave->Play();
    int frames = 0;
    while (wave->IsPlaying() && frames < 100) {
        m_Context.Process();
        ++frames;
    }
    // 500 ms in steps of 100: each Process call must step the sounds once, as a second step would
    // halve the count.
    EXPECT_EQ(frames, 5);
}

TEST_F(Sound, TheKeepSoundsAtomLeavesSoundsPlayingThroughAPauseStepAtTheClock) {
    testing_support::DrivenClock clock(5000);
    CKWaveSound *wave = NewWave("door", "door.wav");
    m_Context.GetTimeManager()->SetLastDeltaTime(100.0f);
    m_Context.Play();
    wave->Play();
    const std::uint16_t atom = os::AddAtom("DoNotPauseNemoSound");
    ASSERT_NE(atom, 0);
    EXPECT_EQ(os::FindAtom("donotpausenemosound"), atom) << "names compare without regard to case";
    // The atom is looked for at the moment of the pause. Deleting it afterwards does not stop a
    // sound that was left playing.
    m_Context.Pause();
    EXPECT_EQ(os::DeleteAtom(atom), 0);
    EXPECT_EQ(os::FindAtom("DoNotPauseNemoSound"), 0);
    EXPECT_TRUE(wave->IsPlaying()) << "left playing while the atom existed";
    // Stepped while paused, the sounds move on by the process clock, not by
    // the last frame's 100 ms.
    clock.Advance(30);
    Manager()->PreProcess();
    Manager()->PostProcess();
    EXPECT_NEAR(wave->GetPlayPosition(), 30, 1);
    m_Context.Play();
    m_Context.Pause();
    EXPECT_FALSE(wave->IsPlaying()) << "without the atom the pause stops it";
    m_Context.Play();
    EXPECT_TRUE(wave->IsPlaying());
}

// Adding a name again, in whatever case, returns the same number and adds a reference. DeleteAtom
// returns the number while references remain and 0 once the last is gone, as it also does for an
// unknown number.
TEST(Atoms, CountReferencesAndReuseFreedNumbers) {
    const std::uint16_t a = os::AddAtom("First");
    EXPECT_GE(a, 0xC000);
    EXPECT_EQ(os::AddAtom("FIRST"), a);
    EXPECT_EQ(os::DeleteAtom(a), a) << "one reference left";
    EXPECT_EQ(os::FindAtom("First"), a);
    EXPECT_EQ(os::DeleteAtom(a), 0);
    EXPECT_EQ(os::FindAtom("First"), 0);
    EXPECT_EQ(os::DeleteAtom(a), 0) << "gone already";
    EXPECT_EQ(os::DeleteAtom(0), 0);
    // A freed number can come to mean another name, so a number must not be kept after its last
    // reference is deleted.
    const std::uint16_t b = os::AddAtom("Second");
    EXPECT_EQ(b, a) << "the freed number serves again";
    // Drops the reference again so that no name is left behind for other tests in the process.
    os::DeleteAtom(b);
}

} // namespace

#include "engine/CK3dEntity.h"

namespace {

TEST_F(Sound, PointSoundsFollowAnEntity) {
    CKWaveSound *wave = NewWave("steps", "door.wav");
    auto *heroine = CKCast<CK3dEntity>(m_Context.CreateObject(CKCID_3DENTITY, "nirel"), CKCID_3DENTITY);
    wave->SetType(kWaveSoundPoint);
    const VxVector offset(0, 1, 0);
    wave->PositionSound(heroine, &offset);
    EXPECT_EQ(wave->GetAttachedEntity(), heroine);
    VxVector position;
    wave->GetSoundPosition(&position, nullptr);
    // The entity has not been moved since it was created, so the offset alone gives the position.
    EXPECT_EQ(position, offset);
    wave->SetMinMaxDistance(5, 50);
    float minimum = 0, maximum = 0;
    wave->GetMinMaxDistance(minimum, maximum);
    EXPECT_EQ(minimum, 5.0f);
    EXPECT_EQ(maximum, 50.0f);
    m_Context.DestroyObject(heroine);
    // The wave must let go of an entity that is destroyed, or it would keep a dangling pointer.
    EXPECT_EQ(wave->GetAttachedEntity(), nullptr);
    VxSound3DBuffer *b = wave->GetSource()->Get3DBuffer();
    b->SetMode(VxSound3DBuffer::kModeHeadRelative);
    b->SetConeOrientation(0, 1, 0);
    // The inner angle is cut to 360, and the outer one, given as 10, is raised to match it, since
    // the outer cone cannot be narrower than the inner.
    b->SetConeAngles(400, 10);
    std::uint32_t inside = 0, outside = 0;
    b->GetConeAngles(inside, outside);
    EXPECT_EQ(inside, 360u);
    EXPECT_EQ(outside, 360u);
    float x, y, z;
    b->GetConeOrientation(x, y, z);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(b->GetMode(), VxSound3DBuffer::kModeHeadRelative);
}

} // namespace
