#include "os/Clock.h"

#include <chrono>
#include <thread>

namespace os {

namespace {

using SteadyClock = std::chrono::steady_clock;

struct ClockState {
    SteadyClock::time_point start = SteadyClock::now();
    bool driven = false;
    std::uint32_t drivenMs = 0;
};

ClockState &State() {
    static ClockState state;
    return state;
}

} // namespace

std::uint32_t GetTickCount() {
    ClockState &state = State();
    if (state.driven)
        return state.drivenMs;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - state.start);
    return static_cast<std::uint32_t>(elapsed.count());
}

void Sleep(std::uint32_t milliseconds) {
    if (State().driven) {
        AdvanceClock(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void DriveClock(std::uint32_t startMs) {
    State().driven = true;
    State().drivenMs = startMs;
}

void ReleaseClock() {
    State().driven = false;
}

bool IsClockDriven() {
    return State().driven;
}

void AdvanceClock(std::uint32_t milliseconds) {
    State().drivenMs += milliseconds;
}

} // namespace os
