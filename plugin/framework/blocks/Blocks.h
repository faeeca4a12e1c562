#pragma once
// Declaration functions of the plug-in's building blocks, and what their
// declarations share.

#include "plugin/framework/core/BlockAuthor.h"
#include "plugin/media/blocks/Blocks.h"

class CKObjectDeclaration;

// The behaviour function of blocks that do nothing when run.
int DoNothingReturnZero();

CKObjectDeclaration *FillBehaviorMorvane2BootDecl();
