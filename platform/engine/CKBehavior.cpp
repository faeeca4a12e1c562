/*
 * Runs behaviours, each either a block with a function or a graph of sub-behaviours joined by
 * links. A graph's inputs fire links to its subs, whose active outputs fire further links, in
 * repeated passes until nothing is due or the pass limit is reached; the result tells the parent
 * whether to run it again next frame. Links are stored in the graph, while each source input or
 * output keeps their positions in m_Links, so changes to m_Links must rebuild those lists.
 * Parameters are context objects held by id, with their pointers taken into one array that must be
 * forgotten whenever a parameter list changes.
 */
#include "engine/CKBehavior.h"

#include "engine/CKBeObject.h"
#include "engine/CKBehaviorManager.h"
#include "engine/CKClass.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"
#include "engine/CKPluginManager.h"

#include <algorithm>

namespace {
// Passes over a graph within one frame for behaviours activated by links with
// no delay; what is still active after them runs next frame.
constexpr int kMaxPasses = 32;
} // namespace

// Builds the inputs, outputs and parameters that the prototype describes, in its order, so that
// indexes used by its function match those here.
CKERROR CKBehavior::InitFromPrototype(CKBehaviorPrototype *proto) {
    if (!proto)
        return CKERR_INVALIDPARAMETER;
    // A second set-up would append to the existing lists and shift the indexes, so only an empty
    // behaviour is accepted.
    if (!m_Inputs.empty() || !m_Outputs.empty() || !m_InParams.empty() || !m_OutParams.empty() ||
        !m_Locals.empty())
        return CKERR_INVALIDOPERATION;
    m_ProtoGuid = proto->GetGuid();
    if (Name().empty())
        SetName(proto->GetName());
    for (const auto &n : proto->GetInputs())
        AddInput(n.c_str());
    for (const auto &n : proto->GetOutputs())
        AddOutput(n.c_str());
    // Only the active and script bits of the old flags survive; everything else comes from the
    // prototype.
    m_Flags = (m_Flags & (CKBEHAVIOR_ACTIVE | CKBEHAVIOR_SCRIPT)) | proto->GetBehaviorFlags() |
              CKBEHAVIOR_USEFUNCTION;
    // The target parameter is kept apart from m_InParams, so that input parameter 0 is still the
    // prototype's first one.
    if (IsTargetable()) {
        CKParameter *t = static_cast<CKParameter *>(m_Context->CreateObject(CKCID_PARAMETERIN, "Target"));
        t->SetGUID(CKPGUID_OBJECT);
        m_TargetParam = t->GetID();
    }
    for (const auto &d : proto->GetInParameters())
        MakeParameter(m_InParams, CKCID_PARAMETERIN, d.name, d.type,
                      d.hasDefault ? &d.defaultValue : nullptr);
    for (const auto &d : proto->GetOutParameters())
        MakeParameter(m_OutParams, CKCID_PARAMETEROUT, d.name, d.type,
                      d.hasDefault ? &d.defaultValue : nullptr);
    const auto &locals = proto->GetLocalParameters();
    // m_LocalIsSetting runs parallel to m_Locals: entry i tells whether local i is a setting.
    for (std::size_t i = 0; i < locals.size(); ++i) {
        MakeParameter(m_Locals, CKCID_PARAMETERLOCAL, locals[i].name, locals[i].type,
                      locals[i].hasDefault ? &locals[i].defaultValue : nullptr);
        m_LocalIsSetting.push_back(proto->IsSetting(int(i)));
    }
    // Done once all parameters exist, because the shared array is sized by their number.
    GatherParameterValues();
    m_Function = proto->GetFunction();
    m_Callback = proto->GetBehaviorCallbackFct();
    m_CallbackMask = proto->GetBehaviorCallbackMask();
    m_CallbackArg = proto->GetBehaviorCallbackArg();
    return CK_OK;
}

CKERROR CKBehavior::InitFromGuid(CKGUID guid) {
    CKObjectDeclaration *decl = CKGetPluginManager()->GetDeclarationByGuid(guid);
    if (!decl)
        return CKERR_NOTFOUND;
    CKBehaviorPrototype *proto = decl->GetProto();
    if (!proto)
        return CKERR_INVALIDOPERATION;
    CKERROR r = InitFromPrototype(proto);
    // The version is taken from the declaration only when the set-up succeeded.
    if (r == CK_OK)
        m_Version = decl->GetVersion();
    return r;
}

// Appends a parameter owned by this behaviour and returns its index in the list, or -1 when it
// cannot be created. A default that does not fit is reported on the console, but the parameter is
// kept.
int CKBehavior::MakeParameter(std::vector<CK_ID> &list, CK_CLASSID cid, const std::string &name, CKGUID type,
                              const std::string *defaultValue) {
    CKParameter *p = static_cast<CKParameter *>(m_Context->CreateObject(cid, name));
    if (!p)
        return -1;
    p->SetGUID(type);
    p->SetOwner(this);
    if (defaultValue && !p->SetStringValue(*defaultValue))
        m_Context->OutputToConsoleEx("%s: default \"%s\" of \"%s\" does not fit its type", GetName(),
                                     defaultValue->c_str(), name.c_str());
    list.push_back(p->GetID());
    // The taken pointers are laid out by the sizes of the three lists, so one more entry makes the
    // layout stale.
    ForgetParameterObjects();
    return int(list.size()) - 1;
}

// ---- Inputs and outputs ------------------------------------------------------------

void CKBehavior::ActivateInput(int index, bool active) {
    if (index >= 0 && std::size_t(index) < m_Inputs.size())
        m_Inputs[std::size_t(index)].active = active;
}

bool CKBehavior::IsOutputActive(int index) const {
    return index >= 0 && std::size_t(index) < m_Outputs.size() && m_Outputs[std::size_t(index)].active;
}

void CKBehavior::ActivateOutput(int index, bool active) {
    if (index >= 0 && std::size_t(index) < m_Outputs.size())
        m_Outputs[std::size_t(index)].active = active;
}

CKSTRING CKBehavior::GetInputName(int index) const {
    return index >= 0 && std::size_t(index) < m_Inputs.size() ? m_Inputs[std::size_t(index)].name.c_str()
                                                              : "";
}

CKSTRING CKBehavior::GetOutputName(int index) const {
    return index >= 0 && std::size_t(index) < m_Outputs.size() ? m_Outputs[std::size_t(index)].name.c_str()
                                                               : "";
}

int CKBehavior::AddInput(CKSTRING name) {
    m_Inputs.push_back(IO{name ? name : "", false, {}});
    return int(m_Inputs.size()) - 1;
}

int CKBehavior::AddOutput(CKSTRING name) {
    m_Outputs.push_back(IO{name ? name : "", false, {}});
    return int(m_Outputs.size()) - 1;
}

bool CKBehavior::SetInputName(int index, CKSTRING name) {
    if (index < 0 || std::size_t(index) >= m_Inputs.size())
        return false;
    m_Inputs[std::size_t(index)].name = name ? name : "";
    return true;
}

bool CKBehavior::SetOutputName(int index, CKSTRING name) {
    if (index < 0 || std::size_t(index) >= m_Outputs.size())
        return false;
    m_Outputs[std::size_t(index)].name = name ? name : "";
    return true;
}

// Called after input or output number index has gone from a behaviour: links on it are dropped and
// those on higher numbers move down by one. With arriving true the receiving end of links is
// meant. After input 1 is deleted, a link to input 1 disappears, one to input 3 now leads to input
// 2, and one to input 0 stays.
void CKBehavior::DropLinks(CK_ID behavior, int index, bool arriving) {
    const auto reaches = [&](const Link &l) { return (arriving ? l.to : l.from) == behavior; };
    const auto before = m_Links.size();
    std::erase_if(m_Links,
                  [&](const Link &l) { return reaches(l) && (arriving ? l.toIndex : l.fromIndex) == index; });
    bool moved = false;
    for (Link &l : m_Links)
        if (int &at = arriving ? l.toIndex : l.fromIndex; reaches(l) && at > index) {
            --at;
            moved = true;
        }
    // Lists hold positions in m_Links, which shift on removal, and they are filed by source index,
    // which may just have changed.
    if (moved || m_Links.size() != before)
        RebuildLinkLists();
}

// Links can start only at this graph's inputs or at its subs' outputs, so just those lists are
// cleared. The lists of its own outputs belong to the parent's graph and are left alone.
void CKBehavior::RebuildLinkLists() {
    for (IO &io : m_Inputs)
        io.links.clear();
    for (CK_ID s : m_Subs)
        if (auto *b = static_cast<CKBehavior *>(m_Context->GetObject(s)))
            for (IO &io : b->m_Outputs)
                io.links.clear();
    // Counted afresh because a removed link may have been waiting with its delay still running.
    m_PendingDelayed = 0;
    for (std::size_t i = 0; i < m_Links.size(); ++i) {
        Link &l = m_Links[i];
        if (l.remaining > 0)
            ++m_PendingDelayed;
        if (l.from == GetID())
            m_Inputs[std::size_t(l.fromIndex)].links.push_back(int(i));
        else if (auto *b = static_cast<CKBehavior *>(m_Context->GetObject(l.from)))
            b->m_Outputs[std::size_t(l.fromIndex)].links.push_back(int(i));
    }
}

bool CKBehavior::DeleteInput(int index) {
    if (index < 0 || std::size_t(index) >= m_Inputs.size())
        return false;
    // The entry goes first, so that the renumbered links fit the shorter list when the lists are
    // rebuilt. An input belongs to two graphs: the parent's links arrive at it and this graph's
    // links leave from it.
    m_Inputs.erase(m_Inputs.begin() + index);
    if (auto *parent = GetParent())
        parent->DropLinks(GetID(), index, true);
    DropLinks(GetID(), index, false); // a graph's own input leads into it
    return true;
}

bool CKBehavior::DeleteOutput(int index) {
    if (index < 0 || std::size_t(index) >= m_Outputs.size())
        return false;
    // As for inputs but with the directions swapped: the parent's links leave from this output,
    // and links inside this graph arrive at it.
    m_Outputs.erase(m_Outputs.begin() + index);
    if (auto *parent = GetParent())
        parent->DropLinks(GetID(), index, false);
    DropLinks(GetID(), index, true); // a graph's own output is reached from inside
    return true;
}

// ---- Parameters -------------------------------------------------------------------

// Every parameter lookup but the frame reads the header answers comes here:
// kept inline in this file.
inline CKParameter *CKBehavior::Param(const std::vector<CK_ID> &list, int index) const {
    // The pointers hold only for the destruction count they were taken at; once it differs they
    // are taken again, as one of them may point to a destroyed object.
    if (m_ParamObjectsAt != m_Context->GetDestructionCount())
        TakeParameterObjects();
    // The list is recognised by its address, so it must be one of the three members. Locals come
    // first, then inputs, then outputs: with 2 locals, 3 inputs and 1 output the ranges start at
    // 0, 2 and 5 and end at 6, so input 1 is slot 3 and input 3 is out of range.
    const std::uint32_t first = &list == &m_Locals ? 0 : &list == &m_InParams ? m_InParamsAt : m_OutParamsAt;
    const std::uint32_t last = &list == &m_Locals     ? m_InParamsAt
                               : &list == &m_InParams ? m_OutParamsAt
                                                      : m_ParamsEnd;
    if (index < 0 || std::uint32_t(index) >= last - first)
        return nullptr;
    // A parameter not yet in the context when the objects were taken (a
    // composition being read) is looked up until it is.
    CKParameter *p = m_ParamObjects[first + std::uint32_t(index)];
    return p ? p : static_cast<CKParameter *>(m_Context->GetObject(list[std::size_t(index)]));
}

// Refills the pointer array in the order that Param expects. A missing object leaves a null slot,
// which keeps the later indexes right.
void CKBehavior::TakeParameterObjects() const {
    m_ParamObjects.clear();
    for (const auto *list : {&m_Locals, &m_InParams, &m_OutParams})
        for (CK_ID id : *list)
            m_ParamObjects.push_back(static_cast<CKParameter *>(m_Context->GetObject(id)));
    m_InParamsAt = std::uint32_t(m_Locals.size());
    m_OutParamsAt = m_InParamsAt + std::uint32_t(m_InParams.size());
    m_ParamsEnd = std::uint32_t(m_ParamObjects.size());
    m_ParamObjectsAt = m_Context->GetDestructionCount();
    // m_HeldValues is set only if each parameter exists and its value lies in m_Values at its own
    // slot. A single one elsewhere, such as a parameter added after the gathering, leaves it null.
    m_HeldValues = nullptr;
    for (std::uint32_t i = 0; i < m_ParamsEnd; ++i)
        if (!m_Values || !m_ParamObjects[i] || &m_ParamObjects[i]->Value() != &m_Values[i])
            return;
    m_HeldValues = m_Values.get();
}

// Moves the values into one array in slot order, so that value i belongs to pointer i.
void CKBehavior::GatherParameterValues() {
    TakeParameterObjects();
    if (m_ParamObjects.empty())
        return;
    m_Values = CKMakeParameterValues(m_ParamObjects.size());
    for (std::size_t i = 0; i < m_ParamObjects.size(); ++i)
        if (m_ParamObjects[i])
            m_ParamObjects[i]->MoveValueTo(m_Values, i);
    // The pointers were taken before the values moved, so m_HeldValues was not set for the new
    // array; forgetting them makes the next lookup test again.
    ForgetParameterObjects();
}

CKParameterIn *CKBehavior::GetInputParameter(int index) const {
    return static_cast<CKParameterIn *>(Param(m_InParams, index));
}
CKParameterOut *CKBehavior::GetOutputParameter(int index) const {
    return static_cast<CKParameterOut *>(Param(m_OutParams, index));
}
CKParameterIn *CKBehavior::RemoveInputParameter(int index) {
    // Fetched before the erase, after which the index would mean the next parameter. A bad index
    // is harmless here, as Param answers null for it.
    CKParameterIn *p = GetInputParameter(index);
    if (index < 0 || std::size_t(index) >= m_InParams.size())
        return nullptr;
    m_InParams.erase(m_InParams.begin() + index);
    ForgetParameterObjects();
    // The parameter is not destroyed: it leaves the list that PreDelete destroys, and the caller
    // takes it over.
    if (p)
        p->SetOwner(nullptr);
    return p;
}

CKParameterOut *CKBehavior::RemoveOutputParameter(int index) {
    // The same order as in RemoveInputParameter: look up, erase, forget the pointers, then release
    // the owner.
    CKParameterOut *p = GetOutputParameter(index);
    if (index < 0 || std::size_t(index) >= m_OutParams.size())
        return nullptr;
    m_OutParams.erase(m_OutParams.begin() + index);
    ForgetParameterObjects();
    if (p)
        p->SetOwner(nullptr);
    return p;
}

// Decided by the script at the top of the graph, or by this behaviour when there is none. It must
// be active, and it or its owner must be in the scene.
bool CKBehavior::IsActiveInScene(const CKScene *scene) const {
    const CKBehavior *script = GetOwnerScript();
    if (!script)
        script = this;
    if (!scene || !script->IsActive())
        return false;
    const CKBeObject *owner = script->GetOwner();
    if (scene->IsObjectHere(script) || (owner && scene->IsObjectHere(owner)))
        return true;
    // An owner in the level's own scene counts in the other scenes too; for this only the owner is
    // looked for, not the script.
    const CKLevel *level = m_Context->GetCurrentLevel();
    const CKScene *levelScene = level ? level->GetLevelScene() : nullptr;
    return levelScene && levelScene != scene && owner && levelScene->IsObjectHere(owner);
}

CKParameterLocal *CKBehavior::GetLocalParameter(int index) const {
    return static_cast<CKParameterLocal *>(Param(m_Locals, index));
}

// When several locals share a name, the lowest index wins.
int CKBehavior::GetLocalParameterByName(CKSTRING name) const {
    if (!name)
        return -1;
    for (std::size_t i = 0; i < m_Locals.size(); ++i)
        if (CKParameter *p = Param(m_Locals, int(i)); p && p->Name() == name)
            return int(i);
    return -1;
}

bool CKBehavior::IsLocalParameterSetting(int index) const {
    return index >= 0 && std::size_t(index) < m_LocalIsSetting.size() && m_LocalIsSetting[std::size_t(index)];
}

CKERROR CKBehavior::ReadValue(const std::vector<CK_ID> &list, int index, void *buffer) const {
    const CKParameter *p = Param(list, index);
    if (!p)
        return CKERR_INVALIDPARAMETER;
    // GetValue is called only when ReadOwnValue could not deliver the value.
    return p->ReadOwnValue(buffer) ? CK_OK : p->GetValue(buffer);
}

// This and the accessors below treat a bad index and a missing parameter alike: reads give null,
// writes give CKERR_INVALIDPARAMETER.
const void *CKBehavior::GetInputParameterReadDataPtr(int index) const {
    CKParameter *p = GetInputParameter(index);
    return p ? p->GetReadDataPtr() : nullptr;
}

CKObject *CKBehavior::GetInputParameterObject(int index) const {
    CKParameter *p = GetInputParameter(index);
    return p ? p->GetValueObject() : nullptr;
}

CKERROR CKBehavior::SetOutputParameterValue(int index, const void *buffer, int size) {
    CKParameter *p = GetOutputParameter(index);
    return p ? p->SetValue(buffer, size) : CKERR_INVALIDPARAMETER;
}

CKERROR CKBehavior::SetOutputParameterObject(int index, CKObject *object) {
    CKParameter *p = GetOutputParameter(index);
    return p ? p->SetValueObject(object) : CKERR_INVALIDPARAMETER;
}

CKObject *CKBehavior::GetOutputParameterObject(int index) const {
    CKParameter *p = GetOutputParameter(index);
    return p ? p->GetValueObject() : nullptr;
}

const void *CKBehavior::GetLocalParameterReadDataPtr(int index) const {
    CKParameter *p = GetLocalParameter(index);
    return p ? p->GetReadDataPtr() : nullptr;
}

void *CKBehavior::GetLocalParameterWriteDataPtr(int index) {
    CKParameter *p = GetLocalParameter(index);
    return p ? p->GetWriteDataPtr() : nullptr;
}

CKERROR CKBehavior::SetLocalParameterValue(int index, const void *buffer, int size) {
    CKParameter *p = GetLocalParameter(index);
    return p ? p->SetValue(buffer, size) : CKERR_INVALIDPARAMETER;
}

CKObject *CKBehavior::GetLocalParameterObject(int index) const {
    CKParameter *p = GetLocalParameter(index);
    return p ? p->GetValueObject() : nullptr;
}

CKERROR CKBehavior::SetLocalParameterObject(int index, CKObject *object) {
    CKParameter *p = GetLocalParameter(index);
    return p ? p->SetValueObject(object) : CKERR_INVALIDPARAMETER;
}

int CKBehavior::CreateInputParameter(CKSTRING name, CKGUID type) {
    return MakeParameter(m_InParams, CKCID_PARAMETERIN, name ? name : "", type, nullptr);
}

int CKBehavior::CreateOutputParameter(CKSTRING name, CKGUID type) {
    return MakeParameter(m_OutParams, CKCID_PARAMETEROUT, name ? name : "", type, nullptr);
}

int CKBehavior::CreateLocalParameter(CKSTRING name, CKGUID type, bool setting) {
    int i = MakeParameter(m_Locals, CKCID_PARAMETERLOCAL, name ? name : "", type, nullptr);
    // Only a created local gets an entry, otherwise the setting flags would shift against
    // m_Locals.
    if (i >= 0)
        m_LocalIsSetting.push_back(setting);
    return i;
}

// ---- Owner and target -----------------------------------------------------------

CKBeObject *CKBehavior::GetOwner() const {
    // The owner is held by id, and the cast gives null if that id belongs to an object of another
    // class.
    return CKCast<CKBeObject>(m_Context->GetObject(m_Owner), CKCID_BEOBJECT);
}

// Passed on through all levels of the graph, so that a block deep inside finds the owner without
// climbing to the script.
void CKBehavior::SetOwner(CKBeObject *owner) {
    m_Owner = owner ? owner->GetID() : 0;
    for (CK_ID id : m_Subs)
        if (auto *sub = static_cast<CKBehavior *>(m_Context->GetObject(id)))
            sub->SetOwner(owner);
}

CKBehavior *CKBehavior::GetParent() const {
    return CKCast<CKBehavior>(m_Context->GetObject(m_Parent), CKCID_BEHAVIOR);
}

CKBehavior *CKBehavior::GetOwnerScript() const {
    const CKBehavior *b = this;
    // Climbs to the outermost behaviour and returns it only if it is a script; for a script itself
    // that is the script.
    for (CKBehavior *p = GetParent(); p; p = p->GetParent())
        b = p;
    return b->IsScript() ? const_cast<CKBehavior *>(b) : nullptr;
}

CKParameter *CKBehavior::GetTargetParameter() const {
    return static_cast<CKParameter *>(m_Context->GetObject(m_TargetParam));
}

// A target that is not set, or is not a behavioural object, falls back to the owner.
CKBeObject *CKBehavior::GetTarget() const {
    if (IsTargetable())
        if (CKParameter *t = GetTargetParameter())
            if (CKBeObject *o = CKCast<CKBeObject>(t->GetValueObject(), CKCID_BEOBJECT))
                return o;
    return GetOwner();
}

CKERROR CKBehavior::SetTarget(CKBeObject *target) {
    CKParameter *t = GetTargetParameter();
    return t ? t->SetValueObject(target) : CKERR_INVALIDOPERATION;
}

// Inside a graph the parent is only marked, so its run order does not change under a running pass.
// An active script has the manager sort at once; for an inactive one just the number is stored.
void CKBehavior::SetPriority(int priority) {
    if (priority == m_Priority)
        return;
    m_Priority = priority;
    if (CKBehavior *parent = GetParent())
        parent->m_OrderDirty = true;
    else if (IsScript() && IsActive())
        if (CKBehaviorManager *bm = m_Context->GetBehaviorManager())
            bm->SortScripts();
}

CKERROR CKBehavior::CallCallbackFunction(CKDWORD message) {
    // A message without its bit in the mask is not delivered and counts as success.
    if (!m_Callback || !(m_CallbackMask & CKCallbackBit(message)))
        return CK_OK;
    CKBehaviorContext bc;
    bc.Context = m_Context;
    bc.Behavior = this;
    bc.CallbackMessage = message;
    bc.CallbackArg = m_CallbackArg;
    bc.CurrentLevel = m_Context->GetCurrentLevel();
    bc.CurrentScene = bc.CurrentLevel ? bc.CurrentLevel->GetCurrentScene() : nullptr;
    // A callback may destroy objects, its own behaviour and the context's
    // whole content included (ClearAll): they are freed once it has returned.
    CKContext *context = m_Context;
    context->HoldDeletedObjects();
    const CKERROR result = m_Callback(bc);
    // The release may free this behaviour, so nothing of it is read afterwards; the result is in a
    // local variable.
    context->ReleaseDeletedObjects();
    return result;
}

// Delivers the message to this behaviour first and then to those inside, level by level downwards.
// The hold taken here keeps this behaviour readable after its own callback returns, even if that
// callback destroyed it.
void CKBehavior::NotifyAll(CKDWORD message) {
    CKContext *context = m_Context;
    context->HoldDeletedObjects();
    CallCallbackFunction(message);
    // Sub-behaviours are looked up by id: a callback may have destroyed them.
    const bool gone = IsToBeDeleted();
    // The size is read at each step because a callback may add or remove sub-behaviours. Nothing
    // is passed on if the first callback destroyed this behaviour.
    for (std::size_t i = 0; !gone && i < m_Subs.size(); ++i)
        if (auto *sub = static_cast<CKBehavior *>(m_Context->GetObject(m_Subs[i])))
            sub->NotifyAll(message);
    context->ReleaseDeletedObjects();
}

// ---- Graphs -------------------------------------------------------------------

CKERROR CKBehavior::AddSubBehavior(CKBehavior *sub) {
    // A behaviour can sit in one graph only, and a script in none.
    if (!sub || sub == this || sub->m_Parent != 0 || sub->IsScript())
        return CKERR_INVALIDPARAMETER;
    // Keeps graphs free of cycles: if A holds B and B holds C, adding A to C climbs C, B, A and is
    // refused. Without this, the recursive walks over subs would not end.
    for (const CKBehavior *p = this; p; p = p->GetParent())
        if (p == sub)
            return CKERR_INVALIDPARAMETER;
    sub->m_Parent = GetID();
    sub->SetOwner(GetOwner());
    m_Subs.push_back(sub->GetID());
    m_OrderDirty = true;
    return CK_OK;
}

// Takes the behaviour out of the graph without destroying it; null means that it was not in this
// graph.
CKBehavior *CKBehavior::RemoveSubBehavior(CKBehavior *sub) {
    if (!sub || sub->m_Parent != GetID())
        return nullptr;
    const CK_ID id = sub->GetID();
    m_Subs.erase(std::remove(m_Subs.begin(), m_Subs.end(), id), m_Subs.end());
    // Links touching it go; the per-IO link lists are rebuilt.
    std::erase_if(m_Links, [id](const Link &l) { return l.from == id || l.to == id; });
    // Must be done here, since RebuildLinkLists visits only behaviours still in m_Subs.
    for (IO &io : sub->m_Outputs)
        io.links.clear();
    RebuildLinkLists();
    sub->m_Parent = 0;
    m_OrderDirty = true;
    return sub;
}

CKBehavior *CKBehavior::GetSubBehavior(int index) const {
    if (index < 0 || std::size_t(index) >= m_Subs.size())
        return nullptr;
    return static_cast<CKBehavior *>(m_Context->GetObject(m_Subs[std::size_t(index)]));
}

// A link starts at an input of this graph or at an output of a sub, and ends at an output of this
// graph or at an input of a sub. Both indexes are tested here because Arrive and RebuildLinkLists
// use them unchecked. The delay counts runs of the graph, with 0 meaning within the same run.
CKERROR CKBehavior::AddLink(CKBehavior *from, int fromIndex, CKBehavior *to, int toIndex, int delay) {
    if (!from || !to || delay < 0)
        return CKERR_INVALIDPARAMETER;
    IO *source = nullptr;
    if (from == this)
        source = fromIndex >= 0 && std::size_t(fromIndex) < m_Inputs.size()
                     ? &m_Inputs[std::size_t(fromIndex)]
                     : nullptr;
    else if (from->m_Parent == GetID())
        source = fromIndex >= 0 && std::size_t(fromIndex) < from->m_Outputs.size()
                     ? &from->m_Outputs[std::size_t(fromIndex)]
                     : nullptr;
    bool targetOk =
        (to == this && toIndex >= 0 && std::size_t(toIndex) < m_Outputs.size()) ||
        (to != this && to->m_Parent == GetID() && toIndex >= 0 && std::size_t(toIndex) < to->m_Inputs.size());
    if (!source || !targetOk)
        return CKERR_INVALIDPARAMETER;
    m_Links.push_back(Link{from->GetID(), fromIndex, to->GetID(), toIndex, delay, 0});
    // Appending leaves earlier positions as they are, so noting the new one is enough and no
    // rebuild is needed.
    source->links.push_back(int(m_Links.size()) - 1);
    return CK_OK;
}

// ---- Running -------------------------------------------------------------------

void CKBehavior::Activate(bool active, bool reset) {
    const bool was = IsActive();
    // The reset has to come before the start input is set, or it would clear it again.
    if (reset)
        ResetState();
    if (active) {
        m_Flags |= CKBEHAVIOR_ACTIVE;
        // Input 0 starts a script. It is set even when the script was already active, so
        // activating it again triggers the start once more.
        if (IsScript() && !m_Inputs.empty())
            m_Inputs[0].active = true;
    } else {
        m_Flags &= ~CKBEHAVIOR_ACTIVE;
    }
    // The manager and the callbacks hear only of real changes, and only for scripts; the manager
    // is told first.
    if (IsScript() && was != active) {
        if (CKBehaviorManager *bm = m_Context->GetBehaviorManager())
            bm->OnScriptActivation(this, active);
        NotifyAll(active ? CKM_BEHAVIORACTIVATESCRIPT : CKM_BEHAVIORDEACTIVATESCRIPT);
    }
}

void CKBehavior::ResetState() {
    for (IO &io : m_Inputs)
        io.active = false;
    for (IO &io : m_Outputs)
        io.active = false;
    for (Link &l : m_Links)
        l.remaining = 0;
    // Must equal the number of links with time remaining, which were all set to 0 above.
    m_PendingDelayed = 0;
    m_RunNextFrame = false;
    m_Triggered = false;
    // Subs are reset too, at every level. Active flags and parameter values are left as they are.
    for (CK_ID id : m_Subs)
        if (auto *sub = static_cast<CKBehavior *>(m_Context->GetObject(id)))
            sub->ResetState();
}

int CKBehavior::Execute(float deltaTime) {
    // A function takes precedence: a behaviour that has one does not run its graph.
    if (m_Function) {
        CKBehaviorContext bc;
        bc.Context = m_Context;
        bc.Behavior = this;
        bc.DeltaTime = deltaTime;
        bc.CurrentLevel = m_Context->GetCurrentLevel();
        bc.CurrentScene = bc.CurrentLevel ? bc.CurrentLevel->GetCurrentScene() : nullptr;
        return m_Function(bc);
    }
    if (!m_Subs.empty() || !m_Links.empty())
        return ExecuteGraph(deltaTime);
    return CKBR_OK;
}

void CKBehavior::SortSubs() {
    // Holds plain pointers to the subs that exist now, so each change in m_Subs must set
    // m_OrderDirty. With priorities 0, 5, 0 for A, B, C the order becomes B, A, C.
    m_RunOrder.clear();
    for (CK_ID id : m_Subs)
        if (auto *b = static_cast<CKBehavior *>(m_Context->GetObject(id)))
            m_RunOrder.push_back(b);
    // Higher priority first; equal priorities keep the order they were added in.
    std::stable_sort(m_RunOrder.begin(), m_RunOrder.end(),
                     [](const CKBehavior *a, const CKBehavior *b) { return a->m_Priority > b->m_Priority; });
    m_OrderDirty = false;
}

// Reaching an output of this graph only marks it; the parent fires it on after this graph has
// returned. A sub is also marked as triggered, which makes it due in passes after the first.
void CKBehavior::Arrive(const Link &link) {
    if (link.to == GetID()) {
        m_Outputs[std::size_t(link.toIndex)].active = true;
        return;
    }
    if (auto *target = static_cast<CKBehavior *>(m_Context->GetObject(link.to))) {
        target->m_Inputs[std::size_t(link.toIndex)].active = true;
        target->m_Triggered = true;
    }
}

void CKBehavior::Fire(int linkIndex) {
    Link &l = m_Links[std::size_t(linkIndex)];
    if (l.delay == 0) {
        Arrive(l);
    } else {
        // A link that is already waiting is counted once and starts its delay over: with delay 3
        // and 1 remaining, firing sets it back to 3.
        if (l.remaining == 0)
            ++m_PendingDelayed;
        l.remaining = l.delay;
    }
}

// Counts down delays, passes on the graph's inputs and then runs the subs that are due, as often
// as links trigger them. Asks for another frame while anything is still waiting.
int CKBehavior::ExecuteGraph(float deltaTime) {
    if (m_OrderDirty)
        SortSubs();
    // Delayed activations whose time has come.
    if (m_PendingDelayed > 0)
        for (Link &l : m_Links)
            if (l.remaining > 0 && --l.remaining == 0) {
                // Counting down comes before any firing in this run, so a link with delay 1 fired
                // now arrives at the start of the next run and not in this one.
                --m_PendingDelayed;
                Arrive(l);
            }
    for (IO &in : m_Inputs)
        if (in.active) {
            // Cleared as it is passed on, so one activation fires the links once.
            in.active = false;
            for (int li : in.links)
                Fire(li);
        }
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool ran = false;
        // The size is compared at each step because PreDelete empties m_RunOrder, should a block
        // destroy this graph.
        for (std::size_t i = 0; i < m_RunOrder.size(); ++i) {
            CKBehavior *b = m_RunOrder[i];
            if (b->IsToBeDeleted())
                continue;
            bool due = b->m_Triggered;
            // Requests for the next frame and inputs left active count only in the first pass.
            // Otherwise a block returning CKBR_ACTIVATENEXTFRAME would run again in each of the 32
            // passes of one frame.
            if (pass == 0 && !due) {
                due = b->m_RunNextFrame;
                for (std::size_t k = 0; !due && k < b->m_Inputs.size(); ++k)
                    due = b->m_Inputs[k].active;
            }
            if (!due)
                continue;
            ran = true;
            // Cleared before the run, because a link from the block back to itself may set it
            // again below; that second run then falls in the next pass.
            b->m_Triggered = false;
            const int result = b->Execute(deltaTime);
            // An error code is reported but does not stop the graph, and the block is not run next
            // frame on its account.
            b->m_RunNextFrame = result == CKBR_ACTIVATENEXTFRAME;
            if (result != CKBR_OK && result != CKBR_ACTIVATENEXTFRAME)
                m_Context->OutputToConsoleEx("Behavior \"%s\" returned error 0x%x", b->GetName(),
                                             unsigned(result));
            for (IO &out : b->m_Outputs)
                if (out.active) {
                    // A target later in the order still runs in this pass, an earlier one in the
                    // next: with the order A, B, C, a link from C to A runs A in pass 1.
                    out.active = false;
                    for (int li : out.links)
                        Fire(li);
                }
        }
        if (!ran)
            break;
        if (m_OrderDirty) // a block changed the graph or a priority: next pass in the new order
            SortSubs();
    }
    // Waiting links need the graph to be run again just to count down, even if no sub is active.
    if (m_PendingDelayed > 0)
        return CKBR_ACTIVATENEXTFRAME;
    for (CKBehavior *b : m_RunOrder) {
        // Also carries on loops cut off by the pass limit: with links from A to B and back without
        // delay, one is still triggered after 32 passes and goes on next frame.
        if (b->m_RunNextFrame || b->m_Triggered)
            return CKBR_ACTIVATENEXTFRAME;
        // Inputs of a function block are not cleared by the graph, so one that its function leaves
        // active makes it due again next frame.
        for (const IO &in : b->m_Inputs)
            if (in.active)
                return CKBR_ACTIVATENEXTFRAME;
    }
    return CKBR_OK;
}

void CKBehavior::PreDelete() {
    // Behaviours inside get their own messages as they go with this one.
    CallCallbackFunction(CKM_BEHAVIORDETACH);
    // Both messages go out first, while the owner, the parent and the parameters can still be
    // reached by the callback.
    CallCallbackFunction(CKM_BEHAVIORDELETE);
    // The manager is told directly and not through Activate, so no deactivation message follows
    // the delete message.
    if (IsScript() && IsActive())
        if (CKBehaviorManager *bm = m_Context->GetBehaviorManager())
            bm->OnScriptActivation(this, false);
    // A parent or owner that is itself being deleted drops its lists on its own, so it is not
    // edited here.
    if (CKBehavior *parent = GetParent())
        if (!parent->IsToBeDeleted())
            parent->RemoveSubBehavior(this);
    if (CKBeObject *owner = GetOwner(); owner && IsScript() && !owner->IsToBeDeleted())
        owner->RemoveScript(GetID());
    std::vector<CK_ID> owned;
    owned.insert(owned.end(), m_InParams.begin(), m_InParams.end());
    owned.insert(owned.end(), m_OutParams.begin(), m_OutParams.end());
    owned.insert(owned.end(), m_Locals.begin(), m_Locals.end());
    owned.insert(owned.end(), m_Subs.begin(), m_Subs.end());
    // Added separately because the target parameter is in none of the lists above.
    if (m_TargetParam)
        owned.push_back(m_TargetParam);
    // The run order and the taken parameter pointers refer to the objects about to be destroyed,
    // so they are dropped first.
    m_RunOrder.clear();
    ForgetParameterObjects();
    m_Context->DestroyObjects(owned);
}

CK_REGISTER_CLASS(CKBehavior, CKCID_BEHAVIOR, CKCID_SCENEOBJECT, "Behavior");

// Reading and writing compositions is in CKBehaviorComposition.cpp, with the
// constructor and destructor, which need the type of the file data.
