// "IfGameStatesEqual": compares an editable number of game states, each with
// its own value; true when every one matches.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKParameter.h"

#include <algorithm>
#include <string>

namespace {

constexpr CKGUID kIfGameStatesEqualGuid{0x0f125029, 0x6e336171};
// The block makes its own input and output parameters.
constexpr CKDWORD kOwnParametersFlags = 0x0C000000;
// The refusal text in IfGameStatesEqualCallBack spells this limit out in words, so the two have to
// change together.
constexpr int kMostPairs = 9;

// The value starts at 0, so a read that writes nothing yields 0 rather than an undefined number.
int LocalInt(const CKBehavior *behavior, const char *name) {
    int value = 0;
    behavior->GetLocalParameterValue(behavior->GetLocalParameterByName(name), &value);
    return value;
}

void SetLocalInt(CKBehavior *behavior, const char *name, int value) {
    behavior->SetLocalParameterValue(behavior->GetLocalParameterByName(name), &value, sizeof value);
}

// "#" of a template replaced by the pair's number.
std::string PairName(std::string name, int pair) {
    name.replace(name.find('#'), 1, std::to_string(pair));
    return name;
}

// The pairs the instance really holds: a composition whose count disagrees
// with its parameters is read only as far as they go.
int PairsPresent(const CKBehavior *behavior) {
    // Each pair takes two inputs and one output, and output 0 is "Result", hence the minus one.
    // With 3 declared, 5 inputs and 4 outputs, the smaller of 5 / 2 = 2 and 4 - 1 = 3 gives 2
    // pairs. A negative declared count is raised to 0, because std::clamp needs an upper bound no
    // lower than its lower one.
    const int declared = LocalInt(behavior, "GameStates");
    return std::clamp(
        std::min(behavior->GetInputParameterCount() / 2, behavior->GetOutputParameterCount() - 1), 0,
        std::max(declared, 0));
}

// Writes the count still in force back into the setting, so that a rejected number does not stay
// there while the parameters remain as they were.
void Refuse(const CKBehaviorContext &behaviorContext, const char *text, int pairs) {
    behaviorContext.Context->OutputToConsole(text, true);
    SetLocalInt(behaviorContext.Behavior, "Number of GameStates", pairs);
}

// Both ends are inclusive. New parameters must land behind the existing ones in name, value order,
// since the behaviour computes positions from the pair number: pair 3 uses inputs 4 and 5 and
// output 3.
void AddPairs(CKBehavior *behavior, int from, int to) {
    for (int pair = from; pair <= to; ++pair) {
        behavior->CreateInputParameter(PairName("GameState # Name", pair).c_str(), CKPGUID_STRING);
        behavior->CreateInputParameter(PairName("Value #", pair).c_str(), CKPGUID_INT);
        behavior->CreateOutputParameter(PairName("GameState # Value", pair).c_str(), CKPGUID_INT);
    }
}

// Removes from the first surplus pair onward, always at the same position, because the later
// parameters slide down. Going from 3 pairs to 1, each of two rounds removes input 2 twice and
// output 2 once, leaving inputs 0 and 1, "Result" and the first value. Removal only detaches a
// parameter and returns it, so it is destroyed here too.
void RemovePairs(CKContext *context, CKBehavior *behavior, int keep, int present) {
    for (int i = keep; i < present; ++i) {
        // The value moves into the name's place once the name is gone.
        context->DestroyObject(behavior->RemoveInputParameter(2 * keep));
        context->DestroyObject(behavior->RemoveInputParameter(2 * keep));
        context->DestroyObject(behavior->RemoveOutputParameter(keep + 1));
    }
}

} // namespace

int IfGameStatesEqualBehavior(const CKBehaviorContext &behaviorContext);
CKERROR IfGameStatesEqualCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateIfGameStatesEqualProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorIfGameStatesEqualDecl() {
    return MorvaneBlockDeclaration("IfGameStatesEqual", "Tests an editable number of game states and values",
                                   kIfGameStatesEqualGuid, "Morvane/Array Management", CKCID_BEOBJECT,
                                   CreateIfGameStatesEqualProto);
}

// Declares one pair, and both counters default to 1 to match it. If the starting number of pairs
// changes, the setting, the local counter and the declared parameters must change together.
CKERROR CreateIfGameStatesEqualProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("IfGameStatesEqual");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("True");
    proto->DeclareOutput("False");
    proto->DeclareInParameter("GameState 1 Name", CKPGUID_STRING);
    proto->DeclareInParameter("Value 1", CKPGUID_INT);
    proto->DeclareOutParameter("Result", CKPGUID_INT);
    proto->DeclareOutParameter("GameState 1 Value", CKPGUID_INT);
    // The setting holds the number the user asks for, while the local "GameStates" below holds the
    // number already built. The callback compares the two to find what to add or remove.
    proto->DeclareSetting("Number of GameStates", CKPGUID_INT, "1");
    proto->DeclareLocalParameter("GameStates", CKPGUID_INT, "1");
    proto->SetBehaviorFlags(kOwnParametersFlags);
    proto->SetFunction(IfGameStatesEqualBehavior);
    // The callback is registered for edited settings alone, the one message it acts on.
    proto->SetBehaviorCallbackFct(IfGameStatesEqualCallBack, CKCB_BEHAVIORSETTINGSEDITED);
    *prototype = proto;
    return CK_OK;
}

int IfGameStatesEqualBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    // The result starts as true and a failed pair can only lower it. With no pairs present the
    // loop does not run and the answer is true.
    bool result = true;
    const int pairs = PairsPresent(behavior);
    // Every pair is read and published, also after one failed.
    for (int pair = 1; pair <= pairs; ++pair) {
        const std::string name = InputText(behavior, 2 * pair - 2);
        const int value = g_ArrayManager.GetGameState(name.c_str());
        // The test stands left of && so that it runs for each pair, whatever the earlier ones
        // gave. For pair 2 the name is input 2 and the expected value input 3.
        result = TestGameState(value, 1, InputInt(behavior, 2 * pair - 1)) && result;
        OutputInt(behavior, pair, value);
    }
    // Output parameter 0 is the combined result, which is why the per-pair values above start at
    // 1.
    OutputInt(behavior, 0, result ? 1 : 0);
    behavior->ActivateOutput(result ? 0 : 1);
    return CKBR_OK;
}

// Brings the parameters in line with an edited setting. Out-of-range requests are refused and
// undone, an unchanged count does nothing, and otherwise only the difference is created or
// destroyed, so the pairs that stay keep their parameters.
CKERROR IfGameStatesEqualCallBack(const CKBehaviorContext &behaviorContext) {
    if (behaviorContext.CallbackMessage != CKM_BEHAVIORSETTINGSEDITED)
        return CK_OK;
    CKBehavior *behavior = behaviorContext.Behavior;
    const int wanted = LocalInt(behavior, "Number of GameStates");
    const int pairs = LocalInt(behavior, "GameStates");
    if (wanted > kMostPairs) {
        Refuse(behaviorContext, "Can't set more than 9 states for this block, use two if really needed",
               pairs);
        return CK_OK;
    }
    if (wanted < 1) {
        Refuse(behaviorContext, "Cannot set less than 1 game state to check", pairs);
        return CK_OK;
    }
    if (wanted == pairs)
        return CK_OK;
    if (wanted > pairs)
        AddPairs(behavior, pairs + 1, wanted);
    else
        RemovePairs(behaviorContext.Context, behavior, wanted, pairs);
    // Recorded only after the parameters have changed, so the next edit starts from the count that
    // was really built.
    SetLocalInt(behavior, "GameStates", wanted);
    return CK_OK;
}
