#pragma once
// Tests only: puts every global of the core back to its start-of-program value
// (see shared/ResetGlobals.h). The cached engine pointers go first, so that
// nothing reset after them reaches an engine context a test has destroyed.
void ResetCoreGlobals();
