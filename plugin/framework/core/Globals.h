#pragma once
// The plug-in's globals shared by several subsystems, and the small engine
// chores around them.

#include "engine/CKHandle.h"
#include "shared/HostInterface.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CKContext;
class CKBaseManager;
class CKInputManager;
class CKAttributeManager;
class CKMessageManager;
class CKRenderManager;
class CKSoundManager;
class CKScene;
class CKObject;
class CK3dEntity;
class CKBehavior;
class CKParameter;
class VxBigFile;
class VxVector;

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

// Opens a big file into the slot. A file that cannot be read leaves the slot as
// it was; otherwise whatever the slot held is closed first, and the slot ends
// up holding the open big file, or null when the file is not a valid one.
void OpenBigFile(std::string_view path, std::unique_ptr<VxBigFile> &slot);
void CloseBigFile(std::unique_ptr<VxBigFile> &slot);

extern bool g_LowMemory;                          // less than 110 MB of physical memory
extern bool g_ResetDone;                          // the reset sequence ran since the last boot
extern CKHandle<CK3dEntity> g_WorldReferential;   // "WorldReferential", made at boot
extern std::vector<std::uint32_t> g_DynamicArray; // ids of the objects the last scene load created

// Whole megabytes below which a machine counts as low on memory.
inline constexpr std::uint64_t kLowMemoryMegabytes = 110;
bool IsLowMemoryMachine(std::uint64_t megabytes);

// The working folder: the first line of "morvane2.ini" beside the executable,
// else the executable's folder.
void SetWorkingFolder();
void SetWorkingFolder(const std::filesystem::path &executableFolder);

// Chores around composition loading and saving.
void SetAlphaTexturesVideoFormat(std::string_view groupName);
// The render driver takes no texture wider or higher than 256 pixels.
bool IsTextureSizeLimited();
// Destroys the keyed animations that characters loaded from files (tagged with
// application data 1), so that they are not saved into a composition.
void DestroyLoadedAnimations(CKContext *context);
// Gives every holder of the attribute named oldName the new type, then drops the old type.
void MigrateAttribute(const char *oldName, int newType);
// Removes and sets the attribute again on every holder, so that its callback runs anew.
void ReapplyAttribute(int type);
CKParameter *GetLocalParameterByName(CKBehavior *behavior, const char *name);

// Turns one axis of the entity toward a direction, blended from where it points
// by factor (0..1). mode: 1/2 the X axis toward +/- direction, 3/4 the Y axis,
// 5/6 the Z axis. The reference fixes the rotation about that axis (its x and z
// count half; an x above 3 means "the entity's own up, or forward for Y"); roll
// then turns about the axis, in radians.
void OrientEntityAxisToward(CK3dEntity *entity, const VxVector &direction, int mode, float roll,
                            const VxVector &reference, float factor, bool keepChildren, bool leaveScale);
// Euler angles in degrees, relative to the entity's parent; children stay, the scale stays.
void SetOrientationFromEulerDegrees(CK3dEntity *entity, float x, float y, float z);

// A number between min and max, both ends included, from the game's generator.
float RandomFloat(float min, float max);
