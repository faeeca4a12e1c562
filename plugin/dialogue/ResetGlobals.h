#pragma once
// Tests only: puts every global of the dialogues back to its start-of-program
// value (see shared/ResetGlobals.h).
void ResetDialogueGlobals();
