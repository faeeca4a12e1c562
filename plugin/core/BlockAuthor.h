#pragma once
// What the declarations of every part's building blocks share.

#include "engine/CKTypes.h"

// The author of nearly every block.
inline constexpr CKGUID kMorvaneAuthorGuid{0x56495254, 0x4f4f4c53};
