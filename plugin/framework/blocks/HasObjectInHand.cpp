// "HasObjectInHand": which item the heroine holds.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/interface/InventoryManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"
#include "os/Text.h"

namespace {

// The engine finds the block through this GUID, so it has to stay unique among blocks and
// unchanged for compositions that already use it.
constexpr CKGUID kHasObjectInHandGuid{0x7a10277d, 0x751520d1};

} // namespace

int HasObjectInHandBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateHasObjectInHandProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorHasObjectInHandDecl() {
    return MorvaneBlockDeclaration(
        "HasObjectInHand", "Check if the user has an item in hand, and if it is the requested one",
        kHasObjectInHandGuid, "Morvane/Gameplay", CKCID_BEOBJECT, CreateHasObjectInHandProto);
}

// The order of the declarations is a contract with HasObjectInHandBehavior, which addresses pins
// by index: output 0 is the requested item, 1 another item, 2 an empty hand. On a failed creation
// *prototype stays unwritten.
CKERROR CreateHasObjectInHandProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("HasObjectInHand");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Player has the object in hand");
    proto->DeclareOutput("Player has another object in hand");
    proto->DeclareOutput("Player has no object in hand");
    proto->DeclareInParameter("Item Name", CKPGUID_STRING);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(HasObjectInHandBehavior);
    *prototype = proto;
    return CK_OK;
}

// Exactly one output fires per call. With "Lamp" held, a request for "lamp" leaves through output
// 0 because case is ignored, and a request for "Rope" leaves through output 1. An empty request
// never matches, so it also gives output 1 as long as something is held.
int HasObjectInHandBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Answers on every call, its input active or not, as compositions expect.
    behavior->ActivateInput(0, false);
    const std::string name = InputText(behavior, 0);
    // Null stands for an empty hand and has to be sorted out before the comparison below uses the
    // name.
    const char *held = g_InventoryManager.GetCurrentItemName();
    if (!held)
        behavior->ActivateOutput(2);
    else if (!name.empty() && os::EqualsNoCase(held, name))
        behavior->ActivateOutput(0);
    else
        behavior->ActivateOutput(1);
    return CKBR_OK;
}
