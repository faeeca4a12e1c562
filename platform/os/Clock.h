#pragma once
// The one process clock. Tests drive it by hand so that frame times, fades and
// timeouts are deterministic.

#include <cstdint>

namespace os {

// Milliseconds since the clock started (wraps like the Windows tick count).
std::uint32_t GetTickCount();

// Waits; under a driven clock it only moves the clock forward.
void Sleep(std::uint32_t milliseconds);

// Switches the process clock to manual driving (starting at startMs) or back
// to real time.
void DriveClock(std::uint32_t startMs);
void ReleaseClock();
bool IsClockDriven();
void AdvanceClock(std::uint32_t milliseconds);

} // namespace os
