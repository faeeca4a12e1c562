// "ParamReplacer": replaces every reference to one object by another object of
// the same class.

#include "plugin/authoring/AuthoringFolders.h"
#include "plugin/authoring/CompositionCleanUp.h"
#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"
#include "shared/DebugLog.h"

#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKParameter.h"

namespace {

// Validates two objects and hands them to ReplaceReferences, which returns the number of
// references it changed. A run starts when the input is active, and the output fires only after
// the replacement has gone through. A refused pair ends in a parameter error, while disabled
// authoring tools end the run without a message. The block keeps no state between runs.
constexpr CKGUID kParamReplacerGuid{0x74134bcf, 0x0eef6d9d};

// Serves the mismatch message only. A class without a parameter type, or a type without a name,
// gives an empty string, so the %s in that message does not receive null.
const char *TypeName(const CKObject *object) {
    const CKParameterTypeDesc *type = CKGetParameterTypeOfClass(object->GetClassID());
    return type && type->name ? type->name : "";
}

} // namespace

CKERROR CreateParamReplacerProto(CKBehaviorPrototype **prototype);
int ParamReplacerBehavior(const CKBehaviorContext &behaviorContext);

CKObjectDeclaration *FillBehaviorParamReplacerDecl() {
    return MorvaneBlockDeclaration("ParamReplacer", "Replace an entity with another", kParamReplacerGuid,
                                   "Morvane/Utils", CKCID_BEOBJECT, CreateParamReplacerProto);
}

CKERROR CreateParamReplacerProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ParamReplacer");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Source Entity", CKPGUID_OBJECT);
    proto->DeclareInParameter("Destination Entity", CKPGUID_OBJECT);
    proto->DeclareInParameter("Copy Local Matrix?", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(ParamReplacerBehavior);
    *prototype = proto;
    return CK_OK;
}

int ParamReplacerBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKContext *context = behaviorContext.Context;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    // Cleared before the checks, so the early returns below do not leave the input active for the
    // next call.
    behavior->ActivateInput(0, false);
    if (AuthoringToolsDisabled())
        return CKBR_OK;
    CKObject *source = behavior->GetInputParameterObject(0);
    CKObject *destination = behavior->GetInputParameterObject(1);
    // Starts as true to agree with the default declared in the prototype.
    CKBOOL copyLocalMatrix = 1;
    behavior->GetInputParameterValue(2, &copyLocalMatrix);
    if (!source || !destination) {
        Assert("An param entity is NULL");
        return CKBR_PARAMETERERROR;
    }
    if (source == destination) {
        Assert("Can't replace the same object with itself");
        return CKBR_PARAMETERERROR;
    }
    // The class ids must be equal, so a derived class is refused too: a 3D object cannot replace a
    // plain 3D entity.
    if (source->GetClassID() != destination->GetClassID()) {
        Assert("Type mismatch: First is a '%s' and replacer is a '%s'\n", TypeName(source),
               TypeName(destination));
        return CKBR_PARAMETERERROR;
    }
    context->OutputToConsoleEx("ParamReplacer: %i local params in this CMO to check...",
                               context->GetObjectsCountByClassID(CKCID_PARAMETERLOCAL));
    const int changed = ReplaceReferences(behaviorContext, source, destination, copyLocalMatrix != 0);
    context->OutputToConsoleEx("ParamReplacer: Completed. Changed %i references.", changed);
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
