/*
 * Opens an SDL playback device that calls back into the AudioOutput object, which passes the
 * buffer on to the caller's fill function. The device gets the object's address, so the object
 * lives on the heap and cannot be copied.
 */
#include "os/AudioOutput.h"

#include <SDL.h>

namespace os {

std::unique_ptr<AudioOutput> AudioOutput::Open(int rate, int periodFrames, Fill fill, std::string &failure) {
    if (!fill || rate <= 0 || periodFrames <= 0) {
        failure = "no rate, period or fill function";
        return nullptr;
    }
    // Set before SDL starts, so that SDL installs no handlers of its own for interrupt and
    // terminate signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Started once for the process and never quit, as the video (SdlWindow.cpp).
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failure = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<AudioOutput> output(new AudioOutput());
    output->m_Fill = std::move(fill);
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(periodFrames);
    wanted.callback = &AudioOutput::Callback;
    wanted.userdata = output.get();
    SDL_AudioSpec obtained{};
    // SDL converts format and channels when the device wants others; only
    // the rate may differ, and the mixer follows it.
    output->m_Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    // SDL's device numbers are never 0 on success. With m_Device still 0, the destructor closes
    // nothing when output goes out of scope here.
    if (output->m_Device == 0) {
        failure = SDL_GetError();
        return nullptr;
    }
    output->m_Rate = obtained.freq;
    return output;
}

void AudioOutput::Start() {
    SDL_PauseAudioDevice(m_Device, 0);
}

AudioOutput::~AudioOutput() {
    // Closing waits for a running callback to end. The members are destroyed only after this body,
    // so m_Fill outlives its last call.
    if (m_Device != 0)
        SDL_CloseAudioDevice(m_Device);
}

bool AudioOutput::IsWorking() const {
    // A device that is open but not yet started is paused, so this is false before Start too.
    return m_Device != 0 && SDL_GetAudioDeviceStatus(m_Device) == SDL_AUDIO_PLAYING;
}

void AudioOutput::Callback(void *self, std::uint8_t *bytes, int length) {
    auto *output = static_cast<AudioOutput *>(self);
    // SDL gives the length in bytes: 4096 bytes are 2048 samples, or 1024 left/right pairs.
    output->m_Fill(std::span<std::int16_t>(reinterpret_cast<std::int16_t *>(bytes),
                                           static_cast<std::size_t>(length) / sizeof(std::int16_t)));
}

} // namespace os
