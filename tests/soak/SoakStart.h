#pragma once
// Where a seed's play starts: on the title screen, with New Game, or with a
// save of one of the demo's scenes loaded through the title screen's Load
// Game. A script the soak wrote names its start on a line of its own,
// "# start <start>", so that a replay gets the same save.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace soak {

struct Start {
    enum class Kind { Title, NewGame, Save };
    Kind kind = Kind::Title;
    int scene = 0; // the saved scene of a Save start

    bool operator==(const Start &) const = default;
};

// "title", "new" or "save:<scene>"; nullopt for anything else.
std::optional<Start> ParseStart(std::string_view text);
// The same words back.
std::string StartName(const Start &start);
// Odd seeds start a new game, even ones play on the title screen first.
Start DefaultStart(std::uint64_t seed);

// The start a script names; nullopt when it names none or one that is no
// start.
std::optional<Start> ScriptStart(const std::filesystem::path &script);

} // namespace soak
