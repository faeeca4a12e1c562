#pragma once
// The host interface: the plain functions that the game plug-in exports by name
// and the player binds at run time. The plug-in defines the functions with these
// exact types and the player casts the looked-up symbols to them, so both sides
// share one declaration of every signature.

class CKContext;

// The player's main window (an os::Window): the plug-in keeps it and repaints
// it while it asks for a disc.
using HostWindow = void *;

using SetHasFocusProc = void (*)(bool focus);
using IsCMOLoadedProc = bool (*)();
using BinkRequestedProc = int (*)();
using SetBinkRequestedProc = void (*)(int request);
using SetBinkGainProc = void (*)(float gain);
using GetBinkGainProc = float (*)();
using ForceBinkUpdateProc = void (*)();
using GetBinkNameProc = const char *(*)();
// The path to open for a data path, in the plug-in's buffer; null when there
// is none (a name the locator refuses), which the player takes as not found.
using GetPathFromCPathManagerProc = const char *(*)(const char *path);
using GetRequestedBitDepthProc = int (*)();
using QuitRequestedProc = int (*)();
using PauseRequestedProc = bool (*)();
using GetMvnGameStringProc = const char *(*)(const char *stringId);
using GetSceneNumberProc = int (*)();
using GetCMOFromSceneProc = const char *(*)(int scene);
using CKContextCreateProc = void (*)(CKContext *context, HostWindow mainWindow);
using CallSoundSystemProc = void (*)(int command);
using InvalidateKeysProc = void (*)();
using BltSubTitleProc = void (*)(const char *text, int boxColor, float progress, float durationMs);
using SetIsInPlayerModeProc = void (*)(const char *languagePrefix, int v1, int v2, int v3, int v4);
