#pragma once
// A random player: from a seed, the input of a person who clicks, drags,
// presses keys and switches tasks at random, aiming now and then at what the
// screen shows. It writes input-script lines (os/HeadlessWindow.h), one
// action at a time, so that the script it wrote plays the same game again
// without it.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace soak {

// A place on the screen worth aiming at: the rectangle of a widget, an item
// or a floor, in window coordinates.
struct Target {
    int left = 0, top = 0, right = 0, bottom = 0;
};

inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 600;

class RandomPlayer {
public:
    explicit RandomPlayer(std::uint64_t seed) : m_Random(seed) {}

    // The lines of the next action, starting at or after nowMs (the script's
    // clock), times non-decreasing; targets are what the screen shows now.
    std::vector<std::string> NextAction(std::uint32_t nowMs, const std::vector<Target> &targets);
    // New Game on the title screen, once the game has reached it.
    std::vector<std::string> NewGame(std::uint32_t nowMs);
    // The title screen's Load Game and its first slot, the newest save.
    std::vector<std::string> LoadNewestSave(std::uint32_t nowMs);
    // The lines that try to leave the game: the title screen's Quit Game and
    // Yes, or the in-game menu's Quit and Yes; played over and over once the
    // play is over.
    std::vector<std::string> QuitAttempt(std::uint32_t nowMs, bool onTitleScreen);

private:
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_Random); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(m_Random); }
    struct Point {
        int x = 0, y = 0;
    };
    Point Aim(const std::vector<Target> &targets);
    void Add(const std::string &event, int afterMs = 0);
    void Click(const char *button, Point at);
    void Key();
    void Drag(Point from, Point to);
    void MenuClicks(std::initializer_list<Point> clicks);
    void KeyboardTitleQuit();

    std::mt19937_64 m_Random;
    std::uint32_t m_At = 0;
    std::vector<std::string> m_Lines;
    int m_QuitAttempts = 0;
};

} // namespace soak
