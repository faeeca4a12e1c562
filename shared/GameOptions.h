#pragma once
// The player's settings and the cinematics already seen, kept in "Config.dat"
// in the save folder. The plug-in and the player each compile this unit and
// keep their own copy; the file is how the two copies agree.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Name of the folder that holds the options and the save games.
inline constexpr const char *g_SaveFolderName = "Morvane 2 Demo Saves";

// The cinematics that can be unlocked. Config.dat stores row numbers of this
// table, so its order never changes.
struct SCinematicRow {
    const char *fileName; // under "Video\"
    int episode;          // 1 or 2: the disc that holds the video
};
inline constexpr int kCinematicRowCount = 22;
extern const SCinematicRow g_CinematicTable[kCinematicRowCount];

// The version tags Config.dat starts with: the characters M, V, N and the
// version digit, most significant first.
inline constexpr std::uint32_t kConfigVersion3 = 0x4D564E33;
inline constexpr std::uint32_t kConfigVersion2 = 0x4D564E32;

class CGameOptions {
public:
    CGameOptions();
    virtual ~CGameOptions();

    // Reads Config.dat; a missing one is created with defaults chosen by the
    // processor's speed, a foreign one replaced. Values the file cannot mean
    // keep their defaults.
    void Load();
    // Writes every field and the unlocked list; a failed write keeps the old file.
    void Save();
    // The fields from the bytes of a Config.dat, over the defaults; false, with
    // only the defaults, when the bytes are not one (foreign version tag).
    bool ReadConfig(std::span<const std::uint8_t> bytes);
    // What Save writes.
    std::vector<std::uint8_t> ConfigBytes() const;

    void SetSoundVolume(int volume) { m_SoundVolume = volume; }
    void SetMusicVolume(int volume) { m_MusicVolume = volume; }
    void SetSubtitles(int subtitles) { m_Subtitles = subtitles; }
    void SetDetailLevel(int detail) { m_Detail = detail; }
    void SetBitDepth(int bitDepth) { m_BitDepth = bitDepth; }
    void SetAntiAlias(int antiAlias) { m_AntiAlias = antiAlias; }
    void SetControlType(int controlType) { m_ControlType = controlType; }

    int GetSoundVolume() const { return m_SoundVolume; }
    int GetMusicVolume() const { return m_MusicVolume; }
    int GetSubtitles() const { return m_Subtitles; }
    int GetDetailLevel() const { return m_Detail; }
    int GetBitDepth() const { return m_BitDepth; }
    int GetAntiAlias() const { return m_AntiAlias; }
    int GetControlType() const { return m_ControlType; }

    float GetSoundGain() const;
    float GetMusicGain() const;
    int GetAntiAliasSamples() const { return m_AntiAlias != 0 ? 4 : 0; }

    // Appends the cinematic's row and saves, unless it is unknown or already there.
    void UnlockCinematic(std::string_view fileName);
    bool IsCinematicUnlocked(std::string_view fileName) const;
    int GetUnlockedCinematicCount() const { return static_cast<int>(m_UnlockedCinematics.size()); }
    // The n-th unlocked file name; "" when n is out of range.
    const char *GetUnlockedCinematicName(int n) const;
    // "Morvane%i" with the n-th unlocked row's episode, in one buffer that the
    // next call overwrites; "" when n is out of range.
    const char *GetUnlockedCinematicEpisode(int n) const;
    const std::vector<int> &GetUnlockedCinematics() const { return m_UnlockedCinematics; }

private:
    void SetDefaults();

    int m_SoundVolume;
    int m_MusicVolume;
    int m_Subtitles;
    int m_Detail;
    int m_BitDepth;
    int m_AntiAlias;
    int m_ControlType;
    std::vector<int> m_UnlockedCinematics;
};

extern CGameOptions g_GameOptions;

// The prefix to put before the save folder's name: "" (the save folder sits in
// the current folder) or the documents folder ending with "\". The first call
// decides for the whole run and must name the save folder; later calls may
// pass nullopt and get the remembered answer.
std::string GetMyDocumentsFolder(std::optional<std::string_view> folderName);

// Forgets the remembered answer, as if the process had just started (tests).
void ForgetMyDocumentsFolder();
