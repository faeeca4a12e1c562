/*
 * Assigns the core's shared state its starting values one by one, so a global added to the core
 * needs a line here too, or its value carries over into the next test.
 */
#include "plugin/core/ResetGlobals.h"

#include "plugin/core/EngineReset.h"
#include "plugin/core/Globals.h"
#include "shared/ResetGlobals.h"

#include "engine/VxBigFile.h"

void ResetCoreGlobals() {
    ClearCachedEnginePointers();
    g_WorldReferential = {};

    g_BinkRequested = BinkRequest::None;
    g_BinkName.clear();
    g_SceneNumber = -1;
    g_LastSceneNumber = -1;
    g_InGame = 1;
    g_IsInPlayerMode = false;
    g_HasFocus = true;
    g_BinkGain = 1.0f;
    g_QuitRequested = 0;
    g_PauseRequested = false;
    g_LanguagePrefix.clear();
    g_MainWindow = nullptr;
    g_SaveShotState = SaveShotState::Idle;
    g_BigFileMode = kBigFileDevelopment;
    // The big file may be open from a boot: close it before dropping it.
    if (g_GameBigFile)
        g_GameBigFile->Close();
    // Leaves the pointer null, so a second reset skips the close above.
    g_GameBigFile.reset();
    g_JoystickDeadAngle = kDefaultJoystickDeadAngle;
    g_JoystickDeadZone = kDefaultJoystickDeadZone;
    g_LowMemory = false;
    g_ResetDone = false;
    ForgetEngineReset();
    RestoreStartValue(g_DynamicArray);
}
