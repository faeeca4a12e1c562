#include "engine/CKLevel.h"

#include "engine/CKBehavior.h"
#include "engine/CKBehaviorManager.h"
#include "engine/CKClass.h"
#include "engine/CKComposition.h"
#include "engine/CKContext.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_set>

// ---- Context's level -----------------------------------------------------------

CKLevel *CKContext::GetCurrentLevel() const {
    return CKCast<CKLevel>(GetObject(m_CurrentLevel), CKCID_LEVEL);
}

void CKContext::SetCurrentLevel(CKLevel *level) {
    m_CurrentLevel = level ? level->GetID() : 0;
}

// ---- Scene ------------------------------------------------------------------------

void CKScene::AddObjectToScene(CKObject *object, bool dependencies) {
    if (!object || object == this || IsObjectHere(object))
        return;
    m_Objects.push_back(Member{object->GetID(), 0, true});
    // A behavioural object's scripts come with it.
    if (dependencies)
        if (auto *be = CKCast<CKBeObject>(object, CKCID_BEOBJECT))
            for (int i = 0; i < be->GetScriptCount(); ++i)
                if (CKBehavior *s = be->GetScript(i); s && !IsObjectHere(s))
                    m_Objects.push_back(Member{s->GetID(), 0, true});
}

void CKScene::AddObjectsToScene(const std::vector<CKObject *> &objects) {
    std::unordered_set<CK_ID> members;
    members.reserve(m_Objects.size() + objects.size());
    for (const Member &m : m_Objects)
        members.insert(m.id);
    auto add = [&](CKObject *o) {
        if (o && o != this && members.insert(o->GetID()).second)
            m_Objects.push_back(Member{o->GetID(), 0, true});
    };
    for (CKObject *object : objects) {
        add(object);
        if (auto *be = CKCast<CKBeObject>(object, CKCID_BEOBJECT))
            for (int i = 0; i < be->GetScriptCount(); ++i)
                add(be->GetScript(i));
    }
}

void CKScene::RemoveObjectFromScene(CKObject *object, bool dependencies) {
    if (!object)
        return;
    std::erase_if(m_Objects, [object](const Member &m) { return m.id == object->GetID(); });
    if (dependencies)
        if (auto *be = CKCast<CKBeObject>(object, CKCID_BEOBJECT))
            for (int i = 0; i < be->GetScriptCount(); ++i)
                if (CKBehavior *s = be->GetScript(i))
                    std::erase_if(m_Objects, [s](const Member &m) { return m.id == s->GetID(); });
}

bool CKScene::IsObjectHere(const CKObject *object) const {
    return object && std::any_of(m_Objects.begin(), m_Objects.end(),
                                 [object](const Member &m) { return m.id == object->GetID(); });
}

CKObject *CKScene::GetObject(int index) const {
    if (index < 0 || std::size_t(index) >= m_Objects.size())
        return nullptr;
    return m_Context->GetObject(m_Objects[std::size_t(index)].id);
}

void CKScene::SetObjectFlags(CKObject *object, CKDWORD flags) {
    for (Member &m : m_Objects)
        if (object && m.id == object->GetID())
            m.flags = flags;
}

CKDWORD CKScene::GetObjectFlags(CKObject *object) const {
    for (const Member &m : m_Objects)
        if (object && m.id == object->GetID())
            return m.flags;
    return 0;
}

// ---- Level ------------------------------------------------------------------------

CKScene *CKLevel::EnsureLevelScene() {
    if (CKScene *s = GetLevelScene())
        return s;
    auto *s = static_cast<CKScene *>(m_Context->CreateObject(
        CKCID_SCENE, "Level Scene", IsDynamic() ? CKDWORD(CK_OBJECTCREATION_DYNAMIC) : CKDWORD(0)));
    m_LevelScene = s ? s->GetID() : 0;
    if (!m_CurrentScene)
        m_CurrentScene = m_LevelScene;
    return s;
}

CKScene *CKLevel::GetLevelScene() const {
    return CKCast<CKScene>(m_Context->GetObject(m_LevelScene), CKCID_SCENE);
}

CKScene *CKLevel::GetCurrentScene() const {
    if (CKScene *s = CKCast<CKScene>(m_Context->GetObject(m_CurrentScene), CKCID_SCENE))
        return s;
    return GetLevelScene();
}

CKERROR CKLevel::AddScene(CKScene *scene) {
    if (!scene || std::find(m_Scenes.begin(), m_Scenes.end(), scene->GetID()) != m_Scenes.end() ||
        scene->GetID() == m_LevelScene)
        return CKERR_INVALIDPARAMETER;
    m_Scenes.push_back(scene->GetID());
    return CK_OK;
}

CKERROR CKLevel::RemoveScene(CKScene *scene) {
    if (!scene)
        return CKERR_INVALIDPARAMETER;
    std::erase(m_Scenes, scene->GetID());
    if (m_CurrentScene == scene->GetID())
        m_CurrentScene = m_LevelScene;
    return CK_OK;
}

CKScene *CKLevel::GetScene(int index) const {
    if (index < 0 || std::size_t(index) >= m_Scenes.size())
        return nullptr;
    return CKCast<CKScene>(m_Context->GetObject(m_Scenes[std::size_t(index)]), CKCID_SCENE);
}

CKERROR CKLevel::AddObject(CKObject *object) {
    CKScene *s = EnsureLevelScene();
    if (!s || !object)
        return CKERR_INVALIDPARAMETER;
    if (m_InAddSequence)
        m_Added.push_back(object->GetID());
    else
        s->AddObjectToScene(object);
    return CK_OK;
}

CKERROR CKLevel::RemoveObject(CKObject *object) {
    if (object)
        std::erase(m_Added, object->GetID());
    if (CKScene *s = GetLevelScene())
        s->RemoveObjectFromScene(object);
    return CK_OK;
}

CKERROR CKLevel::BeginAddSequence() {
    if (m_InAddSequence) {
        m_Context->OutputToConsoleEx("BeginAddSequence: level '%s' already has an add sequence open",
                                     GetName());
        return CKERR_INVALIDOPERATION;
    }
    m_InAddSequence = true;
    return CK_OK;
}

CKERROR CKLevel::EndAddSequence() {
    if (!m_InAddSequence) {
        m_Context->OutputToConsoleEx("EndAddSequence: level '%s' has no add sequence open", GetName());
        return CKERR_INVALIDOPERATION;
    }
    m_InAddSequence = false;
    std::vector<CKObject *> objects;
    objects.reserve(m_Added.size());
    for (CK_ID id : m_Added)
        if (CKObject *o = m_Context->GetObject(id))
            objects.push_back(o);
    m_Added.clear();
    if (CKScene *s = EnsureLevelScene())
        s->AddObjectsToScene(objects);
    return CK_OK;
}

void CKLevel::SetNextActiveScene(CKScene *scene, CKDWORD activity, CKDWORD reset) {
    m_NextScene = scene ? scene->GetID() : 0;
    m_HasNext = true;
    m_NextActivity = activity;
    m_NextReset = reset;
}

CKScene *CKLevel::GetNextActiveScene() const {
    return m_HasNext ? CKCast<CKScene>(m_Context->GetObject(m_NextScene), CKCID_SCENE) : nullptr;
}

void CKLevel::ApplyNextActiveScene() {
    if (!m_HasNext)
        return;
    m_HasNext = false;
    LaunchScene(CKCast<CKScene>(m_Context->GetObject(m_NextScene), CKCID_SCENE), m_NextActivity, m_NextReset);
}

namespace {

// Calls f for every script of the behavioural objects in the scene.
template <class F> void ForEachScript(CKScene *scene, F f) {
    for (int i = 0; i < scene->GetObjectCount(); ++i)
        if (auto *be = CKCast<CKBeObject>(scene->GetObject(i), CKCID_BEOBJECT))
            for (int k = 0; k < be->GetScriptCount(); ++k)
                if (CKBehavior *s = be->GetScript(k))
                    f(be, s);
}

} // namespace

CKERROR CKLevel::LaunchScene(CKScene *scene, CKDWORD activity, CKDWORD reset) {
    CKScene *levelScene = EnsureLevelScene();
    if (!scene)
        scene = levelScene;
    CKScene *previous = GetCurrentScene();
    m_CurrentScene = scene->GetID();
    auto inPlay = [&](CKObject *o) {
        return o == this || levelScene->IsObjectHere(o) || scene->IsObjectHere(o);
    };
    // Scripts of objects left behind stop.
    if (previous && previous != scene)
        ForEachScript(previous, [&](CKBeObject *owner, CKBehavior *s) {
            if (!inPlay(owner))
                s->Activate(false);
        });
    // With the scene's defaults, a script's flags in the scene it is started
    // in (the new scene before the level scene) may keep it stopped.
    auto keptStopped = [&](CKBehavior *s) {
        if (activity != CK_SCENEOBJECTACTIVITY_SCENEDEFAULT)
            return false;
        const CKScene *holder = scene->IsObjectHere(s) ? scene : levelScene;
        return (holder->GetObjectFlags(s) & CK_SCENEOBJECT_START_DEACTIVATE) != 0;
    };
    // Scripts of the level and of the objects in play start, unless told to
    // leave them as they are.
    auto apply = [&](CKBeObject *, CKBehavior *s) {
        if (activity == CK_SCENEOBJECTACTIVITY_DEACTIVATE || keptStopped(s))
            s->Activate(false);
        else if (!s->IsActive() || reset == CK_SCENEOBJECTRESET_RESET)
            s->Activate(true, reset != CK_SCENEOBJECTRESET_DONOTHING);
    };
    if (activity != CK_SCENEOBJECTACTIVITY_DONOTHING) {
        for (int k = 0; k < GetScriptCount(); ++k)
            if (CKBehavior *s = GetScript(k))
                apply(this, s);
        ForEachScript(levelScene, apply);
        if (scene != levelScene)
            ForEachScript(scene, apply);
    }
    if (CKBehaviorManager *bm = m_Context->GetBehaviorManager())
        bm->Broadcast(CKM_BEHAVIORNEWSCENE);
    return CK_OK;
}

void CKLevel::PreDelete() {
    CKBeObject::PreDelete();
    if (m_LevelScene)
        m_Context->DestroyObject(m_LevelScene);
}

// ---- Group ------------------------------------------------------------------------

void CKGroup::Compact() const {
    const std::uint64_t destructions = m_Context->GetDestructionCount();
    if (destructions == m_CompactedAt)
        return;
    std::erase_if(m_Members, [this](CK_ID id) { return m_Context->GetObject(id) == nullptr; });
    m_CompactedAt = destructions;
}

CKERROR CKGroup::AddObject(CKBeObject *object) {
    if (!object || object == this || IsMember(object))
        return CKERR_INVALIDPARAMETER;
    m_Members.push_back(object->GetID());
    return CK_OK;
}

CKBeObject *CKGroup::RemoveObject(CKBeObject *object) {
    if (!object || !IsMember(object))
        return nullptr;
    std::erase(m_Members, object->GetID());
    return object;
}

CKBeObject *CKGroup::RemoveObject(int index) {
    CKBeObject *o = GetObject(index);
    return o ? RemoveObject(o) : nullptr;
}

int CKGroup::GetObjectCount() const {
    Compact();
    return int(m_Members.size());
}

CKBeObject *CKGroup::GetObject(int index) const {
    Compact();
    if (index < 0 || std::size_t(index) >= m_Members.size())
        return nullptr;
    return static_cast<CKBeObject *>(m_Context->GetObject(m_Members[std::size_t(index)]));
}

bool CKGroup::IsMember(const CKObject *object) const {
    return object && std::find(m_Members.begin(), m_Members.end(), object->GetID()) != m_Members.end();
}

// ---- Compositions -----------------------------------------------------------------

namespace {
bool CheckRefList(const nlohmann::json &entry, const char *key, CK_CLASSID cid, CKCompositionReader &reader) {
    auto it = entry.find(key);
    if (it == entry.end())
        return true;
    if (!it->is_array())
        return reader.Fail(std::string("\"") + key + "\" must be a list of object ids");
    for (const auto &r : *it)
        if (!reader.CheckRef(r, cid, key))
            return false;
    return true;
}
} // namespace

bool CKScene::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    return CKBeObject::LoadData(entry, reader) && CheckRefList(entry, "objects", CKCID_OBJECT, reader);
}

void CKScene::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKBeObject::ResolveData(entry, reader);
    if (auto it = entry.find("objects"); it != entry.end())
        for (const auto &r : *it)
            AddObjectToScene(reader.Resolve(r));
}

void CKScene::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CKBeObject::SaveData(entry, writer);
    nlohmann::json list = nlohmann::json::array();
    for (const Member &m : m_Objects)
        if (auto *o = m_Context->GetObject(m.id); o && !CKCast<CKBehavior>(o, CKCID_BEHAVIOR)) {
            nlohmann::json r = writer.Ref(o);
            if (!r.is_null())
                list.push_back(r);
        }
    entry["objects"] = list;
}

bool CKLevel::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    return CKBeObject::LoadData(entry, reader) && CheckRefList(entry, "scenes", CKCID_SCENE, reader);
}

void CKLevel::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKBeObject::ResolveData(entry, reader);
    if (auto it = entry.find("scenes"); it != entry.end())
        for (const auto &r : *it)
            AddScene(static_cast<CKScene *>(reader.Resolve(r)));
}

void CKLevel::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CKBeObject::SaveData(entry, writer);
    nlohmann::json list = nlohmann::json::array();
    for (CK_ID id : m_Scenes)
        if (nlohmann::json r = writer.Ref(m_Context->GetObject(id)); !r.is_null())
            list.push_back(r);
    entry["scenes"] = list;
}

bool CKGroup::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    return CKBeObject::LoadData(entry, reader) && CheckRefList(entry, "members", CKCID_BEOBJECT, reader);
}

void CKGroup::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKBeObject::ResolveData(entry, reader);
    if (auto it = entry.find("members"); it != entry.end())
        for (const auto &r : *it)
            AddObject(static_cast<CKBeObject *>(reader.Resolve(r)));
}

void CKGroup::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CKBeObject::SaveData(entry, writer);
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < GetObjectCount(); ++i)
        if (nlohmann::json r = writer.Ref(GetObject(i)); !r.is_null())
            list.push_back(r);
    entry["members"] = list;
}

CK_REGISTER_CLASS(CKScene, CKCID_SCENE, CKCID_BEOBJECT, "Scene");
CK_REGISTER_CLASS(CKLevel, CKCID_LEVEL, CKCID_BEOBJECT, "Level");
CK_REGISTER_CLASS(CKGroup, CKCID_GROUP, CKCID_BEOBJECT, "Group");

// ---- Scene activation of objects -------------------------------------------------

namespace {

template <class F> void ForEachScript(CKObject *object, F &&f) {
    if (auto *script = CKCast<CKBehavior>(object, CKCID_BEHAVIOR)) {
        if (script->IsScript())
            f(script);
        return;
    }
    if (auto *be = CKCast<CKBeObject>(object, CKCID_BEOBJECT))
        for (int i = 0; i < be->GetScriptCount(); ++i)
            if (CKBehavior *s = be->GetScript(i))
                f(s);
}

bool IsSceneRunning(const CKScene *scene, CKContext *context) {
    CKLevel *level = context->GetCurrentLevel();
    return level && (level->GetCurrentScene() == scene || level->GetLevelScene() == scene);
}

} // namespace

CKScene::Member *CKScene::FindMember(const CKObject *object) {
    for (Member &m : m_Objects)
        if (object && m.id == object->GetID())
            return &m;
    return nullptr;
}

bool CKScene::IsObjectActive(const CKObject *object) const {
    for (const Member &m : m_Objects)
        if (object && m.id == object->GetID())
            return m.active;
    return false;
}

void CKScene::Activate(CKObject *object, bool reset) {
    if (Member *m = FindMember(object))
        m->active = true;
    if (!object || !IsSceneRunning(this, m_Context))
        return;
    ForEachScript(object, [reset](CKBehavior *s) { s->Activate(true, reset); });
}

void CKScene::DeActivate(CKObject *object) {
    if (Member *m = FindMember(object))
        m->active = false;
    if (!object || !IsSceneRunning(this, m_Context))
        return;
    ForEachScript(object, [](CKBehavior *s) { s->Activate(false, false); });
}
