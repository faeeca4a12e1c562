#pragma once
// The class registry: class id -> parent class, name and factory. Each class
// registers itself from its own source file with a CKClassRegistrar, so new
// classes join without editing the context.

#include "engine/CKTypes.h"

#include <memory>
#include <string_view>
#include <vector>

class CKContext;
class CKObject;

using CKClassFactory = std::unique_ptr<CKObject> (*)(CKContext *);

struct CKClassDesc {
    CK_CLASSID id = 0;
    CK_CLASSID parent = 0;            // 0 for the root class
    const char *name = "";            // also the class name used in compositions
    CKClassFactory factory = nullptr; // null: abstract, cannot be created
};

// Returns false (and keeps the first one) when the id is already registered.
bool CKRegisterClass(const CKClassDesc &desc);
// Removes the class when it is the one registered under its id (same name and
// factory); false otherwise.
bool CKUnregisterClass(const CKClassDesc &desc);
const CKClassDesc *CKGetClassDesc(CK_CLASSID cid);
const CKClassDesc *CKGetClassDescByName(std::string_view name);
// Every registered class id, ascending.
const std::vector<CK_CLASSID> &CKGetClassIds();
// True when child is parent or derives from it.
bool CKIsChildClassOf(CK_CLASSID child, CK_CLASSID parent);
CKSTRING CKClassIDToString(CK_CLASSID cid);

// A class lives in the registry as long as the library holding its code and
// name: the registrar is a static object, destroyed when that library is
// unloaded.
class CKClassRegistrar {
public:
    explicit CKClassRegistrar(const CKClassDesc &desc) : m_Desc(desc), m_Registered(CKRegisterClass(desc)) {}
    ~CKClassRegistrar() {
        if (m_Registered)
            CKUnregisterClass(m_Desc);
    }
    CKClassRegistrar(const CKClassRegistrar &) = delete;
    CKClassRegistrar &operator=(const CKClassRegistrar &) = delete;

private:
    CKClassDesc m_Desc;
    bool m_Registered;
};

template <class T> std::unique_ptr<CKObject> CKMakeObject(CKContext *context) {
    return std::make_unique<T>(context);
}

// In the class's source file: CK_REGISTER_CLASS(CKGroup, CKCID_GROUP, CKCID_BEOBJECT, "Group");
#define CK_REGISTER_CLASS(Type, cid, parentCid, displayName)                                                 \
    static const CKClassRegistrar g_ClassRegistrar_##Type {                                                  \
        CKClassDesc {                                                                                        \
            cid, parentCid, displayName, &CKMakeObject<Type>                                                 \
        }                                                                                                    \
    }
#define CK_REGISTER_ABSTRACT_CLASS(tag, cid, parentCid, displayName)                                         \
    static const CKClassRegistrar g_ClassRegistrar_##tag {                                                   \
        CKClassDesc {                                                                                        \
            cid, parentCid, displayName, nullptr                                                             \
        }                                                                                                    \
    }
