#include "plugin/characters/Nirelia.h"

CNirelia g_Nirelia;

void CNirelia::InitAnimationTable() {}

void CNirelia::OnCKReset() {}
