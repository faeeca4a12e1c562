#pragma once
// Declaration functions of the interface's building blocks.

#include "plugin/framework/core/BlockAuthor.h"

class CKObjectDeclaration;

CKObjectDeclaration *FillBehavior2dPickV2Decl();
CKObjectDeclaration *FillBehaviorCatchRightClickDecl();
