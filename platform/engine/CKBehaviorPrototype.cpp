/*
 * Collects what a block declares and creates its prototype on demand. A creation function makes a
 * CKBehaviorPrototype, fills it through the Declare methods, each of which returns the new item's
 * index, and hands it to GetProto, which keeps it for later calls. Declarations are gathered in an
 * array by CKStoreDeclaration.
 */
#include "engine/CKBehaviorPrototype.h"

namespace {
bool g_FailPrototypes = false;
}

CKParameterDeclaration CKBehaviorPrototype::Make(CKSTRING name, CKGUID type, CKSTRING defaultValue) {
    CKParameterDeclaration d;
    d.name = name ? name : "";
    d.type = type;
    // Keeps "no default" apart from an empty default text, as both leave defaultValue empty.
    d.hasDefault = defaultValue != nullptr;
    d.defaultValue = defaultValue ? defaultValue : "";
    return d;
}

int CKBehaviorPrototype::DeclareInput(CKSTRING name) {
    m_Inputs.emplace_back(name ? name : "");
    return int(m_Inputs.size()) - 1;
}

int CKBehaviorPrototype::DeclareOutput(CKSTRING name) {
    m_Outputs.emplace_back(name ? name : "");
    return int(m_Outputs.size()) - 1;
}

int CKBehaviorPrototype::DeclareInParameter(CKSTRING name, CKGUID type, CKSTRING defaultValue) {
    m_InParams.push_back(Make(name, type, defaultValue));
    return int(m_InParams.size()) - 1;
}

int CKBehaviorPrototype::DeclareOutParameter(CKSTRING name, CKGUID type, CKSTRING defaultValue) {
    m_OutParams.push_back(Make(name, type, defaultValue));
    return int(m_OutParams.size()) - 1;
}

int CKBehaviorPrototype::DeclareLocalParameter(CKSTRING name, CKGUID type, CKSTRING defaultValue) {
    m_Locals.push_back(Make(name, type, defaultValue));
    m_LocalIsSetting.push_back(false);
    return int(m_Locals.size()) - 1;
}

// Settings share the list and the numbering of local parameters. m_LocalIsSetting must grow with
// m_Locals, or IsSetting would answer for the wrong index.
int CKBehaviorPrototype::DeclareSetting(CKSTRING name, CKGUID type, CKSTRING defaultValue) {
    m_Locals.push_back(Make(name, type, defaultValue));
    m_LocalIsSetting.push_back(true);
    return int(m_Locals.size()) - 1;
}

bool CKBehaviorPrototype::IsSetting(int localIndex) const {
    return localIndex >= 0 && std::size_t(localIndex) < m_LocalIsSetting.size() &&
           m_LocalIsSetting[std::size_t(localIndex)];
}

CKBehaviorPrototype *CreateCKBehaviorPrototype(CKSTRING name) {
    if (g_FailPrototypes)
        return nullptr;
    return new CKBehaviorPrototype(name ? name : "");
}

void CKSetPrototypeCreationFailure(bool fail) {
    g_FailPrototypes = fail;
}

CKBehaviorPrototype *CKObjectDeclaration::GetProto() {
    if (!m_ProtoTried) {
        // Set before the attempt, so a failed creation is not repeated and later calls return
        // null.
        m_ProtoTried = true;
        CKBehaviorPrototype *proto = nullptr;
        if (m_Creation && m_Creation(&proto) == CK_OK && proto) {
            m_Proto.reset(proto);
            m_Proto->SetGuid(m_Guid);
        } else {
            // The function may have set a prototype and still reported an error.
            delete proto;
        }
    }
    return m_Proto.get();
}

CKObjectDeclaration *CreateCKObjectDeclaration(CKSTRING name) {
    return new CKObjectDeclaration(name ? name : "");
}

void CKStoreDeclaration(XObjectDeclarationArray *array, CKObjectDeclaration *declaration) {
    if (!declaration)
        return;
    if (!array) {
        // The function takes the declaration over in either case, so without an array it must free
        // it.
        delete declaration;
        return;
    }
    array->PushBack(declaration);
}
