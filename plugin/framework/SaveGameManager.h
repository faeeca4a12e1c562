#pragma once
// Save games in the save folder, with their thumbnails.

class CSaveGameManager {
public:
    void Init();
    void OnCKReset();
    // Not built yet: a loaded game waiting to be applied by the scene change.
    bool IsLoadedGamePending() const { return false; }
    void ApplyLoadedGame() {}
};

extern CSaveGameManager g_SaveGameManager;
