#pragma once
// The player's binding of the game plug-in: loads the library and looks up the
// host interface by name. A function that could not be bound is never called;
// its forwarder gives the neutral answer instead, so a damaged installation
// degrades into reports rather than a crash.

#include "os/DynamicLibrary.h"
#include "shared/HostInterface.h"

#include <filesystem>
#include <optional>
#include <string>

class CGameDll {
public:
    // The library path is written the Windows way ("Dlls/Morvane.DLL") and is
    // taken relative to the program's own folder.
    explicit CGameDll(const char *libraryPath);
    // As above, relative to the given folder (or absolute).
    CGameDll(const char *libraryPath, const std::filesystem::path &folder);
    ~CGameDll() = default;
    CGameDll(const CGameDll &) = delete;
    CGameDll &operator=(const CGameDll &) = delete;

    bool IsLoaded() const { return m_Dll.IsOpen(); }
    // Whether every one of the twenty functions was found.
    bool IsComplete() const;

    // The file that a library path names on this system: a ".dll" extension
    // becomes the shared-library one, and the folders are matched without
    // regard to case.
    static std::filesystem::path LibraryFile(const char *libraryPath, const std::filesystem::path &folder);

    int BinkRequested();
    void SetBinkRequested(int request);
    const char *GetBinkName();
    // The path to open for a data path, copied at once (the plug-in's answer
    // lives in its own buffer); nothing when the plug-in found no such file
    // (it answers null) or no path was given. Unbound, the path as given.
    std::optional<std::string> GetPathFromCPathManager(const char *path);
    int QuitRequested();
    bool PauseRequested();
    int GetSceneNumber();
    const char *GetCMOFromScene(int scene);
    bool IsCMOLoaded_DLL();
    void SetIsInPlayerMode(const char *languagePrefix, int v1, int v2, int v3, int v4);
    void InvalidateKeys();
    void BltSubTitle(const char *text, int boxColor, float progress, float durationMs);
    const char *GetMvnGameString(const char *stringId);
    int GetRequestedBitDepth();
    void SetHasFocus(bool focus);
    void CKContextCreate(CKContext *context, HostWindow mainWindow);
    void CallSoundSystem(int command);
    float GetBinkGain();
    void SetBinkGain(float gain);
    void ForceBinkUpdate();

private:
    void Load(const char *libraryPath, const std::filesystem::path &folder);

    os::DynamicLibrary m_Dll;
    BinkRequestedProc m_BinkRequested = nullptr;
    SetBinkRequestedProc m_SetBinkRequested = nullptr;
    GetBinkNameProc m_GetBinkName = nullptr;
    GetPathFromCPathManagerProc m_GetPathFromCPathManager = nullptr;
    QuitRequestedProc m_QuitRequested = nullptr;
    PauseRequestedProc m_PauseRequested = nullptr;
    GetSceneNumberProc m_GetSceneNumber = nullptr;
    GetCMOFromSceneProc m_GetCMOFromScene = nullptr;
    IsCMOLoadedProc m_IsCMOLoaded_DLL = nullptr;
    SetIsInPlayerModeProc m_SetIsInPlayerMode = nullptr;
    InvalidateKeysProc m_InvalidateKeys = nullptr;
    BltSubTitleProc m_BltSubTitle = nullptr;
    GetMvnGameStringProc m_GetMvnGameString = nullptr;
    GetRequestedBitDepthProc m_GetRequestedBitDepth = nullptr;
    SetHasFocusProc m_SetHasFocus = nullptr;
    CKContextCreateProc m_CKContextCreate = nullptr;
    CallSoundSystemProc m_CallSoundSystem = nullptr;
    GetBinkGainProc m_GetBinkGain = nullptr;
    SetBinkGainProc m_SetBinkGain = nullptr;
    ForceBinkUpdateProc m_ForceBinkUpdate = nullptr;
};
