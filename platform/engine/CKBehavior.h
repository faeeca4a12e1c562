#pragma once
// A behaviour: an instance of a block prototype, or a graph of behaviours
// joined by links. A script is a graph owned by a behavioural object.

#include "engine/CKBehaviorPrototype.h"
#include "engine/CKContext.h"
#include "engine/CKObject.h"
#include "engine/CKParameter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKBeObject;
class CKScene;

class CKBehavior : public CKObject {
public:
    explicit CKBehavior(CKContext *context);
    ~CKBehavior() override;

    // Builds inputs, outputs, parameters and settings from the prototype (with
    // their defaults) and takes its flags, function and callback.
    CKERROR InitFromPrototype(CKBehaviorPrototype *proto);
    // The same, from a declaration known to the plug-in manager.
    CKERROR InitFromGuid(CKGUID guid);
    CKGUID GetPrototypeGuid() const { return m_ProtoGuid; }

    // ---- Inputs and outputs ----
    int GetInputCount() const { return int(m_Inputs.size()); }
    int GetOutputCount() const { return int(m_Outputs.size()); }
    bool IsInputActive(int index) const {
        return index >= 0 && std::size_t(index) < m_Inputs.size() && m_Inputs[std::size_t(index)].active;
    }
    void ActivateInput(int index, bool active = true);
    bool IsOutputActive(int index) const;
    void ActivateOutput(int index, bool active = true);
    CKSTRING GetInputName(int index) const;
    CKSTRING GetOutputName(int index) const;
    int AddInput(CKSTRING name);
    int AddOutput(CKSTRING name);
    // Deletes an input or output: the links to and from it go, and the later
    // ones move down one place. False outside the range.
    bool DeleteInput(int index);
    bool DeleteOutput(int index);
    bool SetInputName(int index, CKSTRING name);
    bool SetOutputName(int index, CKSTRING name);

    // ---- Parameters ----
    int GetInputParameterCount() const { return int(m_InParams.size()); }
    int GetOutputParameterCount() const { return int(m_OutParams.size()); }
    int GetLocalParameterCount() const { return int(m_Locals.size()); }
    CKParameterIn *GetInputParameter(int index) const;
    CKParameterOut *GetOutputParameter(int index) const;
    CKParameterLocal *GetLocalParameter(int index) const;
    int GetLocalParameterByName(CKSTRING name) const; // index, -1 when none
    bool IsLocalParameterSetting(int index) const;

    // Value access for block code. Reading a missing parameter gives
    // CKERR_INVALIDPARAMETER and leaves the buffer untouched.
    CKERROR GetInputParameterValue(int index, void *buffer) const {
        return ReadHeldValue(m_InParamsAt, m_OutParamsAt, index, buffer)
                   ? CK_OK
                   : ReadValue(m_InParams, index, buffer);
    }
    const void *GetInputParameterReadDataPtr(int index) const;
    CKObject *GetInputParameterObject(int index) const;
    CKERROR SetOutputParameterValue(int index, const void *buffer, int size = 0);
    CKERROR SetOutputParameterObject(int index, CKObject *object);
    CKObject *GetOutputParameterObject(int index) const;
    CKERROR GetOutputParameterValue(int index, void *buffer) const {
        return ReadHeldValue(m_OutParamsAt, m_ParamsEnd, index, buffer)
                   ? CK_OK
                   : ReadValue(m_OutParams, index, buffer);
    }
    CKERROR GetLocalParameterValue(int index, void *buffer) const {
        return ReadHeldValue(0, m_InParamsAt, index, buffer) ? CK_OK : ReadValue(m_Locals, index, buffer);
    }
    const void *GetLocalParameterReadDataPtr(int index) const;
    void *GetLocalParameterWriteDataPtr(int index);
    CKERROR SetLocalParameterValue(int index, const void *buffer, int size = 0);
    CKObject *GetLocalParameterObject(int index) const;
    CKERROR SetLocalParameterObject(int index, CKObject *object);

    int CreateInputParameter(CKSTRING name, CKGUID type);
    int CreateOutputParameter(CKSTRING name, CKGUID type);
    // Detach the parameter at that position and return it (null outside the
    // list); the caller owns it then and destroys it.
    CKParameterIn *RemoveInputParameter(int index);
    CKParameterOut *RemoveOutputParameter(int index);
    int CreateLocalParameter(CKSTRING name, CKGUID type, bool setting = false);

    // ---- Owner, target, flags ----
    CKBeObject *GetOwner() const;
    void SetOwner(CKBeObject *owner); // also gives the owner to every sub-behaviour
    CKBehavior *GetParent() const;
    CKBehavior *GetOwnerScript() const; // the top graph this behaviour is in
    // The target parameter's object for a targetable behaviour, else the owner.
    CKBeObject *GetTarget() const;
    CKParameter *GetTargetParameter() const;
    CKERROR SetTarget(CKBeObject *target);
    bool IsTargetable() const { return (m_Flags & CKBEHAVIOR_TARGETABLE) != 0; }

    CKDWORD GetFlags() const { return m_Flags; }
    void SetFlags(CKDWORD flags) { m_Flags = flags; }
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority);
    CKDWORD GetVersion() const { return m_Version; }
    void SetVersion(CKDWORD version) { m_Version = version; }
    bool IsScript() const { return (m_Flags & CKBEHAVIOR_SCRIPT) != 0; }
    bool IsActive() const { return (m_Flags & CKBEHAVIOR_ACTIVE) != 0; }
    // Whether the script this behaviour belongs to runs and its owner is in
    // the scene (or in its level's level scene, which is in play in every scene).
    bool IsActiveInScene(const CKScene *scene) const;

    void SetFunction(CKBEHAVIORFCT function) { m_Function = function; }
    CKBEHAVIORFCT GetFunction() const { return m_Function; }
    void SetCallbackFunction(CKBEHAVIORCALLBACKFCT fct, CKDWORD mask = CKCB_BEHAVIORALL,
                             void *argument = nullptr) {
        m_Callback = fct;
        m_CallbackMask = mask;
        m_CallbackArg = argument;
    }
    // Sends an engine message to the callback when its mask takes it; 0 otherwise.
    CKERROR CallCallbackFunction(CKDWORD message);
    // Sends the message to this behaviour and every behaviour inside it.
    void NotifyAll(CKDWORD message);

    // ---- Graphs ----
    CKERROR AddSubBehavior(CKBehavior *sub);
    CKBehavior *RemoveSubBehavior(CKBehavior *sub);
    int GetSubBehaviorCount() const { return int(m_Subs.size()); }
    CKBehavior *GetSubBehavior(int index) const;
    // A link from an output of a sub-behaviour (or an input of this graph) to an
    // input of a sub-behaviour (or an output of this graph). Delay in frames.
    CKERROR AddLink(CKBehavior *from, int fromIndex, CKBehavior *to, int toIndex, int delay = 0);
    int GetLinkCount() const { return int(m_Links.size()); }

    // ---- Running ----
    // Activates or deactivates a script; an activated script starts at its
    // input 0 on the next frame. Sends 16 or 17 to the behaviours in it.
    void Activate(bool active = true, bool reset = false);
    // Runs this behaviour once: the function for a block, one step of the graph
    // otherwise. Returns what the function returned.
    int Execute(float deltaTime);
    bool WillRunNextFrame() const { return m_RunNextFrame; }
    // Clears every input, output, delayed link and pending run inside.
    void ResetState();

    void PreDelete() override;
    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    bool CheckData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    struct IO {
        std::string name;
        bool active = false;
        std::vector<int> links; // links (of the parent graph, or of this graph for its own inputs) leaving it
    };
    struct Link {
        CK_ID from = 0;
        int fromIndex = 0;
        CK_ID to = 0;
        int toIndex = 0;
        int delay = 0;
        int remaining = 0; // frames until a delayed activation arrives; 0 = none
    };

    struct FileData;
    void PrepareFromFile(CKCompositionReader &reader);
    int FileInputCount() const;
    int FileOutputCount() const;
    int ExecuteGraph(float deltaTime);
    void Fire(int linkIndex);
    // The links of this graph that reach (arriving) or leave one input or
    // output of a behaviour in it, or of the graph itself, are dropped; those
    // of later ones follow them down one place.
    void DropLinks(CK_ID behavior, int index, bool arriving);
    // The per-input and per-output lists of the links leaving them.
    void RebuildLinkLists();
    void Arrive(const Link &link);
    void SortSubs();
    int MakeParameter(std::vector<CK_ID> &list, CK_CLASSID cid, const std::string &name, CKGUID type,
                      const std::string *defaultValue);
    CKParameter *Param(const std::vector<CK_ID> &list, int index) const;
    // Blocks read their parameters every frame: a value a parameter holds
    // itself, of a fixed size, is copied in the block's own code when the
    // values sit side by side. False, nothing copied, when they do not or the
    // objects at hand are stale, or the read needs more (a source, a string,
    // a missing parameter): ReadValue does it all.
    bool ReadHeldValue(std::uint32_t first, std::uint32_t last, int index, void *buffer) const {
        if (!m_HeldValues || m_ParamObjectsAt != m_Context->GetDestructionCount() || index < 0 ||
            std::uint32_t(index) >= last - first)
            return false;
        return m_HeldValues[first + std::uint32_t(index)].ReadHeld(buffer);
    }
    CKERROR ReadValue(const std::vector<CK_ID> &list, int index, void *buffer) const;
    void TakeParameterObjects() const;
    // Puts the values of the parameters made so far side by side, in the
    // order of m_ParamObjects.
    void GatherParameterValues();
    void ForgetParameterObjects() { m_ParamObjectsAt = kStaleParamObjects; }

    // What a frame touches comes first, together: the function, the
    // parameter objects, whether to run again, the inputs and outputs.
    CKBEHAVIORFCT m_Function = nullptr;
    // Blocks read their parameters every frame: the objects of the three lists
    // (locals, inputs, outputs, in that order) are kept at hand, next to the
    // function, and taken again once an object of the context has been
    // destroyed or a list changed (ids are never reused, so an object found
    // stays until a destruction).
    static constexpr std::uint64_t kStaleParamObjects = ~std::uint64_t(0);
    mutable std::uint64_t m_ParamObjectsAt = kStaleParamObjects;
    mutable std::vector<CKParameter *> m_ParamObjects;
    // The values of those objects when they sit side by side in that order
    // (m_Values, gathered when the behaviour was built); null otherwise.
    mutable const CKParameterValue *m_HeldValues = nullptr;
    // Where the inputs and the outputs start in m_ParamObjects; the end.
    mutable std::uint32_t m_InParamsAt = 0, m_OutParamsAt = 0, m_ParamsEnd = 0;
    bool m_RunNextFrame = false;
    bool m_Triggered = false; // an input was activated by a link since the last run
    std::vector<IO> m_Inputs, m_Outputs;

    CKGUID m_ProtoGuid;
    CKDWORD m_Flags = 0;
    int m_Priority = 0;
    CKDWORD m_Version = 0;
    CKBEHAVIORCALLBACKFCT m_Callback = nullptr;
    CKDWORD m_CallbackMask = 0;
    void *m_CallbackArg = nullptr;

    std::vector<CK_ID> m_InParams, m_OutParams, m_Locals;
    std::shared_ptr<CKParameterValue[]> m_Values;
    std::vector<bool> m_LocalIsSetting;
    CK_ID m_TargetParam = 0;
    CK_ID m_Owner = 0;
    CK_ID m_Parent = 0;

    std::vector<CK_ID> m_Subs;
    std::vector<CKBehavior *> m_RunOrder; // rebuilt when subs or priorities change
    bool m_OrderDirty = false;
    std::vector<Link> m_Links;
    int m_PendingDelayed = 0;

    std::unique_ptr<FileData> m_File; // what a composition gave, until the object is set up
};
