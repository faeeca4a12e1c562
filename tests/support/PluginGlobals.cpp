#include "support/PluginGlobals.h"

#include "plugin/authoring/ResetGlobals.h"
#include "plugin/characters/ResetGlobals.h"
#include "plugin/core/ResetGlobals.h"
#include "plugin/dialogue/ResetGlobals.h"
#include "plugin/framework/ResetGlobals.h"
#include "plugin/interface/ResetGlobals.h"
#include "plugin/media/ResetGlobals.h"
#include "plugin/tables/ResetGlobals.h"
#include "shared/ResetGlobals.h"
#include "support/TempFolder.h"

#include "os/Random.h"

namespace testing_support {

void ResetPluginGlobals() {
    ResetCoreGlobals();
    ResetSharedGlobals();
    ResetTablesGlobals();
    ResetDialogueGlobals();
    ResetMediaGlobals();
    ResetCharactersGlobals();
    ResetInterfaceGlobals();
    ResetToolsGlobals();
    ResetFrameworkGlobals();
}

namespace {

// The game's random generator lives in the OS layer, but the game's code is
// what draws from it: it starts each test where the program starts it.
void ResetPluginState() {
    ResetPluginGlobals();
    os::SeedRand(1);
}

} // namespace

PluginGlobalsGuard::PluginGlobalsGuard() {
    ResetPluginState();
}

PluginGlobalsGuard::~PluginGlobalsGuard() {
    ResetPluginState();
    ExpectNoFoldersLeftBehind();
}

} // namespace testing_support
