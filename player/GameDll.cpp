/*
 * Opens the game plug-in's library, looks up its functions by name and forwards the player's calls
 * to them. Both constructors end in Load, which tries every lookup and leaves a null pointer for
 * each function that is missing. IsComplete tells whether any pointer stayed null, and each
 * forwarder tests its own pointer before the call, so an object with gaps can still be used.
 * Adding a function takes a Bind in Load, a term in IsComplete and a forwarder with an answer for
 * the unbound case.
 */
#include "player/GameDll.h"

#include "os/Paths.h"
#include "os/System.h"
#include "os/Text.h"
#include "shared/DebugLog.h"

#include <string_view>

namespace {

template <typename Proc> void Bind(const os::DynamicLibrary &dll, const char *name, Proc &field) {
    // The type of the field decides how the symbol will be called, and nothing checks it against
    // the library. The field's declared signature therefore has to match the exported function
    // exactly.
    field = reinterpret_cast<Proc>(dll.Symbol(name));
    if (field == nullptr)
        Assert("GetProcAddress failed (%s)", name);
}

} // namespace

CGameDll::CGameDll(const char *libraryPath) {
    // The base is the folder of the program and not the working directory, so the plug-in is found
    // wherever the player was started from.
    Load(libraryPath, os::ExecutablePath().parent_path());
}

CGameDll::CGameDll(const char *libraryPath, const std::filesystem::path &folder) {
    Load(libraryPath, folder);
}

std::filesystem::path CGameDll::LibraryFile(const char *libraryPath, const std::filesystem::path &folder) {
    // A std::string must not be built from a null pointer, so null becomes an empty path.
    std::string path = libraryPath != nullptr ? libraryPath : "";
    constexpr std::string_view windowsExtension = ".dll";
    // The length is tested first because the subtraction is unsigned and would wrap for a path
    // shorter than four characters. "Dlls/Morvane.DLL" has 16 characters, so the last four are
    // compared from position 12 and the path becomes "Dlls/Morvane.so". A path with another ending
    // is passed on unchanged.
    if (path.size() >= windowsExtension.size() &&
        os::EqualsNoCase(std::string_view(path).substr(path.size() - windowsExtension.size()),
                         windowsExtension))
        path.replace(path.size() - windowsExtension.size(), windowsExtension.size(), ".so");
    return os::ResolvePath(path, folder);
}

void CGameDll::Load(const char *libraryPath, const std::filesystem::path &folder) {
    // Load does not return after this report. The lookups below still run, so that each function
    // gets its own report as well.
    if (libraryPath == nullptr || !m_Dll.Open(LibraryFile(libraryPath, folder)))
        Assert("Can't find the library '%s'", libraryPath != nullptr ? libraryPath : "");

    // The lookup order is that of the reports a missing library produces.
    Bind(m_Dll, "BinkRequested", m_BinkRequested);
    Bind(m_Dll, "SetBinkRequested", m_SetBinkRequested);
    Bind(m_Dll, "GetBinkName", m_GetBinkName);
    Bind(m_Dll, "QuitRequested", m_QuitRequested);
    Bind(m_Dll, "GetPathFromCPathManager", m_GetPathFromCPathManager);
    Bind(m_Dll, "PauseRequested", m_PauseRequested);
    Bind(m_Dll, "GetSceneNumber", m_GetSceneNumber);
    Bind(m_Dll, "GetCMOFromScene", m_GetCMOFromScene);
    Bind(m_Dll, "IsCMOLoaded_DLL", m_IsCMOLoaded_DLL);
    Bind(m_Dll, "SetIsInPlayerMode", m_SetIsInPlayerMode);
    Bind(m_Dll, "InvalidateKeys", m_InvalidateKeys);
    Bind(m_Dll, "BltSubTitle", m_BltSubTitle);
    Bind(m_Dll, "GetMvnGameString", m_GetMvnGameString);
    Bind(m_Dll, "GetRequestedBitDepth", m_GetRequestedBitDepth);
    Bind(m_Dll, "SetHasFocus", m_SetHasFocus);
    Bind(m_Dll, "CKContextCreate", m_CKContextCreate);
    Bind(m_Dll, "CallSoundSystem", m_CallSoundSystem);
    Bind(m_Dll, "GetBinkGain", m_GetBinkGain);
    Bind(m_Dll, "SetBinkGain", m_SetBinkGain);
    Bind(m_Dll, "ForceBinkUpdate", m_ForceBinkUpdate);
}

bool CGameDll::IsComplete() const {
    // Only the pointers are tested, so this is also false when the library could not be opened and
    // nothing was bound.
    return m_BinkRequested && m_SetBinkRequested && m_GetBinkName && m_GetPathFromCPathManager &&
           m_QuitRequested && m_PauseRequested && m_GetSceneNumber && m_GetCMOFromScene &&
           m_IsCMOLoaded_DLL && m_SetIsInPlayerMode && m_InvalidateKeys && m_BltSubTitle &&
           m_GetMvnGameString && m_GetRequestedBitDepth && m_SetHasFocus && m_CKContextCreate &&
           m_CallSoundSystem && m_GetBinkGain && m_SetBinkGain && m_ForceBinkUpdate;
}

// Each forwarder answers as the plug-in would in its initial state when the
// function is missing: no request, no scene, no text, the default depth.

int CGameDll::BinkRequested() {
    return m_BinkRequested ? m_BinkRequested() : 0;
}

void CGameDll::SetBinkRequested(int request) {
    if (m_SetBinkRequested)
        m_SetBinkRequested(request);
}

const char *CGameDll::GetBinkName() {
    // The text is not copied, unlike the path below: a bound function's pointer is handed on as it
    // is, and its lifetime is up to the plug-in.
    return m_GetBinkName ? m_GetBinkName() : "";
}

std::optional<std::string> CGameDll::GetPathFromCPathManager(const char *path) {
    if (path == nullptr)
        return std::nullopt;
    // The plug-in's null means that the file was not found, while a missing function hands back
    // the path as given, so the caller can still try to open it.
    const char *found = m_GetPathFromCPathManager ? m_GetPathFromCPathManager(path) : path;
    if (found == nullptr)
        return std::nullopt;
    return std::string(found);
}

int CGameDll::QuitRequested() {
    return m_QuitRequested ? m_QuitRequested() : 0;
}

bool CGameDll::PauseRequested() {
    return m_PauseRequested ? m_PauseRequested() : false;
}

int CGameDll::GetSceneNumber() {
    return m_GetSceneNumber ? m_GetSceneNumber() : -1;
}

const char *CGameDll::GetCMOFromScene(int scene) {
    // The unbound answer here is null and not an empty text, so callers have to test it before
    // using it as a string.
    return m_GetCMOFromScene ? m_GetCMOFromScene(scene) : nullptr;
}

bool CGameDll::IsCMOLoaded_DLL() {
    return m_IsCMOLoaded_DLL ? m_IsCMOLoaded_DLL() : false;
}

void CGameDll::SetIsInPlayerMode(const char *languagePrefix, int v1, int v2, int v3, int v4) {
    if (m_SetIsInPlayerMode)
        m_SetIsInPlayerMode(languagePrefix, v1, v2, v3, v4);
}

void CGameDll::InvalidateKeys() {
    if (m_InvalidateKeys)
        m_InvalidateKeys();
}

void CGameDll::BltSubTitle(const char *text, int boxColor, float progress, float durationMs) {
    if (m_BltSubTitle)
        m_BltSubTitle(text, boxColor, progress, durationMs);
}

const char *CGameDll::GetMvnGameString(const char *stringId) {
    // The empty text stands in only for a missing function; what a bound one returns is passed on
    // without a check.
    return m_GetMvnGameString ? m_GetMvnGameString(stringId) : "";
}

int CGameDll::GetRequestedBitDepth() {
    return m_GetRequestedBitDepth ? m_GetRequestedBitDepth() : 32;
}

void CGameDll::SetHasFocus(bool focus) {
    if (m_SetHasFocus)
        m_SetHasFocus(focus);
}

void CGameDll::CKContextCreate(CKContext *context, HostWindow mainWindow) {
    if (m_CKContextCreate)
        m_CKContextCreate(context, mainWindow);
}

void CGameDll::CallSoundSystem(int command) {
    if (m_CallSoundSystem)
        m_CallSoundSystem(command);
}

float CGameDll::GetBinkGain() {
    // A gain of 1 leaves a level unchanged when multiplied in. With both gain functions unbound, a
    // value given to SetBinkGain is dropped and this still answers 1.
    return m_GetBinkGain ? m_GetBinkGain() : 1.0f;
}

void CGameDll::SetBinkGain(float gain) {
    if (m_SetBinkGain)
        m_SetBinkGain(gain);
}

void CGameDll::ForceBinkUpdate() {
    if (m_ForceBinkUpdate)
        m_ForceBinkUpdate();
}
