#pragma once
// The engine context: owns every object (an id-indexed table, ids never reused),
// the managers, the current level, the play state and the console. Each context
// has a generation no other context of the process had; with an id it names an
// object for good (CKHandle.h).

#include "engine/CKBaseManager.h"
#include "engine/CKTypes.h"

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CKObject;
class CKLevel;
class CKAttributeManager;
class CKBehaviorManager;
class CKInputManager;
class CKMessageManager;
class CKPathManager;
class CKPluginManager;
class CKRenderManager;
class CKRenderContext;
class CKSoundManager;
class CKTimeManager;
class CKVariableManager;

class CKContext {
public:
    explicit CKContext(std::string_view name = {});
    ~CKContext();
    CKContext(const CKContext &) = delete;
    CKContext &operator=(const CKContext &) = delete;

    CKSTRING GetName() const { return m_Name.c_str(); }
    // Recorded only: the engine version a host announces.
    void SetVirtoolsVersion(int type, CKDWORD version) {
        m_VersionType = type;
        m_Version = version;
    }
    CKDWORD GetVirtoolsVersion() const { return m_Version; }

    CKDWORD GetGeneration() const { return m_Generation; }
    // The living context of that generation, or null.
    static CKContext *FromGeneration(CKDWORD generation);

    // ---- Objects ----
    // options: CK_OBJECTCREATION_* (low bits) | CK_OBJECTCREATION_DYNAMIC.
    // Null for an unknown or abstract class.
    CKObject *CreateObject(CK_CLASSID cid, std::string_view name = {}, CKDWORD options = 0,
                           CK_CREATIONMODE *result = nullptr);
    // Every parameter read and link goes through here: kept inline.
    CKObject *GetObject(CK_ID id) const {
        return id != 0 && id < m_Objects.size() ? m_Objects[id].get() : nullptr;
    }
    // Lookups are case-sensitive; "previous" continues a search among objects
    // of the same name, in creation order.
    CKObject *GetObjectByName(std::string_view name, CKObject *previous = nullptr) const;
    CKObject *GetObjectByNameAndClass(std::string_view name, CK_CLASSID cid,
                                      CKObject *previous = nullptr) const;
    CKObject *GetObjectByNameAndParentClass(std::string_view name, CK_CLASSID cid,
                                            CKObject *previous = nullptr) const;
    // Objects of exactly this class, in creation order.
    const std::vector<CK_ID> &GetObjectsListByClassID(CK_CLASSID cid) const;
    int GetObjectsCountByClassID(CK_CLASSID cid) const;
    // Objects of this class, and of its derived classes when asked.
    std::vector<CKObject *> GetObjectListByType(CK_CLASSID cid, bool derived) const;
    int GetObjectCount() const { return m_LiveCount; }
    // How many objects were destroyed so far: lists of ids need looking at
    // again only when it changed.
    std::uint64_t GetDestructionCount() const { return m_Destructions; }

    // An object that is already destroyed (a stale pointer or id) is left
    // alone and reported with CKERR_INVALIDPARAMETER. A pointer can be told
    // stale only while no new object has its memory: whatever is kept across
    // frames is kept as an id or a CKHandle.
    CKERROR DestroyObject(CKObject *object);
    CKERROR DestroyObject(CK_ID id);
    CKERROR DestroyObjects(std::span<const CK_ID> ids);
    // While held (the frame's drawing holds it), destroyed objects keep their
    // memory, so that code still holding one from before can look at its
    // to-be-deleted flag. Holds nest.
    void HoldDeletedObjects() { ++m_Busy; }
    void ReleaseDeletedObjects();

    // ---- Managers ----
    CKBaseManager *GetManagerByGuid(CKGUID guid) const;
    CKBaseManager *GetManagerByName(std::string_view name) const;
    CKERROR RegisterNewManager(std::unique_ptr<CKBaseManager> manager);
    int GetManagerCount() const { return int(m_Managers.size()); }
    CKBaseManager *GetManager(int index) const;

    CKAttributeManager *GetAttributeManager() const;
    CKBehaviorManager *GetBehaviorManager() const;
    CKInputManager *GetInputManager() const;
    CKMessageManager *GetMessageManager() const;
    CKPluginManager *GetPluginManager() const;
    CKTimeManager *GetTimeManager() const;
    CKVariableManager *GetVariableManager() const;
    // Defined with the rendering and media side of the engine.
    CKRenderManager *GetRenderManager() const;
    CKPathManager *GetPathManager() const;
    CKSoundManager *GetSoundManager() const;
    CKRenderContext *GetPlayerRenderContext() const;

    // ---- Level ----
    CKLevel *GetCurrentLevel() const;
    void SetCurrentLevel(CKLevel *level);

    // ---- Play state ----
    // Play sends resume to behaviours when coming back from a pause.
    CKERROR Play();
    CKERROR Pause();
    // Sends reset to every manager (and through the behaviour manager to every
    // behaviour), then destroys the dynamic objects, and stops.
    CKERROR Reset();
    // Destroys every object and forgets the level.
    CKERROR ClearAll();
    bool IsPlaying() const { return m_Playing; }
    bool IsReseted() const { return m_Reseted; }
    // One frame: managers' PreProcess, scripts, managers' PostProcess. Does
    // nothing while paused.
    CKERROR Process();
    bool IsProcessing() const { return m_Processing > 0; }

    // ---- Compositions (COMPOSITIONS.md) ----
    // Loads a composition file (through the path resolver) into the current
    // level; all or nothing: a malformed file creates no object and gives
    // CKERR_INVALIDFILE with the reason in error. Behaviours hear "load".
    CKERROR Load(CKSTRING fileName, std::vector<CKObject *> *loaded = nullptr, CKDWORD flags = 0,
                 std::string *error = nullptr);
    CKERROR LoadFromText(std::string_view text, std::vector<CKObject *> *loaded = nullptr, CKDWORD flags = 0,
                         std::string *error = nullptr);
    // How a load treats objects whose names exist already (general, 3D
    // objects, meshes, materials and textures); recorded only.
    void SetAutomaticLoadMode(int general, int entities3d, int meshes, int materials) {
        m_AutoLoadModes[0] = general;
        m_AutoLoadModes[1] = entities3d;
        m_AutoLoadModes[2] = meshes;
        m_AutoLoadModes[3] = materials;
    }
    int GetAutomaticLoadMode(int kind) const { return kind >= 0 && kind < 4 ? m_AutoLoadModes[kind] : -1; }
    // Called while a composition is read, once per object entry with reason
    // CK_LOADING_PROGRESS, so the host can keep a loading picture and its
    // sounds going; the objects are not in the context yet. Null removes it.
    using LoadingCallback = int (*)(int reason);
    static constexpr int CK_LOADING_PROGRESS = 1;
    void SetLoadingCallback(LoadingCallback callback) { m_LoadingCallback = callback; }
    LoadingCallback GetLoadingCallback() const { return m_LoadingCallback; }
    // Saves the objects (behaviours hear "pre-save" and "post-save").
    CKERROR Save(CKSTRING fileName, const std::vector<CKObject *> &objects);
    std::string SaveToText(const std::vector<CKObject *> &objects);
    // How saved files are written (CK_FILE_WRITEMODE bits: 4 for the player,
    // 8 whole file compressed) and the compression level (0..9). A save made
    // with a write mode other than 0 records both in the file.
    void SetFileWriteMode(CKDWORD mode) { m_FileWriteMode = mode; }
    CKDWORD GetFileWriteMode() const { return m_FileWriteMode; }
    void SetCompressionLevel(int level) { m_CompressionLevel = level; }
    int GetCompressionLevel() const { return m_CompressionLevel; }

    // ---- Console ----
    void OutputToConsole(CKSTRING text, bool beep = false);
    void OutputToConsoleEx(CKSTRING format, ...) __attribute__((format(printf, 2, 3)));
    // Everything written to the console since the last call.
    std::vector<std::string> TakeConsoleLines();
    int GetBeepCount() const { return m_Beeps; }

    // ---- For the engine itself ----
    // Puts an object built outside the context (by a composition load) into the
    // table, under the given class and flags; returns its new id.
    CK_ID AdoptObject(std::unique_ptr<CKObject> object, CK_CLASSID cid, std::string_view name, CKDWORD flags);
    // Keeps the name index in step with CKObject::SetName.
    void OnObjectRenamed(CKObject *object, std::string_view oldName);

private:
    int m_AutoLoadModes[4] = {-1, -1, -1, -1};
    LoadingCallback m_LoadingCallback = nullptr;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };
    using NameIndex = std::unordered_map<std::string, std::vector<CK_ID>, NameHash, std::equal_to<>>;

    CKObject *FindByName(std::string_view name, CK_CLASSID cid, int mode, CKObject *previous) const;
    void IndexName(CKObject *object);
    void UnindexName(CKObject *object, std::string_view name);
    void ReleaseDeleted();
    void CreateManagers();

    std::string m_Name;
    CKDWORD m_Generation;
    int m_VersionType = 0;
    CKDWORD m_Version = 0;
    std::vector<std::unique_ptr<CKObject>> m_Objects; // index = id; slot 0 unused
    std::vector<std::unique_ptr<CKObject>> m_Deleted; // destroyed during a frame, freed after it
    std::vector<std::vector<CK_ID>> m_ByClass;        // index = class id
    NameIndex m_ByName;
    std::unordered_set<const CKObject *> m_Live; // lets a stale pointer be refused unread
    int m_LiveCount = 0;
    std::uint64_t m_Destructions = 0;

    std::vector<std::unique_ptr<CKBaseManager>> m_Managers;
    std::unordered_map<CKGUID, CKBaseManager *> m_ManagersByGuid;
    CKAttributeManager *m_AttributeManager = nullptr;
    CKBehaviorManager *m_BehaviorManager = nullptr;
    CKInputManager *m_InputManager = nullptr;
    CKMessageManager *m_MessageManager = nullptr;
    CKTimeManager *m_TimeManager = nullptr;
    CKVariableManager *m_VariableManager = nullptr;

    CK_ID m_CurrentLevel = 0;
    bool m_Playing = false;
    bool m_Reseted = true;
    int m_Processing = 0;
    int m_Busy = 0;
    int m_Beeps = 0;
    CKDWORD m_FileWriteMode = 0;
    int m_CompressionLevel = 5;
    std::vector<std::string> m_Console;
};
