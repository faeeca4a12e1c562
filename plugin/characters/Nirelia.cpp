#include "plugin/characters/Nirelia.h"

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
