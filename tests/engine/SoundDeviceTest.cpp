// Sound reaching a device: the mixer, the sound manager following the
// device's cursors, and SDL's disk audio driver as the device.

#include "engine/CKContext.h"
#include "engine/CKSound.h"
#include "engine/CKSoundManager.h"
#include "engine/CKTimeManager.h"
#include "engine/VxSoundDevice.h"
#include "engine/VxSoundMixer.h"

#include "os/Clock.h"
#include "os/Files.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// Samples are interleaved by channel, so a stereo sound has two entries per frame; the rate counts
// frames per second.
std::shared_ptr<const VxSoundData> Pcm(std::vector<std::int16_t> samples, int rate, int channels) {
    auto data = std::make_shared<VxSoundData>();
    data->sampleRate = rate;
    data->channels = channels;
    data->samples = std::move(samples);
    return data;
}

// Volume, pan, epoch, cursor and looping keep their defaults; tests that need others set them
// afterwards. The frequency is the playback rate and may differ from the mixer's output rate.
VxVoice Voice(std::uint64_t serial, std::shared_ptr<const VxSoundData> data, std::uint32_t frequency) {
    VxVoice voice;
    voice.serial = serial;
    voice.data = std::move(data);
    voice.frequency = frequency;
    return voice;
}

std::vector<std::int16_t> Mix(VxSoundMixer &mixer, std::size_t frames) {
    // Two samples per frame, left then right. The filler 12345 makes sure the mixer writes the
    // whole buffer: a mixer that left silent frames untouched would fail the tests that expect 0.
    std::vector<std::int16_t> out(frames * 2, 12345);
    mixer.Mix(out);
    return out;
}

TEST(SoundMixer, HalfRateVoiceIsInterpolatedAndEndsAfterItsLength) {
    VxSoundMixer mixer(100);
    // At 50 Hz into a 100 Hz output the cursor moves half a source frame per output frame, so 4
    // source frames last 8 output frames. Position 3.5 has no following sample and holds 3000; the
    // last two frames are silence.
    mixer.Submit({Voice(1, Pcm({0, 1000, 2000, 3000}, 50, 1), 50)});
    const std::vector<std::int16_t> out = Mix(mixer, 10);
    // A mono voice sounds on both sides; between two samples, the mean.
    const std::vector<std::int16_t> expected = {0,    0,    500,  500,  1000, 1000, 1500, 1500, 2000, 2000,
                                                2500, 2500, 3000, 3000, 3000, 3000, 0,    0,    0,    0};
    EXPECT_EQ(out, expected);
    const std::vector<VxVoiceReport> reports = mixer.Report();
    ASSERT_EQ(reports.size(), 1u);
    // A finished voice stays in the report, marked as not playing and with its cursor back at 0,
    // which is how the sound manager can learn that it ended.
    EXPECT_FALSE(reports[0].playing);
    EXPECT_EQ(reports[0].frame, 0.0);
}

TEST(SoundMixer, VolumeAndPanAreHundredthsOfADecibel) {
    struct Case {
        long volume, pan;
        std::int16_t left, right;
    };
    // The gain is 10^(value/2000). A positive pan lowers the left side and a negative one the
    // right, on top of the volume: with volume -600 and pan 600 the left gets -1200, 10000 *
    // 0.2512 = 2512, and the right -600, 5012.
    const Case cases[] = {
        {0, 0, 10000, 10000},    {-600, 0, 5012, 5012}, // -6 dB: about half
        {-2000, 0, 1000, 1000},                         // -20 dB: a tenth
        {-10000, 0, 0, 0},                              // silent
        {0, 10000, 0, 10000},                           // right only
        {0, -2000, 10000, 1000},                        // the right side 20 dB down
        {-600, 600, 2512, 5012},
    };
    for (const Case &c : cases) {
        // A new mixer per case, since serial 1 is used again and would otherwise carry its cursor
        // over from the case before.
        VxSoundMixer mixer(1000);
        VxVoice voice = Voice(1, Pcm(std::vector<std::int16_t>(8, 10000), 1000, 1), 1000);
        voice.volume = c.volume;
        voice.pan = c.pan;
        mixer.Submit({voice});
        const std::vector<std::int16_t> out = Mix(mixer, 2);
        EXPECT_EQ(out[0], c.left) << c.volume << " " << c.pan;
        EXPECT_EQ(out[1], c.right) << c.volume << " " << c.pan;
    }
}

TEST(SoundMixer, VoicesAddUpAndClipAndLoopingWraps) {
    VxSoundMixer mixer(1000);
    VxVoice loud = Voice(1, Pcm({30000, 30000}, 1000, 1), 1000);
    loud.looping = true;
    VxVoice stereo = Voice(2, Pcm({5000, -7000, 5000, -7000}, 1000, 2), 1000);
    stereo.looping = true;
    mixer.Submit({loud, stereo});
    const std::vector<std::int16_t> out = Mix(mixer, 5);
    // Left is 30000 + 5000 = 35000, clipped to 32767 instead of wrapping to a negative value;
    // right is 30000 - 7000 = 23000. The clipping has to come after the sum.
    for (std::size_t frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(out[2 * frame], 32767) << frame;
        EXPECT_EQ(out[2 * frame + 1], 23000) << frame;
    }
    for (const VxVoiceReport &report : mixer.Report()) {
        EXPECT_TRUE(report.playing);
        EXPECT_DOUBLE_EQ(report.frame, 1.0); // 5 frames into a loop of 2
    }
}

TEST(SoundMixer, TheSameVoiceKeepsItsCursorAndANewEpochTakesTheEngines) {
    VxSoundMixer mixer(1000);
    std::vector<std::int16_t> ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(i * 100);
    // Sample i has the value 100 * i, so an output sample tells which frame the cursor was on.
    const auto data = Pcm(ramp, 1000, 1);
    mixer.Submit({Voice(7, data, 1000)});
    Mix(mixer, 10);
    // The engine's copy lags behind: the device goes on from its own cursor.
    VxVoice lagging = Voice(7, data, 1000);
    // Same serial and same epoch, so frame 4 is ignored. Ten frames have been mixed and the next
    // one is number 10, value 1000; taking the engine's frame would give 400 and replay sound
    // already heard.
    lagging.frame = 4;
    mixer.Submit({lagging});
    EXPECT_EQ(Mix(mixer, 1)[0], 1000);
    // The game moved the cursor: a new epoch, the engine's position.
    VxVoice moved = lagging;
    moved.epoch = 1;
    moved.frame = 50;
    mixer.Submit({moved});
    EXPECT_EQ(Mix(mixer, 1)[0], 5000);
    // A voice left out of a hand-over falls silent.
    mixer.Submit({});
    EXPECT_EQ(Mix(mixer, 1)[0], 0);
    EXPECT_TRUE(mixer.Report().empty());
}

// A device whose cursors the test sets.
class FakeDevice : public VxSoundDevice {
public:
    bool IsWorking() const override { return *working; }
    std::vector<VxVoiceReport> Report() const override { return *reports; }
    void Submit(std::vector<VxVoice> voices) override { *submitted = std::move(voices); }

    // Held through shared pointers because the manager takes ownership of the device and may
    // destroy it; the test keeps its own references to the state.
    std::shared_ptr<bool> working = std::make_shared<bool>(true);
    std::shared_ptr<std::vector<VxVoiceReport>> reports = std::make_shared<std::vector<VxVoiceReport>>();
    std::shared_ptr<std::vector<VxVoice>> submitted = std::make_shared<std::vector<VxVoice>>();
};

class SoundManagerDevice : public testing::Test {
protected:
    SoundManagerDevice() {
        auto device = std::make_unique<FakeDevice>();
        m_Working = device->working;
        m_Reports = device->reports;
        m_Submitted = device->submitted;
        // The three shared pointers must be taken before this move, as the device is out of the
        // fixture's hands afterwards.
        Manager()->SetDevice(std::move(device));
        m_Context.GetTimeManager()->SetLastDeltaTime(10.0f);
        m_Wave = CKCast<CKWaveSound>(m_Context.CreateObject(CKCID_WAVESOUND, "tone"), CKCID_WAVESOUND);
        CKWaveFormat format;
        // At 1000 Hz one frame lasts one millisecond, so the device's cursors in frames and the
        // wave's play position in milliseconds are the same numbers.
        format.sampleRate = 1000;
        format.channels = 1;
        format.blockAlign = 2;
        format.bytesPerSecond = 2000;
        std::vector<std::int16_t> pcm(1000, 100); // one second
        m_Wave->Create(kWaveSoundBackground, format, std::as_bytes(std::span(pcm)));
    }
    CKSoundManager *Manager() { return m_Context.GetSoundManager(); }
    VxSoundBuffer &Source() { return *m_Wave->GetSource(); }

    CKContext m_Context;
    CKWaveSound *m_Wave = nullptr;
    std::shared_ptr<bool> m_Working;
    std::shared_ptr<std::vector<VxVoiceReport>> m_Reports;
    std::shared_ptr<std::vector<VxVoice>> m_Submitted;
};

TEST_F(SoundManagerDevice, PlayCursorsFollowWhatTheDeviceHasPlayed) {
    m_Wave->Play();
    Manager()->PostProcess();
    // New to the device: it starts from the beginning, however long the frame
    // in which the game started it.
    ASSERT_EQ(m_Submitted->size(), 1u);
    EXPECT_EQ((*m_Submitted)[0].serial, Source().Serial());
    EXPECT_EQ((*m_Submitted)[0].frame, 0.0);
    // A long frame changes nothing while the device has not reported the voice: with a working
    // device the cursor comes from its reports, not from the frame time.
    m_Context.GetTimeManager()->SetLastDeltaTime(90.0f);
    Manager()->PostProcess();
    EXPECT_EQ((*m_Submitted)[0].frame, 0.0);

    *m_Reports = {{Source().Serial(), Source().Epoch(), 250.0, true}};
    Manager()->PostProcess();
    EXPECT_EQ(m_Wave->GetPlayPosition(), 250);
    EXPECT_EQ((*m_Submitted)[0].frame, 250.0);

    // Played out on the device: stopped, though the frame time says otherwise.
    *m_Reports = {{Source().Serial(), Source().Epoch(), 0.0, false}};
    Manager()->PostProcess();
    EXPECT_FALSE(m_Wave->IsPlaying());
    EXPECT_TRUE(m_Submitted->empty());
}

TEST_F(SoundManagerDevice, ACursorTheGameMovedIsNotTakenBackByAnOldReport) {
    m_Wave->Play();
    Manager()->PostProcess();
    *m_Reports = {{Source().Serial(), Source().Epoch(), 600.0, true}};
    // The report above was filled in with the epoch from before this call. Moving the cursor gives
    // the source a new epoch, so the reported 600 no longer matches and the game's 100 is kept and
    // handed over. Building the report after the move would defeat the test.
    m_Wave->SetPlayPosition(100);
    Manager()->PostProcess();
    EXPECT_EQ(m_Wave->GetPlayPosition(), 100);
    ASSERT_EQ(m_Submitted->size(), 1u);
    EXPECT_EQ((*m_Submitted)[0].frame, 100.0);
}

TEST_F(SoundManagerDevice, PausedWhereTheDeviceIsAndSilencedWithTheContext) {
    m_Wave->Play();
    Manager()->PostProcess();
    *m_Reports = {{Source().Serial(), Source().Epoch(), 400.0, true}};
    // The pause has to read the device's cursor before it hands over an empty list. The position
    // then stays at 400, and playing again submits the voice from there rather than from the
    // start.
    Manager()->OnCKPause();
    EXPECT_TRUE(m_Submitted->empty());
    EXPECT_EQ(m_Wave->GetPlayPosition(), 400);
    Manager()->OnCKPlay();
    ASSERT_EQ(m_Submitted->size(), 1u);
    EXPECT_EQ((*m_Submitted)[0].frame, 400.0);
}

// The game's 3D sounds are placed relative to the listener's head: the
// device hears them from their side; sounds not placed keep their own pan.
TEST_F(SoundManagerDevice, ASoundPlacedBesideTheListenerIsHeardFromThatSide) {
    struct Case {
        int mode;
        float x, z;
        long ownPan;
        long heard;
    };
    // The expected pan is ownPan + 1200 * x / sqrt(x * x + z * z), held within 10000. For (-3, 3)
    // that is -1200 * 0.7071, rounded to -849; for the own pan of 9500 the sum 10700 is cut to
    // 10000. A position of 9999999 counts as not placed and adds nothing.
    const Case cases[] = {
        {VxSound3DBuffer::kModeHeadRelative, 0.0f, 5.0f, 0, 0},             // straight ahead
        {VxSound3DBuffer::kModeHeadRelative, 3.0f, 0.0f, 0, 1200},          // fully right
        {VxSound3DBuffer::kModeHeadRelative, -3.0f, 3.0f, 0, -849},         // ahead, to the left
        {VxSound3DBuffer::kModeHeadRelative, 3.0f, 0.0f, 9500, 10000},      // the sound's own pan kept
        {VxSound3DBuffer::kModeHeadRelative, 9999999.0f, 9999999.0f, 0, 0}, // not placed yet
        {VxSound3DBuffer::kModeNormal, 3.0f, 0.0f, -300, -300},             // a 2D sound
    };
    for (const Case &c : cases) {
        // Mode, position and pan are all set before PostProcess, because the heard pan is worked
        // out when the voice is handed over.
        Source().Get3DBuffer()->SetMode(c.mode);
        Source().Get3DBuffer()->SetPosition(c.x, 0.0f, c.z);
        Source().SetPan(c.ownPan);
        m_Wave->Play();
        Manager()->PostProcess();
        ASSERT_EQ(m_Submitted->size(), 1u);
        EXPECT_EQ((*m_Submitted)[0].pan, c.heard) << c.x << ", " << c.z;
        m_Wave->Stop();
    }
}

TEST_F(SoundManagerDevice, ADeviceThatStopsIsReportedOnceAndTheFrameTimeTakesOver) {
    m_Wave->Play();
    *m_Working = false;
    // The first call finds the device stopped, drops it and writes the console line; the second
    // has no device left and must not write it again. Both steps move the sound by the frame time,
    // 2 * 10 ms, hence the position of 20.
    Manager()->PostProcess();
    Manager()->PostProcess();
    EXPECT_EQ(Manager()->GetDevice(), nullptr);
    EXPECT_EQ(
        m_Context.TakeConsoleLines(),
        std::vector<std::string>{"Sound Manager: the sound device has stopped, the game goes on in silence"});
    EXPECT_EQ(m_Wave->GetPlayPosition(), 20);
}

// Sets an environment variable for one test.
class ScopedVariable {
public:
    // The name is kept as a pointer, so it must outlive this object; the string literals used here
    // do. The value is copied by setenv.
    ScopedVariable(const char *name, const char *value) : m_Name(name) { ::setenv(name, value, 1); }
    ~ScopedVariable() { ::unsetenv(m_Name); }

private:
    const char *m_Name;
};

TEST(SoundCard, TheDiskDriverReceivesTheMixedSound) {
    testing_support::TempFolder folder;
    const std::filesystem::path file = folder.Path() / "out.raw";
    // Both variables must be in place before the device is opened, since SDL reads them when it
    // picks and opens its driver.
    ScopedVariable driver("SDL_AUDIODRIVER", "disk");
    ScopedVariable output("SDL_DISKAUDIOFILE", file.c_str());
    std::string failure;
    std::unique_ptr<VxSoundDevice> device = VxOpenSoundDevice(failure);
    ASSERT_NE(device, nullptr) << failure;
    // A quarter of a second at the output rate, at -6 dB.
    VxVoice voice = Voice(1, Pcm(std::vector<std::int16_t>(11025, 20000), 44100, 1), 44100);
    voice.volume = -600;
    device->Submit({voice});
    // The device plays on its own time, so the test polls for at most 500 * 10 ms, five seconds.
    // An empty report does not end the wait; a voice reported as no longer playing does.
    for (int wait = 0; wait < 500; ++wait) {
        std::vector<VxVoiceReport> reports = device->Report();
        if (!reports.empty() && !reports[0].playing)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(device->IsWorking());
    // Closing the device first lets the driver finish and close its file before it is read.
    device.reset();

    std::optional<std::vector<std::uint8_t>> bytes = os::ReadFile(file);
    ASSERT_TRUE(bytes);
    std::vector<std::int16_t> samples(bytes->size() / 2);
    std::memcpy(samples.data(), bytes->data(), samples.size() * 2);
    std::size_t loud = 0;
    // 20000 at -6 dB is 20000 * 0.50119 = 10024 after rounding. The voice has the output's rate,
    // so no interpolated values appear between; what surrounds it in the file must be pure
    // silence.
    for (std::int16_t sample : samples)
        if (sample == 10024)
            ++loud;
        else
            EXPECT_EQ(sample, 0);
    EXPECT_EQ(loud, 2u * 11025u); // every frame of the voice, on both sides
}

} // namespace
