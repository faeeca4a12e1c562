#include "plugin/characters/Nirelia.h"

#include "plugin/characters/InteractManager.h"
#include "plugin/media/PanManager.h"

#include "engine/CKCharacter.h"

CNirelia g_Nirelia;

namespace {

CK3dEntity *HeroineCharacter() {
    return g_Nirelia.GetCharacter();
}

// The pan camera follows the heroine unless a script names another target.
[[maybe_unused]] const bool g_PanFollowsTheHeroine = (SetDefaultPanTarget(HeroineCharacter), true);

} // namespace

void CNirelia::InitAnimationTable() {}

void CNirelia::OnCKReset() {}

void CNirelia::WalkToItem(CInteractItem *item, bool warp) {
    if (!item)
        return;
    m_WalkTarget = item->GetSerial();
    m_WalkingToObject = true;
    CPerso::WalkToDestination(item->GetWalkPosition(), true);
    m_WalkTarget = item->GetSerial();
    m_WalkingToObject = true;
    m_WalkingToWarp = warp;
    m_WarpItem = warp;
}

void CNirelia::WalkToDestination(CInteractItem *item) {
    WalkToItem(item, false);
}

void CNirelia::WalkToWarp(CInteractItem *item) {
    WalkToItem(item, true);
}

bool CNirelia::IsWalkTarget(const CInteractItem *item) const {
    return item && m_WalkTarget != 0 && item->GetSerial() == m_WalkTarget;
}
