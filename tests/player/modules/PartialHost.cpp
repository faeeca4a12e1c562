// A stand-in plug-in that exports only some of the host interface, with state
// that the tests read back through TestHostState.

#include "shared/HostInterface.h"

#include "PartialHostState.h"

#include <string>
#include <type_traits>

namespace {

// Keeps one state object that the exported functions count their calls in, store their arguments
// in and partly answer from. TestHostState gives a test that same object and does not count
// itself, so looking at the state leaves the counter alone.
PartialHostState g_State;

} // namespace

#define HOST_EXPORT extern "C" __attribute__((visibility("default")))

HOST_EXPORT int BinkRequested() {
    ++g_State.calls;
    return g_State.binkRequested;
}

// The stored value is what BinkRequested answers next; until the first call here it answers the
// state's initial 2.
HOST_EXPORT void SetBinkRequested(int request) {
    ++g_State.calls;
    g_State.binkRequested = request;
}

HOST_EXPORT const char *GetBinkName() {
    ++g_State.calls;
    return "Intro_quarnell.bik";
}

HOST_EXPORT float GetBinkGain() {
    ++g_State.calls;
    return g_State.binkGain;
}

// The prefix is copied into a string, so the caller may free it afterwards, but it must not be
// null.
HOST_EXPORT void SetIsInPlayerMode(const char *prefix, int v1, int v2, int v3, int v4) {
    ++g_State.calls;
    g_State.prefix = prefix;
    g_State.version[0] = v1;
    g_State.version[1] = v2;
    g_State.version[2] = v3;
    g_State.version[3] = v4;
}

HOST_EXPORT void BltSubTitle(const char *text, int boxColor, float progress, float durationMs) {
    ++g_State.calls;
    g_State.subtitle = text;
    g_State.subtitleBox = boxColor;
    g_State.subtitleProgress = progress;
    g_State.subtitleDuration = durationMs;
}

// Compares the text, not the pointer, and returns literals, which stay valid while the plug-in is
// loaded.
HOST_EXPORT const char *GetMvnGameString(const char *stringId) {
    ++g_State.calls;
    return std::string(stringId) == "RenderCaption" ? "Morvane 2" : "";
}

HOST_EXPORT PartialHostState *TestHostState() {
    return &g_State;
}

// Every exported function keeps the host interface's types.
static_assert(std::is_same_v<decltype(&BinkRequested), BinkRequestedProc>);
// C linkage leaves parameter types out of the symbol name, so a wrong signature would still be
// found by name; these checks stop the build instead.
static_assert(std::is_same_v<decltype(&SetBinkRequested), SetBinkRequestedProc>);
static_assert(std::is_same_v<decltype(&GetBinkName), GetBinkNameProc>);
static_assert(std::is_same_v<decltype(&GetBinkGain), GetBinkGainProc>);
static_assert(std::is_same_v<decltype(&SetIsInPlayerMode), SetIsInPlayerModeProc>);
static_assert(std::is_same_v<decltype(&BltSubTitle), BltSubTitleProc>);
static_assert(std::is_same_v<decltype(&GetMvnGameString), GetMvnGameStringProc>);
static_assert(std::is_same_v<decltype(&TestHostState), TestHostStateProc>);
