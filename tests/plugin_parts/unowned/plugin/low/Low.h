#pragma once
#include "plugin/elsewhere/Other.h"
