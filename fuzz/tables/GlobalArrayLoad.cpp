// The whole boot-time load of the global lists into the game tables, over
// arbitrary bytes: whatever the file, rows stay inside their tables.
#include "plugin/core/Globals.h"
#include "plugin/tables/ArrayManager.h"
#include "plugin/tables/GameTable.h"

#include "engine/CKAll.h"
#include "os/Debugger.h"
#include "support/GameTables.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

CKContext *TablesContext() {
    static CKContext *context = [] {
        os::SetDebugEcho(false);
        auto *created = new CKContext("fuzz");
        testing_support::CreateGameTables(*created);
        return created;
    }();
    return context;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    CKContext *context = TablesContext();
    g_NemoContext = context;
    CArrayManager tables;
    tables.ClearArrays();
    game_table::Clear(game_table::FindTable(context, "SceneNodeArray"));
    tables.GlobalArrayLoad({data, size});
    context->TakeConsoleLines();
    os::TakeDebugCapture();
    if (tables.GetConceptCount() > CArrayManager::kConceptRowLimit)
        std::abort();
    // Use what was loaded the way the game does.
    for (int row = 0; row < tables.GetSceneCount(); ++row)
        tables.GetCMOScene(tables.GetSceneIdFromIndex(row));
    return 0;
}
