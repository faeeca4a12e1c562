#pragma once
// Tests only: puts every global of the game tables back to its
// start-of-program value (see shared/ResetGlobals.h).
void ResetTablesGlobals();
