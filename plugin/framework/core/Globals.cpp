/*
 * Holds the state that the plug-in's subsystems share, and the helpers for files, rendering,
 * attributes and orientation that go with it. The cached engine pointers start null, and the
 * helpers that rely on the cached context do nothing, or report no driver, while it is null. Big
 * files live in slots owned by unique pointers, so opening and closing go through the same pair of
 * functions. The working folder has to be set before relative data paths are used.
 */
#include "plugin/framework/core/Globals.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKBehavior.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"
#include "engine/VxBigFile.h"
#include "engine/VxPixelFormat.h"
#include "os/Files.h"
#include "os/Paths.h"
#include "os/Random.h"
#include "os/System.h"
#include "plugin/framework/core/Angles.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include <algorithm>

namespace fs = std::filesystem;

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

bool g_LowMemory = false;
bool g_ResetDone = false;
CKHandle<CK3dEntity> g_WorldReferential;
std::vector<std::uint32_t> g_DynamicArray;

// Only forgets the pointers; the engine objects are not destroyed. g_WorldReferential is not part
// of this group and keeps its value.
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

void OpenBigFile(std::string_view path, std::unique_ptr<VxBigFile> &slot) {
    const fs::path file = os::ResolvePath(path);
    std::error_code error;
    if (!fs::is_regular_file(file, error) || !os::ReadFileHead(file, 1))
        return;
    // A second boot opens the file again: the copy it held is closed, not lost.
    CloseBigFile(slot);
    // Opened in a local first, so the slot only receives a file that opened. If Open fails, the
    // local is destroyed and the slot stays null, its former file being closed already.
    auto bigFile = std::make_unique<VxBigFile>();
    if (bigFile->Open(file, 1))
        slot = std::move(bigFile);
}

// An empty slot is accepted, so closing twice does no harm.
void CloseBigFile(std::unique_ptr<VxBigFile> &slot) {
    if (slot)
        slot->Close();
    slot.reset();
}

// The limit itself is not low: 109 gives true, 110 gives false.
bool IsLowMemoryMachine(std::uint64_t megabytes) {
    return megabytes < kLowMemoryMegabytes;
}

void SetWorkingFolder() {
    SetWorkingFolder(os::ExecutablePath().parent_path());
}

// Tries the folder named in the ini file first and falls back to the executable's folder, both
// when the ini file is absent and when its folder cannot be entered.
void SetWorkingFolder(const fs::path &executableFolder) {
    constexpr std::size_t kLineMax = 259;
    std::string folder;
    bool fromIni = false;
    if (std::optional<std::string> text =
            os::ReadTextFile(os::ResolvePath("morvane2.ini", executableFolder))) {
        // The text is cut to 259 characters before the line end is looked for, so a longer first
        // line is truncated.
        folder = text->substr(0, kLineMax);
        // Handles both kinds of line end: "Data\r\nrest" becomes "Data\r" here and "Data" after
        // the next cut. Without a line end, find gives npos and the whole text is kept.
        folder = folder.substr(0, folder.find('\n'));
        folder = folder.substr(0, folder.find('\r'));
        fromIni = true;
    } else if (!g_IsInPlayerMode) {
        // Reported only in the authoring editor; the player falls back silently.
        Assert("Couldn't find Morvane2.ini, using default work directory");
    }

    std::error_code error;
    if (fromIni) {
        fs::current_path(os::ResolvePath(folder), error);
        if (!error)
            return;
        // Every data path is relative to this folder: staying wherever the
        // program happened to start would make them all miss.
        Assert("SetWorkingFolder: can't change to folder '%s', using '%s'", folder.c_str(),
               executableFolder.string().c_str());
    }
    fs::current_path(executableFolder, error);
}

// Scales the generator's integer to 0..1 and then to the range: with min 2 and max 6, a ratio of
// 0.5 gives 4. The casts come before the division, which would otherwise be done in integers.
float RandomFloat(float min, float max) {
    const float r = static_cast<float>(os::Rand()) / static_cast<float>(os::kRandMax);
    return min + r * (max - min);
}

namespace {

// The render driver the player render context draws with.
const VxDriverDesc *CurrentRenderDriver() {
    // Null without a context or a render manager, so callers must test the result.
    CKRenderManager *renderManager = g_NemoContext ? g_NemoContext->GetRenderManager() : nullptr;
    return renderManager ? renderManager->GetRenderDriverDescription(renderManager->GetCurrentDriver())
                         : nullptr;
}

} // namespace

void SetAlphaTexturesVideoFormat(std::string_view groupName) {
    if (!g_NemoContext)
        return;
    auto *group =
        CKCast<CKGroup>(g_NemoContext->GetObjectByNameAndClass(groupName, CKCID_GROUP), CKCID_GROUP);
    if (!group)
        return;
    // 32-bit textures are the default. Only a 16-bit display can lower this to 4 bits per channel,
    // and only if the driver does not list the 32-bit format; an unknown driver counts as not
    // listing it.
    int format = kVideoFormatArgb8888;
    if (g_GameOptions.GetBitDepth() == 16) {
        const VxDriverDesc *driver = CurrentRenderDriver();
        const bool has32Bits =
            driver && std::find(driver->textureFormats.begin(), driver->textureFormats.end(),
                                kVideoFormatArgb8888) != driver->textureFormats.end();
        if (!has32Bits)
            format = kVideoFormatArgb4444;
    }
    // Group members that are not textures come out of the cast as null and are skipped.
    for (int i = 0; i < group->GetObjectCount(); ++i)
        if (auto *texture = CKCast<CKTexture>(group->GetObject(i), CKCID_TEXTURE))
            texture->SetDesiredVideoFormat(format);
}

// One small side is enough: a limit of 2048 by 256 gives true. With no known driver the answer is
// false.
bool IsTextureSizeLimited() {
    const VxDriverDesc *driver = CurrentRenderDriver();
    return driver && (driver->maxTextureWidth <= 256 || driver->maxTextureHeight <= 256);
}

void DestroyLoadedAnimations(CKContext *context) {
    if (!context)
        return;
    // This is a reference to the engine's own list, which destroying animations would change, so
    // the ids are gathered first and destroyed in a second loop.
    const std::vector<CK_ID> &animations = context->GetObjectsListByClassID(CKCID_KEYEDANIMATION);
    std::vector<CK_ID> tagged;
    for (auto it = animations.rbegin(); it != animations.rend(); ++it) {
        CKObject *animation = context->GetObject(*it);
        // The tag is the number 1 stored in a pointer field, not an address; it must not be
        // dereferenced.
        if (animation && animation->GetAppData() == reinterpret_cast<void *>(1))
            tagged.push_back(*it);
    }
    for (CK_ID id : tagged) {
        // Looked up again by id, because destroying an earlier animation may have removed this one
        // too.
        if (CKObject *animation = context->GetObject(id)) {
            animation->SetAppData(nullptr);
            context->DestroyObject(animation);
        }
    }
}

void MigrateAttribute(const char *oldName, int newType) {
    CKAttributeManager *attributes = g_AttributeManager;
    if (!attributes || !g_NemoContext)
        return;
    // A negative type means the old name is not registered, so there is nothing to migrate.
    const CKAttributeType oldType = attributes->GetAttributeTypeByName(oldName);
    if (oldType < 0)
        return;
    // The holders are copied and given the new type before the old type, which their list belongs
    // to, is unregistered. Only the type is set; no value is carried over from the old attribute.
    const std::vector<CK_ID> holders = attributes->GetAttributeListPtr(oldType);
    for (CK_ID id : holders)
        if (auto *object = dynamic_cast<CKBeObject *>(g_NemoContext->GetObject(id)))
            object->SetAttribute(newType);
    attributes->UnRegisterAttribute(oldType);
}

void ReapplyAttribute(int type) {
    CKAttributeManager *attributes = g_AttributeManager;
    if (!attributes || !g_NemoContext)
        return;
    // Removing the attribute changes the list of holders: walk a copy.
    const std::vector<CK_ID> holders = attributes->GetAttributeListPtr(type);
    for (CK_ID id : holders) {
        if (auto *object = dynamic_cast<CKBeObject *>(g_NemoContext->GetObject(id))) {
            object->RemoveAttribute(type);
            object->SetAttribute(type);
        }
    }
}

// Searches in index order and returns the first match, or null if there is none; null entries are
// passed over.
CKParameter *GetLocalParameterByName(CKBehavior *behavior, const char *name) {
    if (!behavior || !name)
        return nullptr;
    for (int i = 0; i < behavior->GetLocalParameterCount(); ++i) {
        CKParameter *parameter = behavior->GetLocalParameter(i);
        if (parameter && parameter->Name() == name)
            return parameter;
    }
    return nullptr;
}

// Blends the chosen axis toward the direction, builds the other two axes with cross products, then
// applies roll and restores the scale. The direction should have unit length, because the blend
// works on its difference from the entity's current axis.
void OrientEntityAxisToward(CK3dEntity *entity, const VxVector &direction, int mode, float roll,
                            const VxVector &reference, float factor, bool keepChildren, bool leaveScale) {
    if (!entity || mode < 1 || mode > 6)
        return;
    enum Axis { kX, kY, kZ };
    // Modes pair up by axis: 1 and 2 give 0 (X), 3 and 4 give 1 (Y), 5 and 6 give 2 (Z). Even
    // modes negate the direction, so mode 4 aims Y away from it.
    const Axis axis = static_cast<Axis>((mode - 1) / 2);

    VxVector scale;
    if (!leaveScale)
        entity->GetScale(&scale, true);
    VxVector dir = mode % 2 == 0 ? -direction : direction;
    // Halving x and z draws the reference toward Y: (1, 1, 0) becomes (0.5, 1, 0). The marker test
    // below sees the halved x, hence its limit of 1.5 for a given x of 3.
    VxVector ref(reference.x * 0.5f, reference.y, reference.z * 0.5f);

    VxVector currentDir;
    VxVector currentUp;
    VxVector currentRight;
    entity->GetOrientation(&currentDir, &currentUp, &currentRight);
    // A reference with x above 3 is a marker: take the entity's own axis.
    if (ref.x > 1.5f)
        ref = axis == kY ? currentDir : currentUp;
    const VxVector current = axis == kX ? currentRight : (axis == kY ? currentUp : currentDir);
    // A factor of 0.25 covers a quarter of the difference, and 1 reaches the direction at once.
    // The Z axis snaps to the direction once the squared difference is 0.002 or less, a distance
    // of about 0.045; X and Y keep blending.
    const VxVector delta = dir - current;
    if (axis != kZ || SquareMagnitude(delta) > 0.002f)
        dir = current + delta * factor;

    VxVector forward;
    VxVector up;
    VxVector right;
    const VxVector zero(0.0f, 0.0f, 0.0f);
    switch (axis) {
    case kX:
        forward = CrossProduct(dir, ref);
        // A zero product means that the aimed axis and the reference are parallel, or one of them
        // is zero, so no frame can be built. The entity is then left as it was; the other cases do
        // the same.
        if (forward == zero)
            return;
        up = CrossProduct(forward, dir);
        right = dir;
        break;
    case kY:
        forward = CrossProduct(dir, ref);
        if (forward == zero)
            return;
        right = CrossProduct(dir, forward);
        up = dir;
        break;
    case kZ:
        // With direction (0, 0, 1) and reference (0, 1, 0), right becomes (1, 0, 0) and up (0, 1,
        // 0). The order of the operands matters: swapping them flips the axis.
        right = CrossProduct(ref, dir);
        if (right == zero)
            return;
        up = CrossProduct(dir, right);
        forward = dir;
        break;
    }
    // Neither the blended direction nor the cross products are sure to have unit length, so all
    // three are normalized before use.
    forward.Normalize();
    up.Normalize();
    right.Normalize();
    entity->SetOrientation(&forward, &up, &right, nullptr, keepChildren);

    if (roll != 0.0f) {
        // The axis is given in the entity's own frame, so the roll turns about the axis just aimed
        // and leaves its direction alone. This has to follow SetOrientation.
        const VxVector ownAxis(axis == kX ? 1.0f : 0.0f, axis == kY ? 1.0f : 0.0f, axis == kZ ? 1.0f : 0.0f);
        entity->Rotate(&ownAxis, roll, entity, keepChildren);
    }
    // Put back last, since setting the axes from unit vectors would otherwise lose the scale.
    if (!leaveScale)
        entity->SetScale(&scale, keepChildren, true);
}

void SetOrientationFromEulerDegrees(CK3dEntity *entity, float x, float y, float z) {
    if (!entity)
        return;
    VxQuaternion rotation;
    // The engine expects radians, so 90 degrees is passed as about 1.571.
    rotation.FromEulerAngles(DegreesToRadians(x), DegreesToRadians(y), DegreesToRadians(z));
    entity->SetQuaternion(&rotation, entity->GetParent(), true, true);
}
