#pragma once
// Save games in the save folder, with their thumbnails: written whole through
// a temporary file, read whole or not at all, and applied to the game while
// the scene change that follows a load enters the saved scene.

#include "plugin/framework/SaveGameFile.h"
#include "plugin/framework/SaveThumbnail.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// The fixed slot, save9999.sav, beside the numbered ones.
inline constexpr int kFixedSaveSlot = 9999;
// A new save takes the first free number up to this one.
inline constexpr int kLastSaveNumber = 4000;

struct SaveListEntry {
    std::string fileName;
    std::filesystem::file_time_type lastWrite;
};

class CSaveGameManager {
public:
    void Init();
    void OnCKReset();

    void RefreshSaveList();
    int GetSaveCount() const { return static_cast<int>(m_SaveList.size()); }
    const std::vector<SaveListEntry> &GetSaveList() const { return m_SaveList; }

    // Reads save n (kFixedSaveSlot, or an index into the list, newest first)
    // into the manager; null, with the manager unchanged, when it cannot be
    // read whole.
    const SaveGameHeader *ReadSaveFile(int n);
    std::span<const std::uint32_t> GetThumbnail() const { return m_Save.thumbnail; }
    const SaveGameData &GetSave() const { return m_Save; }

    // Reads save n and marks it to be applied by the next scene change; the
    // scene to enter, or -1 (nothing pending) when it cannot be read or holds
    // no game scene.
    int LoadGame(int n);
    // Writes the current game: n = -1 as a new save, kFixedSaveSlot, or over
    // list entry n. The number used, or -1 with any old file left as it was.
    int SaveGame(int n);
    // The thumbnail from the player render context's back buffer; black when
    // there is nothing to take.
    void GetScreenShot();

    bool IsLoadedGamePending() const { return m_LoadPending; }
    void ApplyLoadedGame();

    const std::string &GetSaveFolder() const { return m_SaveFolder; }

private:
    // The path of list entry n; empty, reported, when n is outside the list.
    std::string GetGameNameFromIndex(int n) const;
    std::string SlotPath(int number) const;
    void CollectRecords();
    void CollectPlacements();
    void RestoreCompanion() const;

    std::string m_SaveFolder;
    SaveGameData m_Save;
    SaveGameData m_Reading; // a read goes here first, and becomes m_Save whole
    std::vector<SaveListEntry> m_SaveList;
    bool m_LoadPending = false;
    // Kept between saves: the frame is big.
    std::vector<std::uint32_t> m_Dump;
    std::vector<std::uint32_t> m_ThumbnailScratch;
};

extern CSaveGameManager g_SaveGameManager;
