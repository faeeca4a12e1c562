/*
 * Implements scenes, levels and groups as lists of object ids that are looked up in the context on
 * use, so a destroyed object shows up as null and not as a stale pointer. A level has one scene of
 * its own beside the added ones, and LaunchScene makes a scene current by stopping scripts left
 * behind, restoring initial conditions and then starting scripts. Those conditions are JSON
 * states, tried on a fresh object before they are put back. In loading, LoadData and CheckData
 * check an entry, and ResolveData then fills the lists relying on those checks.
 */
#include "engine/CKLevel.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorManager.h"
#include "engine/CKClass.h"
#include "engine/CKComposition.h"
#include "engine/CKContext.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <unordered_set>

// ---- Context's level -----------------------------------------------------------

CKLevel *CKContext::GetCurrentLevel() const {
    return CKCast<CKLevel>(GetObject(m_CurrentLevel), CKCID_LEVEL);
}

// Null clears the current level by storing id 0. No scene is launched and no script is started
// here.
void CKContext::SetCurrentLevel(CKLevel *level) {
    m_CurrentLevel = level ? level->GetID() : 0;
}

// ---- Scene ------------------------------------------------------------------------

void CKScene::AddObjectToScene(CKObject *object, bool dependencies) {
    // An object already in the scene ends the call here, so scripts it has gained since it was
    // added are not picked up.
    if (!object || object == this || IsObjectHere(object))
        return;
    m_Objects.push_back(Member{object->GetID(), 0, true, nullptr});
    // A behavioural object's scripts come with it.
    if (dependencies)
        if (auto *be = CKCast<CKBeObject>(object, CKCID_BEOBJECT))
            for (int i = 0; i < be->GetScriptCount(); ++i)
                if (CKBehavior *s = be->GetScript(i); s && !IsObjectHere(s))
                    m_Objects.push_back(Member{s->GetID(), 0, true, nullptr});
}

// Bulk form of AddObjectToScene: a set of ids replaces the scan of the member list for each
// object, which keeps large additions from growing quadratically. Unlike the single form, it also
// adds the missing scripts of an object that is already a member.
void CKScene::AddObjectsToScene(const std::vector<CKObject *> &objects) {
    std::unordered_set<CK_ID> members;
    members.reserve(m_Objects.size() + objects.size());
    for (const Member &m : m_Objects)
        members.insert(m.id);
    auto add = [&](CKObject *o) {
        // The insertion fails both for existing members and for repeats in the input: {A, A},
        // where A has script S, adds A and S once.
        if (o && o != this && members.insert(o->GetID()).second)
            m_Objects.push_back(Member{o->GetID(), 0, true, nullptr});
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
    // The object's flags, active mark and initial conditions live in its entry and go with it.
    // Adding the object again starts from flags 0, active, without conditions.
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

// An entry whose object has been destroyed gives null too, so callers must expect null even for an
// index in range.
CKObject *CKScene::GetObject(int index) const {
    if (index < 0 || std::size_t(index) >= m_Objects.size())
        return nullptr;
    return m_Context->GetObject(m_Objects[std::size_t(index)].id);
}

void CKScene::SetObjectFlags(CKObject *object, CKDWORD flags) {
    Member *m = FindMember(object);
    if (!m)
        return;
    // The CK_SCENEOBJECT_IC bit is not stored. GetObjectFlags works it out from whether conditions
    // exist, so the two cannot disagree.
    m->flags = flags & ~CKDWORD(CK_SCENEOBJECT_IC);
    // Asking for the bit takes the object's state now, but keeps a state taken earlier. Leaving
    // the bit out does not drop existing conditions; RemoveObjectInitialConditions does that.
    if ((flags & CK_SCENEOBJECT_IC) && !m->conditions)
        SetObjectInitialConditions(object);
}

CKDWORD CKScene::GetObjectFlags(CKObject *object) const {
    const Member *m = FindMember(object);
    if (!m)
        return 0;
    return m->flags | (m->conditions ? CKDWORD(CK_SCENEOBJECT_IC) : 0);
}

// ---- Initial conditions -------------------------------------------------------------

struct CKScene::InitialConditions {
    nlohmann::json state;    // as the object writes itself in a composition
    std::vector<CK_ID> refs; // the objects the state names, numbered from 1
};

namespace {

// CheckConditionsShape applies the same class rule to loaded files, so the two must change
// together.
bool CanKeepConditions(const CKObject *object) {
    return object && object->IsInstanceOf(CKCID_RENDEROBJECT);
}

// Reading a state back only sets what it finds: what the object gained since
// it was taken (attributes, a parent) is taken away first.
void DropWhatStateLacks(CKObject *object, const nlohmann::json &state) {
    CKContext *context = object->GetCKContext();
    if (auto *be = CKCast<CKBeObject>(object, CKCID_BEOBJECT)) {
        std::unordered_set<std::string> kept;
        if (auto it = state.find("attributes"); it != state.end() && it->is_array())
            for (const auto &a : *it) {
                // An attribute may be written as an object with a "name" or as the bare name
                // itself; both forms end in the same string test.
                const nlohmann::json *name = a.is_object() && a.contains("name") ? &a["name"] : &a;
                if (name->is_string())
                    kept.insert(name->get<std::string>());
            }
        CKAttributeManager *am = context->GetAttributeManager();
        // Counting down keeps a removal from shifting attributes that are still to be visited. An
        // attribute whose name cannot be found is left on the object.
        for (int i = be->GetAttributeCount() - 1; i >= 0; --i) {
            const CKAttributeType type = be->GetAttributeType(i);
            CKSTRING name = am ? am->GetAttributeNameByType(type) : nullptr;
            if (name && !kept.contains(name))
                be->RemoveAttribute(type);
        }
    }
    if (auto *entity = CKCast<CK3dEntity>(object, CKCID_3DENTITY); entity && !state.contains("parent"))
        entity->SetParent(nullptr, false);
}

// A reader that gives the state's numbered references their objects; false
// when one is gone.
bool DeclareReferences(CKCompositionReader &reader, const std::vector<CK_ID> &refs) {
    // The position in refs gives the number used inside the state: with refs {42, 7}, number 1
    // stands for object 42 and number 2 for object 7.
    for (std::size_t k = 0; k < refs.size(); ++k) {
        CKObject *o = reader.GetCKContext()->GetObject(refs[k]);
        if (!o)
            return reader.Fail("an object they refer to is gone");
        reader.DeclareFileObject(std::int64_t(k) + 1, o->GetClassID(), o);
    }
    return true;
}

// Whether a state can be read into an object of this class, tried on a fresh
// object outside the context so that a state that does not fit changes
// nothing.
bool StateFits(CK_CLASSID cid, const nlohmann::json &state, CKCompositionReader &reader) {
    // The state's references must already be declared in the reader, as both callers do, because
    // the trial object reads the state through it. The trial is discarded on return, whether it
    // fitted or not.
    const CKClassDesc *desc = CKGetClassDesc(cid);
    std::unique_ptr<CKObject> trial = desc && desc->factory ? desc->factory(reader.GetCKContext()) : nullptr;
    if (!trial)
        return reader.Fail("the object's class cannot be created");
    return trial->LoadData(state, reader) && trial->CheckData(state, reader);
}

} // namespace

const CKScene::Member *CKScene::FindMember(const CKObject *object) const {
    // The other overload changes nothing during its search, so the cast only lets both share one
    // loop.
    return const_cast<CKScene *>(this)->FindMember(object);
}

// Fails for an object that is not in the scene or is not a render object. Otherwise the new state
// replaces any earlier one.
bool CKScene::SetObjectInitialConditions(CKObject *object) {
    Member *m = FindMember(object);
    if (!m || !CanKeepConditions(object))
        return false;
    DropConditionsOfGoneObjects();
    CKCompositionWriter writer{CKCompositionWriter::Numbering{}};
    auto conditions = std::make_shared<InitialConditions>();
    conditions->state = nlohmann::json::object();
    object->SaveData(conditions->state, writer);
    // The numbers are handed out while SaveData writes references, so the list can be taken only
    // after that call. Its order must be kept, since DeclareReferences rebuilds the numbers from
    // it.
    conditions->refs = writer.GetNumbered();
    m->conditions = std::move(conditions);
    return true;
}

void CKScene::RemoveObjectInitialConditions(CKObject *object) {
    if (Member *m = FindMember(object))
        m->conditions.reset();
}

bool CKScene::HasObjectInitialConditions(const CKObject *object) const {
    const Member *m = FindMember(object);
    return m && m->conditions;
}

bool CKScene::RestoreObjectInitialConditions(CKObject *object) {
    const Member *m = FindMember(object);
    if (!m || !m->conditions)
        return false;
    // This shared copy keeps the state alive while the object's own code runs below, even if that
    // code removes the conditions or changes the member list. The member pointer is not used after
    // this point.
    const std::shared_ptr<const InitialConditions> conditions = m->conditions;
    CKCompositionReader reader(m_Context, object->IsDynamic());
    // Both tests come before the first change to the object, so a lost reference or a state that
    // does not fit leaves it exactly as it was.
    if (!DeclareReferences(reader, conditions->refs) ||
        !StateFits(object->GetClassID(), conditions->state, reader)) {
        m_Context->OutputToConsoleEx("Scene '%s': initial conditions of '%s' not restored: %s", GetName(),
                                     object->GetName(), reader.GetError().c_str());
        return false;
    }
    // Extras must go before the load: an attribute gained since the state was taken has no entry
    // in it, so loading alone would leave it in place.
    DropWhatStateLacks(object, conditions->state);
    object->LoadData(conditions->state, reader); // cannot fail: it fitted above
    object->ResolveData(conditions->state, reader);
    // The matrix was read in place: the entity and its children work out
    // their world matrices again.
    if (auto *entity = CKCast<CK3dEntity>(object, CKCID_3DENTITY)) {
        const VxMatrix local = entity->GetLocalMatrix();
        entity->SetLocalMatrix(local);
    }
    return true;
}

// The context's destruction count serves as a stamp: if it equals the one seen last time, nothing
// has been destroyed since and the scan is skipped. The members keep their entries; only their
// saved states are released, which is why this can run from the const SaveData.
void CKScene::DropConditionsOfGoneObjects() const {
    const std::uint64_t destructions = m_Context->GetDestructionCount();
    if (destructions == m_ConditionsCheckedAt)
        return;
    m_ConditionsCheckedAt = destructions;
    for (const Member &m : m_Objects)
        if (m.conditions && !m_Context->GetObject(m.id))
            m.conditions.reset();
}

// With CK_SCENEOBJECTRESET_RESET every member that has conditions is due; with other values except
// CK_SCENEOBJECTRESET_DONOTHING, only those also flagged CK_SCENEOBJECT_START_RESET. Objects that
// are in the skip scene are left out, even if that scene holds no conditions for them.
void CKScene::RestoreOnStart(CKDWORD reset, const CKScene *skip) {
    if (reset == CK_SCENEOBJECTRESET_DONOTHING)
        return;
    DropConditionsOfGoneObjects();
    // Ids are collected first because restoring runs object code that could change the member list
    // or destroy an object. Each id is therefore looked up again before its turn.
    std::vector<CK_ID> due;
    for (const Member &m : m_Objects)
        if (m.conditions && (reset == CK_SCENEOBJECTRESET_RESET || (m.flags & CK_SCENEOBJECT_START_RESET)))
            due.push_back(m.id);
    for (CK_ID id : due)
        if (CKObject *o = m_Context->GetObject(id); o && !(skip && skip->IsObjectHere(o)))
            RestoreObjectInitialConditions(o);
}

// ---- Level ------------------------------------------------------------------------

CKScene *CKLevel::EnsureLevelScene() {
    // The scene is made on first need and found again by id on later calls. If it has been
    // destroyed meanwhile, a new one is made.
    if (CKScene *s = GetLevelScene())
        return s;
    auto *s = static_cast<CKScene *>(m_Context->CreateObject(
        CKCID_SCENE, "Level Scene", IsDynamic() ? CKDWORD(CK_OBJECTCREATION_DYNAMIC) : CKDWORD(0)));
    m_LevelScene = s ? s->GetID() : 0;
    // A level without a current scene starts out in its own scene; one that has already been given
    // another keeps it.
    if (!m_CurrentScene)
        m_CurrentScene = m_LevelScene;
    return s;
}

CKScene *CKLevel::GetLevelScene() const {
    return CKCast<CKScene>(m_Context->GetObject(m_LevelScene), CKCID_SCENE);
}

// Falls back to the level scene when no current scene is set or the current one has been
// destroyed. The result is null if there is no level scene either, since this const method does
// not create one.
CKScene *CKLevel::GetCurrentScene() const {
    if (CKScene *s = CKCast<CKScene>(m_Context->GetObject(m_CurrentScene), CKCID_SCENE))
        return s;
    return GetLevelScene();
}

CKERROR CKLevel::AddScene(CKScene *scene) {
    // The level scene is refused because it is held apart in m_LevelScene and should not be listed
    // a second time.
    if (!scene || std::find(m_Scenes.begin(), m_Scenes.end(), scene->GetID()) != m_Scenes.end() ||
        scene->GetID() == m_LevelScene)
        return CKERR_INVALIDPARAMETER;
    m_Scenes.push_back(scene->GetID());
    return CK_OK;
}

CKERROR CKLevel::RemoveScene(CKScene *scene) {
    if (!scene)
        return CKERR_INVALIDPARAMETER;
    // A scene that is not in the list is no error: nothing is erased and the call still returns
    // CK_OK.
    std::erase(m_Scenes, scene->GetID());
    // Only the id changes here. Scripts are neither stopped nor started, as that happens in
    // LaunchScene.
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
    // While an add sequence is open the object is only queued, so the level scene does not hold it
    // until EndAddSequence.
    if (m_InAddSequence)
        m_Added.push_back(object->GetID());
    else
        s->AddObjectToScene(object);
    return CK_OK;
}

CKERROR CKLevel::RemoveObject(CKObject *object) {
    // The queue has to be cleared of the object as well, or EndAddSequence would put it into the
    // scene after it was removed.
    if (object)
        std::erase(m_Added, object->GetID());
    if (CKScene *s = GetLevelScene())
        s->RemoveObjectFromScene(object);
    return CK_OK;
}

// Sequences do not nest: a second begin is refused and leaves the open one and its queue
// untouched.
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
    // Objects destroyed since they were queued no longer resolve and are dropped here. The rest go
    // in as one batch, which spares a membership scan for each.
    for (CK_ID id : m_Added)
        if (CKObject *o = m_Context->GetObject(id))
            objects.push_back(o);
    m_Added.clear();
    if (CKScene *s = EnsureLevelScene())
        s->AddObjectsToScene(objects);
    return CK_OK;
}

// Only records the request; ApplyNextActiveScene carries it out. A second call before that
// replaces the first, and a null scene asks for the level scene.
void CKLevel::SetNextActiveScene(CKScene *scene, CKDWORD activity, CKDWORD reset) {
    m_NextScene = scene ? scene->GetID() : 0;
    m_HasNext = true;
    m_NextActivity = activity;
    m_NextReset = reset;
}

CKScene *CKLevel::GetNextActiveScene() const {
    // Null has two meanings here: nothing is pending, or the pending scene is the level scene,
    // asked for as null.
    return m_HasNext ? CKCast<CKScene>(m_Context->GetObject(m_NextScene), CKCID_SCENE) : nullptr;
}

void CKLevel::ApplyNextActiveScene() {
    if (!m_HasNext)
        return;
    // The request is cleared before the launch, so a new one made while the launch runs stays
    // pending for the next call instead of being wiped.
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

// The order matters: scripts of objects left behind stop first, then objects are restored, and
// only then do scripts start, so that they begin from the restored state. A null scene launches
// the level scene.
CKERROR CKLevel::LaunchScene(CKScene *scene, CKDWORD activity, CKDWORD reset) {
    CKScene *levelScene = EnsureLevelScene();
    if (!scene)
        scene = levelScene;
    // Must be read before m_CurrentScene is overwritten, or the scripts of the old scene could not
    // be found.
    CKScene *previous = GetCurrentScene();
    m_CurrentScene = scene->GetID();
    // The level scene stays in play beside whichever scene is current. An object in both the old
    // and the new scene is in play too, so its scripts are not stopped by the switch.
    auto inPlay = [&](CKObject *o) {
        return o == this || levelScene->IsObjectHere(o) || scene->IsObjectHere(o);
    };
    // Scripts of objects left behind stop.
    if (previous && previous != scene)
        ForEachScript(previous, [&](CKBeObject *owner, CKBehavior *s) {
            if (!inPlay(owner))
                s->Activate(false);
        });
    // Objects in play go back to their initial conditions where the scene
    // holding them (the new one before the level scene) says so.
    scene->RestoreOnStart(reset, nullptr);
    // Passing the new scene as skip gives it priority: an object held by both scenes is never put
    // back from the level scene's conditions.
    if (scene != levelScene)
        levelScene->RestoreOnStart(reset, scene);
    // With the scene's defaults, a script's flags in the scene it is started
    // in (the new scene before the level scene) may keep it stopped.
    auto keptStopped = [&](CKBehavior *s) {
        if (activity != CK_SCENEOBJECTACTIVITY_SCENEDEFAULT)
            return false;
        // A script that is in neither scene falls to the level scene, which reports flags 0 for
        // it, so it is not kept stopped. Of the flag combinations, only START_RESET without
        // START_ACTIVATE holds a script back.
        const CKScene *holder = scene->IsObjectHere(s) ? scene : levelScene;
        const CKDWORD flags = holder->GetObjectFlags(s);
        return (flags & CK_SCENEOBJECT_START_RESET) && !(flags & CK_SCENEOBJECT_START_ACTIVATE);
    };
    // Scripts of the level and of the objects in play start, unless told to
    // leave them as they are.
    auto apply = [&](CKBeObject *, CKBehavior *s) {
        // A script that is already running is left alone unless the reset is
        // CK_SCENEOBJECTRESET_RESET, which activates it again. A stopped one starts in either
        // case, and is reset on starting unless the reset is CK_SCENEOBJECTRESET_DONOTHING.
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
    // Sent last, so that receivers find the new scene current and the scripts already switched.
    if (CKBehaviorManager *bm = m_Context->GetBehaviorManager())
        bm->Broadcast(CKM_BEHAVIORNEWSCENE);
    return CK_OK;
}

// The level scene belongs to the level and is destroyed with it. Scenes put in through AddScene
// are not destroyed here.
void CKLevel::PreDelete() {
    CKBeObject::PreDelete();
    if (m_LevelScene)
        m_Context->DestroyObject(m_LevelScene);
}

// ---- Group ------------------------------------------------------------------------

void CKGroup::Compact() const {
    // Uses the same stamp as DropConditionsOfGoneObjects, but erases the ids themselves. Later
    // members move down, so an index is not stable across destructions: in {A, B, C}, index 1
    // gives C once B is gone.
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

// Returns the object it took out, or null if it was not a member, so the result tells whether the
// group changed.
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
    // The unchecked cast holds because AddObject takes only a CKBeObject, and LoadData checks the
    // class of the members that ResolveData casts.
    return static_cast<CKBeObject *>(m_Context->GetObject(m_Members[std::size_t(index)]));
}

bool CKGroup::IsMember(const CKObject *object) const {
    return object && std::find(m_Members.begin(), m_Members.end(), object->GetID()) != m_Members.end();
}

// ---- Compositions -----------------------------------------------------------------

namespace {
// A missing key is valid and means an empty list. The class check here is what lets the
// ResolveData methods of level and group cast resolved references without testing them.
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

namespace {

bool CheckFlagsList(const nlohmann::json &entry, CKCompositionReader &reader) {
    auto it = entry.find("flags");
    if (it == entry.end())
        return true;
    const char *shape = "\"flags\" must be a list of [object id, flags]";
    if (!it->is_array())
        return reader.Fail(shape);
    for (const auto &f : *it) {
        // The flags must fit in 32 bits, since ResolveData narrows them to CKDWORD: 4294967295
        // passes, while -1 and 4294967296 are refused.
        if (!f.is_array() || f.size() != 2 || !f[1].is_number_unsigned() ||
            f[1].get<std::uint64_t>() > 0xFFFFFFFFu)
            return reader.Fail(shape);
        if (!reader.CheckRef(f[0], CKCID_OBJECT, "flags"))
            return false;
    }
    return true;
}

// One entry of "initialConditions": {"object", "state", "refs"}, for a render
// object listed in the scene's "objects", once.
bool CheckConditionsShape(const nlohmann::json &c, const nlohmann::json &entry,
                          std::unordered_set<std::int64_t> &seen, CKCompositionReader &reader) {
    if (!c.is_object() || !c.contains("object") || !c["object"].is_number_integer() || !c.contains("state") ||
        !c["state"].is_object() || !c.contains("refs") || !c["refs"].is_array())
        return reader.Fail("\"initialConditions\" entries must be {\"object\", \"state\", \"refs\"}");
    const nlohmann::json &object = c["object"];
    if (!reader.CheckRef(object, CKCID_RENDEROBJECT, "initialConditions"))
        return false;
    const auto objects = entry.find("objects");
    // LoadData has already checked that "objects", if present, is a list, so it can be searched
    // directly.
    if (objects == entry.end() || std::find(objects->begin(), objects->end(), object) == objects->end())
        return reader.Fail("initial conditions of object " + object.dump() + ", which is not in the scene");
    if (!seen.insert(object.get<std::int64_t>()).second)
        return reader.Fail("initial conditions of object " + object.dump() + " given twice");
    // Null is refused separately because ResolveData takes the id of each of these objects without
    // a test.
    for (const auto &r : c["refs"])
        if (r.is_null() || !reader.CheckRef(r, CKCID_OBJECT, "refs"))
            return reader.Fail("initial conditions of object " + object.dump() +
                               ": \"refs\" must name objects");
    return true;
}

// Reads the state on a fresh object of the class, its references numbered
// from 1 in "refs" and standing for objects of the file.
bool CheckConditionsState(const nlohmann::json &c, CKCompositionReader &reader) {
    // The state counts its references from 1, which would clash with the object ids of the file,
    // so it gets a reader of its own. With "refs" [12, 5], number 1 in the state means file object
    // 12 and number 2 means file object 5.
    CKCompositionReader states(reader.GetCKContext(), reader.IsDynamic());
    const nlohmann::json &refs = c["refs"];
    for (std::size_t k = 0; k < refs.size(); ++k)
        states.DeclareFileObject(std::int64_t(k) + 1, reader.GetRefClass(refs[k]), reader.Resolve(refs[k]));
    if (!StateFits(reader.GetRefClass(c["object"]), c["state"], states))
        return reader.Fail("initial conditions of object " + c["object"].dump() + ": " + states.GetError());
    return true;
}

} // namespace

// For the scene's own keys this only checks the shape and the references; the member list is
// filled in ResolveData.
bool CKScene::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CKBeObject::LoadData(entry, reader) || !CheckRefList(entry, "objects", CKCID_OBJECT, reader) ||
        !CheckFlagsList(entry, reader))
        return false;
    auto it = entry.find("initialConditions");
    if (it == entry.end())
        return true;
    if (!it->is_array())
        return reader.Fail("\"initialConditions\" must be a list");
    std::unordered_set<std::int64_t> seen;
    for (const auto &c : *it)
        if (!CheckConditionsShape(c, entry, seen, reader))
            return false;
    return true;
}

// Relies on LoadData having passed: the keys of each entry are indexed without testing that they
// exist.
bool CKScene::CheckData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CKBeObject::CheckData(entry, reader))
        return false;
    if (auto it = entry.find("initialConditions"); it != entry.end())
        for (const auto &c : *it)
            if (!CheckConditionsState(c, reader))
                return false;
    return true;
}

// Objects come first, then flags, then conditions, because the last two are stored in entries that
// must already exist.
void CKScene::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKBeObject::ResolveData(entry, reader);
    if (auto it = entry.find("objects"); it != entry.end())
        for (const auto &r : *it)
            AddObjectToScene(reader.Resolve(r));
    if (auto it = entry.find("flags"); it != entry.end())
        for (const auto &f : *it) // a script's owner may not have it yet: it joins here
            if (CKObject *o = reader.Resolve(f[0])) {
                // Without dependencies, just the named object joins. If it is already a member
                // this does nothing, and the flags below go to the existing entry.
                AddObjectToScene(o, false);
                if (Member *m = FindMember(o))
                    m->flags = CKDWORD(f[1].get<std::uint64_t>()) & ~CKDWORD(CK_SCENEOBJECT_IC);
            }
    if (auto it = entry.find("initialConditions"); it != entry.end())
        for (const auto &c : *it)
            if (Member *m = FindMember(reader.Resolve(c["object"]))) {
                // The state is only kept, not applied: the object stays as loaded until its
                // conditions are restored. The references are stored in file order, which their
                // numbers in the state depend on.
                auto conditions = std::make_shared<InitialConditions>();
                conditions->state = c["state"];
                for (const auto &r : c["refs"])
                    conditions->refs.push_back(reader.Resolve(r)->GetID());
                m->conditions = std::move(conditions);
            }
}

// The active mark is not written, so members come back active after loading.
void CKScene::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CKBeObject::SaveData(entry, writer);
    DropConditionsOfGoneObjects();
    nlohmann::json list = nlohmann::json::array();
    nlohmann::json flags = nlohmann::json::array();
    nlohmann::json conditions = nlohmann::json::array();
    for (const Member &m : m_Objects) {
        CKObject *o = m_Context->GetObject(m.id);
        const bool script = CKCast<CKBehavior>(o, CKCID_BEHAVIOR) != nullptr;
        // A script without flags needs no entry, as AddObjectToScene brings it back with its
        // owner. One with flags is written under "flags" alone, never under "objects".
        if (!o || (script && !m.flags)) // scripts come with their owner
            continue;
        nlohmann::json r = writer.Ref(o);
        if (r.is_null())
            continue;
        if (!script)
            list.push_back(r);
        if (m.flags)
            flags.push_back(nlohmann::json::array({r, m.flags}));
        if (m.conditions) {
            nlohmann::json refs = nlohmann::json::array();
            for (CK_ID id : m.conditions->refs)
                if (nlohmann::json ref = writer.Ref(m_Context->GetObject(id)); !ref.is_null())
                    refs.push_back(ref);
            // One missing reference would renumber those after it: if B of {A, B, C} is not saved,
            // C would become number 2 while the state still calls it 3. The whole state is left
            // out instead.
            if (refs.size() == m.conditions->refs.size())
                conditions.push_back({{"object", r}, {"state", m.conditions->state}, {"refs", refs}});
            else
                m_Context->OutputToConsoleEx(
                    "Save: scene '%s' leaves out the initial conditions of '%s': they refer to an object "
                    "not saved",
                    GetName(), o->GetName());
        }
    }
    entry["objects"] = list;
    if (!flags.empty())
        entry["flags"] = flags;
    if (!conditions.empty())
        entry["initialConditions"] = conditions;
}

bool CKLevel::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    return CKBeObject::LoadData(entry, reader) && CheckRefList(entry, "scenes", CKCID_SCENE, reader);
}

// AddScene refuses null and repeated scenes, and its result is not looked at, so such entries are
// passed over without failing the load.
void CKLevel::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKBeObject::ResolveData(entry, reader);
    if (auto it = entry.find("scenes"); it != entry.end())
        for (const auto &r : *it)
            AddScene(static_cast<CKScene *>(reader.Resolve(r)));
}

// The level scene is not in m_Scenes, so it does not appear in this list. Scenes that were
// destroyed or are not saved give a null reference and are left out.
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

// As with a level's scenes, null or repeated members are refused by AddObject and passed over.
void CKGroup::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKBeObject::ResolveData(entry, reader);
    if (auto it = entry.find("members"); it != entry.end())
        for (const auto &r : *it)
            AddObject(static_cast<CKBeObject *>(reader.Resolve(r)));
}

void CKGroup::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CKBeObject::SaveData(entry, writer);
    nlohmann::json list = nlohmann::json::array();
    // GetObjectCount drops destroyed members first, so the indexes used here match those GetObject
    // sees.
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

// Works on a single object, where the overload above walks a scene. A behavior is handed over
// itself if it is a script and otherwise yields nothing; for other objects their attached scripts
// are visited.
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

// The level scene counts as running whichever scene is current, matching what LaunchScene treats
// as in play.
bool IsSceneRunning(const CKScene *scene, CKContext *context) {
    CKLevel *level = context->GetCurrentLevel();
    return level && (level->GetCurrentScene() == scene || level->GetLevelScene() == scene);
}

} // namespace

// Gives null for a null object or one that is not a member. The pointer leads into m_Objects and
// must not be kept across adding or removing members.
CKScene::Member *CKScene::FindMember(const CKObject *object) {
    for (Member &m : m_Objects)
        if (object && m.id == object->GetID())
            return &m;
    return nullptr;
}

// Reports the mark kept in this scene, not whether the object's scripts are running. An object
// that is not a member counts as inactive.
bool CKScene::IsObjectActive(const CKObject *object) const {
    for (const Member &m : m_Objects)
        if (object && m.id == object->GetID())
            return m.active;
    return false;
}

// The mark is set even when the scene is not running, but scripts are started only in a running
// one. An object outside the scene has no mark to set, yet its scripts still start if the scene
// runs.
void CKScene::Activate(CKObject *object, bool reset) {
    if (Member *m = FindMember(object))
        m->active = true;
    if (!object || !IsSceneRunning(this, m_Context))
        return;
    ForEachScript(object, [reset](CKBehavior *s) { s->Activate(true, reset); });
}

// Mirrors Activate: the mark is cleared in any case, while scripts are stopped only if this scene
// is running, so that a scene not in play does not stop scripts used by another.
void CKScene::DeActivate(CKObject *object) {
    if (Member *m = FindMember(object))
        m->active = false;
    if (!object || !IsSceneRunning(this, m_Context))
        return;
    ForEachScript(object, [](CKBehavior *s) { s->Activate(false, false); });
}
