/*
 * Keeps the player's settings and the list of unlocked cinematics, and converts them to and from
 * the little-endian words of Config.dat. Load reads the file's bytes and passes them to
 * ReadConfig; Save writes what ConfigBytes builds, so those two must agree on the field order.
 * Both find the file through GetMyDocumentsFolder, whose first answer is remembered in two
 * file-level variables. Load should therefore run before Save or UnlockCinematic, because it is
 * the one that names the save folder. Cinematics are held as row numbers of g_CinematicTable, and
 * names are compared without regard to case.
 */
#include "shared/GameOptions.h"

#include "os/Files.h"
#include "os/Paths.h"
#include "os/System.h"
#include "os/Text.h"
#include "shared/DebugLog.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// Construction only sets the defaults; the stored settings arrive with Load.
CGameOptions g_GameOptions;

// Episode 1 is on the first disc: rows 0 to 4 and 18; the rest is episode 2.
const SCinematicRow g_CinematicTable[kCinematicRowCount] = {
    {"CI_PreIntro.bik", 1},   {"CI_Arrival.bik", 1},     {"CI_Harbour.bik", 1},     {"CI_Lighthouse.bik", 1},
    {"CI_Storm.bik", 1},      {"CI_Market.bik", 2},      {"CI_Bridge.bik", 2},      {"CI_Library.bik", 2},
    {"CI_Orchard.bik", 2},    {"CI_Letter.bik", 2},      {"CI_Chase.bik", 2},       {"CI_Cellar.bik", 2},
    {"CI_Clocktower.bik", 2}, {"CI_Ferry.bik", 2},       {"CI_Island.bik", 2},      {"CI_Cave.bik", 2},
    {"CI_Reunion.bik", 2},    {"CI_Farewell.bik", 2},    {"CI_EndEpisode1.bik", 1}, {"CI_Return.bik", 2},
    {"CI_Finale.bik", 2},     {"CI_EndEpisode2.bik", 2},
};

namespace {

constexpr int kDefaultSoundVolume = 10;
constexpr int kDefaultMusicVolume = 5;
constexpr int kDefaultSubtitles = 0;
constexpr int kDefaultDetail = 1;
constexpr int kDefaultBitDepth = 32;
constexpr int kDefaultAntiAlias = 0;
constexpr int kDefaultControlType = 1;

// The game never stores a row twice, so a real file lists at most one entry
// per row; anything beyond that comes from a damaged or crafted file.
constexpr std::size_t kMaxUnlockedRows = kCinematicRowCount;
// Enough for the fields and every row, with room for skipped values.
constexpr std::size_t kMaxConfigBytes = 4096;

std::string g_RememberedDocuments;
// A separate flag is needed because an empty prefix is a valid remembered answer, meaning the
// current folder.
bool g_DocumentsRemembered = false;

std::string ConfigPath(const std::string &prefix) {
    return prefix + g_SaveFolderName + "\\Config.dat";
}

// The caller must make sure that four bytes exist at offset. The bytes 33 4E 56 4D give
// 0x4D564E33, the version 3 tag.
std::uint32_t ReadLittleEndian(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

void AppendLittleEndian(std::vector<std::uint8_t> &bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A stored value replaces the default only when the game can mean it.
void TakeInRange(int &field, std::int32_t stored, int low, int high) {
    // A value outside the range is ignored, not clamped: a stored volume of 11 leaves the default
    // 10, and so does -1.
    if (stored >= low && stored <= high)
        field = stored;
}

// Only two depths are valid, so a range test would wrongly let a value such as 24 through.
void TakeBitDepth(int &field, std::int32_t stored) {
    if (stored == 16 || stored == 32)
        field = stored;
}

int FindCinematicRow(std::string_view fileName) {
    for (int row = 0; row < kCinematicRowCount; ++row)
        if (os::EqualsNoCase(g_CinematicTable[row].fileName, fileName))
            return row;
    return -1;
}

} // namespace

CGameOptions::CGameOptions() {
    SetDefaults();
}

CGameOptions::~CGameOptions() = default;

// Load and ReadConfig start from here too, so nothing from an earlier read survives into the next
// one.
void CGameOptions::SetDefaults() {
    m_SoundVolume = kDefaultSoundVolume;
    m_MusicVolume = kDefaultMusicVolume;
    m_Subtitles = kDefaultSubtitles;
    m_Detail = kDefaultDetail;
    m_BitDepth = kDefaultBitDepth;
    m_AntiAlias = kDefaultAntiAlias;
    m_ControlType = kDefaultControlType;
    m_UnlockedCinematics.clear();
    m_UnlockedCinematics.reserve(kCinematicRowCount);
}

void CGameOptions::Load() {
    SetDefaults();
    // Passing the folder name here lets the current directory be checked for it, and settles the
    // prefix that Save later asks for with nullopt.
    const std::string path = ConfigPath(GetMyDocumentsFolder(g_SaveFolderName));
    std::optional<std::vector<std::uint8_t>> file = os::ReadFileHead(os::ResolvePath(path), kMaxConfigBytes);
    if (!file) {
        DebugLog("No 'Config.dat' file. Creating the default one.\n");
        int megahertz = os::ProcessorFrequencyMHz();
        // Up to 400 MHz gives low detail, 401 to 789 medium, and 790 or more high.
        if (megahertz <= 400) {
            m_Detail = 0;
            DebugLog("Slow processor detected, defaulting to low detail.\n");
        } else if (megahertz >= 790) {
            m_Detail = 2;
            DebugLog("Fast processor detected, defaulting to high detail.\n");
        } else {
            m_Detail = 1;
            DebugLog("Medium processor detected, defaulting to medium detail.\n");
        }
        Save();
        return;
    }

    // On failure ReadConfig has left plain defaults, so the file is rewritten with detail 1; the
    // processor speed is not consulted on this path.
    if (!ReadConfig(*file)) {
        DebugLog("Wrong 'Config.dat' file version. Recreating a new one.\n");
        Save();
    }
}

bool CGameOptions::ReadConfig(std::span<const std::uint8_t> bytes) {
    SetDefaults();
    // Fewer than four bytes give tag 0, which matches neither version and is rejected below.
    const std::uint32_t tag = bytes.size() >= 4 ? ReadLittleEndian(bytes, 0) : 0;
    if (tag != kConfigVersion3 && tag != kConfigVersion2)
        return false;

    // Each value is read only when all four of its bytes are there; a missing
    // one keeps its default.
    std::size_t offset = 4;
    auto next = [&]() -> std::optional<std::int32_t> {
        // The subtraction cannot wrap: offset starts at 4 in a file of at least 4 bytes and
        // advances only when 4 more remain. In a 30-byte file, reading stops at offset 28 with 2
        // bytes left over.
        if (bytes.size() - offset < 4)
            return std::nullopt;
        std::int32_t value = static_cast<std::int32_t>(ReadLittleEndian(bytes, offset));
        offset += 4;
        return value;
    };
    if (auto value = next())
        TakeInRange(m_SoundVolume, *value, 0, 10);
    if (auto value = next())
        TakeInRange(m_MusicVolume, *value, 0, 10);
    if (auto value = next())
        TakeInRange(m_Detail, *value, 0, 2);
    if (auto value = next())
        TakeBitDepth(m_BitDepth, *value);
    // Subtitles and anti-aliasing are taken as stored, without a range check; GetAntiAliasSamples
    // treats any nonzero value as on.
    if (auto value = next())
        m_Subtitles = *value;
    if (auto value = next())
        m_AntiAlias = *value;
    // A version 2 file has no control type: its next word is already the first unlocked row, and
    // reading it here would lose that row.
    if (tag == kConfigVersion3)
        if (auto value = next())
            TakeInRange(m_ControlType, *value, 0, 1);

    // The limit counts accepted rows only, so invalid values are skipped without using up a place.
    while (m_UnlockedCinematics.size() < kMaxUnlockedRows) {
        std::optional<std::int32_t> row = next();
        if (!row)
            break;
        // The getters index g_CinematicTable with these rows unchecked, so an invalid one must not
        // enter the list.
        if (*row >= 0 && *row < kCinematicRowCount)
            m_UnlockedCinematics.push_back(*row);
    }
    return true;
}

std::vector<std::uint8_t> CGameOptions::ConfigBytes() const {
    std::vector<std::uint8_t> bytes;
    // The 32 bytes are the tag and seven fields of 4 bytes each; with three unlocked rows the file
    // has 44 bytes.
    bytes.reserve(32 + 4 * m_UnlockedCinematics.size());
    AppendLittleEndian(bytes, kConfigVersion3);
    for (int value :
         {m_SoundVolume, m_MusicVolume, m_Detail, m_BitDepth, m_Subtitles, m_AntiAlias, m_ControlType})
        AppendLittleEndian(bytes, static_cast<std::uint32_t>(value));
    for (int row : m_UnlockedCinematics)
        AppendLittleEndian(bytes, static_cast<std::uint32_t>(row));
    return bytes;
}

void CGameOptions::Save() {
    const std::string prefix = GetMyDocumentsFolder(std::nullopt);
    const fs::path path = os::ResolvePath(ConfigPath(prefix));

    const std::vector<std::uint8_t> bytes = ConfigBytes();
    // The folder is created only after a first write fails, and then the write is tried once more.
    // The error code from creating it is not examined, because the second write shows whether it
    // helped.
    if (os::WriteFileAtomic(path, bytes))
        return;
    DebugLog("Could not create Config file. Creating directory.\n");
    std::error_code ec;
    fs::create_directories(os::ResolvePath(prefix + g_SaveFolderName), ec);
    if (!os::WriteFileAtomic(path, bytes))
        DebugLog("Can't create file Config.dat (read-only?)\n");
}

float CGameOptions::GetSoundGain() const {
    // Squaring makes the gain fall faster than the setting: volume 10 gives 1.0, volume 5 gives
    // 0.25 and volume 0 gives silence.
    float gain = static_cast<float>(m_SoundVolume) * 0.1f;
    return gain * gain;
}

float CGameOptions::GetMusicGain() const {
    float gain = static_cast<float>(m_MusicVolume) * 0.1f;
    return gain * gain;
}

void CGameOptions::UnlockCinematic(std::string_view fileName) {
    int row = FindCinematicRow(fileName);
    if (row < 0)
        return;
    // Leaving early for a known row keeps the list free of repeats and avoids rewriting the file
    // each time a cinematic is seen again.
    for (int unlocked : m_UnlockedCinematics)
        if (unlocked == row)
            return;
    m_UnlockedCinematics.push_back(row);
    Save();
}

bool CGameOptions::IsCinematicUnlocked(std::string_view fileName) const {
    for (int row : m_UnlockedCinematics)
        if (os::EqualsNoCase(g_CinematicTable[row].fileName, fileName))
            return true;
    return false;
}

const char *CGameOptions::GetUnlockedCinematicName(int n) const {
    if (n < 0 || n >= GetUnlockedCinematicCount())
        return "";
    // The row needs no check of its own, since ReadConfig and UnlockCinematic add only rows that
    // exist in the table.
    return g_CinematicTable[m_UnlockedCinematics[n]].fileName;
}

const char *CGameOptions::GetUnlockedCinematicEpisode(int n) const {
    static char episode[64];
    if (n < 0 || n >= GetUnlockedCinematicCount())
        return "";
    std::snprintf(episode, sizeof episode, "Morvane%i", g_CinematicTable[m_UnlockedCinematics[n]].episode);
    return episode;
}

std::string GetMyDocumentsFolder(std::optional<std::string_view> folderName) {
    // Once an answer is remembered, folderName is ignored, even if it names another folder.
    if (g_DocumentsRemembered)
        return g_RememberedDocuments;

    if (folderName) {
        std::error_code ec;
        if (fs::is_directory(os::ResolvePath(*folderName), ec)) {
            // The copy provides the terminating zero that %s needs and a string_view does not
            // guarantee.
            const std::string name(*folderName);
            DebugLog("The folder '%s' was detected in the current directory. Using it for save game.\n",
                     name.c_str());
            g_RememberedDocuments.clear();
            g_DocumentsRemembered = true;
            return g_RememberedDocuments;
        }
    } else {
        // Assert only logs, so the call carries on and chooses the documents folder without
        // looking in the current directory.
        Assert("Wrong usage of GetMyDocumentsFolder: you must specify the save folder before calling this!");
    }

    // The user's documents folder stands for the one the shell gives on
    // Windows NT; the whole path is kept, however long.
    std::string result;
    const fs::path documents = os::DocumentsFolder();
    std::error_code ec;
    fs::create_directories(documents, ec);
    // The result of creating the folder is ignored; this test decides, and it also succeeds when
    // the folder already existed.
    if (!documents.empty() && fs::is_directory(documents, ec)) {
        // The separator is part of the prefix because callers append the save folder's name
        // directly.
        result = documents.string() + "\\";
        DebugLog("Windows NT: Using path '%s' for save game.\n", result.c_str());
    } else {
        DebugLog("Windows 9x: Using current directory for save game.\n");
    }
    g_RememberedDocuments = result;
    g_DocumentsRemembered = true;
    return result;
}

void ForgetMyDocumentsFolder() {
    g_RememberedDocuments.clear();
    g_DocumentsRemembered = false;
}
