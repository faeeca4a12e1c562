#pragma once
// Tests only: puts every global of the framework's boot, pump, host interface
// and scene handling back to its start-of-program value (see
// shared/ResetGlobals.h). The core, tables and dialogues have their own.
void ResetFrameworkGlobals();
