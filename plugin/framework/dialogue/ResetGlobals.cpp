/*
 * Puts the dialogue condition evaluator and the dialogue reactor back to their start values.
 */
#include "plugin/framework/dialogue/ResetGlobals.h"

#include "plugin/framework/dialogue/DialogCondition.h"
#include "plugin/framework/dialogue/DialogReactor.h"
#include "shared/ResetGlobals.h"

void ResetDialogueGlobals() {
    RestoreStartValue(g_DialogConditionEvaluator);
    RestoreStartValue(g_DialogReactor);
}
