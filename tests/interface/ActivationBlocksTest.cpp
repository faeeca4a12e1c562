// The three activation blocks: what they register with the interaction, when
// they fire, and how their item leaves it.

#include "plugin/interface/blocks/Blocks.h"

#include "WidgetFixture.h"
#include "framework/BlockHarness.h"

#include "plugin/characters/InteractManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/tables/ArrayManager.h"
#include "support/GameTables.h"

#include "engine/CK3dEntity.h"
#include "engine/CKDataArray.h"

#include <cstdint>
#include <string>

namespace testing_support {
namespace {

using namespace block_harness;

// What makes these scenes plain or close-up is the flag that SetUp writes for them in SceneArray.
constexpr int kPlainScene = 21030;
constexpr int kCloseUpScene = 21041;

// Reaches the heroine's walk flag that her walk sets on arrival.
struct HeroineProbe : CNirelia {
    // Naming the member through the derived class satisfies the access rules for a protected
    // member, yet the pointer has type bool CNirelia::*, so it applies to the real global heroine.
    // No HeroineProbe object is ever needed.
    static void Arrive() { g_Nirelia.*(&HeroineProbe::m_TargetReached) = true; }
};

TEST(ActivationBlocks, DeclarationsAreExact) {
    // The one local parameter, the same in all three blocks. ItemLocal() reads it back by index 0
    // to learn which item a block has registered.
    const Param item{"Item", CKPGUID_POINTER, nullptr};
    // The order of the inputs is part of the contract: they are addressed by index, for example 4
    // for the item's name, 8 for the arrow type and 11 for the referential. Inserting one in the
    // middle would shift those after it, and older instances, which simply end earlier, would be
    // read wrongly.
    const Declaration specs[] = {
        {FillBehaviorWaitActivationDecl,
         "WaitActivation",
         {0x02a92e01, 0x758c1e18},
         "Morvane/Gameplay",
         CKCID_3DENTITY,
         "Registers an object in the global world activation module and manages its activation",
         {"In"},
         {"Out"},
         {{"Look Range", CKPGUID_FLOAT, nullptr},
          {"Object Look Angle", CKPGUID_ANGLE, nullptr},
          {"Object Direction", CKPGUID_DIRECTION, "Y"},
          {"World Axis to ignore", CKPGUID_DIRECTION, "Y"},
          {"Debug Object Name", CKPGUID_STRING, nullptr},
          {"Activation Position", CKPGUID_VECTOR, nullptr},
          {"Activation Orientation (in degree)", CKPGUID_VECTOR, nullptr},
          {"Mouse-click object", CKPGUID_3DOBJECT, nullptr},
          {"0:Action 1:Dia 3:Take 4:Warp 6:Zoom 7:ActionNO", CKPGUID_INT, "0"},
          {"No Alignment", CKPGUID_BOOL, "FALSE"},
          {"Activation Range", CKPGUID_FLOAT, "0"},
          {"Activation Referential (overrides pos/orient)", CKPGUID_3DENTITY, nullptr},
          {"Orient toward position", CKPGUID_BOOL, "FALSE"}},
         {},
         {item},
         CKBEHAVIOR_TARGETABLE},
        {FillBehaviorWaitActivationCloseUpDecl,
         "WaitActivationCloseUp",
         {0x650504ea, 0x09493e50},
         "Morvane/Gameplay",
         CKCID_3DOBJECT,
         "Same as WaitActivation but used inside closeup only",
         {"In"},
         {"Out"},
         {{"Debug Object Name", CKPGUID_STRING, nullptr},
          {"0:Action 1:Dia 3:Take 4:Warp 6:Zoom 7:ActionNO", CKPGUID_INT, "0"}},
         {},
         {item},
         CKBEHAVIOR_TARGETABLE},
        {FillBehaviorWaitActivationWarpDecl,
         "WaitActivationWarp",
         {0x110f0784, 0x4b405cd5},
         "Morvane/Base",
         CKCID_3DENTITY,
         "Registers an object as a clickable warp zone that Nirel can walk to",
         {"In"},
         {"Out"},
         {{"Exit position", CKPGUID_VECTOR, nullptr},
          {"Exit orientation (euler)", CKPGUID_VECTOR, nullptr},
          {"Walking detection plane", CKPGUID_3DOBJECT, nullptr},
          {"Keep Walking", CKPGUID_BOOL, "TRUE"},
          {"Cursor Direction", CKPGUID_INT, "4"}},
         {},
         {item},
         CKBEHAVIOR_TARGETABLE},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

class ActivationBlocksTest : public WidgetTest {
protected:
    // The order matters: the tables are created before FindArrays looks them up, and the scene
    // rows are in place before a block starts and asks whether its scene is a close-up.
    void SetUp() override {
        WidgetTest::SetUp();
        CreateGameTables(m_Context);
        g_ArrayManager.FindArrays();
        AddScene(kPlainScene, 0);
        AddScene(kCloseUpScene, 1);
        g_SceneNumber = kPlainScene;
        g_InteractManager.BootInit();
        // Throws away what the setup logged, because the tests compare the captured text exactly.
        m_Capture.Take();
    }

    // Appends a row with the scene number in column 0 and the close-up flag in column 2. It looks
    // the array up by name in the context, so the game tables must have been created first.
    void AddScene(int scene, int closeUp) {
        auto *array =
            static_cast<CKDataArray *>(m_Context.GetObjectByNameAndClass("SceneArray", CKCID_DATAARRAY));
        const int row = array->AddRow();
        array->SetElementValue(row, 0, scene);
        array->SetElementValue(row, 2, closeUp);
    }
    CK3dEntity *Entity(const char *name) {
        return static_cast<CK3dEntity *>(m_Context.CreateObject(CKCID_3DOBJECT, name));
    }
    // Makes a block on a new entity of the given name; a null name leaves the block without a
    // target. Repeated calls create further entities with the same name, so tests compare pointers
    // where identity matters.
    CKBehavior *Block(CKObjectDeclaration *(*fill)(), const char *target = "Lamp") {
        return m_Blocks.Make(fill, target ? Entity(target) : nullptr);
    }
    static void SetFloat(CKBehavior *block, int param, float value) {
        block->GetInputParameter(param)->SetValue(&value, sizeof value);
    }
    static void SetVector(CKBehavior *block, int param, const VxVector &value) {
        block->GetInputParameter(param)->SetValue(&value, sizeof value);
    }
    // The value is copied by size, so it goes through a CKBOOL, whose size the parameter expects,
    // and not through a C++ bool.
    static void SetBool(CKBehavior *block, int param, bool value) {
        const CKBOOL flag = value ? 1 : 0;
        block->GetInputParameter(param)->SetValue(&flag, sizeof flag);
    }
    // An instance saved when the block had only its first count parameters.
    void KeepParameters(CKBehavior *block, int count) {
        // Removes from the end so that the remaining inputs keep their indices: a count of 9
        // leaves 0 to 8. The removed parameter no longer belongs to the block, so it is destroyed
        // here.
        while (block->GetInputParameterCount() > count)
            m_Context.DestroyObject(block->RemoveInputParameter(block->GetInputParameterCount() - 1));
    }
    // Starts from -1 so that a read that writes nothing cannot pass for 0, the value that means no
    // item. The variable is as wide as a pointer because the local is declared as one.
    static std::intptr_t ItemLocal(const CKBehavior *block) {
        std::intptr_t value = -1;
        block->GetLocalParameterValue(0, &value);
        return value;
    }
    // The local holds the item's serial number, not its address. Going through the manager means
    // that an item deleted in the meantime is looked up and never dereferenced.
    static CInteractItem *ItemOf(const CKBehavior *block) {
        return g_InteractManager.FindItemBySerial(static_cast<int>(ItemLocal(block)));
    }
    // The player clicks the item and the heroine arrives there.
    static void WalkThere(CInteractItem *item) {
        g_InteractManager.WalkToItem(item);
        HeroineProbe::Arrive();
    }
    // Finds out whether the board may open by trying it, then closes it again so that the probe
    // can be repeated.
    static bool BoardOpens() {
        g_InventoryManager.ShowInventory(true);
        const bool opened = g_InventoryManager.GetState() == kInventoryBoard;
        g_InventoryManager.ShowInventory(false);
        return opened;
    }

    // Built from the base class's context, which is constructed earlier and destroyed later than
    // this member.
    Blocks m_Blocks{m_Context};
};

TEST_F(ActivationBlocksTest, WaitActivationRegistersItsInputsAndOlderInstancesGetTheDefaults) {
    struct Case {
        int parameters;
        bool noAlignment;
        float range;
        bool orient;
        bool expectNoAlignment, expectOrient;
        float expectRange;
    };
    // The first row sets all the late inputs, but only 9 survive, so it expects false, false and
    // 0. In the second, a range of 0.5 turns alignment off although the input says FALSE. The last
    // keeps 11 inputs: the range at index 10 still counts, while the orient flag at index 12 is
    // gone and falls back to false.
    const Case cases[] = {
        {9, true, 0.5f, true, false, false, 0.0f},  {13, false, 0.5f, false, true, false, 0.5f},
        {13, true, 0.0f, true, true, true, 0.0f},   {13, false, 0.0f, false, false, false, 0.0f},
        {11, false, 0.5f, true, true, false, 0.5f},
    };
    for (const Case &c : cases) {
        CKBehavior *block = Block(FillBehaviorWaitActivationDecl);
        // A second entity, so that the object clicked on can be told apart from the block's
        // target.
        CK3dEntity *click = Entity("LampShade");
        SetFloat(block, 0, 2.0f);
        SetFloat(block, 1, 0.75f);
        SetInt(block, 2, 3);
        SetInt(block, 3, 2);
        SetText(block, 4, "Lamp on the desk");
        block->GetInputParameter(7)->SetValueObject(click);
        SetInt(block, 8, kArrowTake);
        SetBool(block, 9, c.noAlignment);
        SetFloat(block, 10, c.range);
        SetBool(block, 12, c.orient);
        // Cut only after all inputs were set, so a value from a removed input would show up in the
        // item.
        KeepParameters(block, c.parameters);
        // A step with an index switches that input on before running the block. The block must
        // switch it off itself, and asks to be run again next frame while it waits.
        EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
        EXPECT_FALSE(block->IsInputActive(0));
        const CInteractItem *item = ItemOf(block);
        ASSERT_NE(item, nullptr) << c.parameters;
        EXPECT_EQ(item->GetObject(), block->GetTarget());
        EXPECT_EQ(item->GetPickEntity(), click);
        EXPECT_EQ(item->GetName(), "Lamp on the desk");
        EXPECT_EQ(item->GetArrowType(), kArrowTake);
        // The owner is the script around the block, not the block itself.
        EXPECT_EQ(item->GetOwningBehavior(), block->GetParent());
        // The range is kept squared: an input of 2 becomes 4.
        EXPECT_FLOAT_EQ(item->GetLookRangeSquared(), 4.0f);
        EXPECT_FLOAT_EQ(item->GetLookAngle(), 0.75f);
        EXPECT_EQ(item->HasNoAlignment(), c.expectNoAlignment) << c.parameters << " " << c.range;
        EXPECT_EQ(item->OrientsTowardPosition(), c.expectOrient) << c.parameters;
        EXPECT_FLOAT_EQ(item->GetActivationRange(), c.expectRange) << c.parameters;
    }
    EXPECT_EQ(m_Capture.Take().find("Assert"), std::string::npos);
}

TEST_F(ActivationBlocksTest, WalkGoalComesFromTheReferentialOrFromDegrees) {
    CKBehavior *byDegrees = Block(FillBehaviorWaitActivationDecl);
    SetVector(byDegrees, 5, VxVector(1.0f, 0.0f, 2.0f));
    // The orientation input is in degrees and the item keeps radians: 90 becomes 1.5707964.
    SetVector(byDegrees, 6, VxVector(0.0f, 90.0f, 0.0f));
    Step(byDegrees, 0);
    ASSERT_NE(ItemOf(byDegrees), nullptr);
    EXPECT_EQ(ItemOf(byDegrees)->GetWalkPosition(), VxVector(1.0f, 0.0f, 2.0f));
    EXPECT_EQ(ItemOf(byDegrees)->GetWalkOrientation(), VxVector(0.0f, 1.5707964f, 0.0f));

    CKBehavior *byReferential = Block(FillBehaviorWaitActivationDecl);
    // The same position and angles as before, so the checks below show the referential overriding
    // inputs that are really set.
    SetVector(byReferential, 5, VxVector(1.0f, 0.0f, 2.0f));
    SetVector(byReferential, 6, VxVector(0.0f, 90.0f, 0.0f));
    CK3dEntity *spot = Entity("Spot");
    const VxVector spotPosition(4.0f, 0.0f, -3.0f);
    spot->SetPosition(&spotPosition);
    VxQuaternion turn;
    // This angle is already in radians and must come back as 0.5, without the degree conversion.
    // It passes through a quaternion on the way, hence the tolerance.
    turn.FromEulerAngles(0.0f, 0.5f, 0.0f);
    spot->SetQuaternion(&turn);
    byReferential->GetInputParameter(11)->SetValueObject(spot);
    Step(byReferential, 0);
    ASSERT_NE(ItemOf(byReferential), nullptr);
    EXPECT_EQ(ItemOf(byReferential)->GetWalkPosition(), spotPosition);
    const VxVector angles = ItemOf(byReferential)->GetWalkOrientation();
    EXPECT_NEAR(angles.x, 0.0f, 1e-5f);
    EXPECT_NEAR(angles.y, 0.5f, 1e-5f);
    EXPECT_NEAR(angles.z, 0.0f, 1e-5f);
}

TEST_F(ActivationBlocksTest, LookRangeChangedWhileWaitingReachesTheItemNextFrame) {
    CKBehavior *block = Block(FillBehaviorWaitActivationDecl);
    SetFloat(block, 0, 2.0f);
    Step(block, 0);
    // Changed after registration and followed by a step without an input: the waiting block has to
    // read both values again, and 3 arrives squared as 9.
    SetFloat(block, 0, 3.0f);
    SetFloat(block, 1, 0.25f);
    EXPECT_EQ(Step(block), CKBR_ACTIVATENEXTFRAME);
    ASSERT_NE(ItemOf(block), nullptr);
    EXPECT_FLOAT_EQ(ItemOf(block)->GetLookRangeSquared(), 9.0f);
    EXPECT_FLOAT_EQ(ItemOf(block)->GetLookAngle(), 0.25f);
}

TEST_F(ActivationBlocksTest, EachBlockFiresOnceWhenTheHeroineHasReachedItsItem) {
    struct Case {
        CKObjectDeclaration *(*fill)();
        int scene;
        const char *log;
    };
    // The warp block has no name input, so its log line shows the name of its target, Lamp.
    const Case cases[] = {
        {FillBehaviorWaitActivationDecl, kPlainScene, "  Activation item named 'Lamp on the desk'\n"},
        {FillBehaviorWaitActivationCloseUpDecl, kCloseUpScene,
         "  Activation closeup item named 'Lamp on the desk'\n"},
        {FillBehaviorWaitActivationWarpDecl, kPlainScene, "  Activation warp named 'Lamp'\n"},
    };
    for (const Case &c : cases) {
        g_SceneNumber = c.scene;
        CKBehavior *block = Block(c.fill);
        // The name is input 4 of the plain block and input 0 of the close-up block.
        if (c.fill != FillBehaviorWaitActivationWarpDecl)
            SetText(block, c.fill == FillBehaviorWaitActivationDecl ? 4 : 0, "Lamp on the desk");
        EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
        CInteractItem *item = ItemOf(block);
        ASSERT_NE(item, nullptr) << c.log;
        g_InteractManager.WalkToItem(item);
        // In a close-up she does not walk: the click reaches the item at once.
        if (c.scene != kCloseUpScene) {
            EXPECT_EQ(Step(block), CKBR_ACTIVATENEXTFRAME) << "walking there, not arrived";
            EXPECT_EQ(FiredOutput(block), -1);
            HeroineProbe::Arrive();
        }
        EXPECT_EQ(Step(block), CKBR_OK);
        EXPECT_EQ(FiredOutput(block), 0) << c.log;
        // Firing cleans up after itself: the local goes back to 0, the item leaves the manager and
        // the arrival flag is lowered. Were the flag left up, the next item walked to would seem
        // reached at once.
        EXPECT_EQ(ItemLocal(block), 0);
        EXPECT_TRUE(g_InteractManager.GetItems().empty());
        EXPECT_FALSE(g_Nirelia.IsTargetReached());
        EXPECT_EQ(m_Capture.Take(), c.log);
        // A further step finds no item, so the block ends without output instead of firing twice.
        EXPECT_EQ(Step(block), CKBR_OK) << "fired blocks are idle";
        EXPECT_EQ(FiredOutput(block), -1);
        EXPECT_FALSE(BoardOpens()) << "the click that fired must not also open the board";
        // The board stays shut for two passes of the inventory manager: refused right after the
        // firing, still refused after the first pass, allowed after the second.
        g_InventoryManager.Process();
        EXPECT_FALSE(BoardOpens());
        g_InventoryManager.Process();
        EXPECT_TRUE(BoardOpens()) << c.log;
    }
}

TEST_F(ActivationBlocksTest, AnotherItemReachedDoesNotFireTheBlock) {
    CKBehavior *lamp = Block(FillBehaviorWaitActivationDecl, "Lamp");
    CKBehavior *door = Block(FillBehaviorWaitActivationDecl, "Door");
    Step(lamp, 0);
    Step(door, 0);
    WalkThere(ItemOf(door));
    // The lamp runs first, while the arrival flag is up for the door. It must neither fire nor
    // lower the flag, or the door would miss its turn on the next line.
    EXPECT_EQ(Step(lamp), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(FiredOutput(lamp), -1);
    EXPECT_EQ(Step(door), CKBR_OK);
    EXPECT_EQ(FiredOutput(door), 0);
    EXPECT_NE(ItemOf(lamp), nullptr);
}

TEST_F(ActivationBlocksTest, AnEmptyItemNameLogsTheOwnersName) {
    // Input 4 is left unset on purpose, so the log has to fall back on the target's name.
    CKBehavior *block = Block(FillBehaviorWaitActivationDecl, "Chest");
    Step(block, 0);
    WalkThere(ItemOf(block));
    Step(block);
    EXPECT_EQ(m_Capture.Take(), "  Activation item named 'Chest'\n");
}

TEST_F(ActivationBlocksTest, CallbackForgetsOrRemovesTheItemByMessage) {
    struct Case {
        CKDWORD message;
        bool removed;
    };
    // The first three messages only reset the block's local and leave the item with the manager;
    // the other three take the item out as well.
    const Case cases[] = {
        {CKM_BEHAVIORATTACH, false},        {CKM_BEHAVIORLOAD, false},
        {CKM_BEHAVIORRESET, false},         {CKM_BEHAVIORNEWSCENE, true},
        {CKM_BEHAVIORACTIVATESCRIPT, true}, {CKM_BEHAVIORDEACTIVATESCRIPT, true},
    };
    for (auto fill : {FillBehaviorWaitActivationDecl, FillBehaviorWaitActivationCloseUpDecl,
                      FillBehaviorWaitActivationWarpDecl})
        for (const Case &c : cases) {
            // Items that were only forgotten in an earlier round are still listed, so the list is
            // emptied before a round counts on it.
            g_InteractManager.ClearItems();
            g_SceneNumber = fill == FillBehaviorWaitActivationCloseUpDecl ? kCloseUpScene : kPlainScene;
            CKBehavior *block = Block(fill);
            Step(block, 0);
            ASSERT_NE(ItemOf(block), nullptr);
            // A message outside the table comes first, to show that the callback acts on selected
            // messages and not on whatever it receives.
            block->CallCallbackFunction(CKM_BEHAVIORPAUSE);
            EXPECT_NE(ItemOf(block), nullptr) << "other messages leave the item";
            block->CallCallbackFunction(c.message);
            EXPECT_EQ(ItemLocal(block), 0) << c.message;
            EXPECT_EQ(g_InteractManager.GetItems().empty(), c.removed) << c.message;
        }
}

// After a scene change the interaction has deleted every item; a block's
// callback must not take out the item another block registered since.
TEST_F(ActivationBlocksTest, AStaleItemNeverRemovesANewerOne) {
    CKBehavior *old = Block(FillBehaviorWaitActivationDecl, "Lamp");
    Step(old, 0);
    // Deletes the item behind the block's back, so the old block still holds the serial of
    // something that no longer exists.
    g_InteractManager.ClearItems();
    CKBehavior *fresh = Block(FillBehaviorWaitActivationDecl, "Door");
    Step(fresh, 0);
    ASSERT_NE(ItemOf(fresh), nullptr);
    old->CallCallbackFunction(CKM_BEHAVIORNEWSCENE);
    EXPECT_EQ(ItemLocal(old), 0);
    // The old block's callback cleared its own local, and the one item left is the door's.
    ASSERT_EQ(g_InteractManager.GetItems().size(), 1u);
    EXPECT_EQ(g_InteractManager.GetItems()[0]->GetObject(), fresh->GetTarget());
    EXPECT_EQ(Step(old), CKBR_OK) << "its item gone, the block ends";

    EXPECT_EQ(Step(old, 0), CKBR_ACTIVATENEXTFRAME) << "and the next start registers afresh";
    // The door's item and the lamp's new one.
    EXPECT_EQ(g_InteractManager.GetItems().size(), 2u);
}

TEST_F(ActivationBlocksTest, RefusedStartsReportOnceAndRegisterNothing) {
    struct Case {
        CKObjectDeclaration *(*fill)();
        int scene;
        const char *target;
        const char *report;
    };
    // The first three rows start a block in the wrong kind of scene. The last three use the right
    // kind but give no target, so the missing target is the one reason for the refusal.
    const Case cases[] = {
        {FillBehaviorWaitActivationDecl, kCloseUpScene, "Lamp",
         "WaitActivation: Can't init 'Lamp on the desk': We ARE inside a closeup!"},
        {FillBehaviorWaitActivationWarpDecl, kCloseUpScene, "Lamp",
         "WaitActivationWarp: Can't init item: We are inside a closeup!"},
        {FillBehaviorWaitActivationCloseUpDecl, kPlainScene, "Lamp",
         "WaitActivationCloseUp: Can't init 'Lamp on the desk': We are not inside a closeup!"},
        {FillBehaviorWaitActivationDecl, kPlainScene, nullptr, "WaitActivation: No target object!"},
        {FillBehaviorWaitActivationWarpDecl, kPlainScene, nullptr, "WaitActivationWarp: No target object!"},
        {FillBehaviorWaitActivationCloseUpDecl, kCloseUpScene, nullptr,
         "WaitActivationCloseUp: No target object!"},
    };
    for (const Case &c : cases) {
        g_SceneNumber = c.scene;
        CKBehavior *block = m_Blocks.Make(c.fill, c.target ? Entity(c.target) : nullptr);
        if (c.fill != FillBehaviorWaitActivationWarpDecl)
            SetText(block, c.fill == FillBehaviorWaitActivationDecl ? 4 : 0, "Lamp on the desk");
        EXPECT_EQ(Step(block, 0), CKBR_PARAMETERERROR) << c.report;
        EXPECT_FALSE(block->IsInputActive(0)) << "a refusal must not rerun every frame";
        EXPECT_EQ(ItemLocal(block), 0);
        EXPECT_TRUE(g_InteractManager.GetItems().empty()) << c.report;
        // Taking the text also empties the capture, so each row is compared with its own report
        // alone.
        EXPECT_EQ(m_Capture.Take(), std::string("Assert: ") + c.report + "\n");
    }
}

TEST_F(ActivationBlocksTest, ASecondStartKeepsTheFirstItemAndStillFires) {
    CKBehavior *block = Block(FillBehaviorWaitActivationDecl);
    SetText(block, 4, "Lamp on the desk");
    Step(block, 0);
    // The serial is remembered to show that the second start neither replaces the item nor adds
    // another. It logs an assert, yet the block goes on waiting.
    const std::intptr_t first = ItemLocal(block);
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(
        m_Capture.Take(),
        "Assert: WaitActivation: The item 'Lamp on the desk' was already created before init, something's "
        "wrong.\n");
    EXPECT_EQ(ItemLocal(block), first);
    EXPECT_EQ(g_InteractManager.GetItems().size(), 1u);
    WalkThere(ItemOf(block));
    EXPECT_EQ(Step(block), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 0);
}

TEST_F(ActivationBlocksTest, CloseUpBlockLeftOutsideACloseUpReportsOnceAndKeepsItsItem) {
    g_SceneNumber = kCloseUpScene;
    CKBehavior *block = Block(FillBehaviorWaitActivationCloseUpDecl);
    Step(block, 0);
    WalkThere(ItemOf(block));
    // The scene changes after the item was reached, so the block would fire on this step if it did
    // not check the scene again.
    g_SceneNumber = kPlainScene;
    EXPECT_EQ(Step(block), CKBR_PARAMETERERROR);
    EXPECT_EQ(FiredOutput(block), -1);
    EXPECT_EQ(m_Capture.Take(),
              "Assert: WaitActivationCloseUp: Can't activate now: we are not inside a closeup anymore!\n");
    // The error does not clean up: the item stays registered and the block still refers to it.
    EXPECT_NE(ItemOf(block), nullptr);
}

TEST_F(ActivationBlocksTest, WarpRegistersItsExitAndOlderInstancesGetCursorFourWithoutPlane) {
    struct Case {
        int parameters;
        bool keepWalking;
        int expectCursor;
    };
    // The first row keeps all five inputs, so the 9 set below reaches the item. The second keeps
    // only the two exit vectors, so the cursor falls back to 4 and walking on to true, although a
    // plane and a cursor were set before the cut.
    for (const Case &c : {Case{5, false, 9}, Case{2, true, 4}}) {
        CKBehavior *block = Block(FillBehaviorWaitActivationWarpDecl, "DoorZone");
        CK3dEntity *plane = Entity("DoorPlane");
        SetVector(block, 0, VxVector(1.0f, 0.0f, 3.0f));
        SetVector(block, 1, VxVector(0.0f, 180.0f, 0.0f));
        block->GetInputParameter(2)->SetValueObject(plane);
        SetBool(block, 3, c.keepWalking);
        SetInt(block, 4, 9);
        KeepParameters(block, c.parameters);
        Step(block, 0);
        const CInteractItem *item = ItemOf(block);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IsWarp());
        EXPECT_EQ(item->GetName(), "DoorZone");
        // Clicks are tested against the block's target, while the item's object is a separate
        // frame named after it with the prefix wFrame_.
        EXPECT_EQ(item->GetPickEntity(), block->GetTarget());
        EXPECT_EQ(item->GetObject()->Name(), "wFrame_DoorZone");
        EXPECT_EQ(item->GetWalkPosition(), VxVector(1.0f, 0.0f, 3.0f));
        EXPECT_EQ(item->KeepsWalking(), c.keepWalking);
        EXPECT_EQ(item->GetArrowType(), c.expectCursor);
        // The zone itself joins the warp group, not the frame.
        EXPECT_TRUE(g_InteractManager.GetWarpGroup()->IsMember(block->GetTarget()));
    }
}

} // namespace
} // namespace testing_support
