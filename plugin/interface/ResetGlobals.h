#pragma once
// Tests only: puts every global of the interface back to its start-of-program
// value (see shared/ResetGlobals.h).
void ResetInterfaceGlobals();
