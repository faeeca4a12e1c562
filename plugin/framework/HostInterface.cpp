/*
 * Exposes the game's state to the player as plain C functions, most of them thin passes to a
 * global or a manager. Requests travel both ways through shared globals: the player polls some,
 * such as quit and pause, and writes others, such as focus and gain. The subtitle call does more,
 * since it must also work before the interface has a canvas of its own. SetIsInPlayerMode changes
 * behaviour elsewhere too: cancelling the disc question then ends the process.
 */
#include "plugin/framework/HostInterface.h"

#include "plugin/core/Globals.h"
#include "plugin/framework/InterfaceSubTitleCanvas.h"
#include "plugin/framework/PathManager.h"
#include "plugin/framework/RenderCallbacks.h"
#include "plugin/framework/SceneManager.h"
#include "plugin/framework/SubTitle.h"
#include "plugin/interface/DefaultFont.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/media/BinkManager.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include <cstdint>
#include <type_traits>

// The player casts what it looks up to these types: keep them the same.
static_assert(std::is_same_v<decltype(&SetHasFocus), SetHasFocusProc>);
// A lookup by name carries no type, so a signature changed on one side only would otherwise show
// up as a bad call at run time.
static_assert(std::is_same_v<decltype(&IsCMOLoaded_DLL), IsCMOLoadedProc>);
static_assert(std::is_same_v<decltype(&BinkRequested), BinkRequestedProc>);
static_assert(std::is_same_v<decltype(&SetBinkRequested), SetBinkRequestedProc>);
static_assert(std::is_same_v<decltype(&SetBinkGain), SetBinkGainProc>);
static_assert(std::is_same_v<decltype(&GetBinkGain), GetBinkGainProc>);
static_assert(std::is_same_v<decltype(&ForceBinkUpdate), ForceBinkUpdateProc>);
static_assert(std::is_same_v<decltype(&GetBinkName), GetBinkNameProc>);
static_assert(std::is_same_v<decltype(&GetPathFromCPathManager), GetPathFromCPathManagerProc>);
static_assert(std::is_same_v<decltype(&GetRequestedBitDepth), GetRequestedBitDepthProc>);
static_assert(std::is_same_v<decltype(&QuitRequested), QuitRequestedProc>);
static_assert(std::is_same_v<decltype(&PauseRequested), PauseRequestedProc>);
static_assert(std::is_same_v<decltype(&GetMvnGameString), GetMvnGameStringProc>);
static_assert(std::is_same_v<decltype(&GetSceneNumber), GetSceneNumberProc>);
static_assert(std::is_same_v<decltype(&GetCMOFromScene), GetCMOFromSceneProc>);
static_assert(std::is_same_v<decltype(&CKContextCreate), CKContextCreateProc>);
static_assert(std::is_same_v<decltype(&CallSoundSystem), CallSoundSystemProc>);
static_assert(std::is_same_v<decltype(&InvalidateKeys), InvalidateKeysProc>);
static_assert(std::is_same_v<decltype(&BltSubTitle), BltSubTitleProc>);
static_assert(std::is_same_v<decltype(&SetIsInPlayerMode), SetIsInPlayerModeProc>);

MORVANE_HOST_EXPORT void SetHasFocus(bool focus) {
    g_HasFocus = focus;
}

MORVANE_HOST_EXPORT bool IsCMOLoaded_DLL() {
    return g_SceneManager.IsCMOLoaded();
}

// The request crosses the interface as an int, so the player needs no knowledge of the enum;
// SetBinkRequested casts it back without a range check.
MORVANE_HOST_EXPORT int BinkRequested() {
    return static_cast<int>(g_BinkRequested);
}

MORVANE_HOST_EXPORT void SetBinkRequested(int request) {
    g_BinkRequested = static_cast<BinkRequest>(request);
}

MORVANE_HOST_EXPORT void SetBinkGain(float gain) {
    g_BinkGain = gain;
}

MORVANE_HOST_EXPORT float GetBinkGain() {
    return g_BinkGain;
}

MORVANE_HOST_EXPORT void ForceBinkUpdate() {
    g_BinkManager.ForceUpdate();
}

// The pointer belongs to g_BinkName and holds only until that string is changed or reassigned.
MORVANE_HOST_EXPORT const char *GetBinkName() {
    return g_BinkName.c_str();
}

// Passing true lets the search stop on a message box asking for the disc, so this call can block.
// The result may point into the path manager's own strings, which a later search overwrites, or be
// the argument itself. It is null for a null, empty or absolute path.
MORVANE_HOST_EXPORT const char *GetPathFromCPathManager(const char *path) {
    return g_PathManager.FindFile(path, true);
}

MORVANE_HOST_EXPORT int GetRequestedBitDepth() {
    return g_GameOptions.GetBitDepth();
}

MORVANE_HOST_EXPORT int QuitRequested() {
    return g_QuitRequested;
}

MORVANE_HOST_EXPORT bool PauseRequested() {
    return g_PauseRequested;
}

MORVANE_HOST_EXPORT const char *GetMvnGameString(const char *stringId) {
    return g_ArrayManager.GetGameString(stringId);
}

// While a scene change is under way the answer is -1, whatever g_SceneNumber holds.
MORVANE_HOST_EXPORT int GetSceneNumber() {
    return g_SceneManager.IsChangingScene() ? -1 : g_SceneNumber;
}

MORVANE_HOST_EXPORT const char *GetCMOFromScene(int scene) {
    return g_SceneManager.GetCMOFromScene(scene);
}

// The window kept here is also the one the path manager sends a paint message to after its disc
// question closes.
MORVANE_HOST_EXPORT void CKContextCreate(CKContext *context, HostWindow mainWindow) {
    g_SoundManager.SetContext(context);
    g_MainWindow = mainWindow;
}

MORVANE_HOST_EXPORT void CallSoundSystem(int command) {
    g_SoundManager.SoundSystemCommand(static_cast<SoundCommand>(command));
}

// Key states need no invalidating here: the player runs the input manager
// itself while a cinematic plays.
MORVANE_HOST_EXPORT void InvalidateKeys() {}

namespace {

// The box colour doubles as a switch: 0 passes false for the flag that goes with it, any other
// value true. The text is opaque white in a 720 by 63 area at 40, 531.
void DrawHostSubTitle(const char *text, std::uint32_t box, float progress, float durationMs,
                      CMorvaneFont *font) {
    DrawSubTitleText(text, box, progress, durationMs, box != 0, 0xFFFFFFFFu, 40, 531, 720, 63, true, font);
}

} // namespace

MORVANE_HOST_EXPORT void BltSubTitle(const char *text, int boxColor, float progress, float durationMs) {
    // The cast keeps the bits, so a colour that arrives negative survives: -16777216 becomes
    // 0xFF000000.
    const auto box = static_cast<std::uint32_t>(boxColor);
    // Null or empty text takes this direct way as well, so it never causes the fonts to be loaded.
    if (GetSubTitleCanvas() != nullptr || g_NemoContext == nullptr || text == nullptr || text[0] == '\0') {
        DrawHostSubTitle(text, box, progress, durationMs, nullptr);
        return;
    }
    // The player's start-up cinematics play before the boot has loaded the
    // fonts and the strings: their lines are drawn with the game's own font,
    // loaded for them (the boot keeps it), as the language is not known yet.
    LoadGameFonts();
    // The canvas is set for this one draw only. Left in place, it would send the next call down
    // the branch above, which passes no font.
    SetSubTitleCanvas(&g_InterfaceSubTitleCanvas);
    DrawHostSubTitle(text, box, progress, durationMs, g_InterfaceManager.GetFont(kDefaultFontName));
    SetSubTitleCanvas(nullptr);
}

MORVANE_HOST_EXPORT void SetIsInPlayerMode(const char *languagePrefix, int v1, int v2, int v3, int v4) {
    g_IsInPlayerMode = true;
    // The player's text may not outlive the call: keep a copy.
    g_LanguagePrefix = languagePrefix != nullptr ? languagePrefix : "";
    if (v1 != kDllVersion[0] || v2 != kDllVersion[1] || v3 != kDllVersion[2] || v4 != kDllVersion[3])
        Assert("Player and DLL version mismatch. Player is %i.%i.%i.%i, DLL is %i.%i.%i.%i", v1, v2, v3, v4,
               kDllVersion[0], kDllVersion[1], kDllVersion[2], kDllVersion[3]);
}
