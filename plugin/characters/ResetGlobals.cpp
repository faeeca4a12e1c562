/*
 * Puts the character code's globals listed here, tuning values and manager objects alike, back to
 * their starting values in one call, so that no earlier session's state carries over. g_Orrun is
 * only set to null; nothing is deleted through it.
 */
#include "plugin/characters/ResetGlobals.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/FootPrintManager.h"
#include "plugin/characters/InteractManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/Orrun.h"
#include "plugin/characters/PathFindingMap.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/characters/blocks/Blocks.h"
#include "shared/ResetGlobals.h"

void ResetCharactersGlobals() {
    g_PFCellSize = kDefaultPFCellSize;
    g_PFStartSearchAngle = kDefaultPFStartSearchAngle;
    g_Orrun = nullptr;
    g_OrrunTuning = SOrrunTuning{};
    ResetPlayLineLines();
    RestoreStartValue(g_FloorManager);
    RestoreStartValue(g_FootPrintManager);
    RestoreStartValue(g_InteractManager);
    RestoreStartValue(g_Nirelia);
    RestoreStartValue(g_PersoManager);
}
