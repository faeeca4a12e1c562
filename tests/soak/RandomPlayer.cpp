#include "soak/RandomPlayer.h"

#include <algorithm>
#include <array>

namespace soak {

namespace {

// The keys the game reads, Escape and the confirming keys the most often.
constexpr std::array kKeys = {"escape",  "escape", "escape", "enter",     "space", "space",   "left",
                              "right",   "up",     "down",   "grave",     "tab",   "numpad0", "numpad5",
                              "numpad9", "f1",     "f2",     "f5",        "f9",    "f12",     "a",
                              "i",       "m",      "s",      "backspace", "pause"};

} // namespace

void RandomPlayer::Add(const std::string &event, int afterMs) {
    m_At += static_cast<std::uint32_t>(afterMs);
    m_Lines.push_back(std::to_string(m_At) + " " + event);
}

// Anything a player can press is aimed at, the title screen's Trailer and
// recap among them: they play the trailer from the first disc, which the
// soak puts in the drive (SoakMain.cpp); without it their prompt for the
// disc would wait for ever, for a player as for the soak.
RandomPlayer::Point RandomPlayer::Aim(const std::vector<Target> &targets) {
    if (!targets.empty() && Chance(0.7)) {
        const Target &t = targets[static_cast<std::size_t>(Uniform(0, static_cast<int>(targets.size()) - 1))];
        const int x = Uniform(std::max(0, t.left), std::min(kScreenWidth - 1, std::max(t.left, t.right - 1)));
        const int y = Uniform(std::max(0, t.top), std::min(kScreenHeight - 1, std::max(t.top, t.bottom - 1)));
        return {x, y};
    }
    return {Uniform(0, kScreenWidth - 1), Uniform(0, kScreenHeight - 1)};
}

void RandomPlayer::Click(const char *button, Point at) {
    Add("move " + std::to_string(at.x) + " " + std::to_string(at.y));
    Add(std::string("press ") + button, Uniform(16, 120));
    Add(std::string("release ") + button, Uniform(16, 150));
}

void RandomPlayer::Key() {
    const std::string key = kKeys[static_cast<std::size_t>(Uniform(0, static_cast<int>(kKeys.size()) - 1))];
    const bool withControl = key == "a" && Chance(0.5);
    if (withControl)
        Add("keydown lcontrol");
    Add("keydown " + key, withControl ? 50 : 0);
    Add("keyup " + key, Uniform(16, 200));
    if (withControl)
        Add("keyup lcontrol", 50);
    // Space pauses the game and lifts the pause: most pauses are short.
    if (key == "space" && Chance(0.8))
        Add("key space", Uniform(300, 5000));
}

void RandomPlayer::Drag(Point from, Point to) {
    Add("move " + std::to_string(from.x) + " " + std::to_string(from.y));
    Add("press left", Uniform(16, 100));
    const int steps = Uniform(1, 5);
    for (int i = 1; i <= steps; ++i)
        Add("move " + std::to_string(from.x + (to.x - from.x) * i / steps) + " " +
                std::to_string(from.y + (to.y - from.y) * i / steps),
            Uniform(16, 100));
    Add("release left", Uniform(16, 100));
}

// Clicks at fixed places of the in-game menu, each after a pause long
// enough for the page before to open.
void RandomPlayer::MenuClicks(std::initializer_list<Point> clicks) {
    for (Point at : clicks) {
        Click("left", at);
        m_At += static_cast<std::uint32_t>(Uniform(600, 1200));
    }
}

std::vector<std::string> RandomPlayer::NewGame(std::uint32_t nowMs) {
    m_Lines.clear();
    m_At = std::max<std::uint32_t>(nowMs, 5500);
    Click("left", {432, 223});
    m_At += 3000;
    return m_Lines;
}

std::vector<std::string> RandomPlayer::LoadNewestSave(std::uint32_t nowMs) {
    m_Lines.clear();
    m_At = std::max<std::uint32_t>(nowMs, 5500);
    // The panel opens with a video before its slots take a click.
    Click("left", {434, 295});
    m_At += 2500;
    Click("left", {329, 220});
    m_At += 5000;
    return m_Lines;
}

std::vector<std::string> RandomPlayer::NextAction(std::uint32_t nowMs, const std::vector<Target> &targets) {
    m_Lines.clear();
    m_At = nowMs + static_cast<std::uint32_t>(Chance(0.2) ? Uniform(300, 3000) : Uniform(16, 400));
    const int roll = Uniform(0, 99);
    if (roll < 14) {
        const Point at = Aim(targets);
        Add("move " + std::to_string(at.x) + " " + std::to_string(at.y));
    } else if (roll < 44) {
        Click("left", Aim(targets));
    } else if (roll < 52) {
        const Point at = Aim(targets);
        Click("left", at);
        Click("left", at);
    } else if (roll < 60) {
        Click("right", Aim(targets));
    } else if (roll < 63) {
        // A burst of clicks a few milliseconds apart.
        const Point at = Aim(targets);
        Add("move " + std::to_string(at.x) + " " + std::to_string(at.y));
        for (int i = Uniform(3, 8); i > 0; --i) {
            Add("press left", Uniform(1, 8));
            Add("release left", Uniform(1, 8));
        }
    } else if (roll < 66) {
        Add(Chance(0.5) ? "wheel up"
                        : "wheel " + std::to_string(Chance(0.5) ? Uniform(1, 3) : -Uniform(1, 3)));
    } else if (roll < 80) {
        Key();
    } else if (roll < 84) {
        Drag(Aim(targets), Aim(targets));
    } else if (roll < 86) {
        Add("deactivate");
        Add("activate", Uniform(50, 3000));
    } else if (roll < 94) {
        // A pause: the game plays on alone.
        Add("move " + std::to_string(Uniform(0, kScreenWidth - 1)) + " " +
                std::to_string(Uniform(0, kScreenHeight - 1)),
            Uniform(500, 5000));
    } else if (roll < 97) {
        // Escape, the board's menu button, Save, the new save.
        Add("key escape");
        m_At += 800;
        MenuClicks({{80, 40}, {400, 319}, {285, 177}});
    } else {
        // Escape, the board's menu button, Load, the newest save, Yes.
        Add("key escape");
        m_At += 800;
        MenuClicks({{80, 40}, {400, 263}, {285, 177}, {321, 387}});
    }
    return m_Lines;
}

// Under keyboard control (the Options' choice) the menus hear no click: the
// arrows step the cursor from button to button. Down, often enough, reaches
// Quit Game, the lowest button (and leaves the cursor where it is on the
// quit popup, whose two buttons share a row); Enter presses it. The popup
// starts on Yes, but a cursor the keys moved there may rest on No: Left
// steps to Yes, the left one, and Enter answers. Under mouse control the
// title screen hears none of these keys.
void RandomPlayer::KeyboardTitleQuit() {
    for (int step = 0; step < 7; ++step)
        Add("key down", 150);
    Add("key enter", 150);
    Add("key left", 1500);
    Add("key enter", 300);
}

std::vector<std::string> RandomPlayer::QuitAttempt(std::uint32_t nowMs, bool onTitleScreen) {
    m_Lines.clear();
    m_At = nowMs + 100;
    // Whatever is held goes up first.
    for (const char *button : {"left", "right"})
        Add(std::string("release ") + button);
    Add("keyup lcontrol");
    Add("activate");
    // Every other attempt first lifts a pause that Space may have left (or
    // makes one, which the next attempt lifts).
    if (++m_QuitAttempts % 2 == 0)
        Add("key space", 50);
    if (onTitleScreen) {
        // Escape closes an open page (options, load list); the credits'
        // Back; then Quit Game, Yes.
        Add("key escape", 50);
        m_At += 1000;
        MenuClicks({{720, 580}, {432, 504}, {321, 387}});
        KeyboardTitleQuit();
    } else {
        // An item held in a scene whose script waits to see it put away
        // (the letter's close-up) leaves the hand by a right click alone:
        // Escape does nothing then. Every third attempt gives it one, which
        // elsewhere opens the board that the Escape below closes again.
        if (m_QuitAttempts % 3 == 0) {
            Click("right", {400, 300});
            m_At += 1000;
        }
        // A talk waiting for a topic holds the board back: its Back ends it,
        // and the keypad it may leave closes by its Off key. Then Escape
        // opens the board; its menu button, Quit, Yes.
        MenuClicks({{110, 375}, {128, 34}});
        Add("key escape", 50);
        m_At += 1000;
        MenuClicks({{80, 40}, {400, 431}, {321, 387}});
    }
    m_At += 3000;
    return m_Lines;
}

} // namespace soak
