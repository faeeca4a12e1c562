// The demo is where every block a playable game uses meets the game for real:
// each block the plug-in registers is used by one of the demo's compositions,
// but for the authoring tools (they run in the build's authoring step) and the
// blocks still waiting for their place in the demo.

#include "engine/CKAll.h"
#include "engine/CKPluginManager.h"
#include "os/Files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kGameDir = MORVANE_GAME_DIR;
const fs::path kDemoDir = MORVANE_DEMO_DIR;

// They clean, export and inspect compositions while the game is authored; in
// the game they do nothing.
const std::set<std::string> kAuthoringTools = {
    "SceneCleaner",  "CharacterCleaner", "MergeNormals",  "Z_AnimationCleaner", "Z_BatchExportCMO",
    "ObjectCleaner", "Object Renamer",   "ParamReplacer", "DebugCleaner",       "BinkAnimBlocTester",
    "ShapeTester",   "WarperRemover",    "StareAt",       "UnusedFileDetector",
};

// The playable blocks no demo composition uses yet: whoever puts one of them
// into the demo takes it off here (the test fails while a block in the demo
// is still listed). QuitGame ended the demo on a timer once; now the player
// ends it from the title screen, and no script of the demo quits.
const std::set<std::string> kNotInTheDemoYet = {"QuitGame"};

// The blocks the game's plug-in registers, by GUID, loaded as the player and
// listblocks load it.
std::map<CKGUID, std::string> RegisteredBlocks() {
    std::map<CKGUID, std::string> blocks;
    if (CKStartUp() != CK_OK)
        return blocks;
    CKPluginManager *plugins = CKGetPluginManager();
    plugins->ParsePlugins((kGameDir / "Dlls").string());
    for (int i = 0; i < plugins->GetDeclarationCount(); ++i)
        if (CKObjectDeclaration *declaration = plugins->GetDeclaration(i))
            blocks.emplace(declaration->GetGuid(), declaration->GetName());
    CKShutdown();
    return blocks;
}

void CollectBlockGuids(const nlohmann::json &node, std::set<CKGUID> &guids) {
    if (node.is_object()) {
        const auto guid = node.find("guid");
        if (node.value("class", "") == "Behavior" && guid != node.end() && guid->is_array() &&
            guid->size() == 2 && (*guid)[0].is_number_unsigned() && (*guid)[1].is_number_unsigned())
            guids.insert(CKGUID((*guid)[0].get<CKDWORD>(), (*guid)[1].get<CKDWORD>()));
    }
    if (node.is_structured())
        for (const nlohmann::json &child : node)
            CollectBlockGuids(child, guids);
}

// The GUIDs of the blocks the demo's compositions (demo/Cmo) hold.
std::map<CKGUID, std::string> BlocksTheDemoUses(std::string &faults) {
    std::map<CKGUID, std::string> uses;
    for (const fs::directory_entry &entry : fs::directory_iterator(kDemoDir / "Cmo")) {
        if (entry.path().extension() != ".cmo")
            continue;
        const nlohmann::json composition =
            nlohmann::json::parse(os::ReadTextFile(entry.path()).value_or(""), nullptr, false);
        if (composition.is_discarded()) {
            faults += entry.path().filename().string() + " is no composition\n";
            continue;
        }
        std::set<CKGUID> guids;
        CollectBlockGuids(composition, guids);
        for (const CKGUID &guid : guids)
            uses.emplace(guid, entry.path().filename().string());
    }
    return uses;
}

TEST(DemoBlocks, EveryPlayableBlockIsUsedByADemoComposition) {
    const std::map<CKGUID, std::string> registered = RegisteredBlocks();
    ASSERT_FALSE(registered.empty()) << "no block registered from " << (kGameDir / "Dlls");
    std::string faults;
    const std::map<CKGUID, std::string> used = BlocksTheDemoUses(faults);
    EXPECT_EQ(faults, "");
    ASSERT_FALSE(used.empty());

    std::set<std::string> names;
    for (const auto &[guid, name] : registered) {
        names.insert(name);
        const bool inTheDemo = used.contains(guid);
        if (kAuthoringTools.contains(name))
            continue;
        if (!inTheDemo && !kNotInTheDemoYet.contains(name))
            ADD_FAILURE() << name << ": no demo composition uses it";
        if (inTheDemo && kNotInTheDemoYet.contains(name))
            ADD_FAILURE() << name << ": " << used.at(guid) << " uses it now; take it off kNotInTheDemoYet in "
                          << __FILE__;
    }
    // Both lists name registered blocks only, and each composition's blocks
    // are registered ones.
    for (const std::set<std::string> *list : {&kAuthoringTools, &kNotInTheDemoYet})
        for (const std::string &name : *list)
            EXPECT_TRUE(names.contains(name)) << name << " is no registered block";
    for (const auto &[guid, composition] : used)
        EXPECT_TRUE(registered.contains(guid))
            << composition << " uses the unregistered block {" << guid.d1 << ", " << guid.d2 << "}";
}

} // namespace
