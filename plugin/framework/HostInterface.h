#pragma once
// The host interface: the twenty functions the plug-in exports for the player
// to bind by name. The requests they exchange are globals of the core
// (core/Globals.h), which the screens below the framework write too.

#include "plugin/core/Globals.h"
#include "shared/HostInterface.h"

#define MORVANE_HOST_EXPORT extern "C" __attribute__((visibility("default")))

// This library's version, compared with the one the player announces.
inline constexpr int kDllVersion[4] = {1, 0, 0, 11};

MORVANE_HOST_EXPORT void SetHasFocus(bool focus);
MORVANE_HOST_EXPORT bool IsCMOLoaded_DLL();
MORVANE_HOST_EXPORT int BinkRequested();
MORVANE_HOST_EXPORT void SetBinkRequested(int request);
MORVANE_HOST_EXPORT void SetBinkGain(float gain);
MORVANE_HOST_EXPORT float GetBinkGain();
MORVANE_HOST_EXPORT void ForceBinkUpdate();
MORVANE_HOST_EXPORT const char *GetBinkName();
MORVANE_HOST_EXPORT const char *GetPathFromCPathManager(const char *path);
MORVANE_HOST_EXPORT int GetRequestedBitDepth();
MORVANE_HOST_EXPORT int QuitRequested();
MORVANE_HOST_EXPORT bool PauseRequested();
MORVANE_HOST_EXPORT const char *GetMvnGameString(const char *stringId);
MORVANE_HOST_EXPORT int GetSceneNumber();
MORVANE_HOST_EXPORT const char *GetCMOFromScene(int scene);
MORVANE_HOST_EXPORT void CKContextCreate(CKContext *context, HostWindow mainWindow);
MORVANE_HOST_EXPORT void CallSoundSystem(int command);
MORVANE_HOST_EXPORT void InvalidateKeys();
MORVANE_HOST_EXPORT void BltSubTitle(const char *text, int boxColor, float progress, float durationMs);
MORVANE_HOST_EXPORT void SetIsInPlayerMode(const char *languagePrefix, int v1, int v2, int v3, int v4);
