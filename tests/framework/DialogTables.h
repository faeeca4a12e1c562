#pragma once
// The game tables that the dialogue tests play against, loaded into the
// global table manager for the life of the fixture, with the plug-in globals
// guarded around it.

#include "TableFixtures.h"
#include "plugin/core/Globals.h"
#include "plugin/tables/ArrayManager.h"
#include "support/Capture.h"
#include "support/GameTables.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include "engine/CKAll.h"

#include <string>

namespace dialog_tables {

// Rows: items key 0, letter 1; game state tide 0; cinematic intro 0; scene
// 100; characters nirel 0, keeper 1, cellulaire 2; dialogues keeper 0, other
// 1; concepts keeper_qi 0, tide 1, lamp 2, keeper_qf 3, storm 4, short 5.
inline constexpr std::string_view kSource = R"(area Harbour
item Key 0
item Letter 0
gamestate Tide
cinematic Intro 5
scene 100 0 Harbour 0
scene 101 0 Harbour 0
character Nirel 255 255 255
character Keeper 10 20 30
character Cellulaire 0 0 0
dialog Keeper
concept Keeper_qi
concept Tide
concept Lamp
concept Keeper_qf
dialog Other
concept Storm
concept f
)";

inline constexpr std::string_view kStrings = "Line_Hello Hello there\nLine_Bye Goodbye\n";

class Tables {
public:
    Tables() {
        auto text = [](const std::vector<std::uint8_t> &bytes) {
            return std::string(bytes.begin(), bytes.end());
        };
        m_Folder.Write("Data/GlobalLists.dat", text(table_fixtures::GlobalListsBytes(kSource)));
        m_Folder.Write("Data/string.dat", text(table_fixtures::StringFileBytes(kStrings)));
        testing_support::CreateGameTables(m_Context);
        g_NemoContext = &m_Context;
        g_ArrayManager.Init();
        m_Debugger.Take();
    }
    Tables(const Tables &) = delete;
    Tables &operator=(const Tables &) = delete;

    std::string Reports() { return m_Debugger.Take(); }
    testing_support::TempFolder &Folder() { return m_Folder; }

private:
    testing_support::TempFolder m_Folder;
    testing_support::CurrentFolder m_Current{m_Folder.Path()};
    testing_support::DebugCapture m_Debugger;
    CKContext m_Context;
    testing_support::PluginGlobalsGuard m_Globals;
};

} // namespace dialog_tables
