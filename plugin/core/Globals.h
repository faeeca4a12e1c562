#pragma once
// The plug-in's globals shared by several subsystems.

#include "engine/CKHandle.h"
#include "shared/HostInterface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKContext;
class CKBaseManager;
class CKInputManager;
class CKAttributeManager;
class CKMessageManager;
class CKRenderManager;
class CKSoundManager;
class CKScene;
class CK3dEntity;
class VxBigFile;

// Requests exchanged with the player.
// A video the player is asked to play full screen (named by g_BinkName); the
// player clears the request when the video ends.
enum class BinkRequest : int {
    None = 0,
    FromScript = 1,   // the PlayBink block
    FromMainMenu = 2, // a cinematic replayed from the main menu
};
extern BinkRequest g_BinkRequested;
extern std::string g_BinkName; // file name of the requested video
extern int g_SceneNumber;      // -1 none, -3 main menu, -4 end credits
extern int g_LastSceneNumber;
extern int g_InGame;                 // a game is being played (no menu open)
extern bool g_IsInPlayerMode;        // false inside the authoring editor
extern bool g_HasFocus;              // the player's window has the focus
extern float g_BinkGain;             // gain of the requested video, 0..1
extern int g_QuitRequested;          // 0 none, 1 quit, 2 quit and open the web page
extern bool g_PauseRequested;        // raised while the insert-disc prompt is shown
extern std::string g_LanguagePrefix; // prefix of the string table file, copied from the player
extern HostWindow g_MainWindow;      // the player's main window, only kept

// The in-game menu's save thumbnail, taken over three frames: while it is not
// Idle the frames are rendered but not presented, and the Shooting frame
// shows the scene without the interface.
enum class SaveShotState : int {
    Idle = 0,
    Requested = 1,
    Shooting = 2,
};
extern SaveShotState g_SaveShotState;

// The engine context and managers, cached by the boot block; always cleared together.
extern CKContext *g_NemoContext;
extern CKInputManager *g_InputManager;
extern CKBaseManager *g_CKFloorManager;
extern CKSoundManager *g_CKSoundManager;
extern CKAttributeManager *g_AttributeManager;
extern CKRenderManager *g_RenderManager;
extern CKMessageManager *g_MessageManager;
extern CKHandle<CKScene> g_LevelScene;
void ClearCachedEnginePointers();

inline constexpr int kBigFileDevelopment = 0;
inline constexpr int kBigFileGame = 2;
extern int g_BigFileMode;
extern std::unique_ptr<VxBigFile> g_GameBigFile; // "Data\Demo.mvn" while open
// Closes the big file the slot holds, if any, and empties the slot.
void CloseBigFile(std::unique_ptr<VxBigFile> &slot);

// Keyboard and joystick walking re-take their frame from the camera only when
// the pressed direction turns by more than this (radians); a stick counts as
// centred below this squared deflection (of 100 per axis). The heroine's
// tuning block sets both.
inline constexpr float kDefaultJoystickDeadAngle = 0.2618f;
inline constexpr float kDefaultJoystickDeadZone = 500.0f;
extern float g_JoystickDeadAngle;
extern float g_JoystickDeadZone;

extern bool g_LowMemory;                          // less than 110 MB of physical memory
extern bool g_ResetDone;                          // the reset sequence ran since the last boot
extern CKHandle<CK3dEntity> g_WorldReferential;   // "WorldReferential", made at boot
extern std::vector<std::uint32_t> g_DynamicArray; // ids of the objects the last scene load created
