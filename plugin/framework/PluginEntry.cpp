// The plug-in's entry points: the only functions the library exports to the
// engine's plug-in manager.

#include "plugin/framework/BlockRegistry.h"

#include "engine/CKPluginManager.h"

#define MORVANE_EXPORT extern "C" __attribute__((visibility("default")))

MORVANE_EXPORT int CKGetPluginInfoCount() {
    return 1;
}

MORVANE_EXPORT CKPluginInfo *CKGetPluginInfo(int index) {
    return GetMorvanePluginInfo(index);
}

MORVANE_EXPORT void RegisterBehaviorDeclarations(XObjectDeclarationArray *declarations) {
    RegisterMorvaneBlocks(declarations);
}
