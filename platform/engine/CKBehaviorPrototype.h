/*
 * Holds what a behaviour plug-in tells the engine about its blocks. A CKObjectDeclaration
 * describes one entry and carries a creation function, which GetProto runs the first time the
 * CKBehaviorPrototype is needed. The prototype lists inputs, outputs, parameters and settings, and
 * holds the function and callback that go with them. Declarations are gathered in an
 * XObjectDeclarationArray, which owns them until TakeAll hands them over. Names and texts are
 * copied into the objects, while function pointers and the callback argument are stored as given.
 */
#pragma once
// Block declarations and prototypes, as a behaviour plug-in fills them.

#include "engine/CKTypes.h"

#include <memory>
#include <string>
#include <vector>

class CKBehavior;
class CKBehaviorPrototype;
class CKContext;
class CKLevel;
class CKScene;

// What a behaviour function and a callback are given.
struct CKBehaviorContext {
    CKContext *Context = nullptr;
    CKBehavior *Behavior = nullptr;
    float DeltaTime = 0.0f; // ms of the current frame
    CKLevel *CurrentLevel = nullptr;
    CKScene *CurrentScene = nullptr;
    CKDWORD CallbackMessage = 0;
    void *CallbackArg = nullptr;
};

using CKBEHAVIORFCT = int (*)(const CKBehaviorContext &);
using CKBEHAVIORCALLBACKFCT = CKERROR (*)(const CKBehaviorContext &);
using CKDLL_CREATEPROTOFUNCTION = CKERROR (*)(CKBehaviorPrototype **);

// Prototype flags.
inline constexpr CKDWORD CK_BEHAVIORPROTOTYPE_NORMAL = 0x00000001;
inline constexpr CKDWORD CK_BEHAVIORPROTOTYPE_HIDDEN = 0x00000002;
inline constexpr CKDWORD CK_BEHAVIORPROTOTYPE_OBSOLETE = 0x00000004;

// Behaviour flags.
inline constexpr CKDWORD CKBEHAVIOR_NONE = 0x00000000;
// From here to the end of the group each value is a single bit, so flags combine with | into one
// CKDWORD. SetBehaviorFlags replaces the earlier value, so the whole set has to be passed at once.
inline constexpr CKDWORD CKBEHAVIOR_ACTIVE = 0x00000001;
inline constexpr CKDWORD CKBEHAVIOR_SCRIPT = 0x00000002;
inline constexpr CKDWORD CKBEHAVIOR_USEFUNCTION = 0x00000008;
inline constexpr CKDWORD CKBEHAVIOR_CUSTOMSETTINGSEDITDIALOG = 0x00000040;
inline constexpr CKDWORD CKBEHAVIOR_VARIABLEINPUTS = 0x00000080;
inline constexpr CKDWORD CKBEHAVIOR_VARIABLEOUTPUTS = 0x00000100;
inline constexpr CKDWORD CKBEHAVIOR_VARIABLEPARAMETERINPUTS = 0x04000000;
inline constexpr CKDWORD CKBEHAVIOR_VARIABLEPARAMETEROUTPUTS = 0x08000000;
inline constexpr CKDWORD CKBEHAVIOR_TARGETABLE = 0x00040000;
inline constexpr CKDWORD CKBEHAVIOR_INTERNALLYCREATEDINPUTS = 0x00400000;

// Declaration kinds.
inline constexpr int CKDLL_BEHAVIORPROTOTYPE = 4;

// One declared parameter. The hasDefault flag is separate because an empty defaultValue alone
// cannot tell an empty default from none.
struct CKParameterDeclaration {
    std::string name;
    CKGUID type;
    std::string defaultValue;
    bool hasDefault = false;
};

// Filled through the Declare and Set calls and read back through getters. The name pointer and the
// list references point into this object, so they must not outlive it.
class CKBehaviorPrototype {
public:
    explicit CKBehaviorPrototype(std::string name) : m_Name(std::move(name)) {}

    CKSTRING GetName() const { return m_Name.c_str(); }
    CKGUID GetGuid() const { return m_Guid; }
    void SetGuid(CKGUID guid) { m_Guid = guid; }

    int DeclareInput(CKSTRING name);
    int DeclareOutput(CKSTRING name);
    int DeclareInParameter(CKSTRING name, CKGUID type, CKSTRING defaultValue = nullptr);
    int DeclareOutParameter(CKSTRING name, CKGUID type, CKSTRING defaultValue = nullptr);
    int DeclareLocalParameter(CKSTRING name, CKGUID type, CKSTRING defaultValue = nullptr);
    int DeclareSetting(CKSTRING name, CKGUID type, CKSTRING defaultValue = nullptr);

    void SetFlags(CKDWORD flags) { m_Flags = flags; }
    CKDWORD GetFlags() const { return m_Flags; }
    void SetBehaviorFlags(CKDWORD flags) { m_BehaviorFlags = flags; }
    CKDWORD GetBehaviorFlags() const { return m_BehaviorFlags; }
    void SetFunction(CKBEHAVIORFCT function) { m_Function = function; }
    CKBEHAVIORFCT GetFunction() const { return m_Function; }
    // Function, mask and argument are replaced together: a second call that gives only a function
    // resets the mask to CKCB_BEHAVIORALL and the argument to null. Before the first call the mask
    // is 0.
    void SetBehaviorCallbackFct(CKBEHAVIORCALLBACKFCT callback, CKDWORD mask = CKCB_BEHAVIORALL,
                                void *argument = nullptr) {
        m_Callback = callback;
        m_CallbackMask = mask;
        m_CallbackArg = argument;
    }
    CKBEHAVIORCALLBACKFCT GetBehaviorCallbackFct() const { return m_Callback; }
    CKDWORD GetBehaviorCallbackMask() const { return m_CallbackMask; }
    void *GetBehaviorCallbackArg() const { return m_CallbackArg; }

    const std::vector<std::string> &GetInputs() const { return m_Inputs; }
    const std::vector<std::string> &GetOutputs() const { return m_Outputs; }
    const std::vector<CKParameterDeclaration> &GetInParameters() const { return m_InParams; }
    const std::vector<CKParameterDeclaration> &GetOutParameters() const { return m_OutParams; }
    // Local parameters and settings, in declaration order; settings are marked.
    const std::vector<CKParameterDeclaration> &GetLocalParameters() const { return m_Locals; }
    // The index counts in the combined list of GetLocalParameters, not among the settings alone:
    // with two plain locals declared first, the first setting has index 2.
    bool IsSetting(int localIndex) const;

private:
    static CKParameterDeclaration Make(CKSTRING name, CKGUID type, CKSTRING defaultValue);

    std::string m_Name;
    CKGUID m_Guid;
    std::vector<std::string> m_Inputs;
    std::vector<std::string> m_Outputs;
    std::vector<CKParameterDeclaration> m_InParams;
    std::vector<CKParameterDeclaration> m_OutParams;
    std::vector<CKParameterDeclaration> m_Locals;
    // Runs in step with m_Locals: the entry at an index tells whether the local at that index is a
    // setting, so both must grow together.
    std::vector<bool> m_LocalIsSetting;
    CKDWORD m_Flags = 0;
    CKDWORD m_BehaviorFlags = 0;
    CKBEHAVIORFCT m_Function = nullptr;
    CKBEHAVIORCALLBACKFCT m_Callback = nullptr;
    CKDWORD m_CallbackMask = 0;
    // A bare pointer that this class does not free; whoever sets it must keep its target alive for
    // as long as the callback may be called.
    void *m_CallbackArg = nullptr;
};

// Null only when the engine is told to fail (tests of prototype creators).
CKBehaviorPrototype *CreateCKBehaviorPrototype(CKSTRING name);
// Makes the next CreateCKBehaviorPrototype calls fail (or not).
void CKSetPrototypeCreationFailure(bool fail);

// One block as a plug-in announces it. The text setters turn null into an empty string, because a
// std::string cannot be assigned from a null pointer.
class CKObjectDeclaration {
public:
    explicit CKObjectDeclaration(std::string name) : m_Name(std::move(name)) {}

    CKSTRING GetName() const { return m_Name.c_str(); }
    void SetDescription(CKSTRING text) { m_Description = text ? text : ""; }
    CKSTRING GetDescription() const { return m_Description.c_str(); }
    void SetType(int type) { m_Type = type; }
    int GetType() const { return m_Type; }
    void SetGuid(CKGUID guid) { m_Guid = guid; }
    CKGUID GetGuid() const { return m_Guid; }
    void SetAuthorGuid(CKGUID guid) { m_AuthorGuid = guid; }
    CKGUID GetAuthorGuid() const { return m_AuthorGuid; }
    void SetAuthorName(CKSTRING name) { m_AuthorName = name ? name : ""; }
    CKSTRING GetAuthorName() const { return m_AuthorName.c_str(); }
    void SetVersion(CKDWORD version) { m_Version = version; }
    CKDWORD GetVersion() const { return m_Version; }
    // Only stores the pointer. Set it before the first GetProto, as a later change does not drop
    // the prototype already kept in m_Proto.
    void SetCreationFunction(CKDLL_CREATEPROTOFUNCTION function) { m_Creation = function; }
    CKDLL_CREATEPROTOFUNCTION GetCreationFunction() const { return m_Creation; }
    void SetCompatibleClassId(CK_CLASSID cid) { m_CompatibleClass = cid; }
    CK_CLASSID GetCompatibleClassId() const { return m_CompatibleClass; }
    void SetCategory(CKSTRING category) { m_Category = category ? category : ""; }
    CKSTRING GetCategory() const { return m_Category.c_str(); }

    // The prototype, made by the creation function on first use and kept; null
    // when the creation function fails or returns nothing.
    CKBehaviorPrototype *GetProto();

private:
    std::string m_Name, m_Description, m_AuthorName, m_Category;
    int m_Type = 0;
    CKGUID m_Guid, m_AuthorGuid;
    CKDWORD m_Version = 0;
    CKDLL_CREATEPROTOFUNCTION m_Creation = nullptr;
    CK_CLASSID m_CompatibleClass = 0;
    std::unique_ptr<CKBehaviorPrototype> m_Proto;
    // Records that creation was attempted, which a null m_Proto cannot show, as it also stands for
    // a failed attempt.
    bool m_ProtoTried = false;
};

CKObjectDeclaration *CreateCKObjectDeclaration(CKSTRING name);

// The array a plug-in fills in RegisterBehaviorDeclarations; it owns what is stored.
class XObjectDeclarationArray {
public:
    int Size() const { return int(m_Items.size()); }
    CKObjectDeclaration *operator[](int i) const { return m_Items[std::size_t(i)].get(); }
    // Takes ownership of the raw pointer, so the same declaration must not be pushed twice or
    // deleted by the caller.
    void PushBack(CKObjectDeclaration *declaration) { m_Items.emplace_back(declaration); }
    // Hands ownership to the caller: the move leaves m_Items empty, so Size() is 0 afterwards.
    std::vector<std::unique_ptr<CKObjectDeclaration>> TakeAll() { return std::move(m_Items); }

private:
    std::vector<std::unique_ptr<CKObjectDeclaration>> m_Items;
};

void CKStoreDeclaration(XObjectDeclarationArray *array, CKObjectDeclaration *declaration);
