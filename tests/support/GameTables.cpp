/*
 * Lays out the game's tables in a context through one helper, which creates a named data array and
 * then adds its columns in list order. Names, types and order together make up the layout, so
 * moving an entry in a list shifts the index of the columns after it. Adding a table takes one
 * more call with its list.
 */
#include "support/GameTables.h"

#include "engine/CKContext.h"
#include "engine/CKDataArray.h"

#include <initializer_list>
#include <utility>

namespace testing_support {

namespace {

void Create(CKContext &context, const char *name,
            std::initializer_list<std::pair<const char *, CK_ARRAYTYPE>> columns) {
    // The class id asked for is what makes this downcast valid, so the two must change together.
    auto *table = static_cast<CKDataArray *>(context.CreateObject(CKCID_DATAARRAY, name));
    // Position -1 appends, so a column's index is its place in the list: in SceneArray, State gets
    // index 3.
    for (const auto &[column, type] : columns)
        table->InsertColumn(-1, type, column);
}

constexpr CK_ARRAYTYPE I = CKARRAYTYPE_INT;
constexpr CK_ARRAYTYPE F = CKARRAYTYPE_FLOAT;
constexpr CK_ARRAYTYPE S = CKARRAYTYPE_STRING;

} // namespace

void CreateGameTables(CKContext &context) {
    Create(context, "GameStateArray", {{"Name", S}, {"Value", I}});
    Create(context, "PersoArray", {{"Name", S}, {"Red", I}, {"Green", I}, {"Blue", I}});
    Create(context, "ConceptArray", {{"Id", S}, {"Activity", I}, {"Said", I}, {"Dialog", I}});
    Create(context, "ItemArray", {{"Name", S}, {"State", I}, {"Kind", I}});
    Create(context, "DialogArray", {{"Name", S}});
    Create(context, "ExpressionArray", {{"Name", S}});
    Create(context, "SceneArray", {{"Scene", I}, {"Visited", I}, {"CloseUp", I}, {"State", I}, {"Area", I}});
    Create(context, "AnimDialogArray", {{"Character", I}, {"Anim", S}, {"Loop", I}});
    Create(context, "TextArray", {{"Id", S}, {"Text", S}});
    Create(context, "SceneNodeArray", {{"Scene", I}, {"CellSize", F}});
    Create(context, "ScenePanArray",
           {{"Scene", I}, {"Level", I}, {"X", I}, {"Y", I}, {"Background", I}, {"Width", I}, {"Height", I}});
    Create(context, "AreaArray", {{"Name", S}});
    Create(context, "CinematicArray", {{"Name", S}, {"Value", I}, {"Played", I}});
}

} // namespace testing_support
