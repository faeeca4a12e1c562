#pragma once
// The inventory screen and the item held in hand.

#include <string>

class CInventoryManager {
public:
    void Init();
    void Process();
    void OnCKReset();
    // Not built yet: removes the back button at every warp.
    void DestroyBackButton() {}
    // The fading notice of an item just gained.
    void ShowNewItem(const char *name);
    // Not built yet: the inventory's selection; until it is, only the
    // scripts' deselection and this setter change the held item.
    void SetCurrentItemName(std::string name) { m_CurrentItem = std::move(name); }
    // Not built yet (drops the group "CurrentItemGroup" too): drops the held item.
    void DeselectCurrentItem() { m_CurrentItem.clear(); }
    // The held item's name, or null when the hand is empty.
    const char *GetCurrentItemName() const { return m_CurrentItem.empty() ? nullptr : m_CurrentItem.c_str(); }

private:
    std::string m_CurrentItem;
};

extern CInventoryManager g_InventoryManager;
