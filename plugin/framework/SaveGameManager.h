#pragma once
// Save games in the save folder, with their thumbnails.

class CSaveGameManager {
public:
    void Init();
    void OnCKReset();
};

extern CSaveGameManager g_SaveGameManager;
