#pragma once
// Where the sound manager's buffers are heard. The engine works without one
// (silence; play cursors follow the frame time); with one, each frame the
// manager reads where the device has got to, moves the buffers' play cursors
// there, and hands over the voices that play now.

#include "engine/VxSoundMixer.h"

#include <memory>
#include <string>
#include <vector>

class VxSoundDevice {
public:
    virtual ~VxSoundDevice() = default;
    // False once the device has stopped by itself; the manager then goes on
    // without it.
    virtual bool IsWorking() const = 0;
    virtual std::vector<VxVoiceReport> Report() const = 0;
    virtual void Submit(std::vector<VxVoice> voices) = 0;
};

// The machine's sound card through the OS layer, mixed by VxSoundMixer; null
// with the reason in failure when no device can be opened.
std::unique_ptr<VxSoundDevice> VxOpenSoundDevice(std::string &failure);
