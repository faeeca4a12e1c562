/*
 * Owns the objects and managers of one running context and drives its frames. Objects enter
 * through AdoptObject, which gives each an id that is its slot in m_Objects and enters it in the
 * class and name indexes the lookups read. They leave through DestroyObjects, which notifies,
 * unindexes and parks them in m_Deleted until both m_Busy and m_Processing are zero. Managers are
 * created with the context, in a fixed order followed by the registered factories, and hear of
 * play state, frames and destructions in that same order. A file-wide list of living contexts lets
 * a generation number be turned back into its context.
 */
#include "engine/CKContext.h"

#include "engine/CKAttributeManager.h"
#include "engine/CKBehaviorManager.h"
#include "engine/CKClass.h"
#include "engine/CKFloorManager.h"
#include "engine/CKInputManager.h"
#include "engine/CKLevel.h"
#include "engine/CKMessageManager.h"
#include "engine/CKObject.h"
#include "engine/CKPluginManager.h"
#include "engine/CKTimeManager.h"
#include "engine/CKVariableManager.h"
#include "os/Debugger.h"

#include <algorithm>
#include <cstdio>

namespace {

// One factory to be run for each new context; a lower order is created, and so called, earlier.
struct ManagerEntry {
    CKManagerFactory factory;
    int order;
};

// The list is a local static so that it is built on first use. Registrars that run during static
// initialisation can then add to it whatever order their source files are initialised in.
std::vector<ManagerEntry> &ManagerFactories() {
    static std::vector<ManagerEntry> factories;
    return factories;
}

// GetObjectsListByClassID returns a reference, so it needs a lasting empty list for classes
// without an entry.
const std::vector<CK_ID> kNoIds;

// Incremented before use, so the first context gets 1 and each later one a new number, even when
// it is built at the address of a destroyed one.
CKDWORD g_LastGeneration = 0;

std::vector<CKContext *> &LivingContexts() {
    static std::vector<CKContext *> contexts;
    return contexts;
}

// Which class test FindByName applies to the objects that share a name.
enum FindMode { kAnyClass, kExactClass, kDerivedClass };

} // namespace

CKManagerRegistrar::CKManagerRegistrar(CKManagerFactory factory, int order) : m_Factory(factory) {
    ManagerFactories().push_back({factory, order});
}

// Removes entries by factory, not by position, so two registrars of the same factory lose both
// entries when either one goes.
CKManagerRegistrar::~CKManagerRegistrar() {
    std::erase_if(ManagerFactories(),
                  [this](const ManagerEntry &entry) { return entry.factory == m_Factory; });
}

// The context joins the living list before its managers are created, so FromGeneration already
// finds it while their constructors run.
CKContext::CKContext(std::string_view name) : m_Name(name), m_Generation(++g_LastGeneration) {
    m_Objects.resize(1); // id 0 is "no object"
    LivingContexts().push_back(this);
    CreateManagers();
}

namespace {
// Handles resolve through their context's generation on every use, and a
// game has one context: the last one found answers first.
constinit CKContext *g_LastFound = nullptr;
} // namespace

// Returns null once the context is gone. The cached pointer may be read here only because the
// destructor clears it when it names the dying context.
CKContext *CKContext::FromGeneration(CKDWORD generation) {
    if (g_LastFound && g_LastFound->m_Generation == generation)
        return g_LastFound;
    for (CKContext *context : LivingContexts())
        if (context->m_Generation == generation)
            return g_LastFound = context;
    return nullptr;
}

// Managers hear OnCKEnd while the objects still exist, and ClearAll needs the managers alive for
// its own notices, so they are released after it. The context leaves the living list last, so
// handles can still find it during the teardown.
CKContext::~CKContext() {
    for (auto &m : m_Managers)
        m->OnCKEnd();
    ClearAll();
    // Managers may own engine-side resources that refer to the context; they go
    // in reverse order of creation.
    while (!m_Managers.empty())
        m_Managers.pop_back();
    std::erase(LivingContexts(), this);
    if (g_LastFound == this)
        g_LastFound = nullptr;
}

// Each raw pointer is taken before the move, since the unique_ptr is null afterwards; m_Managers
// keeps the ownership. The order here is the order in which these managers are later called.
void CKContext::CreateManagers() {
    auto time = std::make_unique<CKTimeManager>(this);
    m_TimeManager = time.get();
    RegisterNewManager(std::move(time));
    auto input = std::make_unique<CKInputManager>(this);
    m_InputManager = input.get();
    RegisterNewManager(std::move(input));
    auto messages = std::make_unique<CKMessageManager>(this);
    m_MessageManager = messages.get();
    RegisterNewManager(std::move(messages));
    auto attributes = std::make_unique<CKAttributeManager>(this);
    m_AttributeManager = attributes.get();
    RegisterNewManager(std::move(attributes));
    auto variables = std::make_unique<CKVariableManager>(this);
    m_VariableManager = variables.get();
    RegisterNewManager(std::move(variables));
    auto behaviours = std::make_unique<CKBehaviorManager>(this);
    m_BehaviorManager = behaviours.get();
    RegisterNewManager(std::move(behaviours));
    RegisterNewManager(std::make_unique<CKFloorManager>(this));
    // Works on a copy, so the shared list keeps its registration order. The stable sort keeps that
    // order between equals: orders 10, 0, 10 run as 0, the first 10, then the second 10.
    std::vector<ManagerEntry> entries = ManagerFactories();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ManagerEntry &a, const ManagerEntry &b) { return a.order < b.order; });
    // A factory may return null to add no manager in this context.
    for (const ManagerEntry &e : entries)
        if (auto m = e.factory(this))
            RegisterNewManager(std::move(m));
}

// ---- Objects -------------------------------------------------------------------

CKObject *CKContext::CreateObject(CK_CLASSID cid, std::string_view name, CKDWORD options,
                                  CK_CREATIONMODE *result) {
    // Holds for the early failures below, and also marks "no name rule applied yet" for the test
    // near the end.
    if (result)
        *result = CKLOAD_INVALID;
    const CKClassDesc *desc = CKGetClassDesc(cid);
    if (!desc || !desc->factory) {
        OutputToConsoleEx("CreateObject: class %d cannot be created", int(cid));
        return nullptr;
    }
    const CKDWORD nameRule = options & CK_OBJECTCREATION_FLAGSMASK;
    std::string finalName(name);
    // An empty name never collides. With either of these two rules no lookup is made, so the new
    // object may share its name with others of its class.
    if (!name.empty() && nameRule != CK_OBJECTCREATION_NONAMECHECK && nameRule != CK_OBJECTCREATION_ASK) {
        if (CKObject *existing = GetObjectByNameAndClass(name, cid)) {
            if (nameRule == CK_OBJECTCREATION_USECURRENT) {
                if (result)
                    *result = CKLOAD_USECURRENT;
                return existing;
            }
            // The old object leaves the indexes at once, so the new one can take the name; it
            // still gets a new id, not the old one's.
            if (nameRule == CK_OBJECTCREATION_REPLACE) {
                DestroyObject(existing);
                if (result)
                    *result = CKLOAD_REPLACE;
            } else if (nameRule == CK_OBJECTCREATION_RENAME) {
                // Tries 1, 2 and so on until the name is free within this exact class. With "Box"
                // and "Box1" taken, the new object becomes "Box2"; an object of another class
                // called "Box1" does not count.
                for (int n = 1;; ++n) {
                    finalName = std::string(name) + std::to_string(n);
                    if (!GetObjectByNameAndClass(finalName, cid))
                        break;
                }
                if (result)
                    *result = CKLOAD_RENAME;
            }
        }
    }
    std::unique_ptr<CKObject> object = desc->factory(this);
    if (!object)
        return nullptr;
    // Starts from the flags the object's own construction set, so the dynamic option adds to them.
    CKDWORD flags = object->GetObjectFlags();
    if (options & CK_OBJECTCREATION_DYNAMIC)
        flags |= CK_OBJECT_DYNAMIC;
    CK_ID id = AdoptObject(std::move(object), cid, finalName, flags);
    if (result && *result == CKLOAD_INVALID)
        *result = CKLOAD_OK;
    return GetObject(id);
}

// Takes ownership and returns the new id, or 0 for a null object. The id is the current size of
// m_Objects: destruction empties a slot without removing it, so ids grow and an old id does not
// come to name a newer object.
CK_ID CKContext::AdoptObject(std::unique_ptr<CKObject> object, CK_CLASSID cid, std::string_view name,
                             CKDWORD flags) {
    if (!object)
        return 0;
    const CK_ID id = CK_ID(m_Objects.size());
    CKObject *o = object.get();
    o->m_Context = this;
    o->m_ID = id;
    o->m_ClassID = cid;
    o->m_Name.assign(name);
    // DestroyObjects skips objects carrying this flag, so one adopted with it set could not be
    // destroyed.
    o->m_Flags = flags & ~CK_OBJECT_TOBEDELETED;
    m_Objects.push_back(std::move(object));
    m_Live.insert(o);
    // The class id is the index, so the table grows to reach it: class 5 with 3 entries makes 6,
    // the new ones empty.
    if (std::size_t(cid) >= m_ByClass.size())
        m_ByClass.resize(std::size_t(cid) + 1);
    m_ByClass[std::size_t(cid)].push_back(id);
    IndexName(o);
    ++m_LiveCount;
    return id;
}

// Unnamed objects stay out of the index, so a search for the empty name finds nothing. A rename
// can bring an older object to a name: id 5 joining 3 and 9 goes between them.
void CKContext::IndexName(CKObject *object) {
    if (object->m_Name.empty())
        return;
    auto it = m_ByName.find(std::string_view(object->m_Name));
    if (it == m_ByName.end())
        it = m_ByName.emplace(object->m_Name, std::vector<CK_ID>{}).first;
    // Ids grow with creation, so keeping the list sorted keeps creation order.
    auto &ids = it->second;
    ids.insert(std::lower_bound(ids.begin(), ids.end(), object->m_ID), object->m_ID);
}

// The name is a parameter because after a rename the object no longer holds the one it was indexed
// under. A name whose last id goes loses its entry.
void CKContext::UnindexName(CKObject *object, std::string_view name) {
    if (name.empty())
        return;
    auto it = m_ByName.find(name);
    if (it == m_ByName.end())
        return;
    auto &ids = it->second;
    auto pos = std::lower_bound(ids.begin(), ids.end(), object->m_ID);
    if (pos != ids.end() && *pos == object->m_ID)
        ids.erase(pos);
    if (ids.empty())
        m_ByName.erase(it);
}

// To be called after m_Name has changed, with the previous name passed in. An object that this
// context does not hold under its id is ignored.
void CKContext::OnObjectRenamed(CKObject *object, std::string_view oldName) {
    if (!object || GetObject(object->m_ID) != object)
        return;
    UnindexName(object, oldName);
    IndexName(object);
}

// Pass the last result as previous to walk through objects that share a name. The search resumes
// after its id: with ids 3, 7 and 9, previous 7 goes on at 9. Previous need not have this name
// itself, but it is read, so it must still exist.
CKObject *CKContext::FindByName(std::string_view name, CK_CLASSID cid, int mode, CKObject *previous) const {
    auto it = m_ByName.find(name);
    if (it == m_ByName.end())
        return nullptr;
    const auto &ids = it->second;
    auto pos = ids.begin();
    if (previous)
        pos = std::upper_bound(ids.begin(), ids.end(), previous->m_ID);
    for (; pos != ids.end(); ++pos) {
        // The slot is used without a null test, which relies on DestroyObjects removing the id
        // from the name index before it empties the slot.
        CKObject *o = m_Objects[*pos].get();
        if (mode == kAnyClass || (mode == kExactClass && o->m_ClassID == cid) ||
            (mode == kDerivedClass && CKIsChildClassOf(o->m_ClassID, cid)))
            return o;
    }
    return nullptr;
}

CKObject *CKContext::GetObjectByName(std::string_view name, CKObject *previous) const {
    return FindByName(name, 0, kAnyClass, previous);
}

CKObject *CKContext::GetObjectByNameAndClass(std::string_view name, CK_CLASSID cid,
                                             CKObject *previous) const {
    return FindByName(name, cid, kExactClass, previous);
}

CKObject *CKContext::GetObjectByNameAndParentClass(std::string_view name, CK_CLASSID cid,
                                                   CKObject *previous) const {
    return FindByName(name, cid, kDerivedClass, previous);
}

// The result is the live list, not a copy. Creating or destroying objects changes it and may move
// it, so copy it before doing either while iterating.
const std::vector<CK_ID> &CKContext::GetObjectsListByClassID(CK_CLASSID cid) const {
    if (cid <= 0 || std::size_t(cid) >= m_ByClass.size())
        return kNoIds;
    return m_ByClass[std::size_t(cid)];
}

int CKContext::GetObjectsCountByClassID(CK_CLASSID cid) const {
    return int(GetObjectsListByClassID(cid).size());
}

std::vector<CKObject *> CKContext::GetObjectListByType(CK_CLASSID cid, bool derived) const {
    std::vector<CKObject *> list;
    if (!derived) {
        for (CK_ID id : GetObjectsListByClassID(cid))
            list.push_back(m_Objects[id].get());
        return list;
    }
    for (CK_CLASSID c : CKGetClassIds())
        if (CKIsChildClassOf(c, cid))
            for (CK_ID id : GetObjectsListByClassID(c))
                list.push_back(m_Objects[id].get());
    // Ids were gathered class by class; sorting restores creation order. Lists 1, 4 and 2 become
    // 1, 2, 4.
    std::sort(list.begin(), list.end(), [](CKObject *a, CKObject *b) { return a->m_ID < b->m_ID; });
    return list;
}

CKERROR CKContext::DestroyObject(CKObject *object) {
    // The pointer may be one the caller kept after the object was destroyed
    // (by ClearAll, say): it is looked up before it is read.
    if (!object || !m_Live.contains(object) || GetObject(object->m_ID) != object)
        return CKERR_INVALIDPARAMETER;
    // The span below points at this local, which lives until the call returns.
    CK_ID id = object->m_ID;
    return DestroyObjects(std::span<const CK_ID>(&id, 1));
}

CKERROR CKContext::DestroyObject(CK_ID id) {
    if (!GetObject(id))
        return CKERR_INVALIDPARAMETER;
    return DestroyObjects(std::span<const CK_ID>(&id, 1));
}

CKERROR CKContext::DestroyObjects(std::span<const CK_ID> ids) {
    // First every object of the batch hears it is going (and may destroy what
    // it owns, which re-enters here), then they leave the indexes. Memory is
    // released only when no frame is running, so a behaviour may destroy its
    // own owner, or itself, safely.
    std::vector<CKObject *> batch;
    for (CK_ID id : ids) {
        CKObject *o = GetObject(id);
        if (!o || o->IsToBeDeleted())
            continue;
        // Marking at once makes a repeated id count once, and stops a nested call from PreDelete
        // from taking an object that is already on its way out.
        o->m_Flags |= CK_OBJECT_TOBEDELETED;
        batch.push_back(o);
    }
    // An empty request succeeds; one in which no id could be destroyed fails. When at least one
    // can be, the rest are skipped and the call succeeds.
    if (batch.empty())
        return ids.empty() ? CK_OK : CKERR_INVALIDPARAMETER;
    // Holds back the release while batch pointers are in use. A nested call raises the count from
    // 1 to 2 and back to 1, so it frees nothing; the outermost call brings it to 0 and frees
    // everything parked.
    ++m_Busy;
    for (CKObject *o : batch)
        o->PreDelete();
    // Managers are told while the objects still fill their slots and stand in the indexes, so they
    // can still look them up.
    for (CKObject *o : batch)
        for (auto &m : m_Managers)
            m->OnObjectDestroyed(o);
    for (CKObject *o : batch) {
        const CK_ID id = o->m_ID;
        UnindexName(o, o->m_Name);
        auto &list = m_ByClass[std::size_t(o->m_ClassID)];
        list.erase(std::find(list.begin(), list.end(), id));
        if (m_CurrentLevel == id)
            m_CurrentLevel = 0;
        m_Live.erase(o);
        // Ownership moves to m_Deleted and the slot becomes null: the id stops resolving now,
        // though the memory may last until the frame ends.
        m_Deleted.push_back(std::move(m_Objects[id]));
        --m_LiveCount;
        ++m_Destructions;
    }
    --m_Busy;
    if (m_Processing == 0 && m_Busy == 0)
        ReleaseDeleted();
    return CK_OK;
}

// Drops one hold on m_Busy and frees the parked objects if that was the last and no frame is
// running. Each call needs its own earlier hold, or it ends one that DestroyObjects relies on.
void CKContext::ReleaseDeletedObjects() {
    if (m_Busy > 0)
        --m_Busy;
    if (m_Processing == 0 && m_Busy == 0)
        ReleaseDeleted();
}

void CKContext::ReleaseDeleted() {
    // Destructors may not destroy further objects (PreDelete is the place for
    // that), so a plain swap-and-clear is enough.
    std::vector<std::unique_ptr<CKObject>> dead;
    // Emptying the member first means the destructors run while m_Deleted is already a valid,
    // empty list.
    dead.swap(m_Deleted);
    dead.clear();
}

// ---- Managers -------------------------------------------------------------------

CKBaseManager *CKContext::GetManagerByGuid(CKGUID guid) const {
    auto it = m_ManagersByGuid.find(guid);
    return it == m_ManagersByGuid.end() ? nullptr : it->second;
}

// Names need not be unique, unlike guids: the manager registered first wins.
CKBaseManager *CKContext::GetManagerByName(std::string_view name) const {
    for (const auto &m : m_Managers)
        if (name == m->GetName())
            return m.get();
    return nullptr;
}

CKBaseManager *CKContext::GetManager(int index) const {
    return index >= 0 && std::size_t(index) < m_Managers.size() ? m_Managers[std::size_t(index)].get()
                                                                : nullptr;
}

// Takes ownership even on failure, so a second manager with a known guid is destroyed here and the
// first stays. Do not call this from a manager callback that is run by a loop over m_Managers: the
// push_back may invalidate that loop.
CKERROR CKContext::RegisterNewManager(std::unique_ptr<CKBaseManager> manager) {
    if (!manager)
        return CKERR_INVALIDPARAMETER;
    if (m_ManagersByGuid.count(manager->GetGuid()))
        return CKERR_ALREADYPRESENT;
    m_ManagersByGuid[manager->GetGuid()] = manager.get();
    m_Managers.push_back(std::move(manager));
    return CK_OK;
}

CKAttributeManager *CKContext::GetAttributeManager() const {
    return m_AttributeManager;
}
CKBehaviorManager *CKContext::GetBehaviorManager() const {
    return m_BehaviorManager;
}
CKInputManager *CKContext::GetInputManager() const {
    return m_InputManager;
}
CKMessageManager *CKContext::GetMessageManager() const {
    return m_MessageManager;
}
// Unlike the other managers, this one is not owned by the context.
CKPluginManager *CKContext::GetPluginManager() const {
    return CKGetPluginManager();
}
CKTimeManager *CKContext::GetTimeManager() const {
    return m_TimeManager;
}
CKVariableManager *CKContext::GetVariableManager() const {
    return m_VariableManager;
}

// ---- Play state -------------------------------------------------------------

CKERROR CKContext::Play() {
    if (m_Playing)
        return CK_OK;
    // The state changes before the managers hear of it, so a nested Play returns at once.
    m_Playing = true;
    m_Reseted = false;
    for (auto &m : m_Managers)
        m->OnCKPlay();
    return CK_OK;
}

CKERROR CKContext::Pause() {
    if (!m_Playing)
        return CK_OK;
    // m_Reseted is left alone, which keeps a paused context distinct from a reset one.
    m_Playing = false;
    for (auto &m : m_Managers)
        m->OnCKPause();
    return CK_OK;
}

// Runs in full even when not playing, so managers hear of every reset. Objects that are not
// dynamic are kept.
CKERROR CKContext::Reset() {
    m_Playing = false;
    for (auto &m : m_Managers)
        m->OnCKReset();
    // What was made while playing (loaded or created as dynamic) is not part
    // of the initial state: it goes once everyone has heard of the reset, so
    // holders that only forget such objects on reset may rely on it.
    std::vector<CK_ID> dynamic;
    // Ids are gathered first because destroying may change the object table; slots emptied earlier
    // are null and are skipped.
    for (CK_ID id = 1; id < m_Objects.size(); ++id)
        if (m_Objects[id] && m_Objects[id]->IsDynamic())
            dynamic.push_back(id);
    DestroyObjects(dynamic);
    m_Reseted = true;
    return CK_OK;
}

// Destroys everything as one batch, so each object is marked before the first PreDelete runs. The
// emptied slots stay, so ids given afterwards continue from the old ones.
CKERROR CKContext::ClearAll() {
    for (auto &m : m_Managers)
        m->PreClearAll();
    std::vector<CK_ID> all;
    for (CK_ID id = 1; id < m_Objects.size(); ++id)
        if (m_Objects[id])
            all.push_back(id);
    DestroyObjects(all);
    m_CurrentLevel = 0;
    m_Playing = false;
    m_Reseted = true;
    for (auto &m : m_Managers)
        m->PostClearAll();
    return CK_OK;
}

// Runs one frame: PreProcess on the managers, then the behaviours, then PostProcess. The playing
// state is tested only at the start, so a Pause made during the frame lets it finish.
CKERROR CKContext::Process() {
    if (!m_Playing)
        return CK_OK;
    // While this count is above zero, destroyed objects stay in memory, so code running in the
    // frame can return through an object it has just destroyed.
    ++m_Processing;
    for (auto &m : m_Managers)
        m->PreProcess();
    // The delta time is read after the PreProcess calls, so a value set there counts in this same
    // frame.
    m_BehaviorManager->Execute(m_TimeManager->GetLastDeltaTime());
    for (auto &m : m_Managers)
        m->PostProcess();
    --m_Processing;
    if (m_Processing == 0 && m_Busy == 0)
        ReleaseDeleted();
    return CK_OK;
}

// ---- Console ----------------------------------------------------------------

void CKContext::OutputToConsole(CKSTRING text, bool beep) {
    // Null text gives an empty line. The stored line has no line break; one is added only for the
    // debugger.
    std::string line = text ? text : "";
    os::OutputDebugString(line + "\n");
    m_Console.push_back(std::move(line));
    // A beep is only counted here, not sounded.
    if (beep)
        ++m_Beeps;
}

// Formatted text is cut at 1023 characters, as the last byte of the buffer holds the terminator;
// longer text must go through OutputToConsole.
void CKContext::OutputToConsoleEx(CKSTRING format, ...) {
    // A null format writes an empty line.
    char buffer[1024] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
    }
    OutputToConsole(buffer, false);
}

// Hands over the lines collected since the last call and leaves the console empty, so each line is
// delivered once. Until it is called the lines pile up.
std::vector<std::string> CKContext::TakeConsoleLines() {
    std::vector<std::string> lines;
    lines.swap(m_Console);
    return lines;
}
