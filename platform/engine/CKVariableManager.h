#pragma once
// Engine variables by name ("CK2_3D/DisableAnimationSorting"): integers and strings.

#include "engine/CKBaseManager.h"

#include <string>
#include <unordered_map>

class CKVariableManager : public CKBaseManager {
public:
    explicit CKVariableManager(CKContext *context)
        : CKBaseManager(context, VARIABLE_MANAGER_GUID, "Variable Manager") {}

    CKERROR SetValue(CKSTRING name, int value);
    CKERROR SetValue(CKSTRING name, CKSTRING value);
    // CKERR_NOTFOUND (and value untouched) for an unknown name or another type.
    CKERROR GetValue(CKSTRING name, int *value) const;
    CKERROR GetValue(CKSTRING name, std::string *value) const;
    bool Exists(CKSTRING name) const;

private:
    struct Variable {
        bool isString = false;
        int integer = 0;
        std::string text;
    };
    std::unordered_map<std::string, Variable> m_Variables;
};
