#pragma once
// How code outside the engine remembers an engine object from one frame to
// the next: by the object's id and the generation of the context that made it,
// never by its address. Ids are never reused within a context and every context
// gets a generation of its own, so a handle to a destroyed object, or to an
// object of a context that is gone, resolves to null even when a newer object
// (or context) took the same memory.

#include "engine/CKTypes.h"

class CKObject;

class CKObjectHandle {
public:
    CKObjectHandle() = default;
    // The object must be alive now (null gives the empty handle).
    explicit CKObjectHandle(const CKObject *object);

    // The object, or null once it is destroyed or its context is gone. Reads
    // nothing of the object itself before it is found alive.
    CKObject *Get() const;
    CK_ID GetID() const { return m_ID; }
    bool IsEmpty() const { return m_ID == 0; }
    void Clear() { *this = {}; }

    friend bool operator==(const CKObjectHandle &, const CKObjectHandle &) = default;

private:
    CKDWORD m_Generation = 0;
    CK_ID m_ID = 0;
};

// A handle that gives back the object's own class. It stands in for the
// pointer it replaces: it converts to the live object, or to null once the
// object is gone, wherever a pointer is wanted, so a member or global can hold
// a CKHandle where it held a pointer and every read is checked.
template <class T> class CKHandle {
public:
    CKHandle() = default;
    CKHandle(T *object) : m_Handle(object) {} // NOLINT(google-explicit-constructor)

    // A live object is the one the handle was made from, so it is still a T.
    T *Get() const { return static_cast<T *>(m_Handle.Get()); }
    operator T *() const { return Get(); } // NOLINT(google-explicit-constructor)
    T *operator->() const { return Get(); }
    CK_ID GetID() const { return m_Handle.GetID(); }
    bool IsEmpty() const { return m_Handle.IsEmpty(); }
    void Clear() { m_Handle.Clear(); }

private:
    CKObjectHandle m_Handle;
};
