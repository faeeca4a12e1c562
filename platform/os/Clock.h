#pragma once
// The one process clock. Tests drive it by hand so that frame times, fades and
// timeouts are deterministic.

#include <cstdint>
#include <optional>

namespace os {

// Milliseconds since the clock started (wraps like the Windows tick count).
std::uint32_t GetTickCount();

// Waits; under a driven clock it only moves the clock forward.
void Sleep(std::uint32_t milliseconds);

// The same clock in microseconds, for pacing frames whose length is no whole
// number of milliseconds (a driven clock moves in whole milliseconds).
std::uint64_t GetTickCountMicroseconds();
// Waits that long, to the microsecond as near as the system allows; under a
// driven clock it moves the clock forward by the whole milliseconds begun.
void SleepMicroseconds(std::uint64_t microseconds);

// Switches the process clock to manual driving (starting at startMs) or back
// to real time.
void DriveClock(std::uint32_t startMs);
void ReleaseClock();
bool IsClockDriven();
void AdvanceClock(std::uint32_t milliseconds);

// A stepped clock is driven from 0 and moves stepMs (1..1000) at each pass of
// the window system over its messages (once a frame of the main loop), besides
// every wait: a scripted headless run then plays the same frames at the same
// times on every machine. MORVANE_STEPPED_CLOCK=MS in the environment starts
// the process clock stepped. StepClock(0) and ReleaseClock go back to real time.
void StepClock(std::uint32_t stepMs);
std::uint32_t ClockStepMs(); // 0 when the clock is not stepped
// The step that MORVANE_STEPPED_CLOCK's text asks for, 0 for none or a bad one.
std::uint32_t ParseClockStep(const char *text);

// The local date and time, to the minute (month 1..12).
struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
};
// Under a stepped clock the date is kSteppedClockDate moved on by the clock,
// so that a scripted run writes and shows the same dates on every machine.
LocalTime GetLocalTime();
inline constexpr LocalTime kSteppedClockDate{2004, 3, 7, 18, 0};
// Pins what GetLocalTime answers (tests); nullopt goes back to the wall clock.
void PinLocalTime(std::optional<LocalTime> time);

} // namespace os
