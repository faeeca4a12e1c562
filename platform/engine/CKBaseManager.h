#pragma once
// Base of every engine manager. A manager is created with its context and is
// found by its GUID; the context calls the hooks below.

#include "engine/CKTypes.h"

#include <memory>
#include <string>

class CKContext;
class CKObject;

class CKBaseManager {
public:
    CKBaseManager(CKContext *context, CKGUID guid, std::string name)
        : m_Context(context), m_Guid(guid), m_Name(std::move(name)) {}
    virtual ~CKBaseManager() = default;
    CKBaseManager(const CKBaseManager &) = delete;
    CKBaseManager &operator=(const CKBaseManager &) = delete;

    CKGUID GetGuid() const { return m_Guid; }
    CKSTRING GetName() const { return m_Name.c_str(); }
    CKContext *GetCKContext() const { return m_Context; }

    // Each frame, around the behaviour processing.
    virtual CKERROR PreProcess() { return CK_OK; }
    virtual CKERROR PostProcess() { return CK_OK; }
    // Play state changes of the context.
    virtual CKERROR OnCKPlay() { return CK_OK; }
    virtual CKERROR OnCKPause() { return CK_OK; }
    virtual CKERROR OnCKReset() { return CK_OK; }
    // Around CKContext::ClearAll and after a composition was loaded.
    virtual CKERROR PreClearAll() { return CK_OK; }
    virtual CKERROR PostClearAll() { return CK_OK; }
    virtual CKERROR PostLoad() { return CK_OK; }
    // An object is leaving the context (its memory is still valid).
    virtual void OnObjectDestroyed(CKObject *) {}
    // Before the context is destroyed, while every manager still exists.
    virtual CKERROR OnCKEnd() { return CK_OK; }

protected:
    CKContext *m_Context;

private:
    CKGUID m_Guid;
    std::string m_Name;
};

// Managers defined outside the context's own sources join every new context
// through a registrar in their source file. Lower order values are created and
// processed first.
using CKManagerFactory = std::unique_ptr<CKBaseManager> (*)(CKContext *);
// Like classes, a factory leaves with the library that registered it.
class CKManagerRegistrar {
public:
    CKManagerRegistrar(CKManagerFactory factory, int order);
    ~CKManagerRegistrar();
    CKManagerRegistrar(const CKManagerRegistrar &) = delete;
    CKManagerRegistrar &operator=(const CKManagerRegistrar &) = delete;

private:
    CKManagerFactory m_Factory;
};
