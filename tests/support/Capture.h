#pragma once
// Test-scoped control of the process-wide debugger output and clock.

#include "os/Clock.h"
#include "os/Debugger.h"

#include <cstdint>
#include <string>

namespace testing_support {

// Captures debugger output (and keeps it off stderr) while it lives.
class DebugCapture {
public:
    DebugCapture() {
        os::SetDebugEcho(false);
        os::BeginDebugCapture();
    }
    ~DebugCapture() {
        os::EndDebugCapture();
        os::SetDebugEcho(true);
    }
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    std::string Take() { return os::TakeDebugCapture(); }
};

// Drives the process clock by hand while it lives.
class DrivenClock {
public:
    explicit DrivenClock(std::uint32_t startMs = 0) { os::DriveClock(startMs); }
    ~DrivenClock() { os::ReleaseClock(); }
    DrivenClock(const DrivenClock &) = delete;
    DrivenClock &operator=(const DrivenClock &) = delete;

    void Advance(std::uint32_t ms) { os::AdvanceClock(ms); }
    std::uint32_t Now() const { return os::GetTickCount(); }
};

} // namespace testing_support
