#include "plugin/interface/CellphoneManager.h"

CCellphoneManager g_CellphoneManager;

void CCellphoneManager::Init() {}

void CCellphoneManager::Process() {}

void CCellphoneManager::OnCKReset() {}
