#pragma once
// The host interface: the requests that the game and the player exchange, and
// the twenty functions the plug-in exports for the player to bind by name.

#include "shared/HostInterface.h"

#include <string>

#define MORVANE_HOST_EXPORT extern "C" __attribute__((visibility("default")))

extern bool g_HasFocus;              // the player's window has the focus
extern float g_BinkGain;             // gain of the requested video, 0..1
extern int g_QuitRequested;          // 0 none, 1 quit, 2 quit and open the web page
extern bool g_PauseRequested;        // raised while the insert-disc prompt is shown
extern std::string g_LanguagePrefix; // prefix of the string table file, copied from the player
extern HostWindow g_MainWindow;      // the player's main window, only kept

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
