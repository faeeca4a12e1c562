/*
 * Loads a composition through the global engine context, enters its objects into the current level
 * and hands them back as ids, and separately walks the level's scenes to turn one script on or
 * off. Both functions do nothing without a context. The caller's list changes only once the load
 * has succeeded, so a failed load costs it nothing.
 */
#include "plugin/framework/DynamicLoad.h"

#include "plugin/core/Globals.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include "engine/CKBehavior.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderManager.h"

#include <string>

namespace {

// Default parts, as dynamic objects, clashes settled by the automatic modes.
constexpr CKDWORD kDynamicLoadFlags =
    CK_LOAD_ANIMATION | CK_LOAD_GEOMETRY | CK_LOAD_AS_DYNAMIC_OBJECT | CK_LOAD_AUTOMATICMODE;
// Pins the combined value, so a change to one of the engine's flag constants stops the build
// instead of quietly changing how compositions load.
static_assert(kDynamicLoadFlags == 0x33);

} // namespace

bool LoadDynamic(const char *fileName, std::vector<std::uint32_t> &loaded) {
    if (!g_NemoContext || !fileName) {
        return false;
    }
    const std::string path = std::string("cmo\\") + fileName;
    g_NemoContext->SetAutomaticLoadMode(0, 0, 0, 0);
    std::vector<CKObject *> objects;
    if (g_NemoContext->Load(path.c_str(), &objects, kDynamicLoadFlags) != CK_OK) {
        const std::string line = "LoadDynamic: Could not load file '" + path + "'";
        g_NemoContext->OutputToConsole(line.c_str(), true);
        Assert("NmoLoad: Could not load file '%s'", path.c_str());
        return false;
    }
    // A composition may bring render settings of its own.
    if (CKRenderManager *render = g_NemoContext->GetRenderManager()) {
        render->SetRenderOptions("Antialias", static_cast<CKDWORD>(g_GameOptions.GetAntiAliasSamples()));
    }
    loaded.clear();
    loaded.reserve(objects.size());
    // Without a current level the load still succeeds: the ids are returned, but nothing is added
    // to a level.
    CKLevel *level = g_NemoContext->GetCurrentLevel();
    // A sequence already open is left to its owner to end.
    const bool ownSequence = level && !level->IsInAddSequence() && level->BeginAddSequence() == CK_OK;
    for (CKObject *object : objects) {
        if (level) {
            level->AddObject(object);
            // A scene is registered twice, as an object and as a scene of the level.
            if (object->GetClassID() == CKCID_SCENE) {
                level->AddScene(static_cast<CKScene *>(object));
            }
        }
        loaded.push_back(object->GetID());
    }
    if (ownSequence) {
        level->EndAddSequence();
    }
    return true;
}

void SetScriptActiveInAllScenes(CKBehavior *script, bool activate) {
    if (!g_NemoContext || !script) {
        return;
    }
    CKLevel *level = g_NemoContext->GetCurrentLevel();
    if (!level) {
        return;
    }
    for (int i = 0; i < level->GetSceneCount(); ++i) {
        CKScene *scene = level->GetScene(i);
        if (!scene) {
            continue;
        }
        // The script's state and its stored scene flag change together: 1 after activating, 0x10
        // after deactivating.
        if (activate) {
            scene->Activate(script, true);
            scene->SetObjectFlags(script, kSceneFlagsScriptActive);
        } else {
            scene->DeActivate(script);
            scene->SetObjectFlags(script, kSceneFlagsScriptInactive);
        }
    }
}
