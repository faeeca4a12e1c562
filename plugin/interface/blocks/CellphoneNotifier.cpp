// "CellphoneNotifier": while its input is active the block is the phone's
// notifier; a call placed on the keypad fires its output.

#include "plugin/interface/CellphoneManager.h"
#include "plugin/interface/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"

namespace {

// Keeps the block registered with the cellphone manager for as long as it runs with its input
// active. The run function gives the manager the block's own pointer and asks for another frame;
// it does not fire "Out" itself, so that is left to the holder of the pointer. Since the
// registration is renewed on each such run, two of these blocks active together would keep taking
// it from each other.
constexpr CKGUID kCellphoneNotifierGuid{0x265774f8, 0x4ffa6255};

} // namespace

int CellphoneNotifierBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateCellphoneNotifierProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorCellphoneNotifierDecl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("CellphoneNotifier");
    od->SetDescription("Notifies the Base script that a cellphone call has been made");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kCellphoneNotifierGuid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreateCellphoneNotifierProto);
    od->SetCompatibleClassId(CKCID_BEOBJECT);
    od->SetCategory("Morvane/Dialog");
    return od;
}

CKERROR CreateCellphoneNotifierProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("CellphoneNotifier");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(CellphoneNotifierBehavior);
    *prototype = proto;
    return CK_OK;
}

int CellphoneNotifierBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // "In" stays active: the block stays registered.
    if (behavior->IsInputActive(0))
        g_CellphoneManager.SetNotifier(behavior);
    // Returned with the input inactive too, so the block goes on running until something outside
    // this function stops it.
    return CKBR_ACTIVATENEXTFRAME;
}
