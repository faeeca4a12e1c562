/*
 * Checks the way of a saved game from the tables, character positions and back buffer into a file
 * and back, together with the save list and the thumbnail. The fixture works in a temporary folder
 * with small tables and a pinned clock, so the bytes of a file can be predicted. A listed save is
 * loaded in steps: RefreshSaveList finds the files, LoadGame reads one by its list index and marks
 * it pending, and ApplyLoadedGame puts its contents into the game. Damaged and older files are
 * made by editing the output of EncodeSaveFile.
 */
#include "plugin/framework/SaveGameManager.h"

#include "TableFixtures.h"
#include "engine/CKAll.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "os/Clock.h"
#include "os/Files.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/Orrun.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/SceneManager.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/FileSizeLimit.h"
#include "support/GameTables.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_support::CurrentFolder;
using testing_support::DebugCapture;
using testing_support::TempFolder;

namespace {

// MakeProgress changes one of the two game states, items, cinematics and concepts, so the other
// one shows whether untouched entries stay out of the file.
constexpr std::string_view kTables = R"(area Town
scene 21030 0 Town 10
scene 21031 0 Town 10
gamestate Door_Open
gamestate Tide
item Key 0
item Lamp 0
cinematic Intro 0
cinematic Outro 0
dialog Keeper
concept Storm
concept Lamp_Lit
)";

const fs::path kFolder = g_SaveFolderName;

// Copies instead of casting the pointer, since a byte offset need not be aligned for the type. The
// caller must keep offset + 4 within the vector; nothing is checked here.
std::int32_t Int32At(const std::vector<std::uint8_t> &bytes, std::size_t offset) {
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

float FloatAt(const std::vector<std::uint8_t> &bytes, std::size_t offset) {
    float value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Takes the whole fixed-length field with its zeros, so a comparison with Padded also covers the
// bytes after the name.
std::string IdAt(const std::vector<std::uint8_t> &bytes, std::size_t offset) {
    return std::string(reinterpret_cast<const char *>(bytes.data() + offset), kSaveIdLength);
}

std::string Padded(std::string id) {
    id.resize(kSaveIdLength, '\0');
    return id;
}

// Overwrites in place and never grows the vector, so the four bytes must already exist.
void PutInt32(std::vector<std::uint8_t> &bytes, std::size_t offset, std::int32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

class SaveGameManagerTest : public testing::Test {
protected:
    void SetUp() override {
        m_Render = m_Context.GetRenderManager()->CreateRenderContext(800, 600);
        ASSERT_NE(m_Render, nullptr);
        testing_support::CreateGameTables(m_Context);
        g_NemoContext = &m_Context;
        // The table file has to be in place before g_ArrayManager.Init, which fills the tables
        // that the tests change.
        m_Folder.Write("Data/GlobalLists.dat", Bytes(table_fixtures::GlobalListsBytes(kTables)));
        g_ArrayManager.Init();
        fs::create_directories(m_Folder.Path() / kFolder);
        GetMyDocumentsFolder(g_SaveFolderName);
        // The header stores the local time, so it is fixed here to make those fields comparable.
        os::PinLocalTime(os::LocalTime{2026, 12, 16, 17, 5});
        m_Manager.Init();
        // Drops what the setup logged, so a test sees only its own messages.
        m_Debug.Take();
    }
    // The pinned time is not part of the fixture and would carry over into later tests.
    void TearDown() override { os::PinLocalTime(std::nullopt); }

    static std::string Bytes(const std::vector<std::uint8_t> &bytes) { return {bytes.begin(), bytes.end()}; }
    // A file that cannot be read comes back empty, so a missing save fails the size check of the
    // test.
    std::vector<std::uint8_t> FileBytes(const std::string &name) const {
        return os::ReadFile(m_Folder.Path() / kFolder / name).value_or(std::vector<std::uint8_t>{});
    }
    void WriteSave(const std::string &name, const std::vector<std::uint8_t> &bytes) const {
        m_Folder.Write((kFolder / name).string(), Bytes(bytes));
    }
    void Fill(std::uint32_t argb) {
        std::uint32_t *pixels = m_Render->GetBackBuffer().Pixels();
        std::fill(pixels, pixels + 800 * 600, argb);
    }
    // Some progress in every table, the heroine and the companion placed.
    void MakeProgress() {
        g_ArrayManager.SetGameState("Tide", 3);
        g_ArrayManager.SetItemState("Lamp", 2, false);
        g_ArrayManager.SetCinematicPlayed("Outro", 1);
        g_ArrayManager.SetConceptActivity("Lamp_Lit", 1);
        g_ArrayManager.SetSceneStateInternal(21031, 4);
        // Visited is set on one scene and the state on the other, which gives two scene records
        // with different fields filled.
        g_ArrayManager.SetSceneVisitedInternal(21030);
        auto *heroine = static_cast<CKCharacter *>(m_Context.CreateObject(CKCID_CHARACTER, "Nirelia"));
        const VxVector at(1.5f, 2.0f, -3.25f);
        heroine->SetPosition(&at);
        g_Nirelia.AttachCharacter(heroine);
        m_Companion = static_cast<CKCharacter *>(m_Context.CreateObject(CKCID_CHARACTER, "Orrun"));
        const VxVector companionAt(-4.0f, 0.5f, 8.0f);
        m_Companion->SetPosition(&companionAt);
        VxQuaternion turn;
        turn.FromEulerAngles(0.0f, 0.75f, 0.0f);
        m_Companion->SetQuaternion(&turn);
        // This number goes into the header, and LoadGame returns it.
        g_SceneNumber = 21031;
    }

    TempFolder m_Folder;
    // Uses m_Folder in its initialiser, so it must be declared after it; it is also destroyed
    // before the folder.
    CurrentFolder m_Current{m_Folder.Path()};
    DebugCapture m_Debug;
    CKContext m_Context;
    CKRenderContext *m_Render = nullptr;
    CKCharacter *m_Companion = nullptr;
    CSaveGameManager m_Manager;
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST_F(SaveGameManagerTest, SaveWritesTheLayoutByteForByte) {
    MakeProgress();
    // The alpha of 0x80 must not reach the file: thumbnail pixels are stored with 0xFF.
    Fill(0x80102030);
    // -1 asks for a new save; the result is the number it took, 0 in an empty folder.
    ASSERT_EQ(m_Manager.SaveGame(-1), 0);
    EXPECT_NE(m_Debug.Take().find("Saving game into slot '0', file name '" + kFolder.string() +
                                  "\\save0000.sav'\n"),
              std::string::npos);

    const std::vector<std::uint8_t> file = FileBytes("save0000.sav");
    // One concept, one game state, one item, two scenes, one cinematic.
    ASSERT_EQ(file.size(), 100u + 32 + 28 + 28 + 2 * 12 + 28 + 65536);
    EXPECT_EQ(Int32At(file, 0), 10001);
    // Five record counts, the 2 being the scenes, then the pinned date and time.
    const std::int32_t header[] = {1, 1, 1, 2, 1, 2026, 12, 16, 17, 5};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Int32At(file, 4 + 4 * i), header[i]) << "header field " << i;
    EXPECT_EQ(FloatAt(file, 44), 1.5f);
    EXPECT_EQ(FloatAt(file, 48), 2.0f);
    EXPECT_EQ(FloatAt(file, 52), -3.25f);
    EXPECT_EQ(Int32At(file, 68), 21031);
    EXPECT_EQ(FloatAt(file, 72), -4.0f);
    EXPECT_EQ(FloatAt(file, 80), 8.0f);
    // The angle goes through a quaternion and back, so it is compared with a tolerance.
    EXPECT_NEAR(FloatAt(file, 88), 0.75f, 1e-5f);
    EXPECT_EQ(Int32At(file, 96), 0); // no companion creature: no cutscene

    // Ids are stored in lower case, although the table spells this one Lamp_Lit.
    EXPECT_EQ(IdAt(file, 100), Padded("lamp_lit"));
    EXPECT_EQ(Int32At(file, 124), 1); // activity
    EXPECT_EQ(Int32At(file, 128), 0); // said
    EXPECT_EQ(IdAt(file, 132), Padded("tide"));
    EXPECT_EQ(Int32At(file, 156), 3);
    EXPECT_EQ(IdAt(file, 160), Padded("lamp"));
    EXPECT_EQ(Int32At(file, 184), 2);
    // Each record is scene number, visited, state: 21030 was only visited, 21031 only had its
    // state set to 4.
    const std::int32_t scenes[] = {21030, 1, 0, 21031, 0, 4};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Int32At(file, 188 + 4 * i), scenes[i]);
    EXPECT_EQ(IdAt(file, 212), Padded("outro"));
    EXPECT_EQ(Int32At(file, 236), 1);
    // The thumbnail: bytes blue, green, red, then an opaque alpha.
    const std::uint8_t pixel[] = {0x30, 0x20, 0x10, 0xFF};
    // Records end at 212 + 28 = 240, where the first thumbnail pixel begins.
    EXPECT_EQ(std::memcmp(file.data() + 240, pixel, 4), 0);
    EXPECT_EQ(std::memcmp(file.data() + file.size() - 4, pixel, 4), 0);
}

TEST_F(SaveGameManagerTest, SaveWithoutProgressIsHeaderAndThumbnailOnly) {
    g_SceneNumber = 21030;
    ASSERT_EQ(m_Manager.SaveGame(kFixedSaveSlot), kFixedSaveSlot);
    // 100 bytes of fixed part plus 65536 of thumbnail: entries still at their initial values get
    // no record.
    EXPECT_EQ(FileBytes("save9999.sav").size(), 65636u);
}

TEST_F(SaveGameManagerTest, LoadAppliesOnlyWhatTheFileHolds) {
    MakeProgress();
    ASSERT_EQ(m_Manager.SaveGame(-1), 0);
    const VxVector elsewhere(0.0f);
    // The companion is moved and the tables are reset, so the values checked below can only come
    // from the file.
    m_Companion->SetPosition(&elsewhere);
    g_ArrayManager.ResetGameProgress();
    g_ArrayManager.SetGameState("Door_Open", 7); // not in the save: stays

    // LoadGame(0) means the first entry of the list, so the list must be read again after the file
    // is written.
    m_Manager.RefreshSaveList();
    ASSERT_EQ(m_Manager.LoadGame(0), 21031);
    EXPECT_TRUE(m_Manager.IsLoadedGamePending());
    // The scene change has to be started before ApplyLoadedGame: its restoreCompanion option
    // decides whether the companion's data is put back.
    g_SceneManager.StartSceneChange(21031, {.reload = true, .restoreCompanion = true});
    m_Manager.ApplyLoadedGame();

    EXPECT_FALSE(m_Manager.IsLoadedGamePending());
    EXPECT_EQ(g_LastSceneNumber, kSceneAfterLoadedGame);
    EXPECT_EQ(g_ArrayManager.GetGameState("Tide"), 3);
    // Loading writes the entries the file holds and does not reset the others.
    EXPECT_EQ(g_ArrayManager.GetGameState("Door_Open"), 7);
    EXPECT_EQ(g_ArrayManager.GetItemState("Lamp"), 2);
    EXPECT_EQ(g_ArrayManager.GetCinematicPlayed("Outro"), 1);
    EXPECT_EQ(g_ArrayManager.IsConceptActive("Lamp_Lit"), 1);
    EXPECT_EQ(g_ArrayManager.GetSceneStateInternal(21031), 4);
    EXPECT_EQ(g_ArrayManager.IsSceneVisitedInternal(21030), 1);
    VxVector companionAt;
    m_Companion->GetPosition(&companionAt);
    EXPECT_EQ(companionAt.x, -4.0f);
    EXPECT_EQ(companionAt.z, 8.0f);
    VxVector angles;
    m_Companion->GetEulerAngles(&angles);
    EXPECT_NEAR(angles.y, 0.75f, 1e-5f);
}

TEST_F(SaveGameManagerTest, TheHeroineAndTheCompanionsCutSceneFlagComeBackFromASave) {
    MakeProgress();
    // With a COrrun in existence its flag reaches the file; MakeProgress alone creates just the
    // character, and the flag is then 0.
    COrrun companion;
    companion.SetCutsceneMode(true);
    ASSERT_EQ(m_Manager.SaveGame(-1), 0);
    // 4 + 68 + 24 = 96, the last four bytes of the companion record.
    EXPECT_EQ(Int32At(FileBytes("save0000.sav"), 4 + kSaveHeaderBytes + 24), 1) << "the flag as written";

    for (const bool restoreCompanion : {false, true}) {
        const VxVector elsewhere(9.0f, 9.0f, 9.0f);
        g_Nirelia.GetCharacter()->SetPosition(&elsewhere);
        companion.SetCutsceneMode(false);
        m_Manager.RefreshSaveList();
        ASSERT_EQ(m_Manager.LoadGame(0), 21031);
        // Clears the scene manager so that each pass starts its own scene change with its own
        // option.
        g_SceneManager.OnCKReset();
        g_SceneManager.StartSceneChange(21031, {.reload = true, .restoreCompanion = restoreCompanion});
        m_Manager.ApplyLoadedGame();
        VxVector at;
        g_Nirelia.GetCharacter()->GetPosition(&at);
        EXPECT_EQ(at.x, 1.5f) << restoreCompanion;
        EXPECT_EQ(at.y, 2.0f) << restoreCompanion;
        EXPECT_EQ(at.z, -3.25f) << restoreCompanion;
        // The heroine returns in both passes, while the companion's flag returns only when the
        // scene change asks for it.
        EXPECT_EQ(companion.IsInCutsceneMode(), restoreCompanion);
    }
}

TEST_F(SaveGameManagerTest, OlderLayoutsAreRead) {
    SaveGameData save;
    save.header.scene = 21030;
    save.companion.cutscene = 1;
    CopySaveId(save.gameStates.emplace_back().id, "tide");
    save.gameStates.back().value = 5;
    // The older layouts below are cut out of this one, so all three cases hold the same scene and
    // game state.
    const std::vector<std::uint8_t> current = EncodeSaveFile(save);

    // Version 10000: a companion record without the cutscene flag.
    std::vector<std::uint8_t> short_companion = current;
    // The version must change along with the layout: read as 10001, the record would swallow four
    // bytes of what follows.
    PutInt32(short_companion, 0, 10000);
    short_companion.erase(short_companion.begin() + 96, short_companion.begin() + 100);
    // Before it: no version word, no companion record.
    std::vector<std::uint8_t> headerFirst(current.begin() + 4, current.end());
    // Without the version word the header fills bytes 0 to 67, and the 28 bytes of the companion
    // record follow.
    headerFirst.erase(headerFirst.begin() + 68, headerFirst.begin() + 96);

    struct Case {
        const char *name;
        std::vector<std::uint8_t> bytes;
        std::int32_t version;
        std::int32_t cutscene;
    };
    // A file without a version word reports version 0, and a layout without the cutscene flag
    // reads it as 0.
    const Case cases[] = {{"10001", current, 10001, 1},
                          {"10000", short_companion, 10000, 0},
                          {"no version", headerFirst, 0, 0}};
    for (const Case &c : cases) {
        std::optional<SaveGameData> read = DecodeSaveFile(c.bytes);
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->version, c.version) << c.name;
        EXPECT_EQ(read->companion.cutscene, c.cutscene) << c.name;
        EXPECT_EQ(read->header.scene, 21030) << c.name;
        ASSERT_EQ(read->gameStates.size(), 1u) << c.name;
        EXPECT_STREQ(read->gameStates[0].id, "tide") << c.name;
        EXPECT_EQ(read->gameStates[0].value, 5) << c.name;
    }
}

TEST_F(SaveGameManagerTest, DamagedFilesAreRefusedWhole) {
    SaveGameData save;
    save.header.scene = 21030;
    save.concepts.resize(2);
    save.scenes.resize(1);
    const std::vector<std::uint8_t> good = EncodeSaveFile(save);
    auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + size); };
    // Fields are numbered from the one after the version word, so field 0 lies at byte 4.
    auto count = [&](std::size_t field, std::int32_t value) {
        std::vector<std::uint8_t> bytes = good;
        PutInt32(bytes, 4 + 4 * field, value);
        return bytes;
    };
    struct Case {
        const char *name;
        std::vector<std::uint8_t> bytes;
    };
    // The cuts fall inside one part each: 3 in the version, 40 in the header (4 to 71), 90 in the
    // companion (72 to 99), 150 in the second concept (132 to 163). The huge count would overflow
    // 32 bits once multiplied by a record size, so it must be refused before such a product is
    // relied on.
    const Case cases[] = {
        {"empty", {}},
        {"part of the version", cut(3)},
        {"part of the header", cut(40)},
        {"part of the companion", cut(90)},
        {"part of a record", cut(150)},
        {"thumbnail one byte short", cut(good.size() - 1)},
        {"negative count", count(0, -1)},
        {"count beyond the file", count(4, 3)},
        {"huge count", count(1, 0x7FFFFFFF)},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(DecodeSaveFile(c.bytes)) << c.name;

    // Through the manager: nothing read, nothing pending, the last read kept.
    WriteSave("save0000.sav", good);
    m_Manager.RefreshSaveList();
    // This save has two concepts, the mark by which the loop below recognises that the last good
    // read is still held.
    ASSERT_EQ(m_Manager.LoadGame(0), 21030);
    // Applying clears the pending state, so the loop starts with nothing pending.
    m_Manager.ApplyLoadedGame();
    for (const Case &c : cases) {
        // The list is not refreshed: the file is replaced under the name already listed.
        WriteSave("save0000.sav", c.bytes);
        EXPECT_EQ(m_Manager.LoadGame(0), -1) << c.name;
        EXPECT_FALSE(m_Manager.IsLoadedGamePending()) << c.name;
        EXPECT_EQ(m_Manager.GetSave().concepts.size(), 2u) << c.name;
    }
    // A file bigger than any save is not taken in, whatever it holds.
    std::vector<std::uint8_t> big = good;
    big.resize(kSaveFileLimit + 1);
    ASSERT_TRUE(DecodeSaveFile(big)); // trailing bytes alone do no harm
    WriteSave("save0000.sav", big);
    // These bytes decode, as just shown, so the refusal comes from the size limit alone.
    EXPECT_EQ(m_Manager.ReadSaveFile(0), nullptr);
}

TEST_F(SaveGameManagerTest, ARefusedSaveIsLoggedWithItsFileAndWhy) {
    SaveGameData save;
    save.scenes.resize(1);
    const std::vector<std::uint8_t> good = EncodeSaveFile(save);
    std::vector<std::uint8_t> negative = good, beyond = good, big = good;
    PutInt32(negative, 4, -1);
    // The save holds no records of this kind. Claiming three adds at least 3 * 28 = 84 bytes,
    // which the file does not have.
    PutInt32(beyond, 4 + 4 * 4, 3);
    big.resize(kSaveFileLimit + 1);
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char *reason;
    };
    const Case cases[] = {{{1, 2, 3}, "the file is cut short"},
                          {negative, "a record count is negative"},
                          {beyond, "the records run past the end of the file"},
                          {big, "the file is too big"}};
    for (const Case &c : cases) {
        WriteSave("save0007.sav", c.bytes);
        m_Manager.RefreshSaveList();
        // Leaves only the messages of the load itself for the check.
        m_Debug.Take();
        EXPECT_EQ(m_Manager.LoadGame(0), -1) << c.reason;
        const std::string log = m_Debug.Take();
        EXPECT_NE(log.find("save0007.sav"), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    }
    // Listed, then gone.
    fs::remove(m_Folder.Path() / kFolder / "save0007.sav");
    EXPECT_EQ(m_Manager.ReadSaveFile(0), nullptr);
    EXPECT_NE(m_Debug.Take().find("the file cannot be read"), std::string::npos);
    // A whole save is read without a word.
    WriteSave("save0007.sav", good);
    m_Manager.RefreshSaveList();
    m_Debug.Take();
    EXPECT_NE(m_Manager.ReadSaveFile(0), nullptr);
    EXPECT_EQ(m_Debug.Take(), "");
}

TEST_F(SaveGameManagerTest, TheListRemovesWhatACrashedSaveLeftBehind) {
    // notes.sav.tmp-1 has to survive: .sav.tmp- in a name is not enough for removal, as the folder
    // may hold files that are not the game's.
    const char *kept[] = {"save0000.sav", "save0001.sav", "notes.sav.tmp-1", "save0002.txt"};
    const char *stale[] = {"save0000.sav.tmp-0123456789abcdef", "save0003.sav.tmp-fedcba9876543210"};
    for (const char *name : kept)
        WriteSave(name, {1});
    for (const char *name : stale)
        WriteSave(name, {1});
    m_Manager.RefreshSaveList();
    for (const char *name : kept)
        EXPECT_TRUE(fs::exists(m_Folder.Path() / kFolder / name)) << name;
    for (const char *name : stale)
        EXPECT_FALSE(fs::exists(m_Folder.Path() / kFolder / name)) << name;
    // Only save0000.sav and save0001.sav count; the other two kept files stay on disk but are not
    // listed.
    EXPECT_EQ(m_Manager.GetSaveCount(), 2);
}

TEST_F(SaveGameManagerTest, SaveOutsideAGameSceneNeverBecomesPending) {
    g_SceneNumber = kMainMenuScene;
    ASSERT_EQ(m_Manager.SaveGame(kFixedSaveSlot), kFixedSaveSlot);
    // The file itself is whole and readable, so LoadGame refuses it because of its scene. The
    // fixed slot is reached without refreshing the list.
    ASSERT_NE(m_Manager.ReadSaveFile(kFixedSaveSlot), nullptr);
    EXPECT_EQ(m_Manager.LoadGame(kFixedSaveSlot), -1);
    EXPECT_FALSE(m_Manager.IsLoadedGamePending());
}

TEST_F(SaveGameManagerTest, ASaveNamingASceneTheTableLacksIsRefusedAtLoad) {
    g_SceneNumber = 21099;
    // Saving does not check the scene number; the table is consulted at load.
    ASSERT_EQ(m_Manager.SaveGame(kFixedSaveSlot), kFixedSaveSlot);
    m_Debug.Take();
    EXPECT_EQ(m_Manager.LoadGame(kFixedSaveSlot), -1);
    EXPECT_FALSE(m_Manager.IsLoadedGamePending());
    EXPECT_NE(m_Debug.Take().find("names scene 21099, which the scene table lacks"), std::string::npos);
    // The same slot loads once it is overwritten with a known scene, so a refusal leaves nothing
    // behind.
    g_SceneNumber = 21031;
    ASSERT_EQ(m_Manager.SaveGame(kFixedSaveSlot), kFixedSaveSlot);
    EXPECT_EQ(m_Manager.LoadGame(kFixedSaveSlot), 21031);
}

TEST_F(SaveGameManagerTest, NewSaveTakesTheFirstFreeNumber) {
    for (const char *name : {"save0000.sav", "save0001.sav", "save0005.sav"})
        WriteSave(name, {1});
    // The gap at 2 is taken, not the number after the highest one, 5.
    EXPECT_EQ(m_Manager.SaveGame(-1), 2);
    EXPECT_EQ(FileBytes("save0002.sav").size(), 65636u);
    EXPECT_EQ(FileBytes("save0005.sav").size(), 1u);
}

TEST_F(SaveGameManagerTest, NoNumberLeftRefusesTheSave) {
    // The last number is included: with one file fewer, SaveGame would find a free number and
    // succeed.
    for (int i = 0; i <= kLastSaveNumber; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "save%.4d.sav", i);
        std::ofstream(m_Folder.Path() / kFolder / name).put('x');
    }
    EXPECT_EQ(m_Manager.SaveGame(-1), -1);
    EXPECT_NE(
        m_Debug.Take().find("Too many savegames on the harddrive!! Please delete some and try again.\n"),
        std::string::npos);
    EXPECT_FALSE(fs::exists(m_Folder.Path() / kFolder / "save4001.sav"));
}

TEST_F(SaveGameManagerTest, ListIsNewestFirstAndIndexesOutsideItAreRefused) {
    const auto now = fs::file_time_type::clock::now();
    // Ages are in minutes, so the smallest is the newest. Two files share the age 20 and thus the
    // very same time; they are then ordered by name, save0002 before save0003.
    const std::pair<const char *, int> files[] = {
        {"save0000.sav", 30}, {"save0001.sav", 10}, {"save0003.sav", 20}, {"save0002.sav", 20}};
    for (const auto &[name, age] : files) {
        WriteSave(name, {1});
        fs::last_write_time(m_Folder.Path() / kFolder / name, now - std::chrono::minutes(age));
    }
    // Written last, this would lead the list if any .sav name were accepted.
    WriteSave("other.sav", {1});
    m_Manager.RefreshSaveList();
    std::vector<std::string> names;
    for (const SaveListEntry &entry : m_Manager.GetSaveList())
        names.push_back(entry.fileName);
    EXPECT_EQ(names,
              (std::vector<std::string>{"save0001.sav", "save0002.sav", "save0003.sav", "save0000.sav"}));

    // Overwriting the oldest moves it to the top.
    g_SceneNumber = 21030;
    // The argument is a list index, not a save number: index 3 is save0000.sav, the oldest.
    EXPECT_EQ(m_Manager.SaveGame(3), 3);
    m_Manager.RefreshSaveList();
    EXPECT_EQ(m_Manager.GetSaveList().front().fileName, "save0000.sav");

    m_Debug.Take();
    // Four saves are listed, so 3 is the last valid index.
    EXPECT_EQ(m_Manager.ReadSaveFile(4), nullptr); // past the end: silent
    EXPECT_EQ(m_Manager.ReadSaveFile(-1), nullptr);
    EXPECT_EQ(m_Manager.SaveGame(4), -1);
    const std::string log = m_Debug.Take();
    EXPECT_NE(log.find("Out of range index detected '-1'"), std::string::npos);
    EXPECT_NE(log.find("Out of range index detected '4'"), std::string::npos);
}

TEST_F(SaveGameManagerTest, FailedWriteKeepsTheOldSave) {
    WriteSave("save0000.sav", {1, 2, 3});
    m_Manager.RefreshSaveList();
    g_SceneNumber = 21030;
    int result = 0;
    {
        // A save takes at least 65636 bytes, so the write fails part of the way through. The block
        // ends the limit before the results are read.
        testing_support::FileSizeLimit limit(1000);
        result = m_Manager.SaveGame(0);
    }
    EXPECT_EQ(result, -1);
    EXPECT_NE(m_Debug.Take().find("Couldn't save: Out of disk space?\n"), std::string::npos);
    // The old bytes survive, so a new save must not touch the existing file until it has been
    // written completely.
    EXPECT_EQ(FileBytes("save0000.sav"), (std::vector<std::uint8_t>{1, 2, 3}));
    // One entry in the folder means that the failed attempt left no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Folder.Path() / kFolder), fs::directory_iterator()), 1);
}

TEST_F(SaveGameManagerTest, SaveCreatesAMissingSaveFolder) {
    // fs::remove deletes a directory only when it is empty, which holds here since nothing has
    // been saved yet.
    fs::remove(m_Folder.Path() / kFolder);
    g_SceneNumber = 21030;
    EXPECT_EQ(m_Manager.SaveGame(-1), 0);
    EXPECT_TRUE(fs::exists(m_Folder.Path() / kFolder / "save0000.sav"));
}

// The source pixels [first, last] along a side of n that make thumbnail box k:
// a box takes n / 128 pixels, counted in fractions, and ends at the first
// pixel that completes it; the last pixel ends the last box.
std::pair<int, int> Box(int n, int k) {
    // For 600 rows box 0 ends at (600 + 127) / 128 = 5 and box 1 at (1200 + 127) / 128 = 10, so
    // they take six and five rows. For box 127 the formula would give n, one past the last pixel,
    // hence the special case.
    auto end = [n](int box) { return box == 127 ? n - 1 : (n * (box + 1) + 127) / 128; };
    return {k == 0 ? 0 : end(k - 1) + 1, end(k)};
}

TEST_F(SaveGameManagerTest, ThumbnailBoxesSplitBothSidesIntoExactly128) {
    for (int k : {0, 1, 63, 126, 127}) {
        const auto [left, right] = Box(800, k);
        const auto [top, bottom] = Box(600, k);
        Fill(0xFF000000);
        // Paints the source column and row of box k white on black. The white has alpha 0, yet the
        // thumbnail must show it opaque.
        std::uint32_t *pixels = m_Render->GetBackBuffer().Pixels();
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if ((x >= left && x <= right) || (y >= top && y <= bottom))
                    pixels[y * 800 + x] = 0x00FFFFFF;
        m_Manager.GetScreenShot();
        const std::span<const std::uint32_t> thumbnail = m_Manager.GetThumbnail();
        for (int i = 0; i < 128; ++i) {
            // Half the thumbnail away from k, so the scanned row misses the white row and the
            // scanned column misses the white column.
            const int other = (k + 64) % 128;
            // A box reaching past its edges would average in black and fall short of full white.
            EXPECT_EQ(thumbnail[other * 128 + i] == 0xFFFFFFFF, i == k) << "box " << k << " column " << i;
            EXPECT_EQ(thumbnail[i * 128 + other] == 0xFFFFFFFF, i == k) << "box " << k << " row " << i;
        }
    }
}

// Blue varies only along a row and red only down a column, so the divisions by 8 and by 6 show up
// in separate channels. The blue average of 3.5 is cut to 3.
TEST_F(SaveGameManagerTest, ThumbnailAveragesEachBoxWithIntegerDivision) {
    Fill(0xFF000000);
    std::uint32_t *pixels = m_Render->GetBackBuffer().Pixels();
    // Box (0, 0) is 8 columns by 6 rows: blue = column, red = 10 * row.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            pixels[y * 800 + x] = static_cast<std::uint32_t>(10 * y) << 16 | static_cast<std::uint32_t>(x);
    m_Manager.GetScreenShot();
    EXPECT_EQ(m_Manager.GetThumbnail()[0], 0xFF190003u); // 28 / 8 = 3; (0 + 10 + ... + 50) / 6 = 25
    // The next box starts at column 8, so nothing of the pattern may leak into it.
    EXPECT_EQ(m_Manager.GetThumbnail()[1], 0xFF000000u);
}

// Every side from 128 pixels up fills all 128 boxes, each from its own part
// of the dump: the last row and column come from the dump's last ones.
TEST(Thumbnail, EverySideFillsTheWholeThumbnail) {
    std::vector<std::uint32_t> thumbnail(kThumbnailPixels), scratch;
    for (int side = 128; side <= 300; ++side) {
        // Each side is tried as width and as height, since columns and rows are split separately.
        for (const auto &[width, height] : {std::pair{side, 130}, std::pair{130, side}}) {
            // Grey everywhere, the last column blue and the last row red.
            std::vector<std::uint32_t> dump(static_cast<std::size_t>(width) * height, 0xFF808080u);
            for (int y = 0; y < height; ++y)
                dump[static_cast<std::size_t>(y) * width + width - 1] = 0xFF0000FFu;
            for (int x = 0; x < width; ++x)
                dump[static_cast<std::size_t>(height - 1) * width + x] = 0xFFFF0000u;
            MakeThumbnail(dump, width, height, thumbnail, scratch);
            // The dump has no black pixel, so a black one in the thumbnail is a box that was never
            // filled.
            int blackPixels = 0;
            for (std::uint32_t pixel : thumbnail)
                blackPixels += pixel == kThumbnailBlack;
            ASSERT_EQ(blackPixels, 0) << width << "x" << height;
            // Grey has 0x80 in blue, and only the last source column is blue, so any other value
            // shows that this column was averaged in. The next line does the same with red for the
            // last row.
            EXPECT_NE(thumbnail[64 * 128 + 127] & 0xFFu, 0x80u) << width << "x" << height;
            EXPECT_NE(thumbnail[127 * 128 + 64] >> 16 & 0xFFu, 0x80u) << width << "x" << height;
            // The box before the last must stay pure grey: the last column belongs to box 127
            // alone.
            EXPECT_EQ(thumbnail[64 * 128 + 126], 0xFF808080u) << width << "x" << height;
        }
    }
}

TEST(Thumbnail, SmallDumpsAndSixteenBitDumpsAreSampled) {
    std::vector<std::uint32_t> small(100 * 50);
    // The colour bits hold the pixel's own index, at most 4999, so a thumbnail pixel tells which
    // source pixel it came from. The alpha varies as well and must be replaced by 0xFF.
    for (int i = 0; i < 100 * 50; ++i)
        small[i] = 0x01000000u * (i & 0xFF) + static_cast<std::uint32_t>(i);
    std::vector<std::uint32_t> thumbnail(kThumbnailPixels), scratch;
    MakeThumbnail(small, 100, 50, thumbnail, scratch);
    EXPECT_EQ(thumbnail[0], 0xFF000000u);
    // Row 127 samples row 127 * 50 / 128 = 49, column 127 samples column 99.
    EXPECT_EQ(thumbnail[127 * 128 + 127], 0xFF000000u | (49 * 100 + 99));
    // Row 64 * 50 / 128 = 25, column 3 * 100 / 128 = 2.
    EXPECT_EQ(thumbnail[64 * 128 + 3], 0xFF000000u | (25 * 100 + 2));

    // The 5 and 6 bit channels are shifted up and the low bits stay zero: 31 becomes 0xF8, 63
    // becomes 0xFC, and a lone lowest bit gives 8 or 4.
    const std::pair<std::uint16_t, std::uint32_t> colours[] = {{0xFFFF, 0xFFF8FCF8},
                                                               {0xF800, 0xFFF80000},
                                                               {0x07E0, 0xFF00FC00},
                                                               {0x001F, 0xFF0000F8},
                                                               {0x0821, 0xFF080408}};
    for (const auto &[source, expected] : colours) {
        std::vector<std::uint16_t> dump(800 * 600, 0);
        dump[300 * 800 + 400] = source; // sampled by thumbnail pixel (64, 64)
        MakeThumbnail565(dump, 800, 600, thumbnail);
        EXPECT_EQ(thumbnail[64 * 128 + 64], expected) << std::hex << source;
        // Column 65 samples source column 65 * 800 / 128 = 406, which is black; one source pixel
        // decides each thumbnail pixel here, with no averaging.
        EXPECT_EQ(thumbnail[64 * 128 + 65], 0xFF000000u);
    }
}

TEST_F(SaveGameManagerTest, NothingToCaptureGivesABlackThumbnail) {
    Fill(0xFFFFFFFF);
    // Takes a white picture first, so the black below shows that the failed capture clears the old
    // thumbnail instead of keeping it.
    m_Manager.GetScreenShot();
    g_NemoContext = nullptr;
    m_Manager.GetScreenShot();
    EXPECT_EQ(m_Manager.GetThumbnail()[0], 0xFF000000u);
    EXPECT_EQ(m_Manager.GetThumbnail()[kThumbnailPixels - 1], 0xFF000000u);
    EXPECT_NE(m_Debug.Take().find("CSaveGameManager::GetScreenShot: DumpToMemory failed."),
              std::string::npos);
}

} // namespace
