// "HasTalkedToAbout": whether a dialogue concept was said.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

constexpr CKGUID kHasTalkedToAboutGuid{0x68533bd6, 0x6c85210c};

} // namespace

int HasTalkedToAboutBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateHasTalkedToAboutProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorHasTalkedToAboutDecl() {
    return MorvaneBlockDeclaration(
        "HasTalkedToAbout", "Returns if the given concept has been brought in that dialog already",
        kHasTalkedToAboutGuid, "Morvane/Array Management", CKCID_BEOBJECT, CreateHasTalkedToAboutProto);
}

// Pins are reached by position in HasTalkedToAboutBehavior: input parameter 0 is the concept's
// name, output parameter 0 the integer answer. Reordering a declaration would silently rewire the
// block.
CKERROR CreateHasTalkedToAboutProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("HasTalkedToAbout");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("True");
    proto->DeclareOutput("False");
    proto->DeclareInParameter("Concept Name", CKPGUID_STRING);
    proto->DeclareOutParameter("HasTalkedToAbout", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(HasTalkedToAboutBehavior);
    *prototype = proto;
    return CK_OK;
}

int HasTalkedToAboutBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // An inactive input ends the call before anything is read or written, leaving the earlier
    // result parameter as it was.
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    const std::string name = InputText(behavior, 0);
    // The concept's id is resolved to an index first, and the said flag is read by that index. The
    // value is kept as the array manager returns it, without being forced to 0 or 1.
    const int value =
        g_ArrayManager.GetConceptHasBeenSaidFromIndex(g_ArrayManager.GetIndexFromConceptId(name.c_str()));
    OutputInt(behavior, 0, value);
    // Only an exact 1 counts as true. A stored 2 would be published as 2 and still leave through
    // output 1, "False", so a composition should not treat the integer as a plain nonzero test.
    behavior->ActivateOutput(value == 1 ? 0 : 1);
    return CKBR_OK;
}
