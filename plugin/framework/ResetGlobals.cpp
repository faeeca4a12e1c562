/*
 * Clears the boot trace and the subtitle canvas, then restores the framework's global objects one
 * by one.
 */
#include "plugin/framework/ResetGlobals.h"

#include "plugin/framework/Boot.h"
#include "plugin/framework/InterfaceSubTitleCanvas.h"
#include "plugin/framework/PathManager.h"
#include "plugin/framework/PreloadManager.h"
#include "plugin/framework/SaveGameManager.h"
#include "plugin/framework/SceneManager.h"
#include "plugin/framework/SubTitle.h"
#include "plugin/framework/UserInputManager.h"
#include "shared/ResetGlobals.h"

void ResetFrameworkGlobals() {
    SetBootTrace(nullptr);
    // Cleared before g_InterfaceSubTitleCanvas itself is restored below; InitInterfaceResources
    // has to set it again.
    SetSubTitleCanvas(nullptr);

    RestoreStartValue(g_UserInputManager);
    RestoreStartValue(g_SceneManager);
    RestoreStartValue(g_SaveGameManager);
    RestoreStartValue(g_PreloadManager);
    RestoreStartValue(g_PathManager);
    RestoreStartValue(g_InterfaceSubTitleCanvas);
}
