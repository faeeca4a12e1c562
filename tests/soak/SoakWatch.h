#pragma once
// What the soak looks for while the game plays: each watch is fed what one
// pass of the window's pump saw and answers with a fault, or "" while all is
// well.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace soak {

// The same debug.log line written on most passes for a few seconds: a fault
// reported every frame. Numbers in a line are read as one, so that a counter
// or a time in it does not hide the repetition.
class RepeatedLineWatch {
public:
    // window: the passes looked back over; most: how many of them must hold
    // the line.
    RepeatedLineWatch(std::size_t window, std::size_t most) : m_Window(window), m_Most(most) {}
    // The text the log gained since the last pass (lines may be split
    // between passes).
    std::string Pass(std::string_view appended);

private:
    std::size_t m_Window, m_Most;
    std::size_t m_Pass = 0;
    std::string m_Partial;
    std::map<std::string, std::deque<std::size_t>> m_Seen;
};

// The shape of a log line that repetition is judged on: digits runs as "#".
std::string LineShape(std::string_view line);

// The heroine doing a walk or a turn in place, unmoved, for longer than any
// of her animations lasts.
class StuckWatch {
public:
    struct Sample {
        std::string animation; // the active one's name; "" when none or no heroine
        float x = 0, y = 0, z = 0;
        float facing[3] = {};
        float longestAnimationMs = 0;
    };
    std::string Pass(std::uint32_t nowMs, const Sample &sample);

private:
    Sample m_Last;
    bool m_Holding = false;
    std::uint32_t m_Since = 0;
};

// Whether an animation name is of the walk family (starts, steps, stops,
// turns, adjustments), the states a heroine moves through and leaves.
bool IsWalkAnimation(std::string_view name);

} // namespace soak
