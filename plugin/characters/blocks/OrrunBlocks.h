#pragma once
// What the companion's blocks share: they take no target and act on the one
// companion, each with one input "In" and one output "Out".

#include "plugin/characters/Orrun.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

#include "engine/CKParameter.h"

#include <span>

inline CKObjectDeclaration *OrrunBlockDeclaration(CKSTRING name, CKSTRING description, CKGUID guid,
                                                  CKSTRING category, CKDLL_CREATEPROTOFUNCTION creator) {
    return MorvaneBlockDeclaration(name, description, guid, category, CKCID_BEOBJECT, creator);
}

// The prototype every companion block starts from; null when it cannot be made.
inline CKBehaviorPrototype *OrrunBlockPrototype(CKSTRING name,
                                                CKDWORD behaviorFlags = CKBEHAVIOR_TARGETABLE) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype(name);
    if (!proto)
        return nullptr;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(behaviorFlags);
    return proto;
}

// "In" taken: true when it was active (and is no longer).
inline bool TakeInput(CKBehavior *behavior) {
    if (!behavior->IsInputActive(0))
        return false;
    behavior->ActivateInput(0, false);
    return true;
}

// The companion, or the report that it is missing.
inline COrrun *CompanionOrReport(const char *report) {
    if (!g_Orrun)
        Assert("%s", report);
    return g_Orrun;
}

// The tuning values a settings block writes, one per input parameter.
using TuningValues = std::span<float *const>;

// Copies each input's value into its tuning value.
inline void ReadTuningValues(const CKBehavior *behavior, TuningValues values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        behavior->GetInputParameterValue(static_cast<int>(i), values[i]);
}

// On attach the block shows the values in force: each input's real source
// receives its tuning value; an input without a source is left alone.
inline void ShowTuningValues(const CKBehaviorContext &behaviorContext, TuningValues values) {
    if (behaviorContext.CallbackMessage != CKM_BEHAVIORATTACH)
        return;
    CKBehavior *behavior = behaviorContext.Behavior;
    for (std::size_t i = 0; i < values.size(); ++i) {
        CKParameterIn *input = behavior->GetInputParameter(static_cast<int>(i));
        if (CKParameter *source = input ? input->GetRealSource() : nullptr)
            source->SetValue(values[i], sizeof(float));
    }
}
