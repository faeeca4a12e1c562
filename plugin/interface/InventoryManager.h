#pragma once
// The inventory screen and the item held in hand.

class CInventoryManager {
public:
    void Init();
    void Process();
    void OnCKReset();
};

extern CInventoryManager g_InventoryManager;
