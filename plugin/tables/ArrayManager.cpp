/*
 * Holds the game's tables and gives access to them by row, by name and by scene number. Init finds
 * the engine arrays, then fills them from the global lists file and the language's string file;
 * the lookups work on the rows made there. Names are stored in lower case and searched through one
 * shared name buffer, so a lookup overwrites the previous one's text. Some columns come from the
 * files and others hold game progress, which ResetGameProgress clears and the FromSave setters
 * restore. Several tables refer to each other by row number, so the order of loading and the row
 * positions must be kept.
 */
#include "plugin/tables/ArrayManager.h"

#include "plugin/core/Globals.h"
#include "plugin/tables/GameTable.h"
#include "plugin/tables/GlobalListsFile.h"
#include "plugin/tables/StringFile.h"

#include "engine/CKAll.h"
#include "os/Files.h"
#include "os/Paths.h"
#include "os/Random.h"
#include "os/Text.h"
#include "shared/DebugLog.h"

#include <cstdio>
#include <cstring>
#include <string>

CArrayManager g_ArrayManager;

namespace {

using game_table::AppendRow;
using game_table::Clear;
using game_table::FindIntRow;
using game_table::FindStringRow;
using game_table::GetFloat;
using game_table::GetInt;
using game_table::GetString;
using game_table::HasRow;
using game_table::RowCount;
using game_table::SetFloat;
using game_table::SetInt;
using game_table::SetKeyColumn;
using game_table::SetString;

// Lower-cases the name of a global lists record for its table.
std::string TableName(const std::string &name) {
    return os::ToLower(name);
}

} // namespace

CArrayManager::~CArrayManager() = default;

// ---- Lifecycle -----------------------------------------------------------------

void CArrayManager::Init() {
    // The tables must be found first: the load tests the text table's row count before doing its
    // own search.
    FindArrays();
    GlobalArrayLoad();
}

// Needs g_NemoContext to be set. The pointers can end up null when a table is not there, so the
// loading code tests them before adding rows.
void CArrayManager::FindArrays() {
    CKContext *context = g_NemoContext;
    auto find = [context](const char *name) { return game_table::FindTable(context, name); };
    m_GameStateArray = find("GameStateArray");
    m_PersoArray = find("PersoArray");
    m_ConceptArray = find("ConceptArray");
    m_ItemArray = find("ItemArray");
    m_DialogArray = find("DialogArray");
    m_ExpressionArray = find("ExpressionArray");
    m_AreaArray = find("AreaArray");
    m_SceneArray = find("SceneArray");
    m_AnimDialogArray = find("AnimDialogArray");
    m_TextArray = find("TextArray");
    m_SceneNodeArray = find("SceneNodeArray");
    m_ScenePanArray = find("ScenePanArray");
    m_CinematicArray = find("CinematicArray");
}

// Drops the pointers only; the rows in the tables are left as they are. FindArrays has to run
// before the tables can be used again.
void CArrayManager::ResetArrayPointers() {
    m_GameStateArray = m_PersoArray = m_ConceptArray = m_ItemArray = m_DialogArray = nullptr;
    m_ExpressionArray = m_SceneArray = m_AnimDialogArray = m_TextArray = m_SceneNodeArray = nullptr;
    m_ScenePanArray = m_AreaArray = m_CinematicArray = nullptr;
}

void CArrayManager::ClearArrays() {
    FindArrays();
    for (CKDataArray *table :
         {m_TextArray, m_ExpressionArray, m_AreaArray, m_ItemArray, m_GameStateArray, m_CinematicArray,
          m_SceneArray, m_PersoArray, m_AnimDialogArray, m_DialogArray, m_ConceptArray})
        Clear(table);
}

// Puts progress back to the start of a game without reloading: activity and said flags of
// concepts, game state values, item states, visited flags and states of scenes, and played flags
// of cinematics. Columns filled from the file, such as names, item types and area rows, stay.
void CArrayManager::ResetGameProgress() {
    if (!m_ConceptArray)
        Assert("Concept array was not initialised yet, cannot be cleaned.");
    for (int row = 0, rows = RowCount(m_ConceptArray); row < rows; ++row) {
        SetInt(m_ConceptArray, row, 1, 0);
        SetInt(m_ConceptArray, row, 2, 0);
    }
    if (!m_GameStateArray)
        Assert("Game State array was not initialised yet, cannot be cleaned.");
    for (int row = 0, rows = RowCount(m_GameStateArray); row < rows; ++row)
        SetInt(m_GameStateArray, row, 1, 0);
    if (!m_ItemArray)
        Assert("Item array was not initialised yet, cannot be cleaned.");
    for (int row = 0, rows = RowCount(m_ItemArray); row < rows; ++row)
        SetInt(m_ItemArray, row, 1, 0);
    for (int row = 0, rows = RowCount(m_SceneArray); row < rows; ++row) {
        SetInt(m_SceneArray, row, 1, 0);
        SetInt(m_SceneArray, row, 3, 0);
    }
    for (int row = 0, rows = RowCount(m_CinematicArray); row < rows; ++row)
        SetInt(m_CinematicArray, row, 2, 0);
    // Forgetting the variants makes PickVariantIndex begin again with index 0 for each key.
    m_VariantMap.clear();
}

// ---- Global lists file ------------------------------------------------------------

void CArrayManager::GlobalArrayLoad() {
    std::optional<std::vector<std::uint8_t>> bytes = os::ReadFile(os::ResolvePath(kGlobalListsPath));
    // Returns before any table is touched, so an unreadable file leaves the present contents
    // alone.
    if (!bytes) {
        Assert("CArrayManager::GlobalArrayLoad: Cannot open Data\\GlobalLists.dat file!");
        return;
    }
    GlobalArrayLoad(*bytes);
}

// Checks the version, empties the tables and refills them. Text comes first, then the sections of
// the lists file, then a report on how the reading ended. A damaged file still yields the records
// read before the damage.
void CArrayManager::GlobalArrayLoad(std::span<const std::uint8_t> bytes) {
    std::int32_t version = 0;
    if (!ReadGlobalListsVersion(bytes, version)) {
        // Too short to say which version it is: refused like any other.
        m_DataVersion = 0;
        Assert("CArrayManager::GlobalArrayLoad: Data\\GlobalLists.dat is too short to hold a version!");
        return;
    }
    // Stored before the comparison, so m_DataVersion shows the file's version even when that
    // version is refused.
    m_DataVersion = version;
    DebugLog("CArrayManager::Load: Loading global data file version '%i', current version is '%i'\n", version,
             kGlobalListsVersion);
    if (version != kGlobalListsVersion) {
        Assert("CArrayManager::Load: Mismatching global data version '%i', current version is '%i'. Skipping "
               "global data loading.\n",
               version, kGlobalListsVersion);
        return;
    }
    // Rows in the text table mean that a load has already been done; a second call leaves the
    // tables, and the progress held in them, untouched.
    if (RowCount(m_TextArray) > 0)
        return;

    FindArrays();
    for (CKDataArray *table :
         {m_TextArray, m_ExpressionArray, m_AreaArray, m_ItemArray, m_GameStateArray, m_CinematicArray,
          m_SceneArray, m_PersoArray, m_AnimDialogArray, m_DialogArray, m_ConceptArray})
        Clear(table);
    FillTextArray();

    // Every record of the file is whole here: a damaged section was cut before
    // its first incomplete record.
    const GlobalListsReadResult read = ReadGlobalListsFile(bytes);
    const GlobalListsFile &file = read.file;

    // Row i of the table must be record i of the file, because other records refer to rows by
    // number. That is why an empty name is reported but still gets its row.
    auto loadNames = [](CKDataArray *table, const std::vector<std::string> &names, const char *emptyReport) {
        // The key column is switched off while rows are added and set back to 0, the name column,
        // once they are all in. The other sections below do the same.
        SetKeyColumn(table, -1);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i].empty())
                Assert(emptyReport, static_cast<int>(i));
            // Skipping inside the loop, and not before it, keeps the empty names reported even
            // when the table is missing.
            if (!table)
                continue;
            int row = AppendRow(table);
            SetString(table, row, 0, TableName(names[i]));
        }
        SetKeyColumn(table, 0);
    };
    // Works like loadNames with one number more per record. The caller picks its column: 2 for an
    // item's type, since column 1 holds its state, and 1 for cinematics, whose played flag is in
    // column 2.
    auto loadNamedValues = [](CKDataArray *table, const std::vector<GlobalListsFile::NamedValue> &records,
                              int valueColumn, const char *emptyReport) {
        SetKeyColumn(table, -1);
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].name.empty())
                Assert(emptyReport, static_cast<int>(i));
            if (!table)
                continue;
            int row = AppendRow(table);
            SetString(table, row, 0, TableName(records[i].name));
            SetInt(table, row, valueColumn, records[i].value);
        }
        SetKeyColumn(table, 0);
    };

    loadNames(m_ExpressionArray, file.expressions,
              "CArrayManager::LoadExpressionArray: Empty String value found expression %i");
    loadNames(m_AreaArray, file.areas, "CArrayManager::LoadAreaArray: Empty String value found area %i");
    loadNamedValues(m_ItemArray, file.items, 2, "CArrayManager::LoadItemArray: Empty item found %i");
    loadNames(m_GameStateArray, file.gameStates,
              "CArrayManager::LoadGameStateArray: Empty gamestate found at %i");
    loadNamedValues(m_CinematicArray, file.cinematics, 1,
                    "CArrayManager::LoadCinematicArray: Empty item found %i");

    SetKeyColumn(m_SceneArray, -1);
    SetKeyColumn(m_SceneNodeArray, -1);
    for (const GlobalListsFile::Scene &scene : file.scenes) {
        if (m_SceneArray) {
            int row = AppendRow(m_SceneArray);
            // Scene columns 0, 2 and 4 come from the file: number, close-up and area row. Columns
            // 1 and 3 belong to progress: visited and state.
            SetInt(m_SceneArray, row, 0, scene.number);
            SetInt(m_SceneArray, row, 2, scene.closeUp);
            SetInt(m_SceneArray, row, 4, scene.areaRow);
        }
        // A cell size of 0 gets no row, and GetSceneNodeSize answers 0 for a scene without one, so
        // both ways of saying "none" read the same.
        if (scene.cellSize != 0.0f && m_SceneNodeArray) {
            int row = AppendRow(m_SceneNodeArray);
            SetInt(m_SceneNodeArray, row, 0, scene.number);
            SetFloat(m_SceneNodeArray, row, 1, scene.cellSize);
        }
    }
    SetKeyColumn(m_SceneArray, 0);
    SetKeyColumn(m_SceneNodeArray, 0);

    SetKeyColumn(m_PersoArray, -1);
    for (std::size_t i = 0; i < file.characters.size(); ++i) {
        const GlobalListsFile::Character &character = file.characters[i];
        if (m_PersoArray) {
            int row = AppendRow(m_PersoArray);
            SetString(m_PersoArray, row, 0, TableName(character.name));
            SetInt(m_PersoArray, row, 1, character.red);
            SetInt(m_PersoArray, row, 2, character.green);
            SetInt(m_PersoArray, row, 3, character.blue);
        }
        if (!m_AnimDialogArray)
            continue;
        for (const GlobalListsFile::Anim &anim : character.anims) {
            int row = AppendRow(m_AnimDialogArray);
            // The link to the character is its position in the file, equal to its row in the
            // character table. GetIndexFromAnimId compares against this column.
            SetInt(m_AnimDialogArray, row, 0, static_cast<int>(i));
            SetString(m_AnimDialogArray, row, 1, TableName(anim.name));
            SetInt(m_AnimDialogArray, row, 2, anim.loop);
        }
    }
    SetKeyColumn(m_PersoArray, 0);

    SetKeyColumn(m_DialogArray, -1);
    SetKeyColumn(m_ConceptArray, -1);
    for (std::size_t i = 0; i < file.dialogs.size(); ++i) {
        const GlobalListsFile::Dialog &dialog = file.dialogs[i];
        if (m_DialogArray) {
            int row = AppendRow(m_DialogArray);
            SetString(m_DialogArray, row, 0, TableName(dialog.name));
        }
        if (!m_ConceptArray)
            continue;
        for (const GlobalListsFile::Concept &conceptRecord : dialog.concepts) {
            // The row comes from the file: a negative one would be written
            // outside the table, a huge one would grow it without bound.
            if (conceptRecord.row < 0 || conceptRecord.row >= kConceptRowLimit) {
                Assert("CArrayManager::LoadDialogArray: Concept '%s' has an invalid row %i, skipped!",
                       conceptRecord.id.c_str(), conceptRecord.row);
                continue;
            }
            // Concepts carry their own row number and need not arrive in order. With 2 rows
            // present, a concept for row 5 first adds rows 2 to 5; a later record can still fill
            // the ones between.
            while (RowCount(m_ConceptArray) <= conceptRecord.row)
                AppendRow(m_ConceptArray);
            SetString(m_ConceptArray, conceptRecord.row, 0, TableName(conceptRecord.id));
            // Column 3 is the dialog's row, which CloseDialogConcepts and HasTalkedToInternal use
            // to pick out a dialog's concepts.
            SetInt(m_ConceptArray, conceptRecord.row, 3, static_cast<int>(i));
        }
    }
    SetKeyColumn(m_DialogArray, 0);

    // The tables are already filled at this point, so these cases only report and undo nothing.
    switch (read.status) {
    case GlobalListsStatus::TrailingData:
        Assert("CArrayManager::GlobalArrayLoad: Data is left unread in the global array data file!");
        break;
    case GlobalListsStatus::Damaged:
        Assert(
            "CArrayManager::GlobalArrayLoad: Data\\GlobalLists.dat is damaged in section %i at byte %zu, the "
            "rest of it was not loaded!",
            read.damagedSection, read.damagedOffset);
        break;
    case GlobalListsStatus::Complete:
    case GlobalListsStatus::NoVersion:
        break;
    }
}

void CArrayManager::FillTextArray() {
    if (!m_TextArray)
        return;
    // The language prefix goes straight in front of the file name, so each language has its own
    // string file under Data.
    const std::string gamePath = "Data\\" + g_LanguagePrefix + "string.dat";
    const os::PartialRead read = os::ReadFileAsFarAsPossible(os::ResolvePath(gamePath));
    if (!read.opened) {
        if (g_NemoContext)
            g_NemoContext->OutputToConsoleEx("Could not open '%s'! The game's strings have not been loaded.",
                                             gamePath.c_str());
        // The text table stays empty here, so the row count test in GlobalArrayLoad does not stop
        // a later attempt.
        return;
    }
    // A partly read file is reported and then used as far as it goes.
    if (!read.complete)
        Assert("FillTextArray: Can't read all file '%s'!\n", gamePath.c_str());
    SetKeyColumn(m_TextArray, -1);
    for (const StringFileRecord &record : ReadStringFile(read.bytes)) {
        int row = AppendRow(m_TextArray);
        // Only the id is lowered, for lookups; the text keeps its capitals.
        SetString(m_TextArray, row, 0, os::ToLower(record.id));
        SetString(m_TextArray, row, 1, record.text);
    }
    SetKeyColumn(m_TextArray, 0);
}

// ---- Lookups ----------------------------------------------------------------------

bool CArrayManager::SetLookupName(const char *name) {
    std::size_t length = std::strlen(name);
    // A length equal to the buffer size is refused too, since the terminating zero needs a byte of
    // its own. The buffer is emptied so that no earlier name stays in it.
    if (length >= sizeof m_NameBuffer) {
        m_NameBuffer[0] = '\0';
        return false;
    }
    // The loop runs to length inclusive and so copies the terminating zero as well.
    for (std::size_t i = 0; i <= length; ++i) {
        char c = name[i];
        m_NameBuffer[i] = os::ToLowerAscii(c);
    }
    return true;
}

// A name too long for the name buffer cannot be a loaded name (those hold 23
// characters at most): it is a miss.
int CArrayManager::FindNameRow(CKDataArray *table, const char *name) {
    if (!SetLookupName(name))
        return -1;
    return FindStringRow(table, 0, m_NameBuffer);
}

int CArrayManager::FindSceneRow(int scene) {
    return FindIntRow(m_SceneArray, 0, scene);
}

// ---- By row index -------------------------------------------------------------------

namespace {

// Shared by the getters that take a row: a bad row is reported under the caller's name and
// answered with an empty string, so callers need not test for null on that path.
const char *StringAt(CKDataArray *table, int row, int column, const char *operation) {
    if (!HasRow(table, row)) {
        Assert("%s: can't find item with index '%d' in array", operation, row);
        return "";
    }
    return GetString(table, row, column);
}

// The default of -1 tells a missing row apart from a stored 0. A caller that needs another answer
// passes its own.
int IntAt(CKDataArray *table, int row, int column, const char *operation, int missing = -1) {
    if (!HasRow(table, row)) {
        Assert("%s: can't find item with index '%d' in array", operation, row);
        return missing;
    }
    return GetInt(table, row, column);
}

} // namespace

const char *CArrayManager::GetGameStringIdFromIndex(int row) {
    return StringAt(m_TextArray, row, 0, "GetGameStringIdFromIndex");
}
const char *CArrayManager::GetGameStringTextFromIndex(int row) {
    return StringAt(m_TextArray, row, 1, "GetGameStringTextFromIndex");
}
const char *CArrayManager::GetCharacterIdFromIndex(int row) {
    return StringAt(m_PersoArray, row, 0, "GetCharacterIdFromIndex");
}
const char *CArrayManager::GetConceptIdFromIndex(int row) {
    return StringAt(m_ConceptArray, row, 0, "GetConceptIdFromIndex");
}
int CArrayManager::GetConceptActivityFromIndex(int row) {
    return IntAt(m_ConceptArray, row, 1, "GetConceptActivityFromIndex");
}
int CArrayManager::GetConceptHasBeenSaidFromIndex(int row) {
    return IntAt(m_ConceptArray, row, 2, "GetConceptHasBeenSaidFromIndex");
}
// The result is a row of the dialog table, not a dialog's name.
int CArrayManager::GetConceptDialogIndex(int row) {
    return IntAt(m_ConceptArray, row, 3, "GetConceptDialogIndex");
}
const char *CArrayManager::GetExpressionIdFromIndex(int row) {
    return StringAt(m_ExpressionArray, row, 0, "GetExpressionIdFromIndex");
}
const char *CArrayManager::GetGameStateIdFromIndex(int row) {
    return StringAt(m_GameStateArray, row, 0, "GetGameStateIdFromIndex");
}
int CArrayManager::GetGameStateValueFromIndex(int row) {
    return IntAt(m_GameStateArray, row, 1, "GetGameStateValueFromIndex");
}
const char *CArrayManager::GetItemIdFromIndex(int row) {
    return StringAt(m_ItemArray, row, 0, "GetItemIdFromIndex");
}
int CArrayManager::GetItemStateFromIndex(int row) {
    return IntAt(m_ItemArray, row, 1, "GetItemStateFromIndex");
}
int CArrayManager::GetItemTypeFromIndex(int row) {
    return IntAt(m_ItemArray, row, 2, "GetItemTypeFromIndex");
}
int CArrayManager::GetSceneIdFromIndex(int row) {
    return IntAt(m_SceneArray, row, 0, "GetSceneIdFromIndex");
}
int CArrayManager::GetSceneHasBeenVisitedFromIndex(int row) {
    return IntAt(m_SceneArray, row, 1, "GetSceneHasBeenVisitedFromIndex");
}
int CArrayManager::GetSceneStateFromIndex(int row) {
    return IntAt(m_SceneArray, row, 3, "GetSceneStateFromIndex");
}
const char *CArrayManager::GetAnimIdFromIndex(int row) {
    return StringAt(m_AnimDialogArray, row, 1, "GetAnimIdFromIndex");
}
// A missing row answers 0 here and not -1, which a caller testing for non-zero would take as
// loopable.
int CArrayManager::IsAnimLoopableInternal(int row) {
    return IntAt(m_AnimDialogArray, row, 2, "CArrayManager::IsAnimLoopableInternal", 0);
}

const char *CArrayManager::GetCinematicIdFromIndex(int row) {
    if (!HasRow(m_CinematicArray, row)) {
        Assert("GetCinematicIdFromIndex: row %d does not exist!", row);
        return "";
    }
    return GetString(m_CinematicArray, row, 0);
}

// A missing row counts as not played and gives 0, whereas GetCinematicPlayed answers -1 for an
// unknown name.
int CArrayManager::GetCinematicHasBeenPlayedFromIndex(int row) {
    if (!HasRow(m_CinematicArray, row)) {
        Assert("GetCinematicHasBeenPlayedFromIndex: row %d does not exist!", row);
        return 0;
    }
    return GetInt(m_CinematicArray, row, 2);
}

void CArrayManager::SetConceptActivityFromIndex(int row, int activity) {
    if (!HasRow(m_ConceptArray, row)) {
        Assert("SetConceptActivityFromIndex: Row '%i' doest not exists", row);
        return;
    }
    SetInt(m_ConceptArray, row, 1, activity);
}

// Can only set the flag. It goes back to 0 through ResetGameProgress or
// SetConceptFromSaveInternal.
void CArrayManager::SetConceptHasBeenSaidFromIndex(int row) {
    if (!HasRow(m_ConceptArray, row)) {
        Assert("SetConceptHasBeenSaidFromIndex: Row '%i' doest not exists", row);
        return;
    }
    SetInt(m_ConceptArray, row, 2, 1);
}

// ---- Row of a name ------------------------------------------------------------------

namespace {

// Passes the row through unchanged and reports a negative one. The text for a null name is needed
// because printing a null pointer with %s is undefined.
int ReportRowMiss(int row, const char *operation, const char *name) {
    if (row < 0)
        Assert("%s: can't find row with item '%s' in array", operation, name ? name : "(null)");
    return row;
}

} // namespace

int CArrayManager::GetIndexFromGameStringId(const char *id) {
    return ReportRowMiss(id ? FindNameRow(m_TextArray, id) : -1, "GetIndexFromGameStringId", id);
}
// The row returned is also the character number that GetIndexFromAnimId expects.
int CArrayManager::GetIndexFromCharacterId(const char *name) {
    return ReportRowMiss(name ? FindNameRow(m_PersoArray, name) : -1, "GetIndexFromCharacterId", name);
}
int CArrayManager::GetIndexFromConceptId(const char *id) {
    return ReportRowMiss(id ? FindNameRow(m_ConceptArray, id) : -1, "GetIndexFromConceptId", id);
}
int CArrayManager::GetIndexFromDialogId(const char *name) {
    return ReportRowMiss(name ? FindNameRow(m_DialogArray, name) : -1, "GetIndexFromDialogId", name);
}

// ---- Values by name ---------------------------------------------------------------------

int CArrayManager::GetGameState(const char *name) {
    if (!name) {
        Assert("GetGameState: 'name' can't be NULL");
        return -1;
    }
    int row = FindNameRow(m_GameStateArray, name);
    if (row < 0) {
        Assert("GetGameState: can't find item '%s' in array", name);
        return -1;
    }
    return GetInt(m_GameStateArray, row, 1);
}

// Changes existing states only: an unknown name is reported and no row is added for it.
void CArrayManager::SetGameState(const char *name, int value) {
    if (!name) {
        Assert("SetGameState: 'name' can't be NULL");
        return;
    }
    int row = FindNameRow(m_GameStateArray, name);
    if (row < 0) {
        Assert("SetGameState: can't find item '%s' in array", name);
        return;
    }
    SetInt(m_GameStateArray, row, 1, value);
}

int CArrayManager::GetItemState(const char *name) {
    if (!name) {
        Assert("GetItemState: 'name' can't be NULL");
        return -1;
    }
    int row = FindNameRow(m_ItemArray, name);
    if (row < 0) {
        Assert("GetItemState: can't find item '%s' in array", name);
        return -1;
    }
    return GetInt(m_ItemArray, row, 1);
}

int CArrayManager::GetItemType(const char *name) {
    if (!name) {
        Assert("GetItemType: 'name' can't be NULL");
        return -1;
    }
    int row = FindNameRow(m_ItemArray, name);
    if (row < 0) {
        Assert("GetItemType: can't find item '%s' in array", name);
        return -1;
    }
    return GetInt(m_ItemArray, row, 2);
}

void CArrayManager::SetItemState(const char *name, int state, bool notify) {
    if (!name) {
        Assert("SetItemState: 'name' can't be NULL");
        return;
    }
    int row = FindNameRow(m_ItemArray, name);
    if (row < 0) {
        Assert("SetItemState: can't find item '%s' in array", name);
        return;
    }
    int old = GetInt(m_ItemArray, row, 1);
    // An unchanged state returns early, so setting the same value twice cannot announce the item
    // twice.
    if (old == state)
        return;
    SetInt(m_ItemArray, row, 1, state);
    // The notice is for an item going from 0 to something else while a scene is running: 0 to 1
    // announces it, 1 to 2 or 1 to 0 does not. The new state is already stored when the callback
    // runs, and the callback receives the name as the caller spelled it.
    if (notify && state != 0 && old == 0 && g_SceneNumber > 0)
        if (m_ItemNotice)
            m_ItemNotice(name);
}

// Returns the stored activity, not a plain yes or no: CloseDialogConcepts writes 2, and a null or
// unknown name gives -1. Callers should compare with the value they mean.
int CArrayManager::IsConceptActive(const char *name) {
    if (!name)
        return -1;
    int row = FindNameRow(m_ConceptArray, name);
    if (row < 0) {
        Assert("IsConceptActive: can't find Concept '%s' in array", name);
        return -1;
    }
    return GetInt(m_ConceptArray, row, 1);
}

void CArrayManager::SetConceptActivity(const char *name, int activity) {
    if (!name)
        return;
    int row = FindNameRow(m_ConceptArray, name);
    if (row < 0) {
        Assert("SetConceptActivity: Concept \"%s\" was not found in global concept array", name);
        return;
    }
    if (GetInt(m_ConceptArray, row, 1) != activity)
        SetInt(m_ConceptArray, row, 1, activity);
}

int CArrayManager::GetCinematicPlayed(const char *name) {
    if (!name) {
        Assert("GetCinematicPlayed: 'name' can't be NULL");
        return -1;
    }
    int row = FindNameRow(m_CinematicArray, name);
    if (row < 0) {
        Assert("GetCinematicPlayed: can't find item '%s' in array", name);
        return -1;
    }
    return GetInt(m_CinematicArray, row, 2);
}

void CArrayManager::SetCinematicPlayed(const char *name, int value) {
    if (!name) {
        Assert("SetCinematicPlayed: 'name' can't be NULL");
        return;
    }
    int row = FindNameRow(m_CinematicArray, name);
    if (row < 0) {
        Assert("SetCinematicPlayed: can't find item '%s' in array", name);
        return;
    }
    SetInt(m_CinematicArray, row, 2, value);
}

const char *CArrayManager::GetGameString(const char *id) {
    if (!id) {
        Assert("in_StringId cannot be NULL!");
        return "";
    }
    // An empty id is reported but still looked up; the search below settles the result.
    if (id[0] == '\0')
        Assert("String id can't be NULL!");
    int row = FindNameRow(m_TextArray, id);
    if (row < 0) {
        Assert("GetGameString: can't find item '%s' in array", id);
        return "";
    }
    return GetString(m_TextArray, row, 1);
}

// The arguments come as said, then activity, while the columns are the other way round: activity
// in 1, said in 2. Swapping them would compile without complaint.
void CArrayManager::SetConceptFromSaveInternal(const char *name, int said, int activity) {
    if (!name)
        return;
    int row = FindNameRow(m_ConceptArray, name);
    if (row < 0) {
        Assert("SetConceptFromSaveInternal: invalid concept name '%s'", name);
        return;
    }
    SetInt(m_ConceptArray, row, 1, activity);
    SetInt(m_ConceptArray, row, 2, said);
}

void CArrayManager::SetCinematicFromSaveInternal(const char *name, int played) {
    if (!name)
        return;
    int row = FindNameRow(m_CinematicArray, name);
    if (row < 0) {
        Assert("SetCinematicFromSaveInternal: invalid name '%s'", name);
        return;
    }
    SetInt(m_CinematicArray, row, 2, played);
}

// ---- By scene number ---------------------------------------------------------------------

int CArrayManager::IsSceneCloseUpInternal(int scene) {
    if (scene <= 0)
        return 0;
    int row = FindSceneRow(scene);
    if (row < 0) {
        // Remembers the last scene that was not found, so asking for it again and again makes one
        // report. A different missing scene is reported and takes its place.
        if (scene != m_MissingCloseUpScene)
            Assert("CArrayManager::IsSceneCloseUpInternal: Can't find scene %05i", scene);
        m_MissingCloseUpScene = scene;
        return 0;
    }
    return GetInt(m_SceneArray, row, 2);
}

// An unknown scene quietly counts as not visited, while SetSceneVisitedInternal reports it.
int CArrayManager::IsSceneVisitedInternal(int scene) {
    int row = FindSceneRow(scene);
    return row < 0 ? 0 : GetInt(m_SceneArray, row, 1);
}

void CArrayManager::SetSceneVisitedInternal(int scene) {
    int row = FindSceneRow(scene);
    if (row < 0) {
        Assert("CArrayManager::SetSceneVisitedInternal: can't find scene %05i in array", scene);
        return;
    }
    SetInt(m_SceneArray, row, 1, 1);
}

int CArrayManager::GetSceneStateInternal(int scene) {
    int row = FindSceneRow(scene);
    if (row < 0) {
        Assert("CArrayManager::GetSceneStateInternal: Can't find scene %05i", scene);
        return 0;
    }
    return GetInt(m_SceneArray, row, 3);
}

void CArrayManager::SetSceneStateInternal(int scene, int state) {
    int row = FindSceneRow(scene);
    if (row < 0) {
        Assert("CArrayManager::SetSceneStateInternal: Can't find scene %05i", scene);
        return;
    }
    SetInt(m_SceneArray, row, 3, state);
}

// Writes both progress columns directly, state to 3 and visited to 1; the columns from the lists
// file are not touched.
void CArrayManager::SetSceneFromSaveInternal(int scene, int state, int visited) {
    int row = FindSceneRow(scene);
    if (row < 0) {
        Assert("CArrayManager::SetSceneFromSaveInternal: Can't find scene %05i", scene);
        return;
    }
    SetInt(m_SceneArray, row, 3, state);
    SetInt(m_SceneArray, row, 1, visited);
}

// Builds the area's file name in a member buffer that the next call overwrites, so a caller that
// keeps the name must copy it. An unknown scene gives null, unlike GetAreaNameForScene, which
// gives an empty string.
const char *CArrayManager::GetCMOScene(int scene) {
    int row = FindSceneRow(scene);
    if (row < 0) {
        Assert("CArrayManager::GetCMOScene: Can't find CMO for scene %05i", scene);
        return nullptr;
    }
    int areaRow = GetInt(m_SceneArray, row, 4);
    const char *area = "";
    if (HasRow(m_AreaArray, areaRow))
        area = GetString(m_AreaArray, areaRow, 0);
    else
        Assert("GetAreaIdFromIndex: can't find area with index '%d' in array", areaRow);
    // An area named "harbour" becomes "harbour.cmo". snprintf cuts a name that is too long to the
    // buffer and still ends it with a zero.
    std::snprintf(m_CMOBuffer, sizeof m_CMOBuffer, "%s.cmo", area);
    return m_CMOBuffer;
}

const char *CArrayManager::GetAreaNameForScene(int scene) {
    int row = FindSceneRow(scene);
    if (row < 0) {
        Assert("CArrayManager::GetAreaNameForScene: Can't find CMO for scene %05i", scene);
        return "";
    }
    int areaRow = GetInt(m_SceneArray, row, 4);
    if (!HasRow(m_AreaArray, areaRow)) {
        Assert("GetAreaIdFromIndex: can't find area with index '%d' in array", areaRow);
        return "";
    }
    return GetString(m_AreaArray, areaRow, 0);
}

float CArrayManager::GetSceneNodeSize(int scene) {
    int row = FindIntRow(m_SceneNodeArray, 0, scene);
    return row < 0 ? 0.0f : GetFloat(m_SceneNodeArray, row, 1);
}

// ---- Background pans ------------------------------------------------------------------------

int CArrayManager::GetPanCount() {
    return RowCount(m_ScenePanArray);
}

namespace {

int PanCell(CKDataArray *table, int row, int column, const char *operation) {
    // An index outside 0 to count - 1 is reported and read as 0, so an invalid pan has neither
    // position nor size.
    if (row < 0 || row >= RowCount(table)) {
        Assert("CArrayManager::%s : Invalid Index ! %d", operation, row);
        return 0;
    }
    return GetInt(table, row, column);
}

} // namespace

int CArrayManager::GetPanSceneNumber(int row) {
    return PanCell(m_ScenePanArray, row, 0, "GetPanSceneNumber");
}
int CArrayManager::GetPanLevelNumber(int row) {
    return PanCell(m_ScenePanArray, row, 1, "GetPanLevelNumber");
}
int CArrayManager::GetPanPositionX(int row) {
    return PanCell(m_ScenePanArray, row, 2, "GetPanPositionX");
}
int CArrayManager::GetPanPositionY(int row) {
    return PanCell(m_ScenePanArray, row, 3, "GetPanPositionY");
}
bool CArrayManager::IsPanBackground(int row) {
    // Exactly 1 marks a background; other values, and the 0 of a bad index, do not.
    return PanCell(m_ScenePanArray, row, 4, "IsPanBackground") == 1;
}
int CArrayManager::GetPanWidth(int row) {
    return PanCell(m_ScenePanArray, row, 5, "GetPanWidth");
}
int CArrayManager::GetPanHeight(int row) {
    return PanCell(m_ScenePanArray, row, 6, "GetPanHeight");
}

// ---- Row counts ------------------------------------------------------------------------------

int CArrayManager::GetConceptCount() {
    return RowCount(m_ConceptArray);
}
int CArrayManager::GetGameStateCount() {
    return RowCount(m_GameStateArray);
}
int CArrayManager::GetItemCount() {
    return RowCount(m_ItemArray);
}
int CArrayManager::GetSceneCount() {
    return RowCount(m_SceneArray);
}
int CArrayManager::GetCinematicCount() {
    return RowCount(m_CinematicArray);
}

// ---- Others ----------------------------------------------------------------------------------

std::uint32_t CArrayManager::GetCharacterSubtitleColor(const char *name) {
    int row = name ? FindNameRow(m_PersoArray, name) : -1;
    if (row < 0)
        return 0xFFFFFFFFu;
    auto low8 = [&](int column) {
        // Keeps each part inside its own byte: a stored 256 becomes 0 instead of spilling into the
        // neighbouring colour.
        return static_cast<std::uint32_t>(GetInt(m_PersoArray, row, column)) & 0xFFu;
    };
    return 0xFF000000u + (low8(1) << 16) + (low8(2) << 8) + low8(3);
}

// The anim's name and its character must both match, so a search by name alone would not do and
// the rows are scanned in order. The first match wins, and a miss gives -1 without a report.
int CArrayManager::GetIndexFromAnimId(int characterRow, const char *animName) {
    if (!animName || !SetLookupName(animName))
        return -1;
    for (int row = 0, rows = RowCount(m_AnimDialogArray); row < rows; ++row)
        if (GetInt(m_AnimDialogArray, row, 0) == characterRow &&
            std::strcmp(GetString(m_AnimDialogArray, row, 1), m_NameBuffer) == 0)
            return row;
    return -1;
}

// Writes the states directly, so no item notice is sent, unlike with SetItemState.
void CArrayManager::SwitchItemState(int from, int to) {
    for (int row = 0, rows = RowCount(m_ItemArray); row < rows; ++row)
        if (GetInt(m_ItemArray, row, 1) == from)
            SetInt(m_ItemArray, row, 1, to);
}

// Moves the dialog's concepts from activity 1 to 2 and leaves those with another activity, such as
// 0, as they are. An unknown dialog is reported by the lookup and changes nothing.
void CArrayManager::CloseDialogConcepts(const char *dialogName) {
    int dialogRow = GetIndexFromDialogId(dialogName);
    if (dialogRow < 0)
        return;
    for (int row = 0, rows = RowCount(m_ConceptArray); row < rows; ++row)
        if (GetInt(m_ConceptArray, row, 3) == dialogRow && GetInt(m_ConceptArray, row, 1) == 1)
            SetInt(m_ConceptArray, row, 1, 2);
}

// One concept of the dialog with its said flag set is enough.
bool CArrayManager::HasTalkedToInternal(int dialogRow) {
    for (int row = 0, rows = RowCount(m_ConceptArray); row < rows; ++row)
        if (GetInt(m_ConceptArray, row, 3) == dialogRow && GetInt(m_ConceptArray, row, 2) != 0)
            return true;
    return false;
}

// Hands out each variant once in order, then random ones without repeating the last. The map keeps
// one number per key: negative while the first round runs, afterwards the last index given. With 3
// variants the results are 0, 1, 2, then 0 or 1, and so on.
int CArrayManager::PickVariantIndex(int key, int count) {
    // With a single variant there is nothing to choose, and the key's entry is neither made nor
    // changed.
    if (count < 2)
        return 0;
    auto entry = m_VariantMap.find(key);
    if (entry == m_VariantMap.end()) {
        // The first call stores how many steps remain, negated: with 3 variants -2, so two more
        // ordered picks follow this 0.
        m_VariantMap[key] = 1 - count;
        return 0;
    }
    int &state = entry->second;
    if (state < 0) {
        ++state;
        // With 3 variants, a state of -2 rises to -1 and gives -1 + 3 - 1 = 1; the next call rises
        // to 0 and gives 2.
        int result = state + count - 1;
        if (result < 0) {
            // The same key came back with fewer variants than before: start
            // over rather than hand out an index that does not exist.
            state = 1 - count;
            return 0;
        }
        // Zero ends the ordered round. The last index is stored in its place, so the random part
        // below knows what to avoid.
        if (state == 0)
            state = result;
        return result;
    }
    // Draws until the pick differs from the last one. At least two variants are certain here, so
    // another index exists; with exactly two the picks alternate.
    int pick = 0;
    do
        pick = os::Rand() % count;
    while (pick == state);
    state = pick;
    return pick;
}
