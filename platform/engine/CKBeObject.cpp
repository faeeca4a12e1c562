/*
 * Manages the scripts and attributes of an object, both kept as ids or numbers and looked up
 * through the context when needed. Attribute changes go into the object's own list first and are
 * then reported to the attribute manager, whose callback therefore sees the new state. Loading
 * takes two steps: LoadData only checks the attribute entries, and ResolveData relies on those
 * checks when it registers types and sets values. SaveData writes entries in the same form that
 * the checks accept.
 */
#include "engine/CKBeObject.h"

#include "engine/CKAttributeManager.h"
#include "engine/CKBehavior.h"
#include "engine/CKClass.h"
#include "engine/CKComposition.h"
#include "engine/CKContext.h"
#include "engine/CKParameter.h"

#include <nlohmann/json.hpp>

#include <algorithm>

CKERROR CKBeObject::AddScript(CKBehavior *script) {
    // A behaviour inside a graph cannot become a script while it has a parent, and adding the same
    // script twice is refused.
    if (!script || script->GetParent() ||
        std::find(m_Scripts.begin(), m_Scripts.end(), script->GetID()) != m_Scripts.end())
        return CKERR_INVALIDPARAMETER;
    // RemoveScript deactivates the script and sends it the detach message while the old owner is
    // still set, so this must come before SetOwner.
    if (CKBeObject *old = script->GetOwner(); old && old != this)
        old->RemoveScript(script->GetID());
    script->SetFlags(script->GetFlags() | CKBEHAVIOR_SCRIPT);
    script->SetOwner(this);
    m_Scripts.push_back(script->GetID());
    script->NotifyAll(CKM_BEHAVIORATTACH);
    return CK_OK;
}

// No test is made for null, a parent or a duplicate, and the script flag is not set here: the
// caller must pass a behaviour fit to be a script.
void CKBeObject::AdoptLoadedScript(CKBehavior *script) {
    script->SetOwner(this);
    m_Scripts.push_back(script->GetID());
}

CKBehavior *CKBeObject::RemoveScript(CK_ID id) {
    auto it = std::find(m_Scripts.begin(), m_Scripts.end(), id);
    if (it == m_Scripts.end())
        return nullptr;
    m_Scripts.erase(it);
    auto *script = static_cast<CKBehavior *>(m_Context->GetObject(id));
    // The owner is cleared last so that the deactivation and detach callbacks can still reach it.
    // A behaviour already being deleted is only taken off the list.
    if (script && !script->IsToBeDeleted()) {
        script->Activate(false);
        script->NotifyAll(CKM_BEHAVIORDETACH);
        script->SetOwner(nullptr);
    }
    return script;
}

CKBehavior *CKBeObject::GetScript(int index) const {
    if (index < 0 || std::size_t(index) >= m_Scripts.size())
        return nullptr;
    return static_cast<CKBehavior *>(m_Context->GetObject(m_Scripts[std::size_t(index)]));
}

bool CKBeObject::SetAttribute(CKAttributeType type, CK_ID parameter) {
    CKAttributeManager *am = m_Context->GetAttributeManager();
    // On any refusal the caller keeps the parameter it passed; once the attribute is set, this
    // object owns it and destroys it in RemoveAttribute.
    if (!am || !am->IsValidType(type) || HasAttribute(type))
        return false;
    if (!IsInstanceOf(am->GetAttributeCompatibleClassId(type)))
        return false;
    CK_ID param = parameter;
    // Without a given parameter, one is made only for types that carry a value. Other attributes
    // are stored with parameter id 0.
    if (!param && am->GetAttributeParameterGUID(type) != CKPGUID_NONE &&
        am->GetAttributeParameterGUID(type).IsValid()) {
        auto *p = static_cast<CKParameter *>(
            m_Context->CreateObject(CKCID_PARAMETER, am->GetAttributeNameByType(type)));
        p->SetGUID(am->GetAttributeParameterGUID(type));
        param = p->GetID();
    }
    // Stored before the notification, so the callback already finds the attribute and its
    // parameter on the object.
    m_Attributes.push_back(Attribute{type, param});
    am->NotifySet(type, this);
    return true;
}

bool CKBeObject::RemoveAttribute(CKAttributeType type) {
    auto it = std::find_if(m_Attributes.begin(), m_Attributes.end(),
                           [type](const Attribute &a) { return a.type == type; });
    if (it == m_Attributes.end())
        return false;
    // The id is copied because erasing invalidates the iterator. The parameter is destroyed after
    // the callback has run, while HasAttribute already answers false during it.
    const CK_ID param = it->parameter;
    m_Attributes.erase(it);
    if (CKAttributeManager *am = m_Context->GetAttributeManager())
        am->NotifyRemoved(type, this);
    if (param)
        m_Context->DestroyObject(param);
    return true;
}

bool CKBeObject::HasAttribute(CKAttributeType type) const {
    return std::any_of(m_Attributes.begin(), m_Attributes.end(),
                       [type](const Attribute &a) { return a.type == type; });
}

CKParameter *CKBeObject::GetAttributeParameter(CKAttributeType type) const {
    for (const Attribute &a : m_Attributes)
        if (a.type == type)
            return static_cast<CKParameter *>(m_Context->GetObject(a.parameter));
    return nullptr;
}

CKAttributeType CKBeObject::GetAttributeType(int index) const {
    return index >= 0 && std::size_t(index) < m_Attributes.size() ? m_Attributes[std::size_t(index)].type
                                                                  : -1;
}

// The last entry is read anew on each turn, since a removal callback may itself change the
// attribute list.
void CKBeObject::PreDelete() {
    while (!m_Attributes.empty())
        RemoveAttribute(m_Attributes.back().type);
    // A copy is handed over because a script being deleted may call RemoveScript on this object,
    // which edits m_Scripts.
    const std::vector<CK_ID> scripts = m_Scripts;
    m_Context->DestroyObjects(scripts);
    m_Scripts.clear();
}

namespace {

// An attribute entry is its name, or {"name": NAME, "value": TEXT} for an
// attribute with a value.
const nlohmann::json *AttributeName(const nlohmann::json &a) {
    if (a.is_string())
        return &a;
    if (auto n = a.find("name"); a.is_object() && n != a.end() && n->is_string())
        return &*n;
    return nullptr;
}

const nlohmann::json *AttributeValue(const nlohmann::json &a) {
    if (!a.is_object())
        return nullptr;
    auto v = a.find("value");
    return v == a.end() ? nullptr : &*v;
}

bool CheckAttribute(const nlohmann::json &a, CKAttributeManager *am, CKCompositionReader &reader) {
    const nlohmann::json *name = AttributeName(a);
    // The size test refuses unknown keys: an object with "name" and "value" must have exactly 2
    // members, and one with only "name" exactly 1.
    if (!name || (a.is_object() && a.size() != (a.contains("value") ? 2u : 1u)))
        return reader.Fail("\"attributes\" must be a list of names or {\"name\", \"value\"} entries");
    const nlohmann::json *value = AttributeValue(a);
    if (!value)
        return true;
    const std::string text = name->get<std::string>();
    if (!value->is_string())
        return reader.Fail("attribute '" + text + "': the value must be a text");
    const CKAttributeType type = am ? am->GetAttributeTypeByName(text.c_str()) : -1;
    // An attribute not registered yet is registered with a text value.
    if (type < 0)
        return true;
    const CKGUID parameterType = am->GetAttributeParameterGUID(type);
    const CKParameterTypeDesc *desc = CKGetParameterType(parameterType);
    // The parsed bytes are thrown away; parsing here only proves that the text fits, before
    // ResolveData sets it.
    std::vector<CKBYTE> bytes;
    if (!desc || parameterType == CKPGUID_NONE)
        return reader.Fail("attribute '" + text + "' takes no value");
    if (!CKParseParameterText(*desc, value->get<std::string>(), bytes))
        return reader.Fail("attribute '" + text + "': value does not fit type " + desc->name);
    return true;
}

} // namespace

bool CKBeObject::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (auto it = entry.find("attributes"); it != entry.end()) {
        if (!it->is_array())
            return reader.Fail("\"attributes\" must be a list of names");
        CKAttributeManager *am = reader.GetCKContext()->GetAttributeManager();
        for (const auto &a : *it)
            if (!CheckAttribute(a, am, reader))
                return false;
    }
    return true;
}

// Entries can be dereferenced without tests because LoadData has already refused those with no
// name or with a value that is not a text.
void CKBeObject::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKAttributeManager *am = reader.GetCKContext()->GetAttributeManager();
    if (auto it = entry.find("attributes"); it != entry.end() && am)
        for (const auto &a : *it) {
            const std::string name = AttributeName(a)->get<std::string>();
            const nlohmann::json *value = AttributeValue(a);
            CKAttributeType t = am->GetAttributeTypeByName(name.c_str());
            // An unknown attribute is registered on the spot: the entry "a" gives a type without a
            // value, {"name": "b", "value": "5"} one of string type.
            if (t < 0)
                t = am->RegisterNewAttributeType(name.c_str(), value ? CKPGUID_STRING : CKPGUID_NONE,
                                                 CKCID_BEOBJECT);
            // The answer is not needed: if the attribute was already set, its existing parameter
            // receives the value below.
            SetAttribute(t);
            if (CKParameter *parameter = value ? GetAttributeParameter(t) : nullptr)
                parameter->SetStringValue(value->get<std::string>());
        }
}

void CKBeObject::SaveData(nlohmann::json &entry, CKCompositionWriter &) const {
    if (m_Attributes.empty())
        return;
    CKAttributeManager *am = m_Context->GetAttributeManager();
    nlohmann::json list = nlohmann::json::array();
    for (const Attribute &a : m_Attributes) {
        // Attributes whose type no longer has a name are left out, since a file refers to types by
        // name and not by number.
        CKSTRING n = am ? am->GetAttributeNameByType(a.type) : nullptr;
        if (!n)
            continue;
        // Values in text form; an object's value is not kept in a file.
        const CKParameter *parameter = GetAttributeParameter(a.type);
        const CKParameterTypeDesc *desc = parameter ? parameter->GetTypeDesc() : nullptr;
        if (desc && desc->kind != CKParameterKind::Object)
            list.push_back({{"name", n}, {"value", parameter->GetStringValue()}});
        else
            list.push_back(n);
    }
    entry["attributes"] = list;
}

bool CKRenderObject::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CKBeObject::LoadData(entry, reader))
        return false;
    // The default must stay true, because SaveData writes "visible" only for hidden objects.
    bool visible = true;
    if (!reader.ReadBool(entry, "visible", visible))
        return false;
    Show(visible ? CKSHOW : CKHIDE);
    return true;
}

void CKRenderObject::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CKBeObject::SaveData(entry, writer);
    if (!IsVisible())
        entry["visible"] = false;
}
