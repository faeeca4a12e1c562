#pragma once
// Objects that can carry scripts and attributes and belong to groups and scenes.

#include "engine/CKObject.h"

#include <vector>

class CKBehavior;
class CKParameter;

using CKAttributeType = int;

class CKBeObject : public CKObject {
public:
    using CKObject::CKObject;

    // ---- Scripts ----
    // Makes the behaviour a script of this object; sends it (and what is in it)
    // the attach message.
    CKERROR AddScript(CKBehavior *script);
    // Detaches the script (does not destroy it).
    CKBehavior *RemoveScript(CK_ID script);
    // A script read from a composition: attached without the attach message.
    void AdoptLoadedScript(CKBehavior *script);
    int GetScriptCount() const { return int(m_Scripts.size()); }
    CKBehavior *GetScript(int index) const;

    // ---- Messages ----
    // Blocks that read the object's messages make it wait for them: each
    // call with true counts, each with false undoes one.
    void WaitForMessages(bool wait) {
        if (wait)
            ++m_MessageWaits;
        else if (m_MessageWaits > 0)
            --m_MessageWaits;
    }
    bool IsWaitingForMessages() const { return m_MessageWaits > 0; }

    // ---- Attributes (kept in step with the attribute manager) ----
    bool SetAttribute(CKAttributeType type, CK_ID parameter = 0);
    bool RemoveAttribute(CKAttributeType type);
    bool HasAttribute(CKAttributeType type) const;
    CKParameter *GetAttributeParameter(CKAttributeType type) const;
    int GetAttributeCount() const { return int(m_Attributes.size()); }
    CKAttributeType GetAttributeType(int index) const;

    void PreDelete() override;
    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    friend class CKAttributeManager;
    struct Attribute {
        CKAttributeType type;
        CK_ID parameter; // owned by this object
    };
    std::vector<CK_ID> m_Scripts;
    std::vector<Attribute> m_Attributes;
    int m_MessageWaits = 0;
};

enum CK_OBJECT_SHOWOPTION { CKHIDE = 0, CKSHOW = 1, CKHIERARCHICALHIDE = 2 };

// Objects that are drawn: 2D and 3D entities.
class CKRenderObject : public CKBeObject {
public:
    explicit CKRenderObject(CKContext *context) : CKBeObject(context) {
        ModifyObjectFlags(CK_OBJECT_VISIBLE, 0);
    }

    virtual void Show(CK_OBJECT_SHOWOPTION show = CKSHOW) {
        if (show == CKSHOW)
            ModifyObjectFlags(CK_OBJECT_VISIBLE, 0);
        else
            ModifyObjectFlags(0, CK_OBJECT_VISIBLE);
    }
    virtual bool IsVisible() const { return (GetObjectFlags() & CK_OBJECT_VISIBLE) != 0; }

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;
};
