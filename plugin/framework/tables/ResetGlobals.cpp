/*
 * Puts the shared array manager back to its start value.
 */
#include "plugin/framework/tables/ResetGlobals.h"

#include "plugin/framework/tables/ArrayManager.h"
#include "shared/ResetGlobals.h"

void ResetTablesGlobals() {
    RestoreStartValue(g_ArrayManager);
}
