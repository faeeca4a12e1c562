#pragma once
// Levels and scenes. A level has a level scene (always present) and named
// scenes; one scene is current. Objects belong to scenes; their scripts are
// active while the object is in the level scene or the current scene.

#include "engine/CKBeObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class CKRenderContext;

class CKScene : public CKBeObject {
public:
    using CKBeObject::CKBeObject;

    void AddObjectToScene(CKObject *object, bool dependencies = true);
    // The same for many objects at once (with dependencies): each is checked
    // against the members once, not against every member.
    void AddObjectsToScene(const std::vector<CKObject *> &objects);
    void RemoveObjectFromScene(CKObject *object, bool dependencies = true);
    bool IsObjectHere(const CKObject *object) const;
    int GetObjectCount() const { return int(m_Objects.size()); }
    CKObject *GetObject(int index) const;
    // Flags of an object in the scene (CK_SCENEOBJECT_*): what becomes of
    // it and its scripts when the scene starts with its own defaults. Only
    // for objects in the scene. CK_SCENEOBJECT_IC reads whether the scene
    // keeps initial conditions for the object; setting flags that carry it
    // takes them when none are kept yet, flags without it leave kept ones.
    void SetObjectFlags(CKObject *object, CKDWORD flags);
    CKDWORD GetObjectFlags(CKObject *object) const;

    // Initial conditions: the state the scene keeps for one of its objects
    // (what the object writes in a composition, objects it refers to
    // included by id), put back when the scene starts with a reset for it
    // (LaunchScene). Only render objects (2D and 3D entities) have them; they
    // go when the object leaves the scene or is destroyed. Lists the object
    // holds (meshes, body parts) get back what they lost and keep what they
    // gained. Setting takes the object's present state, replacing kept
    // conditions; false when the object is not here or cannot have them.
    bool SetObjectInitialConditions(CKObject *object);
    void RemoveObjectInitialConditions(CKObject *object);
    bool HasObjectInitialConditions(const CKObject *object) const;
    // Puts the object back as kept. False, changing nothing, when none are
    // kept or they no longer apply (an object they refer to is gone), the
    // latter told on the console.
    bool RestoreObjectInitialConditions(CKObject *object);
    // Starts (with a reset when asked) or stops an object's scripts, or a
    // script itself, when this is the level's current scene or its level
    // scene; nothing otherwise (the object's flags in the scene say what
    // happens when it starts).
    void Activate(CKObject *object, bool reset);
    void DeActivate(CKObject *object);
    // An object is active in a scene from the moment it joins it until it is
    // deactivated there (and again once activated). Only 3D objects active
    // in the current scene are drawn.
    bool IsObjectActive(const CKObject *object) const;
    // The scene's own fog (mode, start, end, colour); recorded.
    void SetFog(int mode, float start, float end, CKDWORD color) {
        m_FogMode = mode;
        m_FogStart = start;
        m_FogEnd = end;
        m_FogColor = color;
    }
    int GetFogMode() const { return m_FogMode; }
    float GetFogStart() const { return m_FogStart; }
    float GetFogEnd() const { return m_FogEnd; }
    CKDWORD GetFogColor() const { return m_FogColor; }

    // The colour render contexts clear to while the scene is shown; given to
    // the current level's render contexts by ApplyEnvironmentSettings, with
    // the fog (render state 28 on for any mode but 0).
    void SetBackgroundColor(CKDWORD argb) { m_BackgroundColor = argb; }
    CKDWORD GetBackgroundColor() const { return m_BackgroundColor; }
    void ApplyEnvironmentSettings();

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    bool CheckData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

    struct InitialConditions;

private:
    struct Member {
        CK_ID id;
        CKDWORD flags; // without CK_SCENEOBJECT_IC: that is `conditions`
        bool active = true;
        mutable std::shared_ptr<const InitialConditions> conditions;
    };
    Member *FindMember(const CKObject *object);
    const Member *FindMember(const CKObject *object) const;
    // Conditions of destroyed objects are dropped when the scene is next
    // used after a destruction.
    void DropConditionsOfGoneObjects() const;
    friend class CKLevel; // restores conditions when it launches the scene
    void RestoreOnStart(CKDWORD reset, const CKScene *skip);
    std::vector<Member> m_Objects;
    mutable std::uint64_t m_ConditionsCheckedAt = 0;
    int m_FogMode = 0;
    float m_FogStart = 1.0f, m_FogEnd = 100.0f;
    CKDWORD m_FogColor = 0;
    CKDWORD m_BackgroundColor = 0xFF000000u;
};

// Flags of an object in a scene, for a start with the scene's defaults.
// START_ACTIVATE: its scripts start (0 does the same). START_RESET: it is
// reset, its initial conditions put back; its scripts stay stopped (even
// when they ran before) unless START_ACTIVATE starts them too. IC: the scene
// keeps initial conditions for it. The value 0x29 objects get when added to
// a running scene is START_ACTIVATE with bits 0x08 and 0x20, which are kept
// as given and change nothing here.
enum CK_SCENEOBJECT_FLAGS : CKDWORD {
    CK_SCENEOBJECT_START_ACTIVATE = 0x1,
    CK_SCENEOBJECT_START_RESET = 0x10,
    CK_SCENEOBJECT_IC = 0x40,
};

// Activity and reset options of scene changes.
enum CK_SCENEOBJECTACTIVITY_FLAGS : CKDWORD {
    CK_SCENEOBJECTACTIVITY_SCENEDEFAULT = 0,
    CK_SCENEOBJECTACTIVITY_ACTIVATE = 1,
    CK_SCENEOBJECTACTIVITY_DEACTIVATE = 2,
    CK_SCENEOBJECTACTIVITY_DONOTHING = 3,
};
enum CK_SCENEOBJECTRESET_FLAGS : CKDWORD {
    CK_SCENEOBJECTRESET_SCENEDEFAULT = 0,
    CK_SCENEOBJECTRESET_RESET = 1,
    CK_SCENEOBJECTRESET_DONOTHING = 2,
};

class CKLevel : public CKBeObject {
public:
    using CKBeObject::CKBeObject;

    CKScene *GetLevelScene() const;
    CKScene *GetCurrentScene() const;
    CKERROR AddScene(CKScene *scene);
    CKERROR RemoveScene(CKScene *scene);
    int GetSceneCount() const { return int(m_Scenes.size()); }
    CKScene *GetScene(int index) const;

    // Puts the object in the level scene, at once or, inside an add
    // sequence, when the sequence ends.
    CKERROR AddObject(CKObject *object);
    CKERROR RemoveObject(CKObject *object);

    // An add sequence gathers what is added to the level (a loaded
    // composition, object by object) and puts it in the level scene in one
    // go when it ends, scripts included: until then the objects are not in
    // the level, and those destroyed or removed meanwhile never join it.
    // Sequences do not nest: a second begin, or an end without a begin, is
    // told on the console, returns CKERR_INVALIDOPERATION and changes nothing.
    CKERROR BeginAddSequence();
    CKERROR EndAddSequence();
    bool IsInAddSequence() const { return m_InAddSequence; }

    // The scene change happens at the start of the next frame.
    void SetNextActiveScene(CKScene *scene, CKDWORD activity = CK_SCENEOBJECTACTIVITY_SCENEDEFAULT,
                            CKDWORD reset = CK_SCENEOBJECTRESET_SCENEDEFAULT);
    CKScene *GetNextActiveScene() const;
    // Makes the scene current now (null: the level scene): scripts of the
    // objects in it start (reset first when asked), scripts of objects left
    // behind stop, every behaviour hears "new scene".
    CKERROR LaunchScene(CKScene *scene, CKDWORD activity = CK_SCENEOBJECTACTIVITY_SCENEDEFAULT,
                        CKDWORD reset = CK_SCENEOBJECTRESET_RESET);
    // Applies a pending SetNextActiveScene; called by the behaviour manager.
    void ApplyNextActiveScene();

    // The render contexts the level draws into; the main one comes first.
    CKERROR AddRenderContext(CKRenderContext *renderContext, bool main = false);
    CKERROR RemoveRenderContext(CKRenderContext *renderContext);
    int GetRenderContextCount() const;
    // Null out of range.
    CKRenderContext *GetRenderContext(int index) const;

    void PreDelete() override;
    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    CKScene *EnsureLevelScene();
    CK_ID m_LevelScene = 0;
    CK_ID m_CurrentScene = 0;
    CK_ID m_NextScene = 0;
    bool m_HasNext = false;
    CKDWORD m_NextActivity = 0, m_NextReset = 0;
    std::vector<CK_ID> m_Scenes;
    bool m_InAddSequence = false;
    std::vector<CK_ID> m_Added;                  // by the open add sequence, in order
    mutable std::vector<CK_ID> m_RenderContexts; // destroyed ones are dropped when read
};

class CKGroup : public CKBeObject {
public:
    using CKBeObject::CKBeObject;

    CKERROR AddObject(CKBeObject *object);
    CKBeObject *RemoveObject(CKBeObject *object);
    CKBeObject *RemoveObject(int index);
    void Clear() { m_Members.clear(); }
    int GetObjectCount() const;
    CKBeObject *GetObject(int index) const;
    bool IsMember(const CKObject *object) const;

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    // Drops the members destroyed since the last look.
    void Compact() const;
    mutable std::vector<CK_ID> m_Members;
    mutable std::uint64_t m_CompactedAt = ~std::uint64_t{0};
};
