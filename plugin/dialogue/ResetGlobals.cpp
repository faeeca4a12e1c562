/*
 * Restores two dialogue globals one by one, so a new global needs its own line.
 */
#include "plugin/dialogue/ResetGlobals.h"

#include "plugin/dialogue/DialogCondition.h"
#include "plugin/dialogue/DialogReactor.h"
#include "shared/ResetGlobals.h"

void ResetDialogueGlobals() {
    RestoreStartValue(g_DialogConditionEvaluator);
    RestoreStartValue(g_DialogReactor);
}
