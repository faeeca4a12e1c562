// "SceneCleaner": turns a composition imported from the modelling package into
// what the game expects, pass by pass (cameras, lights, 3D entities, meshes,
// warps, masks). Every finished object is marked "Cleaned" and skipped by later
// runs, so the block can run again on the same composition.

#include "plugin/authoring/AuthoringFolders.h"
#include "plugin/authoring/SceneCleanerFiles.h"
#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"
#include "plugin/core/EngineUtilities.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"
#include "engine/CKTexture.h"
#include "os/Files.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// An activation builds one SceneCleaner and runs the passes whose inputs are on, in table order.
// Objects are picked by class and name prefix, and the five characters after the prefix lead to a
// scene, an area folder and its data files. The order matters: the camera pass creates scenes that
// boxes, warps and masks look up by name, and it marks its cameras before the entity pass, which
// would otherwise scale them like ordinary entities. Loops hold ids, because passes create and
// destroy objects. Converting a position cannot be repeated, so the "Cleaned" mark guards it.
constexpr CKGUID kSceneCleanerGuid{0x27e32666, 0x000b2083};
constexpr CKGUID kNoParameterType{0x1cb10760, 0x419f50c5};
// Factor from imported to game units: a coordinate of 250 becomes 2.5.
constexpr float kUnit = 0.01f;
constexpr std::size_t kSceneChars = 5;
// "Scene" plus the five characters of kSceneChars, as in "Scene10203".
constexpr std::size_t kSceneNameLength = 10;
constexpr CKDWORD kCleanedAttributeFlags = 32;
constexpr CKDWORD kLevelSceneFlags = 80; // start reset, initial conditions
constexpr CKDWORD kWarpSceneFlags = 65;  // start active, initial conditions
constexpr CKDWORD kRenderFirst = 0x100000;
constexpr int kMaskZOrder = 5;
constexpr CKDWORD kTemplateLoadFlags = CK_LOAD_AUTOMATICMODE | CK_LOAD_GEOMETRY | CK_LOAD_ANIMATION;
constexpr CKDWORD kSceneBackground = 0xFF808080;
constexpr int kBlendSourceAlpha = 5;
constexpr int kBlendInverseSourceAlpha = 6;

// Prefix test for the name conventions. A name shorter than the prefix fails before the loop, so
// the index stays in range, and an empty prefix matches. The casts to unsigned char are needed
// because tolower is undefined for negative char values, which accented letters can produce.
bool StartsWithNoCase(std::string_view name, std::string_view prefix) {
    if (name.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The size test turns the prefix test into full equality; without it "Scene102" would be found
// equal to a longer name that starts the same way.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// The values go through C varargs, so strings have to be passed as c_str() and the argument types
// must fit the format. Text beyond 1023 characters is cut off, and snprintf still ends it with a
// null.
std::string Format(const char *format, auto... values) {
    char text[1024];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The five characters of a scene number after a prefix; a name that stops
// short of them is reported and skipped.
std::optional<std::string> SceneCharsAfter(const std::string &name, std::size_t prefixLength) {
    if (name.size() < prefixLength + kSceneChars) {
        Assert("SceneCleaner: '%s' lacks the five characters of a scene number", name.c_str());
        return std::nullopt;
    }
    return name.substr(prefixLength, kSceneChars);
}

// atoi stops at the first character that is not a digit: "10203" gives 10203, "12a45" gives 12 and
// "abcde" gives 0. Leading zeros are lost, so a name rebuilt with "Scene%d" equals the original
// only when the number has five digits.
int SceneNumberOf(std::string_view chars) {
    return std::atoi(std::string(chars).c_str());
}

// A scene without an area yields an empty string, which callers can join into a path without a
// null test. The lookup of that path then decides whether anything is found.
std::string AreaName(int scene) {
    const char *area = g_ArrayManager.GetAreaNameForScene(scene);
    return area ? area : "";
}

// Holds what the passes share during one activation: the context, the level, the authoring folders
// and the id of the box material. The passes communicate through the composition itself, by object
// names, scenes and attributes, so one pass can run in a later activation than another.
class SceneCleaner {
public:
    // Level and folders are read once here, so the object must not outlive the activation it was
    // built for.
    SceneCleaner(CKContext *context)
        : m_Context(context), m_Attributes(context->GetAttributeManager()),
          m_Level(context->GetCurrentLevel()), m_Textures(AuthoringFolder(context, kAuthoringTexturesFolder)),
          m_GlobalData(AuthoringFolder(context, kAuthoringGlobalDataFolder)),
          m_Work(AuthoringFolder(context, kAuthoringWorkFolder)) {}

    void RegisterCleanedAttribute();
    void CleanCameras();
    void CleanLights();
    void Clean3dEntities();
    void CleanMeshes();
    void GenerateWarps();
    void GenerateMasks(int scene);

private:
    // ---- Objects and marks ----
    std::vector<CK_ID> Snapshot(CK_CLASSID cid) const;
    // Gives null when the object no longer exists or is of another type, and the loops over a
    // snapshot rely on this to skip objects destroyed on the way.
    template <class T> T *Get(CK_ID id) const { return dynamic_cast<T *>(m_Context->GetObject(id)); }
    bool IsCleaned(CKBeObject *object) const;
    void Mark(CKBeObject *object, const char *attribute) const;
    void Console(const std::string &text) const { m_Context->OutputToConsole(text.c_str(), true); }
    CKScene *FindScene(const std::string &name) const;
    CKScene *GetOrCreateScene(const std::string &name) const;
    void AddToNamedScene(CK3dEntity *entity, const std::string &chars) const;
    void AddToLevel(CKObject *object) const;
    static void ScaleTo(CK3dEntity *entity, float scale);
    static void MoveToUnits(CK3dEntity *entity);
    void DestroyCameraTarget(CK3dEntity *entity) const;
    CKMaterial *BoxMaterial();
    void GiveMissingMaterials(CK3dEntity *entity);
    std::optional<std::filesystem::path> Resolve(const std::string &path) const {
        return ResolveAuthoringPath(m_Context, path);
    }

    // ---- Passes ----
    void CleanNamedCamera(CKCamera *camera, const std::string &chars);
    void RefitFieldOfView(CKCamera *camera, const std::string &chars);
    void CleanBoundingBox(CK3dEntity *entity, const std::string &chars);
    void CleanMesh(CKMesh *mesh);
    void GenerateAreaWarps(const std::string &area);
    void CreateWarpPair(int source, int destination);
    CK3dEntity *LoadWarpTemplate(CKCamera *camera, int source, bool destroyScript);
    void NameWarp(CK3dEntity *object, const char *kind, int source, int destination);
    void GenerateSceneMasks(int scene);
    std::optional<CropEntry> ReadCropEntry(const std::string &folder, const std::string &picture);
    void ProcessMaskCropFile(const std::string &area, const std::string &picture, int scene);
    void ProcessSpriteCropFile(const std::string &area, const std::string &picture, int scene);
    CK3dEntity *CreateMaskFromTemplate(const std::string &name);
    void SetupMaskObject(CK3dEntity *object, const std::string &name, const std::string &picture,
                         const std::string &area, int scene, const CropEntry &crop);
    void SetupMaskSprite(CKSprite *sprite, const std::string &name, const std::string &picture,
                         const std::string &area, int scene, const CropEntry &crop);
    CKSprite *GetOrCreateSprite(const std::string &name);
    void FaceCamera(CK3dEntity *object, CKCamera *camera, float distance) const;
    void ForEachValidScene(auto &&run);

    CKContext *m_Context;
    CKAttributeManager *m_Attributes;
    // Can be null; the uses of it test for that and then skip the registration in the level.
    CKLevel *m_Level;
    // This path and the two after it are joined directly with the next path element, so they have
    // to end with their own separator.
    std::string m_Textures;
    std::string m_GlobalData;
    std::string m_Work;
    // Kept as an id so that a destroyed material is noticed and BoxMaterial can find or create it
    // again.
    CK_ID m_BoxMaterial = 0;
};

// ---- Objects and marks -------------------------------------------------------

std::vector<CK_ID> SceneCleaner::Snapshot(CK_CLASSID cid) const {
    // Ids are copied out before a pass starts, since creating or destroying objects inside the
    // loop would disturb the engine's own list. The true asks for derived classes too, so a
    // snapshot of 3D entities also holds cameras and lights.
    std::vector<CK_ID> ids;
    for (CKObject *object : m_Context->GetObjectListByType(cid, true))
        ids.push_back(object->GetID());
    return ids;
}

// Before the attribute is registered the type lookup is negative and every object counts as not
// cleaned.
bool SceneCleaner::IsCleaned(CKBeObject *object) const {
    const CKAttributeType cleaned = m_Attributes->GetAttributeTypeByName("Cleaned");
    return cleaned >= 0 && object->HasAttribute(cleaned);
}

// An attribute name that is not registered is passed over without a message.
// RegisterCleanedAttribute therefore has to run before the passes, or finished objects would stay
// unmarked and be converted again.
void SceneCleaner::Mark(CKBeObject *object, const char *attribute) const {
    const CKAttributeType type = m_Attributes->GetAttributeTypeByName(attribute);
    if (type >= 0)
        object->SetAttribute(type);
}

void SceneCleaner::RegisterCleanedAttribute() {
    // Keeps a second activation, or a composition that already has the attribute, from registering
    // it twice.
    if (m_Attributes->GetAttributeTypeByName("Cleaned") >= 0)
        return;
    const CKAttributeType type = m_Attributes->RegisterNewAttributeType(
        "Cleaned", kNoParameterType, CKCID_BEOBJECT, kCleanedAttributeFlags);
    m_Attributes->AddCategory("Morvane");
    m_Attributes->SetAttributeCategory(type, "Morvane");
}

CKScene *SceneCleaner::FindScene(const std::string &name) const {
    return static_cast<CKScene *>(m_Context->GetObjectByNameAndClass(name, CKCID_SCENE));
}

// CK_OBJECTCREATION_USECURRENT hands back a scene that already has this name instead of making a
// second one, which lets several cameras and lights ask for the same scene.
CKScene *SceneCleaner::GetOrCreateScene(const std::string &name) const {
    auto *scene =
        static_cast<CKScene *>(m_Context->CreateObject(CKCID_SCENE, name, CK_OBJECTCREATION_USECURRENT));
    if (scene && m_Level)
        m_Level->AddScene(scene);
    return scene;
}

// Unlike GetOrCreateScene this does not create a missing scene. The entity is reported on the
// console and the caller goes on to convert and mark it, so a later run will not retry the
// assignment.
void SceneCleaner::AddToNamedScene(CK3dEntity *entity, const std::string &chars) const {
    const std::string sceneName = "Scene" + chars;
    if (CKScene *scene = FindScene(sceneName))
        scene->AddObjectToScene(entity, true);
    else
        Console(Format("Could not locate scene %s, you will have to send %s by hand to the scene",
                       sceneName.c_str(), entity->GetName()));
}

void SceneCleaner::AddToLevel(CKObject *object) const {
    if (m_Level && object)
        m_Level->AddObject(object);
}

// Sets an absolute scale and does not multiply the present one, so calling it twice with the same
// value gives the same result.
void SceneCleaner::ScaleTo(CK3dEntity *entity, float scale) {
    const VxVector size(scale, scale, scale);
    entity->SetScale(&size, false, true);
}

// Multiplies the world position, so a second call would shrink it again: 250 becomes 2.5, then
// 0.025. Callers must check the "Cleaned" mark first and set it in the same run.
void SceneCleaner::MoveToUnits(CK3dEntity *entity) {
    VxVector position;
    entity->GetPosition(&position);
    position.x *= kUnit;
    position.y *= kUnit;
    position.z *= kUnit;
    // The last argument keeps children where they are. They are converted on their own turn, and
    // moving them along with the parent would shift them twice.
    entity->SetPosition(&position, nullptr, true);
}

// An entity that is no camera, or a camera without a target, is left alone.
void SceneCleaner::DestroyCameraTarget(CK3dEntity *entity) const {
    auto *camera = dynamic_cast<CKCamera *>(entity);
    CK3dEntity *target = camera ? camera->GetTarget() : nullptr;
    if (!target)
        return;
    // The link is cut before the target is destroyed, so the camera does not refer to a dead
    // object in between.
    camera->SetTarget(nullptr);
    m_Context->DestroyObject(target);
}

// Looks in three places: the id remembered in this activation, an object of that name left by an
// earlier run or already in the composition, and last a new material. Only a new one gets the
// colors below, so changes made by hand to an existing "BBoxMaterial" survive.
CKMaterial *SceneCleaner::BoxMaterial() {
    if (auto *material = Get<CKMaterial>(m_BoxMaterial))
        return material;
    auto *material =
        static_cast<CKMaterial *>(m_Context->GetObjectByNameAndClass("BBoxMaterial", CKCID_MATERIAL));
    if (!material) {
        material = static_cast<CKMaterial *>(
            m_Context->CreateObject(CKCID_MATERIAL, "BBoxMaterial", CK_OBJECTCREATION_USECURRENT));
        material->SetEmissive(VxColor(1.0f, 0.0f, 0.0f, 1.0f));
        material->SetAmbient(VxColor(0.0f, 0.0f, 0.0f, 1.0f));
        material->SetSpecular(VxColor(1.0f, 1.0f, 1.0f, 1.0f));
        // The alpha of 75/255, about 0.29, takes effect through the source alpha and inverse
        // source alpha blending set below and makes the boxes see-through.
        material->SetDiffuse(VxColor(1.0f, 1.0f, 1.0f, 75.0f / 255.0f));
        material->EnableAlphaBlend(true);
        material->EnableAlphaTest(true);
        material->SetDestBlend(kBlendInverseSourceAlpha);
        material->SetSourceBlend(kBlendSourceAlpha);
        material->SetTextureBlendMode(4);
        AddToLevel(material);
    }
    m_BoxMaterial = material->GetID();
    return material;
}

// Walks each mesh face by face and fills only the empty ones; a face that already has a material
// keeps it.
void SceneCleaner::GiveMissingMaterials(CK3dEntity *entity) {
    CKMaterial *box = BoxMaterial();
    for (int i = 0; i < entity->GetMeshCount(); ++i)
        if (CKMesh *mesh = entity->GetMesh(i))
            for (int face = 0; face < mesh->GetFaceCount(); ++face)
                if (!mesh->GetFaceMaterial(face))
                    mesh->SetFaceMaterial(face, box);
}

// ---- Cameras and lights --------------------------------------------------------

void SceneCleaner::CleanCameras() {
    // Two name forms are handled: "Camera10203" creates and sets up its scene, "TS10203" only
    // joins an existing one. A camera with another name stays unmarked here and is taken by the
    // entity pass if that runs.
    for (CK_ID id : Snapshot(CKCID_CAMERA)) {
        auto *camera = Get<CKCamera>(id);
        if (!camera || IsCleaned(camera))
            continue;
        const std::string name = camera->Name();
        if (StartsWithNoCase(name, "Camera")) {
            if (std::optional<std::string> chars = SceneCharsAfter(name, 6))
                CleanNamedCamera(camera, *chars);
        } else if (StartsWithNoCase(name, "TS")) {
            const std::optional<std::string> chars = SceneCharsAfter(name, 2);
            if (!chars)
                continue;
            AddToNamedScene(camera, *chars);
            MoveToUnits(camera);
            DestroyCameraTarget(camera);
            Mark(camera, "Cleaned");
        }
    }
}

// Returning on a negative number leaves the camera unmarked, so it is looked at again in the next
// run. Five characters without digits count as 0 and pass.
void SceneCleaner::CleanNamedCamera(CKCamera *camera, const std::string &chars) {
    if (SceneNumberOf(chars) < 0)
        return;
    if (CKScene *scene = GetOrCreateScene("Scene" + chars)) {
        scene->AddObjectToScene(camera, true);
        scene->SetBackgroundColor(kSceneBackground);
    }
    // Brings the camera to unit scale, while ordinary entities are scaled by kUnit; the position
    // is converted in the same way for both.
    ScaleTo(camera, 1.0f);
    MoveToUnits(camera);
    DestroyCameraTarget(camera);
    RefitFieldOfView(camera, chars);
    camera->SetFrontPlane(0.5f);
    camera->SetBackPlane(30.0f);
    Mark(camera, "Cleaned");
}

// Loads the scene's background picture into a temporary sprite just to learn its size, and derives
// the field of view from it. If the picture cannot be resolved or loaded, the camera keeps its
// present field of view.
void SceneCleaner::RefitFieldOfView(CKCamera *camera, const std::string &chars) {
    const std::string area = AreaName(SceneNumberOf(chars));
    // For characters "10203" the path below the area folder is "10203\SC10203-0.jpg". The
    // characters are used as written, not as a number, so leading zeros stay.
    const std::string picture = m_Textures + area + "\\" + chars + "\\SC" + chars + "-0.jpg";
    auto *sprite = static_cast<CKSprite *>(m_Context->CreateObject(CKCID_SPRITE, "TempSC"));
    const std::optional<std::filesystem::path> path = Resolve(picture);
    if (sprite && path && sprite->LoadImage(path->string())) {
        // Height is measured against 600 and width against 800, so a picture of 1600 by 1200 gives
        // 2 for both.
        const float hr = float(sprite->GetHeight()) * 0.0016666667f;
        const float wr = float(sprite->GetWidth()) * 0.00125f;
        // Turns the angle into a focal length for a half height of 18; the SetFov line below is
        // the exact inverse, so the 18 cancels out and an unchanged f would return the original
        // angle.
        float f = 18.0f / std::tan(camera->GetFov() / 2.0f);
        if (hr > wr)
            f = f / hr;
        else
            f = f * wr;
        camera->SetFov(2.0f * std::atan(18.0f / f));
    }
    // Outside the branch above, so the temporary sprite is removed even when loading failed.
    if (sprite)
        m_Context->DestroyObject(sprite);
}

// Handles "TS" lights only and creates their scene when it is missing, so lights can be cleaned
// before or without the cameras. Other lights stay unmarked and are left to the entity pass, which
// also scales them.
void SceneCleaner::CleanLights() {
    for (CK_ID id : Snapshot(CKCID_LIGHT)) {
        auto *light = Get<CKLight>(id);
        if (!light || IsCleaned(light) || !StartsWithNoCase(light->Name(), "TS"))
            continue;
        const std::optional<std::string> chars = SceneCharsAfter(light->Name(), 2);
        if (!chars)
            continue;
        if (CKScene *scene = GetOrCreateScene("Scene" + *chars))
            scene->AddObjectToScene(light, true);
        MoveToUnits(light);
        Mark(light, "Cleaned");
    }
}

// ---- 3D entities and meshes -----------------------------------------------------

void SceneCleaner::Clean3dEntities() {
    // Makes the box material available before the loop; later calls get it back through the
    // remembered id.
    BoxMaterial();
    for (CK_ID id : Snapshot(CKCID_3DENTITY)) {
        auto *entity = Get<CK3dEntity>(id);
        // Cameras and lights finished by the earlier passes are in this snapshot too and drop out
        // here by their mark.
        if (!entity || IsCleaned(entity) || entity->Name().empty())
            continue;
        const std::string name = entity->Name();
        // The branches are tried from specific to general, and the last one takes every name left
        // over. A new prefix therefore needs its own branch above it, or its objects are scaled
        // and marked as plain entities.
        if (StartsWithNoCase(name, "BB")) {
            if (std::optional<std::string> chars = SceneCharsAfter(name, 2))
                CleanBoundingBox(entity, *chars);
        } else if (StartsWithNoCase(name, "ZBB")) {
            const std::optional<std::string> chars = SceneCharsAfter(name, 3);
            // A name that is too short leaves the entity unmarked, so it is converted in a later
            // run once it has been renamed.
            if (!chars)
                continue;
            AddToNamedScene(entity, *chars);
            ScaleTo(entity, kUnit);
            MoveToUnits(entity);
            GiveMissingMaterials(entity);
            Mark(entity, "Cleaned");
            // The extra attribute is set beside "Cleaned" and tells these boxes apart from the
            // "BB" ones, which get "Floor".
            Mark(entity, "ZBuffer Only");
        } else if (StartsWithNoCase(name, "SR")) {
            Mark(entity, "Shadow Caster Receiver V2");
            ScaleTo(entity, kUnit);
            Mark(entity, "Cleaned");
            Mark(entity, "ExcludeFromFog2");
            MoveToUnits(entity);
        } else if (StartsWithNoCase(name, "Snd_") || StartsWithNoCase(name, "Act_") ||
                   StartsWithNoCase(name, "PFGrid") || entity->IsInstanceOf(CKCID_CHARACTER) ||
                   entity->IsInstanceOf(CKCID_BODYPART)) {
            // These keep their imported scale and position and get no mark, so they are tested
            // again in each run. Characters and body parts are recognised by class, whatever their
            // name.
            continue;
        } else {
            ScaleTo(entity, kUnit);
            Mark(entity, "Cleaned");
            MoveToUnits(entity);
        }
    }
}

// One box can belong to several scenes. The list file is chosen by the first character, so box
// "10203" reads "M1.txt", and the scenes listed there for this box each receive it. Without a
// readable file the box is still converted and marked, but joins no scene.
void SceneCleaner::CleanBoundingBox(CK3dEntity *entity, const std::string &chars) {
    const std::string list = m_GlobalData + "BoundingBoxInformation\\M" + chars.substr(0, 1) + ".txt";
    const std::optional<std::filesystem::path> path = Resolve(list);
    const std::optional<std::string> text = path ? os::ReadTextFile(*path) : std::nullopt;
    if (text) {
        for (const std::string &scene : ReadBoxSceneList(*text, chars))
            AddToNamedScene(entity, scene);
    } else {
        Assert("SceneCleaner: cannot find global data file for this BB '%s'", list.c_str());
    }
    ScaleTo(entity, kUnit);
    MoveToUnits(entity);
    GiveMissingMaterials(entity);
    Mark(entity, "Cleaned");
    Mark(entity, "Floor");
}

// Only meshes of the two box kinds are rebuilt, yet all others are marked as well. A mesh renamed
// to "BB..." after this pass is therefore not picked up by a later run.
void SceneCleaner::CleanMeshes() {
    BoxMaterial();
    for (CK_ID id : Snapshot(CKCID_MESH)) {
        auto *mesh = Get<CKMesh>(id);
        if (!mesh || IsCleaned(mesh))
            continue;
        const std::string &name = mesh->Name();
        if (StartsWithNoCase(name, "BB") || StartsWithNoCase(name, "ZBB"))
            CleanMesh(mesh);
        Mark(mesh, "Cleaned");
    }
}

// Looks at face materials and at the materials of channels, since either use would break if the
// material were destroyed. The mesh being cleaned is left out, because its own list may still name
// the material.
bool UsedByAnotherMesh(CKContext *context, const CKMaterial *material, const CKMesh *except) {
    for (CK_ID id : context->GetObjectsListByClassID(CKCID_MESH)) {
        auto *mesh = static_cast<CKMesh *>(context->GetObject(id));
        if (!mesh || mesh == except)
            continue;
        for (int i = 0; i < mesh->GetMaterialCount(); ++i)
            if (mesh->GetMaterial(i) == material)
                return true;
        for (int i = 0; i < mesh->GetChannelCount(); ++i)
            if (mesh->GetChannelMaterial(i) == material)
                return true;
    }
    return false;
}

// Strips a box mesh down to the shared box material and destroys the imported materials that no
// other mesh needs.
void SceneCleaner::CleanMesh(CKMesh *mesh) {
    // Runs from the last channel to the first, because removing one moves the later ones down and
    // an ascending loop would skip channels.
    for (int channel = mesh->GetChannelCount() - 1; channel >= 0; --channel)
        mesh->RemoveChannel(channel);
    CKMaterial *box = BoxMaterial();
    // The materials are noted as ids before any face changes, since the face assignments below can
    // alter the mesh's list. A material listed twice is harmless: after it has been destroyed, its
    // id resolves to null.
    std::vector<CK_ID> used;
    for (int i = 0; i < mesh->GetMaterialCount(); ++i)
        if (CKMaterial *material = mesh->GetMaterial(i))
            used.push_back(material->GetID());
    // A mesh without any material has nothing to replace or destroy; its faces simply get the box
    // material.
    if (used.empty()) {
        for (int face = 0; face < mesh->GetFaceCount(); ++face)
            if (!mesh->GetFaceMaterial(face))
                mesh->SetFaceMaterial(face, box);
        return;
    }
    for (CK_ID id : used) {
        auto *material = Get<CKMaterial>(id);
        // Skipping the box material itself keeps the shared object from being destroyed when a
        // mesh already uses it.
        if (!material || material == box)
            continue;
        // Faces are moved to the box material first, so no face of this mesh points to the
        // imported one when it is destroyed.
        for (int face = 0; face < mesh->GetFaceCount(); ++face)
            if (mesh->GetFaceMaterial(face) == material)
                mesh->SetFaceMaterial(face, box);
        // Another mesh may share the imported material: it stays theirs.
        if (!UsedByAnotherMesh(m_Context, material, mesh))
            m_Context->DestroyObject(material);
    }
}

// ---- Warps -----------------------------------------------------------------------

void SceneCleaner::ForEachValidScene(auto &&run) {
    // Works on a snapshot, so the callback may add objects or scenes; those added during the loop
    // are not visited.
    for (CK_ID id : Snapshot(CKCID_SCENE)) {
        auto *scene = Get<CKScene>(id);
        if (!scene || scene->Name().empty())
            continue;
        const std::string name = scene->Name();
        // Only the length is tested. "Scene10203" has ten characters and passes 10203 on, while
        // "Scene1203" is reported and left out.
        if (name.size() != kSceneNameLength) {
            Assert("Scene %s is not a valid scene name for cleaning", name.c_str());
            continue;
        }
        run(SceneNumberOf(std::string_view(name).substr(5)));
    }
}

// Scenes of the same area lead to the same table, so it may be read several times. The repeats
// create nothing new, because CreateWarpPair finds the warps by name and NameWarp leaves marked
// ones alone.
void SceneCleaner::GenerateWarps() {
    ForEachValidScene([&](int number) {
        if (number >= 0)
            GenerateAreaWarps(AreaName(number));
    });
}

// Reads the area's table of source scenes and their destinations and makes warps for the sources
// that exist in the composition. A record whose scene is absent is passed over without a message.
void SceneCleaner::GenerateAreaWarps(const std::string &area) {
    const std::string file = m_GlobalData + "AreaForGoToScene\\" + area + ".dat";
    const std::optional<std::filesystem::path> path = Resolve(file);
    const std::optional<std::vector<std::uint8_t>> bytes = path ? os::ReadFile(*path) : std::nullopt;
    if (!bytes) {
        Assert("Scene Cleaner: Could not locate file %s", file.c_str());
        return;
    }
    const AreaWarpTable table = ReadAreaWarpTable(*bytes);
    // The complete records before the partial one are still used.
    if (table.partialRecord)
        Assert("SceneCleaner: file %s ends with a partial record, ignored", file.c_str());
    const std::vector<CK_ID> scenes = Snapshot(CKCID_SCENE);
    for (const AreaWarpRecord &record : table.records) {
        const std::string source = Format("Scene%d", record.source);
        for (CK_ID id : scenes) {
            auto *scene = Get<CKScene>(id);
            // The name is compared without regard to case. Names no longer than "Scene" are
            // dropped first, as they carry no number.
            if (!scene || scene->Name().size() <= 5 || !EqualNoCase(scene->Name(), source))
                continue;
            for (std::int32_t destination : record.destinations)
                if (destination > 0)
                    CreateWarpPair(record.source, destination);
        }
    }
}

// Puts the object straight ahead of the camera at the given distance and turns it along the line
// of sight. Both templates depend on it: warps stand at 10 units, masks at 5.
void SceneCleaner::FaceCamera(CK3dEntity *object, CKCamera *camera, float distance) const {
    VxVector cameraPosition;
    camera->GetPosition(&cameraPosition);
    const VxVector inFront(0.0f, 0.0f, distance);
    // The camera is the reference frame, so the offset runs along its own z axis; the world
    // position that results is read back below.
    object->SetPosition(&inFront, camera, false);
    VxVector position;
    object->GetPosition(&position);
    // Points from the camera to the object, that is, away from the viewer.
    VxVector direction = position - cameraPosition;
    VxVector up, forward;
    camera->GetOrientation(&forward, &up);
    direction.Normalize();
    up.Normalize();
    OrientEntityAxisToward(object, direction, 4, 0.0f, up, 1.0f, false, false);
}

// Loads a fresh copy of the warp template, places it and enters it in the level scene and the
// source scene. Null means that the file could not be loaded or held no 3D object. The result is
// still unnamed and unmarked; NameWarp has to finish it.
CK3dEntity *SceneCleaner::LoadWarpTemplate(CKCamera *camera, int source, bool destroyScript) {
    m_Context->SetAutomaticLoadMode(CKLOAD_OK, CKLOAD_OK, CKLOAD_USECURRENT, CKLOAD_USECURRENT);
    const std::optional<std::filesystem::path> path = Resolve(m_Work + "3D Entities\\Simple\\Warp.nmo");
    std::vector<CKObject *> loaded;
    if (!path || m_Context->Load(path->string().c_str(), &loaded, kTemplateLoadFlags) != CK_OK) {
        Console("SceneCleaner: Could not load file Warp.nmo");
        Assert("SceneCleaner: Could not load file Warp.nmo");
        return nullptr;
    }
    CK3dEntity *object = nullptr;
    for (CKObject *candidate : loaded)
        if (candidate->GetClassID() == CKCID_3DOBJECT) {
            object = static_cast<CK3dEntity *>(candidate);
            break;
        }
    if (!object)
        return nullptr;
    if (CKBehavior *script = object->GetScript(0)) {
        if (destroyScript) {
            // Detached from the object before it is destroyed, so that the object does not keep a
            // dead script.
            object->RemoveScript(script->GetID());
            m_Context->DestroyObject(script);
        } else {
            // The script stays on the object but is switched off and reset.
            script->Activate(false, true);
        }
    }
    // Placement comes before the scenes are told about the object, because the flags set below
    // make them record its state. Without a camera it stays where the template put it.
    if (camera)
        FaceCamera(object, camera, 10.0f);
    if (m_Level && m_Level->GetLevelScene()) {
        m_Level->GetLevelScene()->AddObjectToScene(object, false);
        m_Level->GetLevelScene()->SetObjectFlags(object, kLevelSceneFlags);
    }
    if (CKScene *scene = FindScene(Format("Scene%d", source))) {
        // The object has to be a member of the scene before flags can be set for it there.
        scene->AddObjectToScene(object, true);
        scene->SetObjectFlags(object, kWarpSceneFlags);
    }
    return object;
}

// Gives a loaded warp its name, its destination and its mark. An object already marked is left as
// it is, including changes made to it by hand.
void SceneCleaner::NameWarp(CK3dEntity *object, const char *kind, int source, int destination) {
    if (IsCleaned(object))
        return;
    const std::string name = Format("%s_%d_%d", kind, source, destination);
    object->SetName(name);
    if (CKBehavior *script = object->GetScript(0)) {
        script->SetName(name + " Script");
        // The script learns its destination from this local parameter. If it is missing the warp
        // is still named and marked, so later runs do not repeat the report.
        if (CKParameter *scene = GetLocalParameterByName(script, "Scene number"))
            scene->SetValue(&destination, sizeof destination);
        else
            Assert("SceneCleaner: Could not find the Scene number parameter in script %s", script->GetName());
    }
    Mark(object, "Cleaned");
    // Flags 80 and 65 made the scenes keep the template as it was placed:
    // what they keep is the finished warp, named and marked.
    for (CKScene *scene :
         {m_Level ? m_Level->GetLevelScene() : nullptr, FindScene(Format("Scene%d", source))})
        if (scene && scene->HasObjectInitialConditions(object))
            scene->SetObjectInitialConditions(object);
}

// A pair of scenes gets two objects: for 10203 to 10204 they are "WClick_10203_10204", which keeps
// its script, and "WWalk_10203_10204", which loses it.
void SceneCleaner::CreateWarpPair(int source, int destination) {
    auto *camera = static_cast<CKCamera *>(
        m_Context->GetObjectByNameAndParentClass(Format("Camera%d", source), CKCID_CAMERA));
    const struct {
        const char *kind;
        bool destroyScript;
    } warps[] = {{"WClick", false}, {"WWalk", true}};
    for (const auto &warp : warps) {
        const std::string name = Format("%s_%d_%d", warp.kind, source, destination);
        // An object that already has the name is reused and not loaded again; if it is unmarked,
        // NameWarp still completes it.
        auto *object = static_cast<CK3dEntity *>(m_Context->GetObjectByNameAndClass(name, CKCID_3DOBJECT));
        if (!object) {
            object = LoadWarpTemplate(camera, source, warp.destroyScript);
            // Both kinds come from the same template, so when one load fails the other kind is not
            // tried.
            if (!object)
                return;
        }
        NameWarp(object, warp.kind, source, destination);
    }
}

// ---- Masks -----------------------------------------------------------------------

void SceneCleaner::GenerateMasks(int scene) {
    // Zero selects all scenes with a valid name. Any other number is used directly, without
    // checking that such a scene exists.
    if (scene != 0) {
        GenerateSceneMasks(scene);
        return;
    }
    ForEachValidScene([&](int number) { GenerateSceneMasks(number); });
}

// The file name decides the route. Targa pictures and "dy" jpegs go through the mask route, where
// the name can still turn them into a sprite, and "e" jpegs become sprites.
void SceneCleaner::GenerateSceneMasks(int scene) {
    const std::string area = AreaName(scene);
    const std::string folder = m_Textures + Format("%s\\%d\\", area.c_str(), scene);
    for (const char *pattern : {"*.tga", "dy*.jpg"})
        for (const std::string &picture : ListAuthoringFiles(m_Context, folder, pattern))
            ProcessMaskCropFile(area, picture, scene);
    for (const std::string &picture : ListAuthoringFiles(m_Context, folder, "e*.jpg"))
        ProcessSpriteCropFile(area, picture, scene);
}

// The crop file name is the picture name without its last seven characters: "sh01_01.tga" leads to
// "CropCoordssh01.txt". Pictures with the same stem thus share one file, and the entry is then
// chosen by the full picture name.
std::optional<CropEntry> SceneCleaner::ReadCropEntry(const std::string &folder, const std::string &picture) {
    constexpr std::size_t kCropSuffix = 7;
    // Protects the subtraction below, which would wrap around for a shorter name.
    if (picture.size() < kCropSuffix) {
        Assert("SceneCleaner: mask picture name '%s' is too short for a crop file", picture.c_str());
        return std::nullopt;
    }
    const std::string file = folder + "CropCoords" + picture.substr(0, picture.size() - kCropSuffix) + ".txt";
    const std::optional<std::filesystem::path> path = Resolve(file);
    const std::optional<std::string> text = path ? os::ReadTextFile(*path) : std::nullopt;
    // A picture without a readable crop file is skipped without a message.
    if (!text)
        return std::nullopt;
    CropLookup lookup = FindCropEntry(*text, picture);
    if (lookup.malformed)
        Assert("SceneCleaner: crop file %s holds a malformed entry", file.c_str());
    // Callers cut four characters, the extension, off the entry's name; this test keeps that
    // subtraction from wrapping around.
    if (lookup.entry && lookup.entry->name.size() < 4) {
        Assert("SceneCleaner: crop entry '%s' is too short for an object name", lookup.entry->name.c_str());
        return std::nullopt;
    }
    return lookup.entry;
}

void SceneCleaner::ProcessMaskCropFile(const std::string &area, const std::string &picture, int scene) {
    const std::string folder = m_Textures + Format("%s\\%d\\", area.c_str(), scene);
    const std::optional<CropEntry> crop = ReadCropEntry(folder, picture);
    if (!crop)
        return;
    // The object takes its name from the crop entry, so "sa01_02.tga" names the object "sa01_02".
    const std::string object = crop->name.substr(0, crop->name.size() - 4);
    // Names starting with "sa" become 2D sprites; the rest become 3D masks built from a template.
    if (StartsWithNoCase(object, "sa")) {
        CKSprite *sprite = GetOrCreateSprite(object);
        if (sprite && !IsCleaned(sprite))
            SetupMaskSprite(sprite, object, picture, area, scene, *crop);
        return;
    }
    auto *mask = static_cast<CK3dEntity *>(m_Context->GetObjectByNameAndClass(object, CKCID_3DOBJECT));
    if (!mask)
        mask = CreateMaskFromTemplate(object);
    if (!mask) {
        Assert("SceneCleaner: Could not find object %s", object.c_str());
        return;
    }
    // A mask that exists but is unmarked, for example after a missing script parameter, is set up
    // again here.
    if (!IsCleaned(mask))
        SetupMaskObject(mask, object, picture, area, scene, *crop);
}

// Does the same as the mask route but accepts only names starting with "e" and has no 3D fallback.
void SceneCleaner::ProcessSpriteCropFile(const std::string &area, const std::string &picture, int scene) {
    const std::string folder = m_Textures + Format("%s\\%d\\", area.c_str(), scene);
    const std::optional<CropEntry> crop = ReadCropEntry(folder, picture);
    if (!crop)
        return;
    const std::string object = crop->name.substr(0, crop->name.size() - 4);
    if (!StartsWithNoCase(object, "e")) {
        Assert("SceneCleaner: Could not find object %s", object.c_str());
        return;
    }
    CKSprite *sprite = GetOrCreateSprite(object);
    if (sprite && !IsCleaned(sprite))
        SetupMaskSprite(sprite, object, picture, area, scene, *crop);
}

// May return null when creation fails; AddToLevel accepts that, and the callers test for it.
CKSprite *SceneCleaner::GetOrCreateSprite(const std::string &name) {
    if (auto *sprite = static_cast<CKSprite *>(m_Context->GetObjectByNameAndClass(name, CKCID_SPRITE)))
        return sprite;
    auto *sprite = static_cast<CKSprite *>(m_Context->CreateObject(CKCID_SPRITE, name));
    AddToLevel(sprite);
    return sprite;
}

// Names starting with "dy" use their own template. All loaded objects enter the level, and the
// mesh and material are named after the mask. If the file holds several 3D objects, the last one
// is returned.
CK3dEntity *SceneCleaner::CreateMaskFromTemplate(const std::string &name) {
    const bool dy = StartsWithNoCase(name, "dy");
    const char *file = dy ? "MaskDY.nmo" : "Mask.nmo";
    const std::optional<std::filesystem::path> path = Resolve(m_Work + "3D Entities\\Simple\\" + file);
    std::vector<CKObject *> loaded;
    if (!path || m_Context->Load(path->string().c_str(), &loaded, CK_LOAD_GEOMETRY) != CK_OK) {
        const std::string report = std::string("SceneCleaner: Could not load file ") + file;
        Console(report);
        Assert("%s", report.c_str());
        return nullptr;
    }
    CK3dEntity *mask = nullptr;
    for (CKObject *object : loaded) {
        AddToLevel(object);
        if (object->GetClassID() == CKCID_3DOBJECT) {
            object->SetName(name);
            mask = static_cast<CK3dEntity *>(object);
        } else if (object->GetClassID() == CKCID_MATERIAL) {
            object->SetName("Mat " + name);
        } else if (object->GetClassID() == CKCID_MESH) {
            object->SetName("Mesh " + name);
        }
    }
    return mask;
}

// Places the mask, feeds its script with the crop position and picture, and marks it last. Texture
// and parameters are filled only if the script has all three locals.
void SceneCleaner::SetupMaskObject(CK3dEntity *object, const std::string &name, const std::string &picture,
                                   const std::string &area, int scene, const CropEntry &crop) {
    if (auto *camera = static_cast<CKCamera *>(
            m_Context->GetObjectByNameAndParentClass(Format("Camera%d", scene), CKCID_CAMERA)))
        FaceCamera(object, camera, 5.0f);
    if (CKScene *owner = FindScene(Format("Scene%d", scene)))
        owner->AddObjectToScene(object, true);
    if (CKBehavior *script = object->GetScript(0)) {
        script->Activate(false, true);
        script->SetName("Script " + name);
        CKParameter *cropX = GetLocalParameterByName(script, "Crop X");
        CKParameter *cropY = GetLocalParameterByName(script, "Crop Y");
        CKParameter *texture = GetLocalParameterByName(script, "Texture");
        const char *missing = !cropX ? "Crop X" : !cropY ? "Crop Y" : !texture ? "Texture" : nullptr;
        if (missing) {
            Assert("SceneCleaner: Could not find the %s parameter in script %s", missing, script->GetName());
            // Leaving here skips the mark, so the mask is tried again in the next run.
            return;
        }
        cropX->SetValue(&crop.x, sizeof crop.x);
        cropY->SetValue(&crop.y, sizeof crop.y);
        // A texture that already has the picture's name is reused. Cutting four characters is in
        // range, because ReadCropEntry has refused names shorter than seven.
        auto *picturTexture = static_cast<CKTexture *>(m_Context->CreateObject(
            CKCID_TEXTURE, picture.substr(0, picture.size() - 4), CK_OBJECTCREATION_USECURRENT));
        const std::string file = m_Textures + Format("%s\\%d\\", area.c_str(), scene) + picture;
        if (const std::optional<std::filesystem::path> path = Resolve(file))
            picturTexture->LoadImage(path->string());
        AddToLevel(picturTexture);
        texture->SetValueObject(picturTexture);
    } else {
        Assert("SceneCleaner: The MASK.NMO file in your Resources does not have a script, please verify your "
               "RMorvaneWork");
    }
    object->SetName(name);
    // Only "sh" masks are drawn first and given a fixed z order; others keep what the template
    // sets.
    if (StartsWithNoCase(name, "sh")) {
        object->ModifyMoveableFlags(kRenderFirst, 0);
        object->SetZOrder(kMaskZOrder);
    }
    Mark(object, "Cleaned");
    // Runs after naming and marking, so the state recorded in the level scene includes both. The
    // membership test is needed because an existing mask may not belong to that scene.
    if (m_Level && m_Level->GetLevelScene() && m_Level->GetLevelScene()->IsObjectHere(object)) {
        m_Level->GetLevelScene()->SetObjectFlags(object, kLevelSceneFlags);
        m_Level->GetLevelScene()->SetObjectInitialConditions(object); // the finished mask
    }
}

// Sets up both the "sa" and the "e" sprites. The mark is set even when the picture could not be
// resolved, so the sprite is not loaded again later.
void SceneCleaner::SetupMaskSprite(CKSprite *sprite, const std::string &name, const std::string &picture,
                                   const std::string &area, int scene, const CropEntry &crop) {
    const std::string file = m_Textures + Format("%s\\%d\\", area.c_str(), scene) + picture;
    if (const std::optional<std::filesystem::path> path = Resolve(file))
        sprite->LoadImage(path->string(), 0);
    // The crop coordinates are used directly as the screen position of the picture's corner.
    sprite->SetPosition(float(crop.x), float(crop.y));
    sprite->SetBackground(true);
    sprite->SetZOrder(kMaskZOrder);
    Mark(sprite, "ExcludeFromFog2");
    Mark(sprite, "Cleaned");
    // Only "sa" sprites are blended by their alpha; "e" sprites come from jpegs, which carry none.
    if (StartsWithNoCase(name, "sa"))
        sprite->SetBlending(true, kBlendSourceAlpha, kBlendInverseSourceAlpha);
    if (CKScene *owner = FindScene(Format("Scene%d", scene)))
        owner->AddObjectToScene(sprite, true);
}

// ---- The block ---------------------------------------------------------------------

void ClearOwnerSwitch(CKBehavior *behavior, const char *name) {
    if (CKParameter *parameter = GetLocalParameterByName(behavior->GetOwnerScript(), name)) {
        const CKBOOL off = 0;
        parameter->SetValue(&off, sizeof off);
    }
}

// An input that delivers no value counts as off.
bool InputBool(const CKBehavior *behavior, int index) {
    CKBOOL value = 0;
    behavior->GetInputParameterValue(index, &value);
    return value != 0;
}

// Binds an input name to its method, so prototype, dispatch and switch reset share one table.
struct Pass {
    const char *name;
    void (SceneCleaner::*run)();
};

// The position in the table is also the input index: passes use 0 to 4, the mask switch 5 and the
// mask scene 6. Adding a pass shifts the last two, and the literals in SceneCleanerBehavior must
// follow.
constexpr Pass kPasses[] = {
    {"Clean Cameras", &SceneCleaner::CleanCameras},        {"Clean Lights", &SceneCleaner::CleanLights},
    {"Clean 3D Entities", &SceneCleaner::Clean3dEntities}, {"Clean Meshes", &SceneCleaner::CleanMeshes},
    {"Generate Warps", &SceneCleaner::GenerateWarps},
};

} // namespace

CKERROR CreateSceneCleanerProto(CKBehaviorPrototype **prototype);
int SceneCleanerBehavior(const CKBehaviorContext &behaviorContext);

CKObjectDeclaration *FillBehaviorSceneCleanerDecl() {
    return MorvaneBlockDeclaration("SceneCleaner", "Performs cleaning actions on the scenes",
                                   kSceneCleanerGuid, "Morvane/Base", CKCID_BEOBJECT,
                                   CreateSceneCleanerProto);
}

CKERROR CreateSceneCleanerProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SceneCleaner");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // Declared in table order, because the behavior reads these inputs by the same index.
    for (const Pass &pass : kPasses)
        proto->DeclareInParameter(pass.name, CKPGUID_BOOL, "0");
    proto->DeclareInParameter("Generate Masks", CKPGUID_BOOL, "0");
    proto->DeclareInParameter("Generate Masks For (0 = ALL)", CKPGUID_INT, "0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SceneCleanerBehavior);
    *prototype = proto;
    return CK_OK;
}

// Runs everything within one call and then fires the output. With authoring tools disabled the
// input is consumed but the output stays inactive.
int SceneCleanerBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKContext *context = behaviorContext.Context;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    if (AuthoringToolsDisabled())
        return CKBR_OK;
    context->OutputToConsole("SceneCleaner: Starting to clean!", true);
    SceneCleaner cleaner(context);
    // Has to come before the passes, as they test and set this attribute.
    cleaner.RegisterCleanedAttribute();
    for (int i = 0; i < int(std::size(kPasses)); ++i) {
        if (!InputBool(behavior, i))
            continue;
        (cleaner.*kPasses[i].run)();
        ClearOwnerSwitch(behavior, kPasses[i].name);
    }
    // Masks stand outside the table because their method takes a scene number. They run last,
    // after the cameras and scenes they look up have been prepared.
    if (InputBool(behavior, 5)) {
        cleaner.GenerateMasks(InputInt(behavior, 6));
        ClearOwnerSwitch(behavior, "Generate Masks");
        ClearOwnerSwitch(behavior, "Generate Masks For (0 = ALL)");
    }
    context->OutputToConsole("SceneCleaner: Finished Cleaning!", true);
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
