/*
 * Defines the shared state with its values before boot: no scene, no video request, no engine
 * pointers and the big file in development mode. Two helpers bring the engine pointers and a big
 * file slot back to empty.
 */
#include "plugin/core/Globals.h"

#include "engine/CK3dEntity.h"
#include "engine/CKLevel.h"
#include "engine/VxBigFile.h"

BinkRequest g_BinkRequested = BinkRequest::None;
std::string g_BinkName;
int g_SceneNumber = -1;
int g_LastSceneNumber = -1;
int g_InGame = 1;
bool g_IsInPlayerMode = false;
bool g_HasFocus = true;
float g_BinkGain = 1.0f;
int g_QuitRequested = 0;
bool g_PauseRequested = false;
std::string g_LanguagePrefix;
HostWindow g_MainWindow = nullptr;

SaveShotState g_SaveShotState = SaveShotState::Idle;

CKContext *g_NemoContext = nullptr;
CKInputManager *g_InputManager = nullptr;
CKBaseManager *g_CKFloorManager = nullptr;
CKSoundManager *g_CKSoundManager = nullptr;
CKAttributeManager *g_AttributeManager = nullptr;
CKRenderManager *g_RenderManager = nullptr;
CKMessageManager *g_MessageManager = nullptr;
CKHandle<CKScene> g_LevelScene;

int g_BigFileMode = kBigFileDevelopment;
std::unique_ptr<VxBigFile> g_GameBigFile;

float g_JoystickDeadAngle = kDefaultJoystickDeadAngle;
float g_JoystickDeadZone = kDefaultJoystickDeadZone;
bool g_LowMemory = false;
bool g_ResetDone = false;
CKHandle<CK3dEntity> g_WorldReferential;
std::vector<std::uint32_t> g_DynamicArray;

// Only forgets the pointers and destroys nothing. A manager pointer added to the cache must be
// cleared here too, or it would outlive its context.
void ClearCachedEnginePointers() {
    g_NemoContext = nullptr;
    g_InputManager = nullptr;
    g_CKFloorManager = nullptr;
    g_CKSoundManager = nullptr;
    g_AttributeManager = nullptr;
    g_RenderManager = nullptr;
    g_MessageManager = nullptr;
    g_LevelScene = nullptr;
}

void CloseBigFile(std::unique_ptr<VxBigFile> &slot) {
    // The file is closed before its object is destroyed; an empty slot is accepted, so a second
    // call does nothing.
    if (slot)
        slot->Close();
    slot.reset();
}
