#include "engine/VxSoundDevice.h"

#include "os/AudioOutput.h"

namespace {

// CD rate, and a period of about 10 ms: short enough that a sound starts
// within a frame or two of the game asking.
constexpr int kOutputRate = 44100;
constexpr int kPeriodFrames = 512;

class CardSoundDevice : public VxSoundDevice {
public:
    bool Open(std::string &failure) {
        m_Output = os::AudioOutput::Open(
            kOutputRate, kPeriodFrames, [this](std::span<std::int16_t> stereo) { m_Mixer->Mix(stereo); },
            failure);
        if (!m_Output)
            return false;
        // The device pulls only once the mixer at its rate is there.
        m_Mixer = std::make_unique<VxSoundMixer>(m_Output->Rate());
        m_Output->Start();
        return true;
    }

    ~CardSoundDevice() override {
        // The device thread stops before the mixer it calls goes.
        m_Output.reset();
    }

    bool IsWorking() const override { return m_Output && m_Output->IsWorking(); }
    std::vector<VxVoiceReport> Report() const override { return m_Mixer->Report(); }
    void Submit(std::vector<VxVoice> voices) override { m_Mixer->Submit(std::move(voices)); }

private:
    std::unique_ptr<VxSoundMixer> m_Mixer;
    std::unique_ptr<os::AudioOutput> m_Output;
};

} // namespace

std::unique_ptr<VxSoundDevice> VxOpenSoundDevice(std::string &failure) {
    auto device = std::make_unique<CardSoundDevice>();
    if (!device->Open(failure))
        return nullptr;
    return device;
}
