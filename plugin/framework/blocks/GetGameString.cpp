// "GetGameString": the localised text of a string id.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Registers a block that turns a string id into text through g_ArrayManager and gives it to the
// script as a string parameter. Unlike a number, the result may be missing, and the behaviour
// covers that case before it fires Out, so the script goes on whether or not a text was found.
constexpr CKGUID kGetGameStringGuid{0x679a0e1d, 0x44247f1a};

} // namespace

int GetGameStringBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateGetGameStringProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorGetGameStringDecl() {
    return MorvaneBlockDeclaration("GetGameString", "Get the localised string from an id", kGetGameStringGuid,
                                   "Morvane/Array Management", CKCID_BEOBJECT, CreateGetGameStringProto);
}

CKERROR CreateGetGameStringProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("GetGameString");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("String Name", CKPGUID_STRING);
    proto->DeclareOutParameter("String", CKPGUID_STRING);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(GetGameStringBehavior);
    *prototype = proto;
    return CK_OK;
}

int GetGameStringBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    const std::string id = InputText(behavior, 0);
    // A null result is written as an empty string, which also replaces the text left in the
    // parameter by an earlier run. If the instance has no output parameter the text is dropped,
    // but Out still fires.
    const char *text = g_ArrayManager.GetGameString(id.c_str());
    if (CKParameterOut *out = behavior->GetOutputParameter(0))
        out->SetStringValue(text ? text : "");
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
