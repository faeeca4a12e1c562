/*
 * Queues messages between objects in two lists: sends append to m_Pending, and PreProcess turns
 * that list into m_Received, which the queries read. A message is therefore invisible until the
 * next PreProcess and gone after the one that follows. Entries hold object ids, not pointers, so
 * they can outlast their sender or recipient.
 */
#include "engine/CKMessageManager.h"

#include "engine/CKBeObject.h"
#include "engine/CKContext.h"

CKMessageManager::CKMessageManager(CKContext *context)
    : CKBaseManager(context, MESSAGE_MANAGER_GUID, "Message Manager") {
    m_Pending.reserve(64);
    m_Received.reserve(64);
}

CKMessageType CKMessageManager::AddMessageType(CKSTRING name) {
    if (!name || !*name)
        return -1;
    if (auto it = m_ByName.find(name); it != m_ByName.end())
        return it->second;
    m_Types.emplace_back(name);
    // The name is already appended, so its index is the size minus one: the first name gets 0, the
    // second 1.
    m_ByName[name] = CKMessageType(m_Types.size()) - 1;
    return CKMessageType(m_Types.size()) - 1;
}

CKSTRING CKMessageManager::GetMessageTypeName(CKMessageType type) const {
    return type >= 0 && std::size_t(type) < m_Types.size() ? m_Types[std::size_t(type)].c_str() : nullptr;
}

CKMessageType CKMessageManager::GetMessageTypeByName(CKSTRING name) const {
    if (!name)
        return -1;
    auto it = m_ByName.find(name);
    return it == m_ByName.end() ? -1 : it->second;
}

bool CKMessageManager::SendMessageSingle(CKMessageType type, CKBeObject *recipient, CKBeObject *sender) {
    if (!GetMessageTypeName(type) || !recipient)
        return false;
    m_Pending.push_back(CKMessage{type, sender ? sender->GetID() : 0, recipient->GetID()});
    return true;
}

bool CKMessageManager::SendMessageBroadcast(CKMessageType type, CKBeObject *sender) {
    if (!GetMessageTypeName(type))
        return false;
    // Recipients are fixed at send time; an object created later gets nothing.
    for (CKObject *o : m_Context->GetObjectListByType(CKCID_BEOBJECT, true))
        m_Pending.push_back(CKMessage{type, sender ? sender->GetID() : 0, o->GetID()});
    return true;
}

int CKMessageManager::GetReceivedCount(const CKBeObject *object) const {
    int n = 0;
    for (const CKMessage &m : m_Received)
        n += object && m.recipient == object->GetID();
    return n;
}

const CKMessage *CKMessageManager::GetReceived(const CKBeObject *object, int index) const {
    // The index drops only on a match, so index 1 skips the first match and returns the second.
    // The pointer is good only until the next PreProcess or clear.
    for (const CKMessage &m : m_Received)
        if (object && m.recipient == object->GetID() && index-- == 0)
            return &m;
    return nullptr;
}

bool CKMessageManager::HasReceived(const CKBeObject *object, CKMessageType type) const {
    for (const CKMessage &m : m_Received)
        if (object && m.recipient == object->GetID() && m.type == type)
            return true;
    return false;
}

CKERROR CKMessageManager::PreProcess() {
    m_Received.swap(m_Pending);
    // After the swap this holds the previous frame's messages, which would otherwise be delivered
    // again.
    m_Pending.clear();
    return CK_OK;
}

CKERROR CKMessageManager::PostClearAll() {
    m_Pending.clear();
    m_Received.clear();
    return CK_OK;
}

CKERROR CKMessageManager::OnCKReset() {
    return PostClearAll();
}
