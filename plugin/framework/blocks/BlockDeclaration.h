#pragma once
// The declaration helpers are shared by every part's blocks.

#include "plugin/core/BlockDeclaration.h"
