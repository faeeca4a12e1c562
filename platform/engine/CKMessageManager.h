#pragma once
// Messages between objects: types by name; a message sent during a frame is
// received by its recipient on the next frame, and each object's list of
// received messages holds what arrived for the current frame.

#include "engine/CKBaseManager.h"

#include <string>
#include <unordered_map>
#include <vector>

class CKBeObject;
using CKMessageType = int;

struct CKMessage {
    CKMessageType type = -1;
    CK_ID sender = 0;
    CK_ID recipient = 0;
};

class CKMessageManager : public CKBaseManager {
public:
    explicit CKMessageManager(CKContext *context);

    // Existing type for a known name.
    CKMessageType AddMessageType(CKSTRING name);
    CKSTRING GetMessageTypeName(CKMessageType type) const;   // null when unknown
    CKMessageType GetMessageTypeByName(CKSTRING name) const; // -1 when unknown
    int GetMessageTypeCount() const { return int(m_Types.size()); }

    // Sends to one object; false for an unknown type or no recipient.
    bool SendMessageSingle(CKMessageType type, CKBeObject *recipient, CKBeObject *sender = nullptr);
    // Sends to every behavioural object.
    bool SendMessageBroadcast(CKMessageType type, CKBeObject *sender = nullptr);

    // What the object received this frame, in sending order.
    int GetReceivedCount(const CKBeObject *object) const;
    const CKMessage *GetReceived(const CKBeObject *object, int index) const;
    bool HasReceived(const CKBeObject *object, CKMessageType type) const;

    CKERROR PreProcess() override; // last frame's sends become this frame's receptions
    CKERROR PostClearAll() override;
    CKERROR OnCKReset() override;

private:
    std::vector<std::string> m_Types;
    std::unordered_map<std::string, CKMessageType> m_ByName;
    std::vector<CKMessage> m_Pending;
    std::vector<CKMessage> m_Received;
};
