// Boot-time loading of the game tables and the per-frame string lookups.
#include "plugin/core/Globals.h"
#include "plugin/tables/ArrayManager.h"
#include "plugin/tables/GameTable.h"
#include "plugin/tables/GlobalListsFile.h"
#include "plugin/tables/StringFile.h"
#include "tools/tables/TableSources.h"

#include "support/GameTables.h"

#include "engine/CKAll.h"
#include "os/Debugger.h"
#include "os/Paths.h"
#include "os/Text.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A file of the size the game ships: a few thousand rows over the sections.
GlobalListsFile RealisticGlobalLists() {
    GlobalListsFile file;
    file.version = kGlobalListsVersion;
    // The sections come to 5,290 entries, counting the 400 anims inside the characters and the
    // 2,400 concepts inside the dialogs. Every name carries its index, so no two entries of a
    // section share one.
    for (int i = 0; i < 60; ++i)
        file.expressions.push_back("expression_" + std::to_string(i));
    for (int i = 0; i < 40; ++i)
        file.areas.push_back("area_" + std::to_string(i));
    for (int i = 0; i < 300; ++i)
        file.items.push_back({"item_" + std::to_string(i), i % 3});
    for (int i = 0; i < 1500; ++i)
        file.gameStates.push_back("gamestate_" + std::to_string(i));
    for (int i = 0; i < 50; ++i)
        file.cinematics.push_back({"cinematic_" + std::to_string(i), i});
    for (int i = 0; i < 200; ++i)
        file.scenes.push_back({10000 + i, i % 5 == 0, i % 40, 0, i % 2 ? 12.5f : 0.0f});
    for (int i = 0; i < 40; ++i) {
        GlobalListsFile::Character character{"character_" + std::to_string(i), 10, 20, 30, 0, {}};
        for (int a = 0; a < 10; ++a)
            character.anims.push_back({"anim_" + std::to_string(i) + "_" + std::to_string(a), a % 2});
        file.characters.push_back(std::move(character));
    }
    // Runs on across the dialogs, so concept names and numbers stay unique over the whole file:
    // dialog 1 starts at concept_8 and the last is concept_2399. The comma makes the push read row
    // before it is raised.
    int row = 0;
    for (int i = 0; i < 300; ++i) {
        GlobalListsFile::Dialog dialog{"dialog_" + std::to_string(i), {}};
        for (int c = 0; c < 8; ++c)
            dialog.concepts.push_back({"concept_" + std::to_string(row), row}), ++row;
        file.dialogs.push_back(std::move(dialog));
    }
    return file;
}

// The ids are in mixed case on purpose for BM_GetGameString, which stores them in lower case and
// asks for them as they are here.
std::vector<tables::StringEntry> RealisticStrings(int count) {
    std::vector<tables::StringEntry> strings;
    for (int i = 0; i < count; ++i)
        strings.push_back({"ID_String_" + std::to_string(i),
                           "A line of dialogue of a usual length, number " + std::to_string(i) + "."});
    return strings;
}

void BM_ReadGlobalListsFile(benchmark::State &state) {
    // Encoded once before the loop, so only the reading is timed; the rate below is in encoded
    // bytes.
    const std::vector<std::uint8_t> bytes = tables::EncodeGlobalLists(RealisticGlobalLists());
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadGlobalListsFile(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadGlobalListsFile);

void BM_ReadStringFile(benchmark::State &state) {
    const std::vector<std::uint8_t> bytes = tables::EncodeStringFile(RealisticStrings(10000));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadStringFile(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadStringFile);

// The boot-time load into the engine tables (the string file is absent here).
void BM_GlobalArrayLoad(benchmark::State &state) {
    // Off for the whole run and on again at the last line; an early return added between them
    // would have to turn it on itself.
    os::SetDebugEcho(false);
    const std::vector<std::uint8_t> bytes = tables::EncodeGlobalLists(RealisticGlobalLists());
    CKContext context;
    testing_support::CreateGameTables(context);
    g_NemoContext = &context;
    // Declared after context, so it is destroyed first.
    CArrayManager manager;
    for (auto _ : state) {
        // Each pass has to load into empty tables, or rows would pile up from pass to pass.
        // SceneNodeArray is cleared by its name besides the manager's own clearing. Both clears
        // are inside the timing and count towards the result.
        manager.ClearArrays();
        game_table::Clear(game_table::FindTable(&context, "SceneNodeArray"));
        manager.GlobalArrayLoad(bytes);
        // Takes the lines the load wrote to the console, so that they do not gather over thousands
        // of passes.
        context.TakeConsoleLines();
    }
    // The count after the last pass, to be held against the 2,400 concepts in the file.
    state.counters["concepts"] = manager.GetConceptCount();
    g_NemoContext = nullptr;
    os::SetDebugEcho(true);
}
BENCHMARK(BM_GlobalArrayLoad)->Unit(benchmark::kMicrosecond);

// What the subtitles and widgets do every frame: a text by its id, among
// 10,000, in mixed case.
void BM_GetGameString(benchmark::State &state) {
    CKContext context;
    testing_support::CreateGameTables(context);
    g_NemoContext = &context;
    CKDataArray *texts = game_table::FindTable(&context, "TextArray");
    const std::vector<tables::StringEntry> strings = RealisticStrings(10000);
    for (const tables::StringEntry &entry : strings) {
        int row = game_table::AppendRow(texts);
        // Stored in lower case while the loop asks in mixed case: ID_String_42 is kept as
        // id_string_42, so the measured call includes the folding of case.
        game_table::SetString(texts, row, 0, os::ToLower(entry.id));
        game_table::SetString(texts, row, 1, entry.text);
    }
    // The ids in column 0 become the key by which rows are found. FindArrays follows once the
    // table is complete.
    game_table::SetKeyColumn(texts, 0);
    CArrayManager manager;
    manager.FindArrays();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.GetGameString(strings[next].id.c_str()));
        // 7919 shares no factor with 10,000, so the walk 0, 7919, 5838 and so on reaches every
        // string once before it repeats, without going through the rows in order.
        next = (next + 7919) % strings.size();
    }
    g_NemoContext = nullptr;
}
BENCHMARK(BM_GetGameString);

} // namespace
