/*
 * Restores g_ArrayManager through the shared RestoreStartValue helper.
 */
#include "plugin/tables/ResetGlobals.h"

#include "plugin/tables/ArrayManager.h"
#include "shared/ResetGlobals.h"

void ResetTablesGlobals() {
    RestoreStartValue(g_ArrayManager);
}
