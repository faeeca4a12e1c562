/*
 * Gives engine objects their default behaviour: renaming that keeps the context informed, class
 * tests by id, and load and save hooks that accept anything and write nothing.
 */
#include "engine/CKObject.h"

#include "engine/CKClass.h"
#include "engine/CKContext.h"

#include <nlohmann/json.hpp>

CKObject::~CKObject() = default;

void CKObject::SetName(std::string_view name) {
    if (name == m_Name)
        return;
    std::string old = std::move(m_Name);
    m_Name.assign(name);
    // Without an id the rename stays silent; otherwise the context also gets the old name.
    if (m_ID != 0 && m_Context)
        m_Context->OnObjectRenamed(this, old);
}

bool CKObject::IsInstanceOf(CK_CLASSID cid) const {
    return CKIsChildClassOf(m_ClassID, cid);
}

bool CKObject::LoadData(const nlohmann::json &, CKCompositionReader &) {
    return true;
}
bool CKObject::CheckData(const nlohmann::json &, CKCompositionReader &) {
    return true;
}
void CKObject::ResolveData(const nlohmann::json &, CKCompositionReader &) {}
void CKObject::SaveData(nlohmann::json &, CKCompositionWriter &) const {}
