#pragma once
// Tests only: puts every global of the authoring tools back to its
// start-of-program value (see shared/ResetGlobals.h).
void ResetToolsGlobals();
