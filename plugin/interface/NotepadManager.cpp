#include "plugin/interface/NotepadManager.h"

CNotepadManager g_NotepadManager;

void CNotepadManager::Init() {}

void CNotepadManager::Process() {}

void CNotepadManager::OnCKReset() {}
