#pragma once
// The root of every engine object. Objects live in their context's id table;
// game code may keep a CK_ID and gets null back once the object is destroyed.

#include "engine/CKTypes.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

class CKContext;
class CKCompositionReader;
class CKCompositionWriter;

class CKObject {
public:
    explicit CKObject(CKContext *context) : m_Context(context) {}
    virtual ~CKObject();
    CKObject(const CKObject &) = delete;
    CKObject &operator=(const CKObject &) = delete;

    CK_ID GetID() const { return m_ID; }
    CK_CLASSID GetClassID() const { return m_ClassID; }
    CKContext *GetCKContext() const { return m_Context; }

    // Never null; "" for an unnamed object.
    CKSTRING GetName() const { return m_Name.c_str(); }
    const std::string &Name() const { return m_Name; }
    void SetName(std::string_view name);

    CKDWORD GetObjectFlags() const { return m_Flags; }
    void SetObjectFlags(CKDWORD flags) { m_Flags = flags; }
    void ModifyObjectFlags(CKDWORD add, CKDWORD remove) { m_Flags = (m_Flags | add) & ~remove; }
    bool IsDynamic() const { return (m_Flags & CK_OBJECT_DYNAMIC) != 0; }
    bool IsToBeDeleted() const { return (m_Flags & CK_OBJECT_TOBEDELETED) != 0; }

    void *GetAppData() const { return m_AppData; }
    void SetAppData(void *data) { m_AppData = data; }

    bool IsInstanceOf(CK_CLASSID cid) const;

    // Called once when the object leaves its context, before any object of the
    // same destruction batch is freed: drop references, notify, destroy what it owns.
    virtual void PreDelete() {}

    // Composition support; each class reads and writes its own members and calls
    // its parent class's version first. LoadData runs on an object not yet in the
    // context: it checks everything and reports through reader.Fail; ResolveData
    // runs once every object of the file exists and cannot fail.
    virtual bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader);
    // After every object of the file went through LoadData: checks that need
    // the other objects (reached through reader.Resolve, not yet in the context).
    virtual bool CheckData(const nlohmann::json &entry, CKCompositionReader &reader);
    virtual void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader);
    virtual void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const;

protected:
    CKContext *m_Context;

private:
    friend class CKContext;
    CK_ID m_ID = 0;
    CK_CLASSID m_ClassID = CKCID_OBJECT;
    std::string m_Name;
    CKDWORD m_Flags = 0;
    void *m_AppData = nullptr;
};

// Checked downcast by class id: null when the object is null or not of that class.
template <class T> T *CKCast(CKObject *object, CK_CLASSID cid) {
    return object && object->IsInstanceOf(cid) ? static_cast<T *>(object) : nullptr;
}
