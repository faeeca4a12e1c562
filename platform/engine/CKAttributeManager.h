#pragma once
// Attribute types (by name, -1 for none) in categories, set on behavioural
// objects, with the list of holders per type and an optional callback.

#include "engine/CKBaseManager.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CKBeObject;
using CKAttributeType = int;
using CKAttributeCategory = int;

// Called with set = true when the attribute is set on an object, false when removed.
using CKATTRIBUTECALLBACK = void (*)(CKAttributeType type, bool set, CKBeObject *object, void *argument);

class CKAttributeManager : public CKBaseManager {
public:
    explicit CKAttributeManager(CKContext *context);

    // Returns the existing type when the name is already registered.
    CKAttributeType RegisterNewAttributeType(CKSTRING name, CKGUID parameterType,
                                             CK_CLASSID compatibleCid = CKCID_BEOBJECT, CKDWORD flags = 0);
    // Removes the type from every object that holds it.
    void UnRegisterAttribute(CKAttributeType type);
    void UnRegisterAttribute(CKSTRING name);
    CKAttributeType GetAttributeTypeByName(CKSTRING name) const; // -1 when none
    CKSTRING GetAttributeNameByType(CKAttributeType type) const;
    CKGUID GetAttributeParameterGUID(CKAttributeType type) const;
    CK_CLASSID GetAttributeCompatibleClassId(CKAttributeType type) const;
    CKDWORD GetAttributeFlags(CKAttributeType type) const;
    int GetAttributeCount() const { return int(m_Types.size()); }

    CKAttributeCategory AddCategory(CKSTRING name, CKDWORD flags = 0); // existing one when known
    void RemoveCategory(CKSTRING name);
    CKAttributeCategory GetCategoryByName(CKSTRING name) const; // -1 when none
    CKSTRING GetCategoryName(CKAttributeCategory category) const;
    void SetAttributeCategory(CKAttributeType type, CKSTRING category);
    CKAttributeCategory GetAttributeCategory(CKAttributeType type) const;

    void SetAttributeCallbackFunction(CKAttributeType type, CKATTRIBUTECALLBACK callback, void *argument);

    // Objects holding the attribute, in the order they got it.
    const std::vector<CK_ID> &GetAttributeListPtr(CKAttributeType type) const;

    // Called by CKBeObject.
    void NotifySet(CKAttributeType type, CKBeObject *object);
    void NotifyRemoved(CKAttributeType type, CKBeObject *object);
    bool IsValidType(CKAttributeType type) const;

    CKERROR PostClearAll() override;

private:
    struct Type {
        std::string name;
        CKGUID parameter;
        CK_CLASSID cid = CKCID_BEOBJECT;
        CKDWORD flags = 0;
        CKAttributeCategory category = -1;
        CKATTRIBUTECALLBACK callback = nullptr;
        void *argument = nullptr;
        std::vector<CK_ID> holders;
        bool used = false;
    };
    std::vector<Type> m_Types; // index = type; unregistered slots stay unused
    std::unordered_map<std::string, CKAttributeType> m_ByName;
    std::vector<std::string> m_Categories; // "" = removed
};
