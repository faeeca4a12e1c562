// The whole boot-time load of the global lists into the game tables, over
// arbitrary bytes: whatever the file, rows stay inside their tables.
#include "plugin/framework/ArrayManager.h"
#include "plugin/framework/GameTable.h"
#include "plugin/framework/Globals.h"

#include "engine/CKAll.h"
#include "os/Debugger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace {

CKContext *TablesContext() {
    static CKContext *context = [] {
        os::SetDebugEcho(false);
        auto *created = new CKContext("fuzz");
        auto table = [created](const char *name, std::initializer_list<CK_ARRAYTYPE> columns) {
            auto *array = static_cast<CKDataArray *>(created->CreateObject(CKCID_DATAARRAY, name));
            for (CK_ARRAYTYPE type : columns)
                array->InsertColumn(-1, type, "c");
        };
        constexpr CK_ARRAYTYPE I = CKARRAYTYPE_INT, F = CKARRAYTYPE_FLOAT, S = CKARRAYTYPE_STRING;
        table("GameStateArray", {S, I});
        table("PersoArray", {S, I, I, I});
        table("ConceptArray", {S, I, I, I});
        table("ItemArray", {S, I, I});
        table("DialogArray", {S});
        table("ExpressionArray", {S});
        table("SceneArray", {I, I, I, I, I});
        table("AnimDialogArray", {I, S, I});
        table("TextArray", {S, S});
        table("SceneNodeArray", {I, F});
        table("ScenePanArray", {I, I, I, I, I, I, I});
        table("AreaArray", {S});
        table("CinematicArray", {S, I, I});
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
