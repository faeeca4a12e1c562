// "TestGameState": compares a game state with a value.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

constexpr CKGUID kTestGameStateGuid{0x2a41694e, 0x61d105d2};

} // namespace

// The value is the left operand: value 5, comparison 5 and reference 3 asks whether 5 > 3 and
// gives true. The codes 1 to 6 have to agree with the integers that the "Test" parameter holds.
bool TestGameState(int value, int comparison, int reference) {
    switch (comparison) {
    case 1:
        return value == reference;
    case 2:
        return value != reference;
    case 3:
        return value < reference;
    case 4:
        return value <= reference;
    case 5:
        return value > reference;
    case 6:
        return value >= reference;
    // An unknown code, 0 included, is reported and counts as a failed test, so the block leaves
    // through "False".
    default:
        Assert("TestGameState: Error! Invalid comparison operator!");
        return false;
    }
}

int TestGameStateBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateTestGameStateProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorTestGameStateDecl() {
    return MorvaneBlockDeclaration(
        "TestGameState", "Tests a game state value with a comparison operator and a value",
        kTestGameStateGuid, "Morvane/Array Management", CKCID_BEOBJECT, CreateTestGameStateProto);
}

CKERROR CreateTestGameStateProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("TestGameState");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    // "True" is output 0 and "False" output 1; the behaviour function picks between them by these
    // indices.
    proto->DeclareOutput("True");
    proto->DeclareOutput("False");
    proto->DeclareInParameter("GameState Name", CKPGUID_STRING);
    // With the defaults, a new block tests whether the game state is greater than 0.
    proto->DeclareInParameter("Test", CKPGUID_COMPOPERATOR, "Greater than");
    proto->DeclareInParameter("Value", CKPGUID_INT, "0");
    proto->DeclareOutParameter("Result", CKPGUID_INT);
    proto->DeclareOutParameter("GameState Value", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(TestGameStateBehavior);
    *prototype = proto;
    return CK_OK;
}

int TestGameStateBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    const std::string name = InputText(behavior, 0);
    const int value = g_ArrayManager.GetGameState(name.c_str());
    const bool result = TestGameState(value, InputInt(behavior, 1), InputInt(behavior, 2));
    // Both output parameters are written before an output is activated, so the blocks that follow
    // read this test's values. The game state is handed out whether the test passes or fails.
    OutputInt(behavior, 0, result ? 1 : 0);
    OutputInt(behavior, 1, value);
    behavior->ActivateOutput(result ? 0 : 1);
    return CKBR_OK;
}
