/*
 * Judges play pass by pass and returns a sentence once something has repeated or stood still too
 * long. One watch reduces finished log lines to shapes and counts the passes each shape turned up
 * on; the other compares a sample with the one before and times how long a walk stays put. Both
 * carry state between calls, so an instance belongs to a single run, fed in time order.
 */
#include "soak/SoakWatch.h"

#include <cctype>
#include <cmath>

namespace soak {

std::string LineShape(std::string_view line) {
    std::string shape;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(line[i]))) {
            if (shape.empty() || shape.back() != '#')
                shape += '#';
            continue;
        }
        shape += line[i];
    }
    return shape;
}

std::string RepeatedLineWatch::Pass(std::string_view appended) {
    ++m_Pass;
    m_Partial += appended;
    // A set, so a line written five times in one pass still counts as one pass.
    std::set<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = m_Partial.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string shape = LineShape(std::string_view(m_Partial).substr(start, end - start));
        if (!shape.empty())
            lines.insert(std::move(shape));
    }
    m_Partial.erase(0, start);
    std::string fault;
    for (const std::string &line : lines) {
        std::deque<std::size_t> &passes = m_Seen[line];
        passes.push_back(m_Pass);
        // With a window of 10, pass 20 drops pass 10 and keeps 11 to 20.
        while (!passes.empty() && passes.front() + m_Window <= m_Pass)
            passes.pop_front();
        if (passes.size() >= m_Most && fault.empty())
            fault = "the log line \"" + line + "\" was written on " + std::to_string(passes.size()) +
                    " of the last " + std::to_string(m_Window) + " passes";
    }
    // Lines not seen for a whole window are forgotten.
    if (m_Pass % m_Window == 0)
        std::erase_if(m_Seen, [&](const auto &entry) {
            // The trimming above reaches only shapes that turned up on this pass, so the others
            // need this sweep to leave the map.
            return entry.second.empty() || entry.second.back() + m_Window <= m_Pass;
        });
    return fault;
}

bool IsWalkAnimation(std::string_view name) {
    for (std::string_view family : {"Walk", "Run", "Stop", "Turn", "Adjust"})
        if (name.find(family) != std::string_view::npos)
            return true;
    return false;
}

std::string StuckWatch::Pass(std::uint32_t nowMs, const Sample &sample) {
    const bool unmoved = sample.animation == m_Last.animation && std::abs(sample.x - m_Last.x) < 1e-4f &&
                         std::abs(sample.y - m_Last.y) < 1e-4f && std::abs(sample.z - m_Last.z) < 1e-4f &&
                         std::abs(sample.facing[0] - m_Last.facing[0]) < 1e-4f &&
                         std::abs(sample.facing[2] - m_Last.facing[2]) < 1e-4f;
    const bool holding = unmoved && IsWalkAnimation(sample.animation);
    // Timing starts at the first sample that matches its predecessor. With a longest animation of
    // 1000 ms and a pass every 100 ms from 0, the hold starts at 100 and is reported at 2200, the
    // first pass more than 2000 ms later.
    if (holding && !m_Holding)
        m_Since = nowMs;
    m_Holding = holding;
    m_Last = sample;
    // The longest animation, and a second more for the blend into the next.
    if (holding && nowMs - m_Since > static_cast<std::uint32_t>(sample.longestAnimationMs) + 1000)
        return "the heroine has held the animation \"" + sample.animation + "\" in place for " +
               std::to_string(nowMs - m_Since) + " ms";
    return {};
}

} // namespace soak
