// "ShowDocumentCloseup": opens the inventory's close-up of a document and
// waits until the player closes it.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKParameter.h"

#include <string>

namespace {

constexpr CKGUID kShowDocumentCloseupGuid{0x528b2d09, 0x6d9f0073};

} // namespace

int ShowDocumentCloseupBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateShowDocumentCloseupProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorShowDocumentCloseupDecl() {
    return MorvaneBlockDeclaration("ShowDocumentCloseup", "Show the closeup of a document",
                                   kShowDocumentCloseupGuid, "Morvane/Gameplay", CKCID_BEOBJECT,
                                   CreateShowDocumentCloseupProto);
}

CKERROR CreateShowDocumentCloseupProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ShowDocumentCloseup");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Document Name", CKPGUID_STRING);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(ShowDocumentCloseupBehavior);
    *prototype = proto;
    return CK_OK;
}

// The triggering run checks the item and opens the close-up; the runs after it only poll the
// player control until no close-up is open, then fire Out.
int ShowDocumentCloseupBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        const std::string name = InputText(behavior, 0);
        // Items of type 0 are refused before the inventory is touched.
        if (g_ArrayManager.GetItemType(name.c_str()) == 0) {
            // The script's name goes into a %s, so a missing script or a script without a name is
            // replaced by an empty string.
            const CKBehavior *script = behavior->GetOwnerScript();
            Assert("ShowDocumentCloseup: The item '%s' is not a document. Script: '%s'", name.c_str(),
                   script && script->GetName() ? script->GetName() : "");
            // This leaves without firing Out and without asking for another frame: whatever the
            // script chains behind the block does not run.
            return CKBR_PARAMETERERROR;
        }
        g_InventoryManager.ShowItemCloseUp(name, false);
    }
    // The question is whether a close-up is open at all, not whether it is this document's;
    // another one open at that moment keeps the block waiting too. If none is open right after the
    // request, Out fires in the same frame.
    if (GetPlayerControl().IsCloseUpOpen())
        return CKBR_ACTIVATENEXTFRAME;
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
