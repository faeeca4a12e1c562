/*
 * Keeps a table of attribute types and, for each, the ids of the objects that hold it. A type's
 * number is its index in m_Types and a category's number is its index in m_Categories, so neither
 * table shrinks: removal blanks the entry and later numbers stay valid. Setting and removing start
 * in CKBeObject, which updates its own list and then calls NotifySet or NotifyRemoved; these keep
 * the holders in step and run the type's callback.
 */
#include "engine/CKAttributeManager.h"

#include "engine/CKBeObject.h"
#include "engine/CKContext.h"

#include <algorithm>

namespace {
const std::vector<CK_ID> kNone;
}

CKAttributeManager::CKAttributeManager(CKContext *context)
    : CKBaseManager(context, ATTRIBUTE_MANAGER_GUID, "Attribute Manager") {}

// Slots blanked by UnRegisterAttribute are still within bounds, so the used flag has to be tested
// as well.
bool CKAttributeManager::IsValidType(CKAttributeType type) const {
    return type >= 0 && std::size_t(type) < m_Types.size() && m_Types[std::size_t(type)].used;
}

CKAttributeType CKAttributeManager::RegisterNewAttributeType(CKSTRING name, CKGUID parameterType,
                                                             CK_CLASSID cid, CKDWORD flags) {
    if (!name || !*name)
        return -1;
    // A known name returns its number as it stands: the parameter type, class and flags passed now
    // are ignored.
    if (auto it = m_ByName.find(name); it != m_ByName.end())
        return it->second;
    Type t;
    t.name = name;
    t.parameter = parameterType;
    t.cid = cid;
    t.flags = flags;
    t.used = true;
    m_Types.push_back(std::move(t));
    // The new type is the last element: with two slots in the table, used or not, it gets number
    // 2.
    const CKAttributeType type = CKAttributeType(m_Types.size()) - 1;
    m_ByName[name] = type;
    return type;
}

void CKAttributeManager::UnRegisterAttribute(CKAttributeType type) {
    if (!IsValidType(type))
        return;
    // A copy is walked because each RemoveAttribute comes back through NotifyRemoved, which erases
    // from the live holders list.
    const std::vector<CK_ID> holders = m_Types[std::size_t(type)].holders;
    for (CK_ID id : holders)
        if (auto *o = CKCast<CKBeObject>(m_Context->GetObject(id), CKCID_BEOBJECT))
            o->RemoveAttribute(type);
    // Taken only after the loop: a callback run by it may register a type and so move the elements
    // of m_Types.
    Type &t = m_Types[std::size_t(type)];
    m_ByName.erase(t.name);
    t = Type{};
}

void CKAttributeManager::UnRegisterAttribute(CKSTRING name) {
    UnRegisterAttribute(GetAttributeTypeByName(name));
}

CKAttributeType CKAttributeManager::GetAttributeTypeByName(CKSTRING name) const {
    if (!name)
        return -1;
    auto it = m_ByName.find(name);
    return it == m_ByName.end() ? -1 : it->second;
}

CKSTRING CKAttributeManager::GetAttributeNameByType(CKAttributeType type) const {
    return IsValidType(type) ? m_Types[std::size_t(type)].name.c_str() : nullptr;
}

CKGUID CKAttributeManager::GetAttributeParameterGUID(CKAttributeType type) const {
    return IsValidType(type) ? m_Types[std::size_t(type)].parameter : CKGUID();
}

CK_CLASSID CKAttributeManager::GetAttributeCompatibleClassId(CKAttributeType type) const {
    return IsValidType(type) ? m_Types[std::size_t(type)].cid : 0;
}

CKDWORD CKAttributeManager::GetAttributeFlags(CKAttributeType type) const {
    return IsValidType(type) ? m_Types[std::size_t(type)].flags : 0;
}

CKAttributeCategory CKAttributeManager::AddCategory(CKSTRING name, CKDWORD) {
    if (!name || !*name)
        return -1;
    if (CKAttributeCategory c = GetCategoryByName(name); c >= 0)
        return c;
    m_Categories.emplace_back(name);
    return CKAttributeCategory(m_Categories.size()) - 1;
}

void CKAttributeManager::RemoveCategory(CKSTRING name) {
    CKAttributeCategory c = GetCategoryByName(name);
    if (c < 0)
        return;
    // The emptied name keeps later category numbers in place. GetCategoryByName refuses empty
    // names, so this slot is not matched again.
    m_Categories[std::size_t(c)].clear();
    for (Type &t : m_Types)
        if (t.category == c)
            t.category = -1;
}

CKAttributeCategory CKAttributeManager::GetCategoryByName(CKSTRING name) const {
    if (!name || !*name)
        return -1;
    for (std::size_t i = 0; i < m_Categories.size(); ++i)
        if (m_Categories[i] == name)
            return CKAttributeCategory(i);
    return -1;
}

CKSTRING CKAttributeManager::GetCategoryName(CKAttributeCategory category) const {
    if (category < 0 || std::size_t(category) >= m_Categories.size() ||
        m_Categories[std::size_t(category)].empty())
        return nullptr;
    return m_Categories[std::size_t(category)].c_str();
}

// An unknown or null category name gives -1, which takes the type out of its category; no category
// is created.
void CKAttributeManager::SetAttributeCategory(CKAttributeType type, CKSTRING category) {
    if (IsValidType(type))
        m_Types[std::size_t(type)].category = GetCategoryByName(category);
}

CKAttributeCategory CKAttributeManager::GetAttributeCategory(CKAttributeType type) const {
    return IsValidType(type) ? m_Types[std::size_t(type)].category : -1;
}

void CKAttributeManager::SetAttributeCallbackFunction(CKAttributeType type, CKATTRIBUTECALLBACK callback,
                                                      void *arg) {
    if (!IsValidType(type))
        return;
    m_Types[std::size_t(type)].callback = callback;
    m_Types[std::size_t(type)].argument = arg;
}

// The reference points into the type table: registering a type may leave it dangling, and setting
// or removing the attribute changes the list under a caller walking it.
const std::vector<CK_ID> &CKAttributeManager::GetAttributeListPtr(CKAttributeType type) const {
    return IsValidType(type) ? m_Types[std::size_t(type)].holders : kNone;
}

// The type must be valid: CKBeObject::SetAttribute has tested it before the call.
void CKAttributeManager::NotifySet(CKAttributeType type, CKBeObject *object) {
    Type &t = m_Types[std::size_t(type)];
    t.holders.push_back(object->GetID());
    if (t.callback)
        t.callback(type, true, object, t.argument);
}

void CKAttributeManager::NotifyRemoved(CKAttributeType type, CKBeObject *object) {
    if (!IsValidType(type))
        return;
    Type &t = m_Types[std::size_t(type)];
    std::erase(t.holders, object->GetID());
    if (t.callback)
        t.callback(type, false, object, t.argument);
}

CKERROR CKAttributeManager::PostClearAll() {
    // Types, names, categories and callbacks stay registered, and no callback runs for the holders
    // dropped here.
    for (Type &t : m_Types)
        t.holders.clear();
    return CK_OK;
}
