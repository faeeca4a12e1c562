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

class CKRenderContext;
class CKRenderObject;

// A function the engine runs when it draws an object: before it, in place of
// its own drawing, or after it, with the argument given when it was added.
using CK_RENDEROBJECT_CALLBACK = bool (*)(CKRenderContext *renderContext, CKRenderObject *object,
                                          void *argument);

// Objects that are drawn: 2D and 3D entities.
class CKRenderObject : public CKBeObject {
public:
    explicit CKRenderObject(CKContext *context) : CKBeObject(context) {
        ModifyObjectFlags(CK_OBJECT_VISIBLE, 0);
    }

    // ---- Render callbacks ----
    // Pre- and post-render callbacks run in the order they were added each
    // time the object is drawn (by the frame or by a draw-now call); their
    // answers are not used. A temporary one is removed after its first call.
    // Adding the same function and argument twice keeps one entry. Any of
    // them may add or remove callbacks of any object while it runs.
    bool AddPreRenderCallBack(CK_RENDEROBJECT_CALLBACK function, void *argument, bool temporary = false);
    bool RemovePreRenderCallBack(CK_RENDEROBJECT_CALLBACK function, void *argument);
    bool AddPostRenderCallBack(CK_RENDEROBJECT_CALLBACK function, void *argument, bool temporary = false);
    bool RemovePostRenderCallBack(CK_RENDEROBJECT_CALLBACK function, void *argument);
    // One callback draws the object in place of the engine; when it answers
    // false, the engine draws the object as usual. Setting replaces the last.
    void SetRenderCallBack(CK_RENDEROBJECT_CALLBACK function, void *argument);
    void RemoveRenderCallBack() { m_RenderCallback = {}; }
    bool HasRenderCallBack() const { return m_RenderCallback.function != nullptr; }
    CK_RENDEROBJECT_CALLBACK GetRenderCallBack(void **argument = nullptr) const {
        if (argument)
            *argument = m_RenderCallback.argument;
        return m_RenderCallback.function;
    }
    int GetPreRenderCallBackCount() const { return int(m_PreRender.size()); }
    int GetPostRenderCallBackCount() const { return int(m_PostRender.size()); }
    void RemoveAllCallbacks();

    virtual void Show(CK_OBJECT_SHOWOPTION show = CKSHOW) {
        if (show == CKSHOW)
            ModifyObjectFlags(CK_OBJECT_VISIBLE, 0);
        else
            ModifyObjectFlags(0, CK_OBJECT_VISIBLE);
    }
    virtual bool IsVisible() const { return (GetObjectFlags() & CK_OBJECT_VISIBLE) != 0; }

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

    // One drawing of the object with its callbacks, as the engine draws it:
    // the pre-render callbacks and the replacing callback run when the scope
    // opens, the post-render callbacks when it closes; in between the caller
    // draws the object unless Replaced(). Objects destroyed meanwhile keep
    // their memory until the scope closes.
    class RenderScope {
    public:
        RenderScope(CKRenderObject *object, CKRenderContext *renderContext);
        ~RenderScope();
        RenderScope(const RenderScope &) = delete;
        RenderScope &operator=(const RenderScope &) = delete;
        // The replacing callback drew the object, or a callback destroyed it.
        bool Replaced() const { return m_Replaced; }

    private:
        CKRenderObject *m_Object;
        CKRenderContext *m_RenderContext;
        bool m_Replaced = false;
    };

private:
    struct Callback {
        CK_RENDEROBJECT_CALLBACK function = nullptr;
        void *argument = nullptr;
        bool temporary = false;
    };
    void RunCallbacks(std::vector<Callback> CKRenderObject::*list, CKRenderContext *renderContext);
    std::vector<Callback> m_PreRender, m_PostRender;
    Callback m_RenderCallback;
};
