#include "plugin/interface/InventoryManager.h"

CInventoryManager g_InventoryManager;

void CInventoryManager::Init() {}

void CInventoryManager::Process() {}

void CInventoryManager::OnCKReset() {
    m_CurrentItem.clear();
}

void CInventoryManager::ShowNewItem(const char *) {}
