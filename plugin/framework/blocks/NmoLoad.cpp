// "NmoLoad": loads a composition file of the "Cmo" folder into the running
// level, and unloads what it loaded.

#include "plugin/framework/DynamicLoad.h"
#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "shared/DebugLog.h"

#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKParameter.h"
#include "os/Paths.h"

#include <string>
#include <string_view>

namespace {

// Loads a composition file on demand and owns the objects it brings in. The "Loaded Objects"
// output parameter is the block's only record of them: a load fills it, and an unload or the next
// load destroys what it lists. File names are checked before they reach LoadDynamic. An engine
// reset only empties the list, because the objects are gone by then.
constexpr CKGUID kNmoLoadGuid{0x77ce31fb, 0x3ef52a93};

CKParameterOut *LoadedObjects(const CKBehavior *behavior) {
    return behavior->GetOutputParameter(0);
}

// Emptying the list after destroying its objects keeps stale identifiers out of it, so a second
// unload finds nothing left to destroy.
void DestroyLoaded(CKContext *context, CKParameterOut *list) {
    if (!list)
        return;
    context->DestroyObjects(list->GetObjectArray());
    list->SetObjectArray({});
}

// A name that stays inside the "Cmo" folder: relative, never climbing above it.
bool StaysInCompositionFolder(std::string_view name) {
    if (name.empty() || os::IsAbsoluteGamePath(name))
        return false;
    // Depth counts folders below "Cmo" and may never drop under zero at any point, not just at the
    // end. The parts "a", "..", "b" give 1, 0, 1 and pass; "a", "..", "..", "b" reach -1 at the
    // third part and are refused, although the last part would bring the count back to 0.
    int depth = 0;
    for (const std::string &part : os::SplitGamePath(name)) {
        depth += part == ".." ? -1 : 1;
        if (depth < 0)
            return false;
    }
    return true;
}

// Returns true only when the file was loaded and its objects recorded. On either failure the list
// is not touched here, so it stays as DestroyLoaded left it.
bool Load(CKContext *context, const std::string &file, CKParameterOut *list) {
    if (!StaysInCompositionFolder(file)) {
        const std::string line = "LoadDynamic: Could not load file 'cmo\\" + file + "'";
        context->OutputToConsole(line.c_str(), true);
        Assert("NmoLoad: Could not load file 'cmo\\%s'", file.c_str());
        return false;
    }
    std::vector<std::uint32_t> loaded;
    if (!LoadDynamic(file.c_str(), loaded))
        return false;
    list->SetObjectArray(loaded);
    return true;
}

} // namespace

int NmoLoadBehavior(const CKBehaviorContext &behaviorContext);
CKERROR NmoLoadCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateNmoLoadProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorNmoLoadDecl() {
    return MorvaneBlockDeclaration("NmoLoad", "Dynamic load a NMO file", kNmoLoadGuid, "Morvane/ZPosthume",
                                   CKCID_BEOBJECT, CreateNmoLoadProto);
}

CKERROR CreateNmoLoadProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("Nmo Load");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    // The order fixes the indices used in NmoLoadBehavior: 0 is load and 1 is unload, for inputs
    // and outputs alike.
    proto->DeclareInput("Load");
    proto->DeclareInput("Unload");
    proto->DeclareOutput("Loaded");
    proto->DeclareOutput("Unloaded");
    proto->DeclareInParameter("File", CKPGUID_STRING);
    proto->DeclareOutParameter("Loaded Objects", CKPGUID_OBJECTARRAY);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(NmoLoadBehavior);
    proto->SetBehaviorCallbackFct(NmoLoadCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int NmoLoadBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKContext *context = behaviorContext.Context;
    CKParameterOut *list = LoadedObjects(behavior);
    if (!list)
        return CKBR_OK;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        // The previous objects go before the new file is tried. A failed load therefore leaves
        // nothing loaded, and "Loaded" stays silent.
        DestroyLoaded(context, list);
        if (Load(context, InputText(behavior, 0), list))
            behavior->ActivateOutput(0);
    }
    // Tested independently of "Load": if both inputs are active in one call, the file is loaded
    // and then destroyed again, and both outputs can fire.
    if (behavior->IsInputActive(1)) {
        behavior->ActivateInput(1, false);
        behavior->ActivateOutput(1);
        DestroyLoaded(context, list);
    }
    // Readers learn of every change, a failed load's emptied list included.
    list->DataChanged();
    return CKBR_OK;
}

CKERROR NmoLoadCallBack(const CKBehaviorContext &behaviorContext) {
    // The engine's reset has already removed the dynamic objects.
    if (behaviorContext.CallbackMessage != CKM_BEHAVIORRESET)
        return CK_OK;
    // Only the record is cleared. Calling DestroyLoaded here would ask the engine to destroy
    // identifiers of objects it has already removed.
    if (CKParameterOut *list = LoadedObjects(behaviorContext.Behavior)) {
        list->SetObjectArray({});
        list->DataChanged();
    }
    return CK_OK;
}
