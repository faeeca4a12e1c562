#pragma once
// A temporary authoring root with small fixture files, an engine context that
// knows the game's blocks, and blocks attached to scripts the way an editor
// attaches them.

#include "plugin/authoring/AuthoringFolders.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/BlockRegistry.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"
#include "engine/CKPluginManager.h"
#include "engine/CKVariableManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace authoring_test {

inline void RegisterGameBlocks() {
    static bool registered = false;
    if (registered)
        return;
    CKStartUp();
    XObjectDeclarationArray declarations;
    RegisterMorvaneBlocks(&declarations);
    CKGetPluginManager()->RegisterDeclarations(declarations);
    registered = true;
}

// A composition text holding the given object entries.
inline std::string Composition(const std::string &objects) {
    return R"({"format": "morvane-composition", "version": 1, "objects": [)" + objects + "]}";
}

class AuthoringTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterGameBlocks();
        g_NemoContext = &m_Context;
        m_Context.GetVariableManager()->SetValue(kAuthoringRootVariable, Root().string().c_str());
        m_Context.SetCurrentLevel(static_cast<CKLevel *>(m_Context.CreateObject(CKCID_LEVEL, "Level")));
    }

    std::filesystem::path Root() const { return m_Folder.Path() / "root"; }

    // Writes a file below the root ("Y:\" stripped, backslashes as folders).
    std::filesystem::path WriteFile(std::string path, std::string_view content) {
        if (path.starts_with("Y:\\"))
            path.erase(0, 3);
        for (char &c : path)
            if (c == '\\')
                c = '/';
        return m_Folder.Write("root/" + path, content);
    }

    void Load(const std::string &objects) {
        std::string error;
        ASSERT_EQ(m_Context.LoadFromText(Composition(objects), nullptr, 0, &error), CK_OK) << error;
    }

    // A block made from its declaration, in a new script, the script then
    // attached to the owner (the engine sends the attach message).
    CKBehavior *Attach(CKObjectDeclaration *(*fill)(), CKBeObject *owner = nullptr,
                       void (*before)(CKBehavior *) = nullptr) {
        m_Declarations.emplace_back(fill());
        CKBehaviorPrototype *proto = m_Declarations.back()->GetProto();
        auto *script = static_cast<CKBehavior *>(m_Context.CreateObject(CKCID_BEHAVIOR, "Tool Script"));
        auto *block = static_cast<CKBehavior *>(m_Context.CreateObject(CKCID_BEHAVIOR, proto->GetName()));
        block->InitFromPrototype(proto);
        if (before)
            before(block);
        script->AddSubBehavior(block);
        if (!owner)
            owner = static_cast<CKBeObject *>(m_Context.CreateObject(CKCID_GROUP, "Tool Owner"));
        m_LastAttach = owner->AddScript(script);
        return block;
    }

    template <class T> T *Find(const char *name, CK_CLASSID cid) {
        return static_cast<T *>(m_Context.GetObjectByNameAndClass(name, cid));
    }

    testing_support::TempFolder m_Folder;
    testing_support::DebugCapture m_Debug;
    CKContext m_Context;
    std::vector<std::unique_ptr<CKObjectDeclaration>> m_Declarations;
    CKERROR m_LastAttach = CK_OK;
    testing_support::PluginGlobalsGuard m_Globals;
};

} // namespace authoring_test
