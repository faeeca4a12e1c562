/*
 * Keeps named integers and strings in one map, each entry marked with the type last written to it.
 * Either SetValue creates the entry or overwrites it and switches the mark. GetValue succeeds only
 * when the mark matches the type asked for.
 */
#include "engine/CKVariableManager.h"

CKERROR CKVariableManager::SetValue(CKSTRING name, int value) {
    if (!name || !*name)
        return CKERR_INVALIDPARAMETER;
    Variable &v = m_Variables[name];
    v.isString = false;
    v.integer = value;
    return CK_OK;
}

CKERROR CKVariableManager::SetValue(CKSTRING name, CKSTRING value) {
    if (!name || !*name)
        return CKERR_INVALIDPARAMETER;
    Variable &v = m_Variables[name];
    v.isString = true;
    // A null value is stored as empty text, because a std::string must not be assigned a null
    // pointer.
    v.text = value ? value : "";
    return CK_OK;
}

CKERROR CKVariableManager::GetValue(CKSTRING name, int *value) const {
    auto it = name ? m_Variables.find(name) : m_Variables.end();
    if (it == m_Variables.end() || it->second.isString || !value)
        return CKERR_NOTFOUND;
    *value = it->second.integer;
    return CK_OK;
}

CKERROR CKVariableManager::GetValue(CKSTRING name, std::string *value) const {
    auto it = name ? m_Variables.find(name) : m_Variables.end();
    if (it == m_Variables.end() || !it->second.isString || !value)
        return CKERR_NOTFOUND;
    *value = it->second.text;
    return CK_OK;
}

bool CKVariableManager::Exists(CKSTRING name) const {
    return name && m_Variables.count(name) != 0;
}
