/*
 * Restores the interface's managers through RestoreStartValue and the state of the blocks by plain
 * assignment, so a global added later needs its own line here.
 */
#include "plugin/interface/ResetGlobals.h"

#include "plugin/interface/CellphoneManager.h"
#include "plugin/interface/FadeManager.h"
#include "plugin/interface/InGameMenuManager.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/MainMenuManager.h"
#include "plugin/interface/NotepadManager.h"
#include "plugin/interface/ScreenShotManager.h"
#include "plugin/interface/blocks/Blocks.h"
#include "shared/ResetGlobals.h"

void ResetInterfaceGlobals() {
    RestoreStartValue(g_InterfaceManager);
    RestoreStartValue(g_FadeManager);
    RestoreStartValue(g_MainMenuManager);
    RestoreStartValue(g_InGameMenuManager);
    RestoreStartValue(g_InventoryManager);
    RestoreStartValue(g_NotepadManager);
    RestoreStartValue(g_CellphoneManager);
    RestoreStartValue(g_ScreenShotManager);
    g_PushButtonPickedEntity = 0;
    // A fresh value takes the type's own defaults, so a new field there needs no change here.
    g_FogPanel = FogPanelState{};
}
