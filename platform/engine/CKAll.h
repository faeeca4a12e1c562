#pragma once
// Everything of the engine in one include.

#include "engine/CKBaseManager.h"
#include "engine/CKBeObject.h"
#include "engine/CKClass.h"
#include "engine/CKContext.h"
#include "engine/CKObject.h"
#include "engine/CKTypes.h"
