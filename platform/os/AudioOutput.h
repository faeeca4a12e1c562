#pragma once
// The sound card: a stream of 16-bit stereo samples pulled by the device on
// its own thread through a fill function. SDL2's audio underneath; its driver
// is chosen by SDL (SDL_AUDIODRIVER=disk writes the stream to a file, dummy
// throws it away at the device's pace).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace os {

class AudioOutput {
public:
    // Fills interleaved left/right samples; called on the device's thread.
    using Fill = std::function<void(std::span<std::int16_t> interleavedStereo)>;

    // Opens the default device at about that rate (Rate() tells the one it
    // has), silent until Start; null with the reason in failure when there is
    // no device.
    static std::unique_ptr<AudioOutput> Open(int rate, int periodFrames, Fill fill, std::string &failure);
    // The device begins to pull.
    void Start();
    // Stops the device: the fill function is not called any more afterwards.
    ~AudioOutput();
    AudioOutput(const AudioOutput &) = delete;
    AudioOutput &operator=(const AudioOutput &) = delete;

    int Rate() const { return m_Rate; }
    // False once the device has stopped by itself (unplugged, failed).
    bool IsWorking() const;

private:
    AudioOutput() = default;
    static void Callback(void *self, std::uint8_t *bytes, int length);

    std::uint32_t m_Device = 0;
    int m_Rate = 0;
    Fill m_Fill;
};

} // namespace os
