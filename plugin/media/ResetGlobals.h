#pragma once
// Tests only: puts every global of the media back to its start-of-program
// value (see shared/ResetGlobals.h). Run after the core's reset, which clears
// the cached engine context: the engine is not touched then.
void ResetMediaGlobals();
