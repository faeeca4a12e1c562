#include "plugin/characters/Orrun.h"

COrrun *g_Orrun = nullptr;
