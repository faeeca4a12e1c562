/*
 * Answers the time either from the steady clock or, while driven is set, from a counter that moves
 * only when AdvanceClock or a sleep adds to it. A stepped clock is a driven one with a nonzero
 * stepMs; this code only stores the step, and whoever reads ClockStepMs has to do the advancing.
 * The local date follows a pinned value first, then the stepped clock, then the system.
 */
#include "os/Clock.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace os {

namespace {

using SteadyClock = std::chrono::steady_clock;

struct ClockState {
    // Taken when the state is first used, so real time counts from the first call into the clock
    // and not from the start of the process.
    SteadyClock::time_point start = SteadyClock::now();
    bool driven = false;
    std::uint32_t drivenMs = 0;
    std::uint32_t stepMs = 0;
};

ClockState InitialState() {
    ClockState state;
    if (const std::uint32_t step = ParseClockStep(std::getenv("MORVANE_STEPPED_CLOCK"))) {
        state.driven = true;
        state.stepMs = step;
    }
    return state;
}

ClockState &State() {
    static ClockState state = InitialState();
    return state;
}

} // namespace

std::uint32_t GetTickCount() {
    ClockState &state = State();
    if (state.driven)
        return state.drivenMs;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - state.start);
    // The cast keeps the low 32 bits, so the count starts again at 0 after about 49.7 days.
    return static_cast<std::uint32_t>(elapsed.count());
}

void Sleep(std::uint32_t milliseconds) {
    if (State().driven) {
        AdvanceClock(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint64_t GetTickCountMicroseconds() {
    ClockState &state = State();
    // Widened before the multiplication: in 32 bits the product would overflow after about 71
    // minutes.
    if (state.driven)
        return std::uint64_t{state.drivenMs} * 1000;
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - state.start);
    return static_cast<std::uint64_t>(elapsed.count());
}

void SleepMicroseconds(std::uint64_t microseconds) {
    if (State().driven) {
        // Rounds up, so that 1500 microseconds move the clock by 2 ms and even 1 microsecond moves
        // it by 1 ms. Rounded down, a loop of short waits would never see a driven clock move.
        AdvanceClock(static_cast<std::uint32_t>((microseconds + 999) / 1000));
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

void DriveClock(std::uint32_t startMs) {
    // stepMs is left alone: a stepped clock driven from a new start stays stepped.
    State().driven = true;
    State().drivenMs = startMs;
}

void ReleaseClock() {
    // Real time resumes from start and not from drivenMs, so the tick count can jump either way
    // here.
    State().driven = false;
    State().stepMs = 0;
}

bool IsClockDriven() {
    return State().driven;
}

void AdvanceClock(std::uint32_t milliseconds) {
    State().drivenMs += milliseconds;
}

void StepClock(std::uint32_t stepMs) {
    if (stepMs == 0 || stepMs > 1000) {
        ReleaseClock();
        return;
    }
    // The driven time restarts at 0 each time a step is set, which also puts the stepped date back
    // at its beginning.
    DriveClock(0);
    State().stepMs = stepMs;
}

std::uint32_t ClockStepMs() {
    return State().driven ? State().stepMs : 0;
}

std::uint32_t ParseClockStep(const char *text) {
    if (!text)
        return 0;
    std::uint32_t step = 0;
    const char *end = text + std::strlen(text);
    auto [last, error] = std::from_chars(text, end, step);
    // The whole text must be a plain decimal number: "16" gives 16, while "16ms", " 16", "-1", an
    // empty text and "1001" all give 0.
    if (error != std::errc() || last != end || step > 1000)
        return 0;
    return step;
}

namespace {

std::optional<LocalTime> g_PinnedLocalTime;

LocalTime SteppedLocalTime(std::uint32_t elapsedMs) {
    using namespace std::chrono;
    const sys_days startDay = year{kSteppedClockDate.year} / kSteppedClockDate.month / kSteppedClockDate.day;
    // Whole minutes only: 90000 ms give 18:01. After six hours (21600000 ms) the sum reaches
    // midnight, and splitting it into day and time below gives March 8, 0:00. No time zone enters
    // into it.
    const auto at = startDay + hours{kSteppedClockDate.hour} + minutes{kSteppedClockDate.minute} +
                    duration_cast<minutes>(milliseconds{elapsedMs});
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time{at - day};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(time.hours().count()),
            static_cast<int>(time.minutes().count())};
}

} // namespace

LocalTime GetLocalTime() {
    if (g_PinnedLocalTime)
        return *g_PinnedLocalTime;
    if (ClockStepMs() != 0)
        return SteppedLocalTime(GetTickCount());
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the conversion fails, the answer is a LocalTime of zeros, whose month 0 is no real month.
    if (!localtime_r(&now, &local))
        return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

void PinLocalTime(std::optional<LocalTime> time) {
    g_PinnedLocalTime = time;
}

} // namespace os
