#include "shared/ResetGlobals.h"

#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

void ResetSharedGlobals() {
    CloseDebugLog();
    // A remembered save folder would outlive the test's temporary folder and
    // be created again by the next save.
    ForgetMyDocumentsFolder();
    RestoreStartValue(g_GameOptions);
}
