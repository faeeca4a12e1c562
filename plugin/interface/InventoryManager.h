#pragma once
// The inventory screen and the item held in hand.

class CInventoryManager {
public:
    void Init();
    void Process();
    void OnCKReset();
    // Not built yet: removes the back button at every warp.
    void DestroyBackButton() {}
    // The fading notice of an item just gained.
    void ShowNewItem(const char *name);
};

extern CInventoryManager g_InventoryManager;
