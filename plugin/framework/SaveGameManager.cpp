/*
 * Gathers the running game into one record, writes it to a numbered file, reads such files back
 * and puts a loaded one into the game tables, the player and the companion. Saving, reading and
 * applying all share m_Save: SaveGame rebuilds it, a successful ReadSaveFile replaces it, and
 * ApplyLoadedGame takes whatever it holds by then. Loading is thus two steps, with LoadGame
 * marking the save as pending and the application following later. List indexes mean positions in
 * the list built by the last RefreshSaveList. The menus reach all of this through a link object
 * that forwards to the global managers.
 */
#include "plugin/framework/SaveGameManager.h"

#include "engine/CKCharacter.h"
#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"
#include "os/Clock.h"
#include "os/Files.h"
#include "os/Paths.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/Orrun.h"
#include "plugin/core/Globals.h"
#include "plugin/core/MenuLink.h"
#include "plugin/framework/PathManager.h"
#include "plugin/framework/SceneManager.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

// Objects in one source file are constructed in the order of their definitions, so the manager
// exists before the menu link at the end is handed over.
CSaveGameManager g_SaveGameManager;

namespace {

// Without an entity the arrays keep what they held, which is zeros in a freshly reset save. The
// angles come from the world matrix, and RestoreCompanion and ApplyLoadedGame feed them back in
// the same order.
void Placement(CK3dEntity *entity, float (&position)[3], float (&angles)[3]) {
    if (!entity)
        return;
    VxVector at;
    entity->GetPosition(&at);
    position[0] = at.x;
    position[1] = at.y;
    position[2] = at.z;
    Vx3DMatrixToEulerAngles(entity->GetWorldMatrix(), &angles[0], &angles[1], &angles[2]);
}

// The bytes of a save, up to one past the size limit, which tells a file that
// is too big from one that fits. The path as written is tried first: the
// folder walk that finds names in any case costs more than the read.
std::optional<std::vector<std::uint8_t>> ReadSaveBytes(const std::string &path) {
    // Save paths are joined with backslashes, so the direct try needs them turned into forward
    // slashes first.
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    if (auto bytes = os::ReadFileHead(native, kSaveFileLimit + 1))
        return bytes;
    return os::ReadFileHead(os::ResolvePath(path), kSaveFileLimit + 1);
}

CKCharacter *FindCompanionCharacter() {
    if (!g_NemoContext)
        return nullptr;
    // The class id in the lookup is what justifies the downcast.
    return static_cast<CKCharacter *>(g_NemoContext->GetObjectByNameAndClass("Orrun", CKCID_CHARACTER));
}

} // namespace

// The folder is kept without a trailing separator; whoever appends a file name or pattern brings
// its own backslash. Everything that builds a path needs this to have run.
void CSaveGameManager::Init() {
    m_SaveFolder = GetMyDocumentsFolder(std::nullopt) + g_SaveFolderName;
    m_Save = SaveGameData();
}

// The pending flag has to fall together with m_Save, or the next application would put an empty
// save's zeros into the game. The folder and the save list stay.
void CSaveGameManager::OnCKReset() {
    m_Save = SaveGameData();
    m_Reading = SaveGameData();
    m_Dump = {};
    m_ThumbnailScratch = {};
    m_LoadPending = false;
}

// The number is padded to four digits: 7 gives save0007.sav and kFixedSaveSlot gives save9999.sav.
std::string CSaveGameManager::SlotPath(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "\\save%.4d.sav", number);
    return m_SaveFolder + name;
}

// An empty string is the failure signal that ReadSaveFile and SaveGame test for.
std::string CSaveGameManager::GetGameNameFromIndex(int n) const {
    if (n < 0 || n >= GetSaveCount()) {
        Assert("CSaveGameManager::GetGameNameFromIndex: Out of range index detected '%i'", n);
        return {};
    }
    return m_SaveFolder + "\\" + m_SaveList[static_cast<std::size_t>(n)].fileName;
}

// Rebuilding the list can shift every index, so an index obtained before this call may name
// another save afterwards.
void CSaveGameManager::RefreshSaveList() {
    m_SaveList.clear();
    std::error_code ec;
    const fs::path base = fs::current_path(ec);
    // What a save cut short by a crash left beside its file; the save itself
    // is whole, old or new.
    for (const fs::path &stale : os::FindFiles(m_SaveFolder + "\\save*.sav.tmp-*", base))
        if (fs::remove(stale, ec))
            DebugLog("Removed the unfinished save '%s'\n", stale.filename().string().c_str());
    // The pattern covers save9999.sav as well, so the fixed slot can also appear as an ordinary
    // list entry.
    for (const fs::path &file : os::FindFiles(m_SaveFolder + "\\save*.sav", base)) {
        // A successful call clears ec, so a failed removal above does not count against this file.
        // One whose time cannot be read is left out of the list.
        const fs::file_time_type written = fs::last_write_time(file, ec);
        if (!ec)
            m_SaveList.push_back({file.filename().string(), written});
    }
    // Newest first; saves written in the same instant by name.
    std::stable_sort(
        m_SaveList.begin(), m_SaveList.end(),
        [](const SaveListEntry &a, const SaveListEntry &b) { return a.lastWrite > b.lastWrite; });
}

const SaveGameHeader *CSaveGameManager::ReadSaveFile(int n) {
    std::string path;
    if (n == kFixedSaveSlot) {
        path = SlotPath(kFixedSaveSlot);
    } else {
        // An index past the end gives a quiet null here, while a negative one goes on to
        // GetGameNameFromIndex, which reports it.
        if (n >= GetSaveCount())
            return nullptr;
        path = GetGameNameFromIndex(n);
        if (path.empty())
            return nullptr;
    }
    std::optional<std::vector<std::uint8_t>> bytes = ReadSaveBytes(path);
    // Stays null only if each check passes. Their order matters: the bytes must exist before their
    // size is asked, and the size must be within the limit before they are decoded.
    const char *refusal = nullptr;
    if (!bytes)
        refusal = "the file cannot be read";
    else if (bytes->size() > kSaveFileLimit)
        refusal = "the file is too big";
    else if (const SaveFileFault fault = DecodeSaveFile(*bytes, m_Reading); fault != SaveFileFault::None)
        refusal = DescribeSaveFileFault(fault);
    if (refusal) {
        DebugLog("CSaveGameManager::ReadSaveFile: the save '%s' is refused: %s\n", path.c_str(), refusal);
        return nullptr;
    }
    // A failed decode may leave m_Reading half filled, so it becomes m_Save only here. Swapping
    // instead of copying also leaves the old save's buffers for the next decode to reuse.
    std::swap(m_Save, m_Reading);
    // The pointer leads into m_Save, so the next read or save changes what it shows.
    return &m_Save.header;
}

int CSaveGameManager::LoadGame(int n) {
    // A successful read has already replaced m_Save, even when one of the scene checks below then
    // refuses the save.
    if (!ReadSaveFile(n))
        return -1;
    // A save made outside a game scene would be applied by whatever scene
    // change comes next; the menus refuse it, so it is never pending.
    if (m_Save.header.scene < 0)
        return -1;
    // A scene the table lacks has no composition to load: the change would
    // end on a black screen.
    if (!g_ArrayManager.HasSceneRow(m_Save.header.scene)) {
        Assert("CSaveGameManager::LoadGame: save %i names scene %05i, which the scene table lacks", n,
               m_Save.header.scene);
        return -1;
    }
    m_LoadPending = true;
    return m_Save.header.scene;
}

// Appends to the lists, so they must be empty on entry; SaveGame sees to that by resetting m_Save.
// A row missing from the file stands for zero. A concept with activity 0 that has been said is
// still kept, since both values must be zero for it to be dropped.
void CSaveGameManager::CollectRecords() {
    CArrayManager &tables = g_ArrayManager;
    for (int row = 0, count = tables.GetConceptCount(); row < count; ++row) {
        const int activity = tables.GetConceptActivityFromIndex(row);
        const int said = tables.GetConceptHasBeenSaidFromIndex(row);
        if (activity == 0 && said == 0)
            continue;
        SavedConceptRecord &record = m_Save.concepts.emplace_back();
        CopySaveId(record.id, tables.GetConceptIdFromIndex(row));
        record.activity = activity;
        record.hasBeenSaid = said;
    }
    for (int row = 0, count = tables.GetGameStateCount(); row < count; ++row)
        if (const int value = tables.GetGameStateValueFromIndex(row); value != 0) {
            SavedValueRecord &record = m_Save.gameStates.emplace_back();
            CopySaveId(record.id, tables.GetGameStateIdFromIndex(row));
            record.value = value;
        }
    for (int row = 0, count = tables.GetItemCount(); row < count; ++row)
        if (const int state = tables.GetItemStateFromIndex(row); state != 0) {
            SavedValueRecord &record = m_Save.items.emplace_back();
            CopySaveId(record.id, tables.GetItemIdFromIndex(row));
            record.value = state;
        }
    // Scenes are recorded by number, not by a text id, and the initializer follows the record's
    // field order: scene, visited, state.
    for (int row = 0, count = tables.GetSceneCount(); row < count; ++row) {
        const int visited = tables.GetSceneHasBeenVisitedFromIndex(row);
        const int state = tables.GetSceneStateFromIndex(row);
        if (visited != 0 || state != 0)
            m_Save.scenes.push_back({tables.GetSceneIdFromIndex(row), visited, state});
    }
    for (int row = 0, count = tables.GetCinematicCount(); row < count; ++row)
        if (const int played = tables.GetCinematicHasBeenPlayedFromIndex(row); played != 0) {
            SavedValueRecord &record = m_Save.cinematics.emplace_back();
            CopySaveId(record.id, tables.GetCinematicIdFromIndex(row));
            record.value = played;
        }
}

void CSaveGameManager::CollectPlacements() {
    const os::LocalTime now = os::GetLocalTime();
    SaveGameHeader &header = m_Save.header;
    header.year = now.year;
    header.month = now.month;
    header.day = now.day;
    header.hour = now.hour;
    header.minute = now.minute;
    Placement(g_Nirelia.GetCharacter(), header.position, header.angles);
    // A negative number is saved as it is; LoadGame is what refuses such a save.
    header.scene = g_SceneNumber;
    if (CKCharacter *companion = FindCompanionCharacter()) {
        Placement(companion, m_Save.companion.position, m_Save.companion.angles);
        // The conditional applies to the whole && expression, so a null g_Orrun gives 0.
        m_Save.companion.cutscene = g_Orrun && g_Orrun->IsInCutsceneMode() ? 1 : 0;
    }
}

int CSaveGameManager::SaveGame(int n) {
    // Starting from a fresh record keeps rows and placements of an earlier save or read out of
    // this one.
    m_Save = SaveGameData();
    CollectPlacements();
    CollectRecords();
    GetScreenShot();
    SaveGameHeader &header = m_Save.header;
    // The counts can be taken only after CollectRecords: 300 concepts of which 12 are non-zero
    // give 12.
    header.conceptCount = static_cast<std::int32_t>(m_Save.concepts.size());
    header.gameStateCount = static_cast<std::int32_t>(m_Save.gameStates.size());
    header.itemCount = static_cast<std::int32_t>(m_Save.items.size());
    header.sceneCount = static_cast<std::int32_t>(m_Save.scenes.size());
    header.cinematicCount = static_cast<std::int32_t>(m_Save.cinematics.size());

    // The folder may not exist yet: the options file is what usually makes it.
    std::error_code ec;
    // An error here is not acted on; a folder that is still missing shows up as a failed write
    // below.
    fs::create_directories(os::ResolvePath(m_SaveFolder), ec);

    int used = n;
    std::string path;
    if (n == -1) {
        // Looks at the files themselves, not at the list, and fills gaps: with save0000.sav and
        // save0002.sav present, the new save gets 1. If every number is taken, the loop ends with
        // used at kLastSaveNumber + 1.
        for (used = 0; used <= kLastSaveNumber; ++used)
            if (!fs::exists(os::ResolvePath(SlotPath(used)), ec))
                break;
        if (used > kLastSaveNumber) {
            DebugLog("Too many savegames on the harddrive!! Please delete some and try again.\n");
            return -1;
        }
        path = SlotPath(used);
    } else if (n == kFixedSaveSlot) {
        path = SlotPath(kFixedSaveSlot);
    } else {
        // used stays the list index here: overwriting entry 0, stored as save0007.sav, returns 0.
        path = GetGameNameFromIndex(n);
        if (path.empty())
            return -1;
    }
    DebugLog("Saving game into slot '%i', file name '%s'\n", used, path.c_str());

    m_Save.version = kSaveVersion;
    if (!os::WriteFileAtomic(os::ResolvePath(path), EncodeSaveFile(m_Save))) {
        DebugLog("Couldn't save: Out of disk space?\n");
        return -1;
    }
    // The list is not touched, so a new save has an index only after the next RefreshSaveList.
    return used;
}

void CSaveGameManager::GetScreenShot() {
    std::span<std::uint32_t> thumbnail(m_Save.thumbnail);
    CKRenderContext *render = g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
    int width = 0, height = 0;
    // A size of 0 stands for both a missing render context and a failed dump, so one branch
    // handles the two.
    const int size = render ? render->DumpToMemory(nullptr, VXBUFFER_BACKBUFFER, m_Dump, &width, &height) : 0;
    if (size == 0) {
        Assert("CSaveGameManager::GetScreenShot: DumpToMemory failed.");
        // A fresh thumbnail holds zero words, so the black has to be written out.
        std::fill(thumbnail.begin(), thumbnail.end(), kThumbnailBlack);
        return;
    }
    // An 800 x 600 frame is averaged across into 128 x 600 scratch pixels and then down to 128 x
    // 128; a frame with a side below 128 is sampled instead.
    MakeThumbnail(m_Dump, width, height, thumbnail, m_ThumbnailScratch);
}

void CSaveGameManager::RestoreCompanion() const {
    const CompanionSaveRecord &saved = m_Save.companion;
    if (CKCharacter *companion = FindCompanionCharacter()) {
        const VxVector position(saved.position[0], saved.position[1], saved.position[2]);
        companion->SetPosition(&position, nullptr, false);
        VxQuaternion orientation;
        orientation.FromEulerAngles(saved.angles[0], saved.angles[1], saved.angles[2]);
        companion->SetQuaternion(&orientation, nullptr, false, true);
    }
    // The cutscene flag goes to the game's own companion object, which is tested separately from
    // the engine character placed above.
    if (g_Orrun)
        g_Orrun->SetCutsceneMode(saved.cutscene != 0);
}

// Only rows present in the save are set. As zero rows were dropped on saving, the tables match the
// saved game only if their other rows are already zero.
void CSaveGameManager::ApplyLoadedGame() {
    g_LastSceneNumber = kSceneAfterLoadedGame;
    CArrayManager &tables = g_ArrayManager;
    for (const SavedConceptRecord &record : m_Save.concepts)
        tables.SetConceptFromSaveInternal(record.id, record.hasBeenSaid, record.activity);
    for (const SavedValueRecord &record : m_Save.gameStates)
        tables.SetGameState(record.id, record.value);
    for (const SavedValueRecord &record : m_Save.items)
        tables.SetItemState(record.id, record.value, false);
    // State goes before visited in this call, the reverse of the record's order; both are
    // integers, so the compiler would not notice a swap.
    for (const SavedSceneRecord &record : m_Save.scenes)
        tables.SetSceneFromSaveInternal(record.scene, record.state, record.visited);
    for (const SavedValueRecord &record : m_Save.cinematics)
        tables.SetCinematicFromSaveInternal(record.id, record.value);

    const SaveGameHeader &header = m_Save.header;
    g_Nirelia.UpdateCurrentNirel();
    g_Nirelia.SwapNirelSepiaTexture();
    g_Nirelia.SetPosition(VxVector(header.position[0], header.position[1], header.position[2]));
    g_Nirelia.SetOrientation(VxVector(header.angles[0], header.angles[1], header.angles[2]));

    // The companion is placed only when the scene change was started with restoreCompanion.
    if (g_SceneManager.IsRestoreCompanion())
        RestoreCompanion();
    g_SoundManager.PlayMusic(nullptr, false);
    // Cleared last, so the save counts as pending until all of it has been applied.
    m_LoadPending = false;
}

// The menus' link: save games, scene changes and the data-file locator's disc.
namespace {

class CFrameworkMenuLink final : public CMenuLink {
public:
    void RefreshSaveList() override { g_SaveGameManager.RefreshSaveList(); }
    int GetSaveCount() const override { return g_SaveGameManager.GetSaveCount(); }
    std::optional<SaveSummary> ReadSaveFile(int n) override {
        // The read comes before GetThumbnail, so the date and the picture in the summary belong to
        // the same save.
        const SaveGameHeader *header = g_SaveGameManager.ReadSaveFile(n);
        if (!header)
            return std::nullopt;
        return SaveSummary{header->year, header->month,  header->day,
                           header->hour, header->minute, g_SaveGameManager.GetThumbnail()};
    }
    int LoadGame(int n) override { return g_SaveGameManager.LoadGame(n); }
    int SaveGame(int n) override { return g_SaveGameManager.SaveGame(n); }
    void StartSceneChange(int scene, bool fade, bool fadeMusic, bool reload, bool restoreCompanion) override {
        g_SceneManager.StartSceneChange(
            scene,
            {.fade = fade, .fadeMusic = fadeMusic, .reload = reload, .restoreCompanion = restoreCompanion});
    }
    const char *GetVolumeLabel() const override { return g_PathManager.GetVolumeLabel(); }
    bool IsCurrentFileAvailable() override { return g_PathManager.IsCurrentFileAvailable(); }
};

// The initializer below passes on this object's address, so it must be defined first and live as
// long as the program.
CFrameworkMenuLink g_FrameworkMenuLink;

// Handed over as the library loads: every program that links the framework's
// save games has the menus' link.
[[maybe_unused]] const bool g_MenuLinkHandedOver = (SetMenuLink(&g_FrameworkMenuLink), true);

} // namespace
