#include "plugin/characters/FootPrintManager.h"

CFootPrintManager g_FootPrintManager;
