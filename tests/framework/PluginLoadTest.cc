// The plug-in as built, found by the engine's plug-in manager in its folder.
// Only the table of registration positions comes from the game library linked
// here; every declaration comes from the loaded plug-in.

#include "plugin/framework/BlockRegistry.h"

#include "engine/CKAll.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKPluginManager.h"
#include "os/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Looks at the built library from two sides: most tests ask the engine's manager what the plug-in
// declared, and the last opens the file itself and looks up its symbols.
class PluginLoadTest : public testing::Test {
protected:
    // Parsed once per process, however often the suite is repeated: the
    // manager keeps what it loaded, and parsing the folder again adds nothing.
    static void SetUpTestSuite() {
        // The static keeps the first parse's count, so a repeated suite still sees that value.
        // CKStartUp must run before the manager is asked for.
        static const int parsed = [] {
            CKStartUp();
            return CKGetPluginManager()->ParsePlugins(MORVANE_PLUGIN_DIR);
        }();
        s_Parsed = parsed;
    }

    CKPluginManager *Plugins() const { return CKGetPluginManager(); }
    static int s_Parsed;
};

int PluginLoadTest::s_Parsed = 0;

TEST_F(PluginLoadTest, TheFolderHoldsOneBehaviourPluginWithItsInfo) {
    EXPECT_EQ(s_Parsed, 1);
    // Asserted, not just expected, because the next line asks for the plug-in at index 0.
    ASSERT_EQ(Plugins()->GetPluginCount(CKPLUGIN_BEHAVIOR_DLL), 1);
    const CKPluginInfo *info = Plugins()->GetPluginInfo(CKPLUGIN_BEHAVIOR_DLL, 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_GUID, CKGUID(0x3ea45133, 0x41a829e2));
    EXPECT_EQ(info->m_Extension, "");
    EXPECT_EQ(info->m_Description, "Morvane DLL for specific behavior");
    EXPECT_EQ(info->m_Author, "Quarnell");
    EXPECT_EQ(info->m_Summary, "Morvane DLL for specific behavior");
    EXPECT_EQ(info->m_Version, 0x10000u);
    EXPECT_EQ(info->m_Type, CKPLUGIN_BEHAVIOR_DLL);
    ASSERT_NE(info->m_InitInstanceFct, nullptr);
    ASSERT_NE(info->m_ExitInstanceFct, nullptr);
    // Both functions are called without a context, so neither may rely on one to return 0.
    EXPECT_EQ(info->m_InitInstanceFct(nullptr), 0);
    EXPECT_EQ(info->m_ExitInstanceFct(nullptr), 0);
}

TEST_F(PluginLoadTest, DeclarationsComeInRegistrationOrder) {
    std::vector<std::string> expected;
    // Registrations without a fill function hold a position but declare nothing, so they are left
    // out of the expected names.
    for (const BlockRegistration &block : GetBlockRegistrations())
        if (block.fill)
            expected.emplace_back(block.name);
    std::vector<std::string> declared;
    for (int i = 0; i < Plugins()->GetDeclarationCount(); ++i)
        declared.emplace_back(Plugins()->GetDeclaration(i)->GetName());
    // Comparing whole vectors catches a missing, extra or moved declaration at once. The expected
    // side comes from the linked game library, the other from the loaded plug-in, so a stale
    // plug-in fails here.
    EXPECT_EQ(declared, expected);
}

TEST_F(PluginLoadTest, TheBootBlockIsDeclaredExactly) {
    // The block is looked up by GUID, not by name: a changed GUID gives null and ends the test
    // before the other fields are read.
    CKObjectDeclaration *boot = Plugins()->GetDeclarationByGuid(CKGUID(0x6595163d, 0x604170c4));
    ASSERT_NE(boot, nullptr);
    EXPECT_STREQ(boot->GetName(), "Morvane2 Boot");
    EXPECT_STREQ(boot->GetDescription(), "Morvane2 Boot Block");
    EXPECT_EQ(boot->GetType(), CKDLL_BEHAVIORPROTOTYPE);
    EXPECT_EQ(boot->GetAuthorGuid(), CKGUID(0x56495254, 0x4f4f4c53));
    EXPECT_STREQ(boot->GetAuthorName(), "Quarnell");
    EXPECT_EQ(boot->GetVersion(), 0x10000u);
    EXPECT_EQ(boot->GetCompatibleClassId(), CKCID_BEOBJECT);
    EXPECT_STREQ(boot->GetCategory(), "Morvane/Game system");

    CKBehaviorPrototype *proto = boot->GetProto();
    ASSERT_NE(proto, nullptr);
    EXPECT_STREQ(proto->GetName(), "Morvane2 Boot");
    // The block's whole interface is one input and one output, with no parameters, so adding a pin
    // or parameter has to be matched here.
    EXPECT_EQ(proto->GetInputs(), std::vector<std::string>{"Start"});
    EXPECT_EQ(proto->GetOutputs(), std::vector<std::string>{"Ok"});
    EXPECT_TRUE(proto->GetInParameters().empty());
    EXPECT_TRUE(proto->GetOutParameters().empty());
    EXPECT_TRUE(proto->GetLocalParameters().empty());
    EXPECT_EQ(proto->GetFlags(), CK_BEHAVIORPROTOTYPE_NORMAL);
    EXPECT_EQ(proto->GetBehaviorFlags(), CKBEHAVIOR_NONE);
    EXPECT_NE(proto->GetFunction(), nullptr);
    EXPECT_NE(proto->GetBehaviorCallbackFct(), nullptr);
    // The callback is registered for all behaviour messages and with a null argument, so it
    // receives no data of its own.
    EXPECT_EQ(proto->GetBehaviorCallbackMask(), CKCB_BEHAVIORALL);
    EXPECT_EQ(proto->GetBehaviorCallbackArg(), nullptr);
}

TEST_F(PluginLoadTest, OnlyTheEntryPointsAndTheHostInterfaceAreExported) {
    os::DynamicLibrary library;
    ASSERT_TRUE(library.Open(std::string(MORVANE_PLUGIN_DIR) + "/Morvane.so")) << library.Error();
    // The names are looked up unmangled, so these functions need C linkage; as ordinary C++
    // functions they would be exported under other names and not be found.
    for (const char *name : {"CKGetPluginInfoCount", "CKGetPluginInfo", "RegisterBehaviorDeclarations",
                             "SetIsInPlayerMode", "BinkRequested"})
        EXPECT_NE(library.Symbol(name), nullptr) << name;
    // The game's own functions and globals stay inside the library.
    for (const char *name : {"_Z15MorvaneBootInitv", "_Z16SetWorkingFolderv", "g_SceneNumber", "DebugLog",
                             "_Z8DebugLogPKcz", "_Z28FillBehaviorMorvane2BootDeclv"})
        EXPECT_EQ(library.Symbol(name), nullptr) << name;
}

} // namespace
