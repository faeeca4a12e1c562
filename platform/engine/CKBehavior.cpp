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

CKERROR CKBehavior::InitFromPrototype(CKBehaviorPrototype *proto) {
    if (!proto)
        return CKERR_INVALIDPARAMETER;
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
    m_Flags = (m_Flags & (CKBEHAVIOR_ACTIVE | CKBEHAVIOR_SCRIPT)) | proto->GetBehaviorFlags() |
              CKBEHAVIOR_USEFUNCTION;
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
    for (std::size_t i = 0; i < locals.size(); ++i) {
        MakeParameter(m_Locals, CKCID_PARAMETERLOCAL, locals[i].name, locals[i].type,
                      locals[i].hasDefault ? &locals[i].defaultValue : nullptr);
        m_LocalIsSetting.push_back(proto->IsSetting(int(i)));
    }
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
    if (r == CK_OK)
        m_Version = decl->GetVersion();
    return r;
}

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
    return int(list.size()) - 1;
}

// ---- Inputs and outputs ------------------------------------------------------------

bool CKBehavior::IsInputActive(int index) const {
    return index >= 0 && std::size_t(index) < m_Inputs.size() && m_Inputs[std::size_t(index)].active;
}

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

// ---- Parameters -------------------------------------------------------------------

CKParameter *CKBehavior::Param(const std::vector<CK_ID> &list, int index) const {
    if (index < 0 || std::size_t(index) >= list.size())
        return nullptr;
    return static_cast<CKParameter *>(m_Context->GetObject(list[std::size_t(index)]));
}

CKParameterIn *CKBehavior::GetInputParameter(int index) const {
    return static_cast<CKParameterIn *>(Param(m_InParams, index));
}
CKParameterOut *CKBehavior::GetOutputParameter(int index) const {
    return static_cast<CKParameterOut *>(Param(m_OutParams, index));
}
CKParameterIn *CKBehavior::RemoveInputParameter(int index) {
    CKParameterIn *p = GetInputParameter(index);
    if (index < 0 || std::size_t(index) >= m_InParams.size())
        return nullptr;
    m_InParams.erase(m_InParams.begin() + index);
    if (p)
        p->SetOwner(nullptr);
    return p;
}

CKParameterOut *CKBehavior::RemoveOutputParameter(int index) {
    CKParameterOut *p = GetOutputParameter(index);
    if (index < 0 || std::size_t(index) >= m_OutParams.size())
        return nullptr;
    m_OutParams.erase(m_OutParams.begin() + index);
    if (p)
        p->SetOwner(nullptr);
    return p;
}

bool CKBehavior::IsActiveInScene(const CKScene *scene) const {
    const CKBehavior *script = GetOwnerScript();
    if (!script)
        script = this;
    if (!scene || !script->IsActive())
        return false;
    const CKBeObject *owner = script->GetOwner();
    if (scene->IsObjectHere(script) || (owner && scene->IsObjectHere(owner)))
        return true;
    const CKLevel *level = m_Context->GetCurrentLevel();
    const CKScene *levelScene = level ? level->GetLevelScene() : nullptr;
    return levelScene && levelScene != scene && owner && levelScene->IsObjectHere(owner);
}

CKParameterLocal *CKBehavior::GetLocalParameter(int index) const {
    return static_cast<CKParameterLocal *>(Param(m_Locals, index));
}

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

CKERROR CKBehavior::GetInputParameterValue(int index, void *buffer) const {
    CKParameter *p = GetInputParameter(index);
    return p ? p->GetValue(buffer) : CKERR_INVALIDPARAMETER;
}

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

CKERROR CKBehavior::GetOutputParameterValue(int index, void *buffer) const {
    CKParameter *p = GetOutputParameter(index);
    return p ? p->GetValue(buffer) : CKERR_INVALIDPARAMETER;
}

CKERROR CKBehavior::GetLocalParameterValue(int index, void *buffer) const {
    CKParameter *p = GetLocalParameter(index);
    return p ? p->GetValue(buffer) : CKERR_INVALIDPARAMETER;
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
    if (i >= 0)
        m_LocalIsSetting.push_back(setting);
    return i;
}

// ---- Owner and target -----------------------------------------------------------

CKBeObject *CKBehavior::GetOwner() const {
    return CKCast<CKBeObject>(m_Context->GetObject(m_Owner), CKCID_BEOBJECT);
}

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
    for (CKBehavior *p = GetParent(); p; p = p->GetParent())
        b = p;
    return b->IsScript() ? const_cast<CKBehavior *>(b) : nullptr;
}

CKParameter *CKBehavior::GetTargetParameter() const {
    return static_cast<CKParameter *>(m_Context->GetObject(m_TargetParam));
}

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
    if (!m_Callback || !(m_CallbackMask & CKCallbackBit(message)))
        return CK_OK;
    CKBehaviorContext bc;
    bc.Context = m_Context;
    bc.Behavior = this;
    bc.CallbackMessage = message;
    bc.CallbackArg = m_CallbackArg;
    bc.CurrentLevel = m_Context->GetCurrentLevel();
    bc.CurrentScene = bc.CurrentLevel ? bc.CurrentLevel->GetCurrentScene() : nullptr;
    return m_Callback(bc);
}

void CKBehavior::NotifyAll(CKDWORD message) {
    CallCallbackFunction(message);
    for (std::size_t i = 0; i < m_Subs.size(); ++i)
        if (auto *sub = static_cast<CKBehavior *>(m_Context->GetObject(m_Subs[i])))
            sub->NotifyAll(message);
}

// ---- Graphs -------------------------------------------------------------------

CKERROR CKBehavior::AddSubBehavior(CKBehavior *sub) {
    if (!sub || sub == this || sub->m_Parent != 0 || sub->IsScript())
        return CKERR_INVALIDPARAMETER;
    for (const CKBehavior *p = this; p; p = p->GetParent())
        if (p == sub)
            return CKERR_INVALIDPARAMETER;
    sub->m_Parent = GetID();
    sub->SetOwner(GetOwner());
    m_Subs.push_back(sub->GetID());
    m_OrderDirty = true;
    return CK_OK;
}

CKBehavior *CKBehavior::RemoveSubBehavior(CKBehavior *sub) {
    if (!sub || sub->m_Parent != GetID())
        return nullptr;
    const CK_ID id = sub->GetID();
    m_Subs.erase(std::remove(m_Subs.begin(), m_Subs.end(), id), m_Subs.end());
    // Links touching it go; the per-IO link lists are rebuilt.
    std::erase_if(m_Links, [id](const Link &l) { return l.from == id || l.to == id; });
    for (IO &io : m_Inputs)
        io.links.clear();
    for (CK_ID s : m_Subs)
        if (auto *b = static_cast<CKBehavior *>(m_Context->GetObject(s)))
            for (IO &io : b->m_Outputs)
                io.links.clear();
    for (IO &io : sub->m_Outputs)
        io.links.clear();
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
    sub->m_Parent = 0;
    m_OrderDirty = true;
    return sub;
}

CKBehavior *CKBehavior::GetSubBehavior(int index) const {
    if (index < 0 || std::size_t(index) >= m_Subs.size())
        return nullptr;
    return static_cast<CKBehavior *>(m_Context->GetObject(m_Subs[std::size_t(index)]));
}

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
    source->links.push_back(int(m_Links.size()) - 1);
    return CK_OK;
}

// ---- Running -------------------------------------------------------------------

void CKBehavior::Activate(bool active, bool reset) {
    const bool was = IsActive();
    if (reset)
        ResetState();
    if (active) {
        m_Flags |= CKBEHAVIOR_ACTIVE;
        if (IsScript() && !m_Inputs.empty())
            m_Inputs[0].active = true;
    } else {
        m_Flags &= ~CKBEHAVIOR_ACTIVE;
    }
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
    m_PendingDelayed = 0;
    m_RunNextFrame = false;
    m_Triggered = false;
    for (CK_ID id : m_Subs)
        if (auto *sub = static_cast<CKBehavior *>(m_Context->GetObject(id)))
            sub->ResetState();
}

int CKBehavior::Execute(float deltaTime) {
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
    m_RunOrder.clear();
    for (CK_ID id : m_Subs)
        if (auto *b = static_cast<CKBehavior *>(m_Context->GetObject(id)))
            m_RunOrder.push_back(b);
    // Higher priority first; equal priorities keep the order they were added in.
    std::stable_sort(m_RunOrder.begin(), m_RunOrder.end(),
                     [](const CKBehavior *a, const CKBehavior *b) { return a->m_Priority > b->m_Priority; });
    m_OrderDirty = false;
}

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
        if (l.remaining == 0)
            ++m_PendingDelayed;
        l.remaining = l.delay;
    }
}

int CKBehavior::ExecuteGraph(float deltaTime) {
    if (m_OrderDirty)
        SortSubs();
    // Delayed activations whose time has come.
    if (m_PendingDelayed > 0)
        for (Link &l : m_Links)
            if (l.remaining > 0 && --l.remaining == 0) {
                --m_PendingDelayed;
                Arrive(l);
            }
    for (IO &in : m_Inputs)
        if (in.active) {
            in.active = false;
            for (int li : in.links)
                Fire(li);
        }
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool ran = false;
        for (std::size_t i = 0; i < m_RunOrder.size(); ++i) {
            CKBehavior *b = m_RunOrder[i];
            if (b->IsToBeDeleted())
                continue;
            bool due = b->m_Triggered;
            if (pass == 0 && !due) {
                due = b->m_RunNextFrame;
                for (std::size_t k = 0; !due && k < b->m_Inputs.size(); ++k)
                    due = b->m_Inputs[k].active;
            }
            if (!due)
                continue;
            ran = true;
            b->m_Triggered = false;
            const int result = b->Execute(deltaTime);
            b->m_RunNextFrame = result == CKBR_ACTIVATENEXTFRAME;
            if (result != CKBR_OK && result != CKBR_ACTIVATENEXTFRAME)
                m_Context->OutputToConsoleEx("Behavior \"%s\" returned error 0x%x", b->GetName(),
                                             unsigned(result));
            for (IO &out : b->m_Outputs)
                if (out.active) {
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
    if (m_PendingDelayed > 0)
        return CKBR_ACTIVATENEXTFRAME;
    for (CKBehavior *b : m_RunOrder) {
        if (b->m_RunNextFrame || b->m_Triggered)
            return CKBR_ACTIVATENEXTFRAME;
        for (const IO &in : b->m_Inputs)
            if (in.active)
                return CKBR_ACTIVATENEXTFRAME;
    }
    return CKBR_OK;
}

void CKBehavior::PreDelete() {
    // Behaviours inside get their own messages as they go with this one.
    CallCallbackFunction(CKM_BEHAVIORDETACH);
    CallCallbackFunction(CKM_BEHAVIORDELETE);
    if (IsScript() && IsActive())
        if (CKBehaviorManager *bm = m_Context->GetBehaviorManager())
            bm->OnScriptActivation(this, false);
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
    if (m_TargetParam)
        owned.push_back(m_TargetParam);
    m_RunOrder.clear();
    m_Context->DestroyObjects(owned);
}

CK_REGISTER_CLASS(CKBehavior, CKCID_BEHAVIOR, CKCID_SCENEOBJECT, "Behavior");

// ---- Compositions -------------------------------------------------------------

#include "engine/CKComposition.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

struct CKBehavior::FileData {
    CKBehaviorPrototype *proto = nullptr;
    CKDWORD version = 0;
    std::vector<std::string> inputs, outputs; // graphs without a prototype
    bool prepared = false;
};

CKBehavior::CKBehavior(CKContext *context) : CKObject(context) {}
CKBehavior::~CKBehavior() = default;

int CKBehavior::FileInputCount() const {
    if (!m_File)
        return GetInputCount();
    return m_File->proto ? int(m_File->proto->GetInputs().size()) : int(m_File->inputs.size());
}

int CKBehavior::FileOutputCount() const {
    if (!m_File)
        return GetOutputCount();
    return m_File->proto ? int(m_File->proto->GetOutputs().size()) : int(m_File->outputs.size());
}

namespace {

bool CheckValues(const json &entry, const char *key, const std::vector<CKParameterDeclaration> &decls,
                 CKCompositionReader &reader) {
    auto it = entry.find(key);
    if (it == entry.end())
        return true;
    if (!it->is_array() || it->size() > decls.size())
        return reader.Fail(std::string("\"") + key + "\" must be a list of at most " +
                           std::to_string(decls.size()) + " values");
    for (std::size_t i = 0; i < it->size(); ++i) {
        const json &v = (*it)[i];
        const CKParameterTypeDesc *type = CKGetParameterType(decls[i].type);
        if (v.is_null())
            continue;
        if (!type)
            return reader.Fail(std::string("\"") + key + "\" " + std::to_string(i) + " has an unknown type");
        if (v.is_object() && v.contains("source")) {
            // Another behaviour's output parameter: [behaviour id, output parameter index].
            const json &src = v["source"];
            if (std::string_view(key) != "params" || !src.is_array() || src.size() != 2 ||
                !src[1].is_number_integer() || src[1].get<std::int64_t>() < 0)
                return reader.Fail(std::string("\"") + key + "\" " + std::to_string(i) +
                                   ": a source is [behaviour, output parameter] and only for inputs");
            if (!reader.CheckRef(src[0], CKCID_BEHAVIOR, "source") || src[0].is_null())
                return reader.Fail("a source must name a behaviour of the file");
            continue;
        }
        if (v.is_object()) {
            auto ref = v.find("object");
            if (type->kind != CKParameterKind::Object || ref == v.end())
                return reader.Fail(std::string("\"") + key + "\" " + std::to_string(i) +
                                   ": not an object parameter");
            if (!reader.CheckRef(*ref, type->cid, key))
                return false;
            continue;
        }
        std::vector<CKBYTE> bytes;
        if (!v.is_string() || !CKParseParameterText(*type, v.get<std::string>(), bytes))
            return reader.Fail(std::string("\"") + key + "\" " + std::to_string(i) +
                               ": value does not fit type " + type->name);
    }
    return true;
}

bool ReadNames(const json &entry, const char *key, std::vector<std::string> &out,
               CKCompositionReader &reader) {
    auto it = entry.find(key);
    if (it == entry.end())
        return true;
    if (!it->is_array() || it->size() > 1024)
        return reader.Fail(std::string("\"") + key + "\" must be a list of names");
    for (const auto &n : *it) {
        if (!n.is_string())
            return reader.Fail(std::string("\"") + key + "\" must be a list of names");
        out.push_back(n.get<std::string>());
    }
    return true;
}

void ApplyValues(const json &entry, const char *key, CKBehavior *b, bool locals,
                 CKCompositionReader &reader) {
    auto it = entry.find(key);
    if (it == entry.end())
        return;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const json &v = (*it)[i];
        CKParameter *p = locals ? static_cast<CKParameter *>(b->GetLocalParameter(int(i)))
                                : static_cast<CKParameter *>(b->GetInputParameter(int(i)));
        if (!p || v.is_null() || (v.is_object() && v.contains("source")))
            continue;
        if (v.is_object())
            p->SetValueObject(reader.Resolve(v["object"]));
        else
            p->SetStringValue(v.get<std::string>());
    }
}

} // namespace

bool CKBehavior::LoadData(const json &entry, CKCompositionReader &reader) {
    m_File = std::make_unique<FileData>();
    bool script = false;
    int priority = 0;
    if (!reader.ReadBool(entry, "script", script) || !reader.ReadInt(entry, "priority", priority))
        return false;
    if (script)
        m_Flags |= CKBEHAVIOR_SCRIPT;
    m_Priority = priority;
    if (auto g = entry.find("guid"); g != entry.end()) {
        if (!g->is_array() || g->size() != 2 || !(*g)[0].is_number_unsigned() ||
            !(*g)[1].is_number_unsigned() || (*g)[0].get<std::uint64_t>() > 0xFFFFFFFFu ||
            (*g)[1].get<std::uint64_t>() > 0xFFFFFFFFu)
            return reader.Fail("\"guid\" must be two 32-bit numbers");
        const CKGUID guid(CKDWORD((*g)[0].get<std::uint64_t>()), CKDWORD((*g)[1].get<std::uint64_t>()));
        CKObjectDeclaration *decl = CKGetPluginManager()->GetDeclarationByGuid(guid);
        if (!decl || !decl->GetProto()) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "no block 0x%08x,0x%08x", guid.d1, guid.d2);
            return reader.Fail(buf);
        }
        m_File->proto = decl->GetProto();
        m_File->version = decl->GetVersion();
        if (!CheckValues(entry, "params", m_File->proto->GetInParameters(), reader) ||
            !CheckValues(entry, "locals", m_File->proto->GetLocalParameters(), reader))
            return false;
        if (entry.contains("behaviors") || entry.contains("inputs") || entry.contains("outputs"))
            return reader.Fail("a block has no \"behaviors\", \"inputs\" or \"outputs\" of its own");
    } else {
        if (!ReadNames(entry, "inputs", m_File->inputs, reader) ||
            !ReadNames(entry, "outputs", m_File->outputs, reader))
            return false;
        if (entry.contains("params") || entry.contains("locals"))
            return reader.Fail("only blocks have \"params\" and \"locals\"");
    }
    if (auto o = entry.find("owner"); o != entry.end()) {
        if (!script)
            return reader.Fail("only a script has an \"owner\"");
        if (!reader.CheckRef(*o, CKCID_BEOBJECT, "owner"))
            return false;
    }
    if (auto t = entry.find("target"); t != entry.end()) {
        if (!m_File->proto || !(m_File->proto->GetBehaviorFlags() & CKBEHAVIOR_TARGETABLE))
            return reader.Fail("\"target\" on a behaviour that takes none");
        if (!reader.CheckRef(*t, CKCID_BEOBJECT, "target"))
            return false;
    }
    if (auto s = entry.find("behaviors"); s != entry.end()) {
        if (!s->is_array())
            return reader.Fail("\"behaviors\" must be a list of object ids");
        for (const auto &r : *s)
            if (!reader.CheckRef(r, CKCID_BEHAVIOR, "behaviors") || r.is_null())
                return reader.Fail("\"behaviors\" must be a list of behaviour ids");
    }
    if (auto l = entry.find("links"); l != entry.end() && !l->is_array())
        return reader.Fail("\"links\" must be a list");
    return true;
}

bool CKBehavior::CheckData(const json &entry, CKCompositionReader &reader) {
    // Parameter sources: an existing output parameter of the same type.
    if (auto ps = entry.find("params"); ps != entry.end() && m_File && m_File->proto)
        for (std::size_t i = 0; i < ps->size(); ++i) {
            const json &v = (*ps)[i];
            if (!v.is_object() || !v.contains("source"))
                continue;
            auto *b = static_cast<CKBehavior *>(reader.Resolve(v["source"][0]));
            const auto index = v["source"][1].get<std::int64_t>();
            const CKBehaviorPrototype *sp = b && b->m_File ? b->m_File->proto : nullptr;
            if (!sp || index >= std::int64_t(sp->GetOutParameters().size()))
                return reader.Fail("a parameter source names no output parameter");
            const CKGUID from = sp->GetOutParameters()[std::size_t(index)].type;
            const CKGUID to = m_File->proto->GetInParameters()[i].type;
            const CKParameterTypeDesc *ft = CKGetParameterType(from), *tt = CKGetParameterType(to);
            const bool objects =
                ft && tt && ft->kind == CKParameterKind::Object && tt->kind == CKParameterKind::Object;
            if (from != to && !objects)
                return reader.Fail("a parameter source has another type");
        }
    // Sub-behaviours: not scripts, in one graph only, not this one.
    std::vector<const CKObject *> subs;
    if (auto s = entry.find("behaviors"); s != entry.end())
        for (const auto &r : *s) {
            auto *b = static_cast<CKBehavior *>(reader.Resolve(r));
            if (b == this || b->IsScript() || std::find(subs.begin(), subs.end(), b) != subs.end())
                return reader.Fail("\"behaviors\" lists a script, itself or a behaviour twice");
            subs.push_back(b);
        }
    auto l = entry.find("links");
    if (l == entry.end())
        return true;
    for (const auto &link : *l) {
        auto from = link.find("from"), to = link.find("to");
        if (!link.is_object() || from == link.end() || to == link.end() || !from->is_array() ||
            !to->is_array() || from->size() != 2 || to->size() != 2 || !(*from)[1].is_number_integer() ||
            !(*to)[1].is_number_integer())
            return reader.Fail("a link needs \"from\": [behaviour, output] and \"to\": [behaviour, input]");
        int delay = 0;
        if (!reader.ReadInt(link, "delay", delay))
            return false;
        if (delay < 0 || delay > 100000)
            return reader.Fail("a link delay must be between 0 and 100000 frames");
        if (!reader.CheckRef((*from)[0], CKCID_BEHAVIOR, "from") ||
            !reader.CheckRef((*to)[0], CKCID_BEHAVIOR, "to"))
            return false;
        auto *a = static_cast<CKBehavior *>(reader.Resolve((*from)[0]));
        auto *b = static_cast<CKBehavior *>(reader.Resolve((*to)[0]));
        const auto fi = (*from)[1].get<std::int64_t>(), ti = (*to)[1].get<std::int64_t>();
        const bool fromOk = a && ((a == this && fi >= 0 && fi < FileInputCount()) ||
                                  (a != this && std::find(subs.begin(), subs.end(), a) != subs.end() &&
                                   fi >= 0 && fi < a->FileOutputCount()));
        const bool toOk = b && ((b == this && ti >= 0 && ti < FileOutputCount()) ||
                                (b != this && std::find(subs.begin(), subs.end(), b) != subs.end() &&
                                 ti >= 0 && ti < b->FileInputCount()));
        if (!fromOk || !toOk)
            return reader.Fail("a link joins behaviours or inputs and outputs that are not in this graph");
    }
    return true;
}

void CKBehavior::PrepareFromFile(CKCompositionReader &reader) {
    (void)reader;
    if (!m_File || m_File->prepared)
        return;
    m_File->prepared = true;
    const CKDWORD keep = m_Flags & CKBEHAVIOR_SCRIPT;
    if (m_File->proto) {
        InitFromPrototype(m_File->proto);
        m_Version = m_File->version;
    } else {
        for (const auto &n : m_File->inputs)
            AddInput(n.c_str());
        for (const auto &n : m_File->outputs)
            AddOutput(n.c_str());
    }
    m_Flags |= keep;
}

void CKBehavior::ResolveData(const json &entry, CKCompositionReader &reader) {
    PrepareFromFile(reader);
    ApplyValues(entry, "params", this, false, reader);
    if (auto ps = entry.find("params"); ps != entry.end())
        for (std::size_t i = 0; i < ps->size(); ++i)
            if (const json &v = (*ps)[i]; v.is_object() && v.contains("source"))
                if (auto *b = static_cast<CKBehavior *>(reader.Resolve(v["source"][0]))) {
                    b->PrepareFromFile(reader);
                    if (CKParameter *p = GetInputParameter(int(i)))
                        p->SetDirectSource(b->GetOutputParameter(v["source"][1].get<int>()));
                }
    ApplyValues(entry, "locals", this, true, reader);
    if (auto t = entry.find("target"); t != entry.end())
        SetTarget(static_cast<CKBeObject *>(reader.Resolve(*t)));
    if (auto s = entry.find("behaviors"); s != entry.end())
        for (const auto &r : *s) {
            auto *b = static_cast<CKBehavior *>(reader.Resolve(r));
            b->PrepareFromFile(reader);
            AddSubBehavior(b);
        }
    if (auto l = entry.find("links"); l != entry.end())
        for (const auto &link : *l) {
            int delay = link.value("delay", 0);
            AddLink(static_cast<CKBehavior *>(reader.Resolve(link["from"][0])), link["from"][1].get<int>(),
                    static_cast<CKBehavior *>(reader.Resolve(link["to"][0])), link["to"][1].get<int>(),
                    delay);
        }
    if (auto o = entry.find("owner"); o != entry.end())
        if (auto *owner = static_cast<CKBeObject *>(reader.Resolve(*o))) {
            // Attach without the attach message: a loaded script hears "load".
            m_Flags |= CKBEHAVIOR_SCRIPT;
            owner->AdoptLoadedScript(this);
        }
    m_File.reset();
}

namespace {
// [behaviour, output index] of a parameter's source when that behaviour is saved too.
json SourceRef(const CKParameter *p, const CKCompositionWriter &writer) {
    CKParameter *src = p ? p->GetRealSource() : nullptr;
    auto *owner = src ? CKCast<CKBehavior>(src->GetOwner(), CKCID_BEHAVIOR) : nullptr;
    if (!owner || writer.Ref(owner).is_null())
        return nullptr;
    for (int i = 0; i < owner->GetOutputParameterCount(); ++i)
        if (owner->GetOutputParameter(i) == src)
            return json{writer.Ref(owner), i};
    return nullptr;
}
} // namespace

void CKBehavior::SaveData(json &entry, CKCompositionWriter &writer) const {
    if (IsScript())
        entry["script"] = true;
    if (m_Priority)
        entry["priority"] = m_Priority;
    if (m_ProtoGuid.IsValid()) {
        entry["guid"] = {m_ProtoGuid.d1, m_ProtoGuid.d2};
        auto values = [&](const std::vector<CK_ID> &list) {
            json arr = json::array();
            for (CK_ID id : list) {
                auto *p = static_cast<CKParameter *>(m_Context->GetObject(id));
                if (json src = SourceRef(p, writer); !src.is_null())
                    arr.push_back(json{{"source", src}});
                else if (p && p->GetTypeDesc() && p->GetTypeDesc()->kind == CKParameterKind::Object)
                    arr.push_back(json{{"object", writer.Ref(p->GetValueObject())}});
                else if (p && p->GetTypeDesc() && p->GetTypeDesc()->kind != CKParameterKind::Pointer &&
                         p->GetTypeDesc()->kind != CKParameterKind::Buffer)
                    arr.push_back(p->GetStringValue());
                else
                    arr.push_back(nullptr);
            }
            return arr;
        };
        if (!m_InParams.empty())
            entry["params"] = values(m_InParams);
        if (!m_Locals.empty())
            entry["locals"] = values(m_Locals);
        if (IsTargetable())
            if (CKParameter *t = GetTargetParameter(); t && t->GetValueObject())
                entry["target"] = writer.Ref(t->GetValueObject());
    } else {
        json in = json::array(), out = json::array();
        for (const IO &io : m_Inputs)
            in.push_back(io.name);
        for (const IO &io : m_Outputs)
            out.push_back(io.name);
        entry["inputs"] = in;
        entry["outputs"] = out;
    }
    if (IsScript() && GetOwner())
        entry["owner"] = writer.Ref(GetOwner());
    if (!m_Subs.empty()) {
        json subs = json::array();
        for (CK_ID id : m_Subs)
            subs.push_back(writer.Ref(m_Context->GetObject(id)));
        entry["behaviors"] = subs;
    }
    if (!m_Links.empty()) {
        json links = json::array();
        for (const Link &l : m_Links) {
            json j;
            j["from"] = {writer.Ref(m_Context->GetObject(l.from)), l.fromIndex};
            j["to"] = {writer.Ref(m_Context->GetObject(l.to)), l.toIndex};
            if (l.delay)
                j["delay"] = l.delay;
            links.push_back(j);
        }
        entry["links"] = links;
    }
}
