/*
 * Turns an object into a generation and id pair and back, finding the context first because an id
 * means something only within its own context.
 */
#include "engine/CKHandle.h"

#include "engine/CKContext.h"
#include "engine/CKObject.h"

CKObjectHandle::CKObjectHandle(const CKObject *object) {
    if (!object)
        return;
    m_Generation = object->GetCKContext()->GetGeneration();
    m_ID = object->GetID();
}

CKObject *CKObjectHandle::Get() const {
    if (m_ID == 0)
        return nullptr;
    const CKContext *context = CKContext::FromGeneration(m_Generation);
    return context ? context->GetObject(m_ID) : nullptr;
}
