// A stand-in plug-in exporting the whole host interface, driven by the tests
// through FullHostState.

#include "shared/HostInterface.h"

#include "FullHostState.h"

#include <string>

namespace {

// Answers the host interface from one shared state object: a test fetches its address through
// TestHostState, fills in the answers, lets the host call in, then reads the records. Calls that
// push something into the plug-in mostly add a line to the calls list in arrival order, while the
// plain polling getters leave no trace there.
FullHostState g_State;

void Record(std::string call) {
    g_State.calls.push_back(std::move(call));
}

} // namespace

// C linkage keeps each name unmangled so it can be looked up by its plain name; default visibility
// exports it even in a build that hides symbols.
#define HOST_EXPORT extern "C" __attribute__((visibility("default")))

HOST_EXPORT FullHostState *TestHostState() {
    return &g_State;
}

HOST_EXPORT int BinkRequested() {
    return g_State.binkRequested;
}

HOST_EXPORT void SetBinkRequested(int request) {
    Record("SetBinkRequested(" + std::to_string(request) + ")");
    g_State.binkRequested = request;
}

HOST_EXPORT const char *GetBinkName() {
    return g_State.binkName.c_str();
}

// Logs the request whether or not it succeeds, and on success hands back the caller's own pointer,
// so the result lives only as long as the argument.
HOST_EXPORT const char *GetPathFromCPathManager(const char *path) {
    Record(std::string("GetPathFromCPathManager(") + (path ? path : "null") + ")");
    return g_State.pathsFound ? path : nullptr;
}

HOST_EXPORT int QuitRequested() {
    return g_State.quitRequested;
}

HOST_EXPORT bool PauseRequested() {
    return g_State.pauseRequested;
}

HOST_EXPORT int GetSceneNumber() {
    return g_State.sceneNumber;
}

HOST_EXPORT const char *GetCMOFromScene(int) {
    return "";
}

// Reading clears the flag: after a test sets it, the first call gives true and the next false.
HOST_EXPORT bool IsCMOLoaded_DLL() {
    bool loaded = g_State.cmoLoaded;
    g_State.cmoLoaded = false;
    return loaded;
}

// The log line holds only the prefix, which must not be null; the four numbers go to the version
// array.
HOST_EXPORT void SetIsInPlayerMode(const char *prefix, int v1, int v2, int v3, int v4) {
    Record(std::string("SetIsInPlayerMode(") + prefix + ")");
    g_State.version[0] = v1;
    g_State.version[1] = v2;
    g_State.version[2] = v3;
    g_State.version[3] = v4;
}

HOST_EXPORT void InvalidateKeys() {
    Record("InvalidateKeys");
}

HOST_EXPORT void BltSubTitle(const char *text, int box, float progress, float duration) {
    Record("BltSubTitle");
    g_State.subtitles.push_back({text ? text : "", box, progress, duration});
}

// The pointer belongs to the map entry, so it holds until a test changes or removes that string.
HOST_EXPORT const char *GetMvnGameString(const char *id) {
    const auto found = g_State.gameStrings.find(id ? id : "");
    return found == g_State.gameStrings.end() ? "" : found->second.c_str();
}

HOST_EXPORT int GetRequestedBitDepth() {
    return 32;
}

HOST_EXPORT void SetHasFocus(bool focus) {
    Record(std::string("SetHasFocus(") + (focus ? "1" : "0") + ")");
    g_State.hasFocus = focus;
}

HOST_EXPORT void CKContextCreate(CKContext *context, HostWindow window) {
    Record("CKContextCreate");
    g_State.context = context;
    g_State.window = window;
}

HOST_EXPORT void CallSoundSystem(int command) {
    Record("CallSoundSystem(" + std::to_string(command) + ")");
}

HOST_EXPORT float GetBinkGain() {
    return g_State.binkGain;
}

HOST_EXPORT void SetBinkGain(float gain) {
    g_State.binkGain = gain;
}

HOST_EXPORT void ForceBinkUpdate() {
    Record("ForceBinkUpdate");
}
