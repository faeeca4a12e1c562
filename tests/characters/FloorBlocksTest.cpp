// The floor and footprint blocks, declared and run as the engine runs them.

#include "../framework/BlockHarness.h"
#include "PersoFixture.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/characters/blocks/Blocks.h"
#include "support/PathFindingScene.h"

#include <gmock/gmock.h>

#include <memory>

namespace {

using namespace block_harness;
using namespace perso_testing;
using testing::HasSubstr;

// All six declarations below expect exactly this flag value. A block that gains another flag needs
// its own value in its entry.
constexpr CKDWORD kTargetable = 0x40000;

TEST(FloorBlocks, DeclarationsAreExact) {
    const Declaration specs[] = {
        {FillBehaviorActivateKeepOnFloorDecl,
         "ActivateKeepOnFloor",
         {0x0c5d1987, 0x34b97047},
         "Morvane/Cutscenes",
         CKCID_CHARACTER,
         "Activate or deactivate the keep on floor for this character",
         {"In"},
         {"Out"},
         {{"Active?", CKPGUID_BOOL, "FALSE"}},
         {},
         {},
         kTargetable},
        {FillBehaviorActivateOrientOnFloorDecl,
         "ActivateOrientOnFloor",
         {0x480f39de, 0x03561a8d},
         "Morvane/Cutscenes",
         CKCID_CHARACTER,
         "Activate or deactivate the orient on floor for this character",
         {"In"},
         {"Out"},
         {{"Active?", CKPGUID_BOOL, "FALSE"}},
         {},
         {},
         kTargetable},
        {FillBehaviorActiveFootPrintDecl,
         "ActiveFootPrint",
         {0x61386539, 0x7c614dc8},
         "Morvane/Characters",
         CKCID_CHARACTER,
         "Active or Desactive FootPrint on a character",
         {"In"},
         {"Out"},
         {{"Active", CKPGUID_BOOL, nullptr}},
         {},
         {},
         kTargetable},
        {FillBehaviorSetFootPrintSlotDecl,
         "SetFootPrintSlot",
         {0x38f50755, 0x11e83a48},
         "Morvane/FX",
         CKCID_CHARACTER,
         "Sets the slot used for the footprints of this character",
         {"In"},
         {"Out"},
         {{"Slot", CKPGUID_INT, "0"}},
         {},
         {},
         kTargetable},
        {FillBehaviorSetFootPrintUVsDecl,
         "SetFootPrintUVs",
         {0x7c2c4cbb, 0x0187707f},
         "Morvane/Characters",
         CKCID_CHARACTER,
         "Sets the UVs for FootPrint on a character",
         {"In"},
         {"Out"},
         {{"UVs", CKPGUID_RECT, nullptr}},
         {},
         {},
         kTargetable},
        {FillBehaviorUnmaskPFNodesDecl,
         "UnmaskPFNodes",
         {0x6066693a, 0x640a0e0b},
         "Morvane/Base",
         CKCID_3DENTITY,
         "Unmark the nodes that were marked by MaskPFNodes",
         {"In"},
         {"Out"},
         {},
         {},
         {},
         kTargetable},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

// Holds two characters: one with a registered CPerso, and a stranger that exists in the context
// but has no perso. Block aims a block at either, and Untargeted makes one with no character,
// which gives the tests the three situations a block can meet.
class FloorBlocksTest : public PersoFixture {
protected:
    void SetUp() override {
        PersoFixture::SetUp();
        // The floor reference is set and the character attached before AddPerso registers it.
        // FloorSwitchesSetTheCharactersRecord dereferences the result of FindFloorCharacter
        // without a check, so this setup must leave the perso with a floor record.
        character->SetFloorReferenceObject(pere);
        perso = new CPerso;
        perso->AttachCharacter(character);
        g_PersoManager.AddPerso(perso);
        stranger = static_cast<CKCharacter *>(context.CreateObject(CKCID_CHARACTER, "Stranger"));
    }
    CKBehavior *Block(CKObjectDeclaration *(*fill)(), CKBeObject *target) {
        CKBehavior *block = blocks.Make(fill);
        block->SetTarget(target);
        return block;
    }
    // A block whose script has no owner: no target at all.
    CKBehavior *Untargeted(CKObjectDeclaration *(*fill)()) {
        CKBehavior *block = blocks.Make(fill);
        block->GetOwnerScript()->SetOwner(nullptr);
        return block;
    }
    // A name other than Step leaves the Step inherited from PersoFixture visible. The default of
    // -1 runs the block with no input switched on.
    static int Run(CKBehavior *block, int input = -1) { return block_harness::Step(block, input); }

    Blocks blocks{context};
    CPerso *perso = nullptr;
    CKCharacter *stranger = nullptr;
};

// Both switches treat a missing character and an unregistered one alike: they return 0xa008 and
// leave "Out" off, so the script does not go on from there.
TEST_F(FloorBlocksTest, FloorSwitchesRefuseAMissingOrUnregisteredCharacterWithoutOut) {
    struct Case {
        CKObjectDeclaration *(*fill)();
        const char *message;
    };
    const Case cases[] = {
        {FillBehaviorActivateKeepOnFloorDecl, "ActivateKeepOnFloor: no target character set!"},
        {FillBehaviorActivateOrientOnFloorDecl, "ActivateOrientOnFloor: no target character set!"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        CKBehavior *none = Untargeted(c.fill);
        EXPECT_EQ(Run(none, 0), 0xa008);
        EXPECT_THAT(debugger.Take(), HasSubstr(c.message));
        EXPECT_FALSE(none->IsOutputActive(0));
        CKBehavior *unknown = Block(c.fill, stranger);
        EXPECT_EQ(Run(unknown, 0), 0xa008);
        EXPECT_FALSE(unknown->IsOutputActive(0));
        // Not run while "In" is off.
        EXPECT_EQ(Run(none), 0);
    }
}

TEST_F(FloorBlocksTest, FloorSwitchesSetTheCharactersRecord) {
    // Off: the character no longer follows a floor it stands above.
    CKBehavior *keep = Block(FillBehaviorActivateKeepOnFloorDecl, character);
    SetInt(keep, 0, 0);
    EXPECT_EQ(Run(keep, 0), 0);
    EXPECT_TRUE(keep->IsOutputActive(0));
    EXPECT_FALSE(g_FloorManager.FindFloorCharacter(*perso)->keepOnFloor);
    CKBehavior *orient = Block(FillBehaviorActivateOrientOnFloorDecl, character);
    // The declared default is FALSE, so a value of 1 shows that the block passes on its input.
    SetInt(orient, 0, 1);
    EXPECT_EQ(Run(orient, 0), 0);
    EXPECT_TRUE(g_FloorManager.FindFloorCharacter(*perso)->orientOnFloor);
}

// These two blocks look for their character before they test "In", so they return 0xa004 and
// report on each run, even with the input off. A registered character is therefore needed whenever
// the block is run, not just when it is triggered.
TEST_F(FloorBlocksTest, FootPrintSwitchesReportAMissingCharacterOnEveryCall) {
    for (auto fill : {FillBehaviorActiveFootPrintDecl, FillBehaviorSetFootPrintUVsDecl}) {
        CKBehavior *block = Block(fill, stranger);
        EXPECT_EQ(Run(block), 0xa004); // "In" off: still checked
        EXPECT_THAT(debugger.Take(),
                    HasSubstr("Couldn't find CPerso named 'Stranger'.. Does the perso have"));
        // Switching "In" on changes nothing: the code is the same and "Out" stays off.
        EXPECT_EQ(Run(block, 0), 0xa004);
        EXPECT_FALSE(block->IsOutputActive(0));
        CKBehavior *none = Untargeted(fill);
        EXPECT_EQ(Run(none), 0xa004);
        EXPECT_THAT(debugger.Take(), HasSubstr(": No character!"));
    }
}

// Runs three blocks on the registered character and reads each setting back from its CPerso.
TEST_F(FloorBlocksTest, FootPrintSettingsReachTheCharacter) {
    CKBehavior *enable = Block(FillBehaviorActiveFootPrintDecl, character);
    SetInt(enable, 0, 0);
    EXPECT_EQ(Run(enable, 0), 0);
    EXPECT_FALSE(perso->AreFootPrintsEnabled());
    EXPECT_TRUE(enable->IsOutputActive(0));

    // The rectangle is read as four whole numbers.
    CKBehavior *uvs = Block(FillBehaviorSetFootPrintUVsDecl, character);
    // The values tell truncation from other conversions: 0.6, 1.2, 2.9 and -1.5 become 0, 1, 2 and
    // -1. Rounding would turn 2.9 into 3, and rounding down would turn -1.5 into -2.
    const float rect[4] = {0.6f, 1.2f, 2.9f, -1.5f};
    uvs->GetInputParameter(0)->SetValue(rect, sizeof rect);
    EXPECT_EQ(Run(uvs, 0), 0);
    const float *stored = perso->GetFootPrintUVs();
    // Copying the four floats into a vector compares them in one go and prints them all on a
    // failure.
    EXPECT_EQ(std::vector<float>(stored, stored + 4), (std::vector<float>{0.0f, 1.0f, 2.0f, -1.0f}));

    CKBehavior *slot = Block(FillBehaviorSetFootPrintSlotDecl, character);
    // Slot 1 differs from the declared default of 0, so the check fails if the input is ignored.
    SetInt(slot, 0, 1);
    EXPECT_EQ(Run(slot, 0), 0);
    EXPECT_EQ(perso->GetFootPrintSlot(), 1);
}

// Unlike the other footprint blocks, this one returns 0 and fires "Out" after reporting its error,
// so a script that sets a slot carries on without a character.
TEST_F(FloorBlocksTest, SetFootPrintSlotFiresOutEvenWithoutACharacter) {
    for (CKBehavior *slot :
         {Untargeted(FillBehaviorSetFootPrintSlotDecl), Block(FillBehaviorSetFootPrintSlotDecl, stranger)}) {
        EXPECT_EQ(Run(slot, 0), 0);
        EXPECT_TRUE(slot->IsOutputActive(0));
    }
    // Taken once after both blocks have run, so the text must hold the report of each.
    const std::string reports = debugger.Take();
    EXPECT_THAT(reports, HasSubstr("SetFootPrintSlot: Character is NULL"));
    EXPECT_THAT(reports, HasSubstr("SetFootPrintSlot: Character is not registered!"));
}

// Covers the block before a grid exists, where it reports the problem but still fires "Out", and
// then a full cycle of masking and unmasking.
TEST_F(FloorBlocksTest, UnmaskPFNodesFreesTheMaskedNodesInThePicture) {
    CK3dEntity *crate = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, "Crate"));
    CKBehavior *unmask = Block(FillBehaviorUnmaskPFNodesDecl, crate);
    EXPECT_EQ(Run(unmask, 0), 0);
    EXPECT_TRUE(unmask->IsOutputActive(0));
    EXPECT_THAT(debugger.Take(), HasSubstr("You are trying to UNMASK nodes before the grid exists"));

    testing_support::TextGridScene scene({"......", "..mm..", "..mm..", "......"}, 1.0f);
    // The manager takes ownership of the map, so the grid reference below is valid only until
    // SetPathFindingMap is called again at the end.
    g_FloorManager.SetPathFindingMap(std::make_unique<CPathFindingMap>(scene));
    CPathFindingMap &grid = *g_FloorManager.GetPathFindingMap();
    grid.ComputeGridScreenCoordinates();
    g_FloorManager.MaskPFNodes(crate);
    int masked = 0;
    // Each comparison adds 0 or 1, so the sum is the number of masked nodes.
    for (int i = 0; i < grid.GetColumnCount(); ++i)
        for (int j = 0; j < grid.GetRowCount(); ++j)
            masked += grid.GetCost(*grid.GetNode(i, j)) == kPFMasked;
    // Without this check the loop at the end would also pass if nothing had ever been masked.
    ASSERT_GT(masked, 0);
    // "Out" is still on from the run without a grid, so it is switched off before the block runs
    // again.
    unmask->ActivateOutput(0, false);
    EXPECT_EQ(Run(unmask, 0), 0);
    for (int i = 0; i < grid.GetColumnCount(); ++i)
        for (int j = 0; j < grid.GetRowCount(); ++j)
            EXPECT_NE(grid.GetCost(*grid.GetNode(i, j)), kPFMasked);
    // g_FloorManager is global and outlives this test, while the scene the map was built from is
    // local. Dropping the map keeps it from reaching later tests.
    g_FloorManager.SetPathFindingMap(nullptr);
}

} // namespace
