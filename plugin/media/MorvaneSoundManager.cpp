#include "plugin/media/MorvaneSoundManager.h"

CMorvaneSoundManager g_SoundManager;

void CMorvaneSoundManager::Init() {}

void CMorvaneSoundManager::Process() {}

void CMorvaneSoundManager::OnCKReset() {}

void CMorvaneSoundManager::PauseAll() {}

void CMorvaneSoundManager::ResumeAll() {}
