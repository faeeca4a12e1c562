#pragma once
// The inventory screen and the item held in hand.

#include "engine/CKTypes.h"

#include <string>

class CKBehavior;

class CInventoryManager {
public:
    void Init();
    void Process();
    void OnCKReset();
    // Not built yet: removes the back button at every warp.
    void DestroyBackButton() {}
    // Not built yet: opens or closes the inventory board.
    void ShowInventory(bool) {}
    // The fading notice of an item just gained.
    void ShowNewItem(const char *name);
    // Not built yet: the inventory's selection; until it is, only the
    // scripts' deselection and this setter change the held item.
    void SetCurrentItemName(std::string name) { m_CurrentItem = std::move(name); }
    // Not built yet (drops the group "CurrentItemGroup" too): drops the held item.
    void DeselectCurrentItem() { m_CurrentItem.clear(); }
    // The held item's name, or null when the hand is empty.
    const char *GetCurrentItemName() const { return m_CurrentItem.empty() ? nullptr : m_CurrentItem.c_str(); }

    // The block waiting for a right click (null: none). Held by id: the
    // engine may delete the block before it lets go.
    void SetRightClickCatcher(CKBehavior *catcher);
    CKBehavior *GetRightClickCatcher() const;

private:
    std::string m_CurrentItem;
    CK_ID m_RightClickCatcher = 0;
};

extern CInventoryManager g_InventoryManager;
