#include "plugin/interface/InventoryManager.h"

#include "plugin/framework/core/Globals.h"

#include "engine/CKBehavior.h"
#include "engine/CKContext.h"

CInventoryManager g_InventoryManager;

void CInventoryManager::Init() {}

void CInventoryManager::Process() {}

void CInventoryManager::OnCKReset() {
    m_CurrentItem.clear();
    m_RightClickCatcher = 0;
}

void CInventoryManager::SetRightClickCatcher(CKBehavior *catcher) {
    m_RightClickCatcher = catcher ? catcher->GetID() : 0;
}

CKBehavior *CInventoryManager::GetRightClickCatcher() const {
    if (!m_RightClickCatcher || !g_NemoContext)
        return nullptr;
    return CKCast<CKBehavior>(g_NemoContext->GetObject(m_RightClickCatcher), CKCID_BEHAVIOR);
}

void CInventoryManager::ShowNewItem(const char *) {}
