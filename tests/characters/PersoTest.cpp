// The character's animation slots, its state machine and its frame tests.

#include "PersoFixture.h"

#include "plugin/core/PlayerControl.h"

#include <string>
#include <vector>

namespace {

using namespace perso_testing;

// Stands in for a player on the keyboard, which changes the run chosen by the state machine.
class KeyboardControl final : public CPlayerControl {
public:
    bool IsMouseControl() const override { return false; }
};

// Hands the keyboard control over for the life of the object.
class KeyboardScope {
public:
    explicit KeyboardScope(bool keyboard) : m_Keyboard(keyboard) {
        if (keyboard)
            SetPlayerControl(&m_Control);
    }
    // Takes the control away before m_Control is destroyed, so no pointer to it is left behind. It
    // sets null and does not bring back an earlier control, so two keyboard scopes must not be
    // nested.
    ~KeyboardScope() {
        if (m_Keyboard)
            SetPlayerControl(nullptr);
    }

private:
    KeyboardControl m_Control;
    bool m_Keyboard;
};

class PersoTest : public PersoFixture {
protected:
    // Kept out of SetUp because some tests register slots, rename the character or add parts
    // before it is attached.
    void Attach() { perso.AttachCharacter(character); }
    // The slot named and bound to a fresh animation of that length.
    int Slot(int slot, const char *name, float length = 10.0f) {
        // The animation has to exist on the character before LoadOnDemand, which binds the slot to
        // it by name.
        Animation(name, length);
        perso.LoadAnimationName(name, slot, false);
        perso.GetSlot(slot)->LoadOnDemand(perso);
        return slot;
    }

    CPerso perso;
};

TEST_F(PersoTest, RegistrationReusesNamesAndRefusesTheSlotPast179) {
    Attach();
    // Attaching leaves slots 0 to 32 in the table, so the first name registered afterwards gets
    // 33.
    ASSERT_EQ(perso.GetAnimationCount(), 33);
    const int wave = perso.RegisterAnimation("Wave", 15.0f, false, 3.0f, true);
    EXPECT_EQ(wave, 33);
    // A known name, whatever its case, gives back its slot, and the new settings replace the old
    // ones.
    EXPECT_EQ(perso.RegisterAnimation("WAVE", 30.0f, true, 5.0f, false), wave);
    EXPECT_EQ(perso.GetSlot(wave)->m_FrameRate, 30.0f);
    EXPECT_FALSE(perso.GetSlot(wave)->m_Loop);

    // Fills the table up to its limit; each new name must get the next number, so the last one is
    // 178 and the count ends at 179.
    for (int i = perso.GetAnimationCount(); i < kPersoMaxRegisteredSlots; ++i)
        ASSERT_EQ(perso.RegisterAnimation(("A" + std::to_string(i)).c_str(), 15.0f, false, 3.0f, true), i);
    EXPECT_EQ(perso.RegisterAnimation("OneTooMany", 15.0f, false, 3.0f, true), -1);
    EXPECT_NE(debugger.Take().find("RegisterAnimation: ANIM maximum reached!"), std::string::npos);
    EXPECT_EQ(perso.GetAnimationCount(), 179);
    EXPECT_EQ(perso.RegisterAnimation(nullptr, 15.0f, false, 3.0f, true), -1);
}

TEST_F(PersoTest, SlotsOutsideTheTableAreUnbound) {
    Attach();
    // One slot below the table, the first one past it and one far beyond. The queries answer with
    // null, zero or false, and playing such a slot leaves the character without an active
    // animation.
    for (int slot : {-1, 180, 1000}) {
        EXPECT_EQ(perso.GetSlot(slot), nullptr);
        EXPECT_EQ(perso.GetAnimationFrames(slot), 0);
        EXPECT_EQ(perso.GetAnimationObject(slot), nullptr);
        EXPECT_EQ(perso.GetAnimationDuration(slot), 0.0f);
        EXPECT_FALSE(perso.IsAnimationFinished(slot));
        EXPECT_FALSE(perso.HasPassedFrame(slot, 1.0f));
        EXPECT_FALSE(perso.HasReachedFrame(slot, 1.0f));
        perso.PlayAnimation(slot, 0.0f);
    }
    EXPECT_EQ(character->GetActiveAnimation(), nullptr);
    // A named slot that has never played loads before it tells its length.
    Animation("Nod", 30.0f);
    perso.LoadAnimationName("Nod", 4, false);
    // 30 frames at 15 a second last 2000 ms.
    EXPECT_EQ(perso.GetAnimationDuration(4), 2000.0f);
}

// One run of ExecuteState: the starting state and the requests go in, the new state and the slot
// waiting to be played come out. A pending slot of -1 means none.
struct StateCase {
    const char *what;
    int state;
    CPerso::MoveRequests requests;
    std::vector<int> unnamed; // slots left without a name
    bool keyboard;
    int expectedState;
    int expectedPending;
};

// Slots without a name steer the fallback. State 11 without slot 19 drops from the half turn to
// the plain left turn, state 9 with slot 17. State 31 without 13, 19 and 17 ends at the ordinary
// walk start, state 4 with slot 6. Each chain must settle within one call.
TEST_F(PersoTest, StatesFollowTheRequestsAndFallBackInTheSameFrame) {
    const StateCase cases[] = {
        {"walk from idle", 0, {.walk = true}, {}, false, 4, 6},
        {"walk and run from idle", 0, {.walk = true, .run = true}, {}, false, 13, 22},
        {"half turn to the left", 0, {.turnLeft = true, .halfTurn = true}, {}, false, 11, 19},
        {"half turn to the right", 0, {.halfTurn = true}, {}, false, 12, 20},
        {"turn right", 0, {.turnRight = true}, {}, false, 10, 18},
        {"run under the mouse", 5, {.walk = true, .run = true}, {}, false, 13, 22},
        {"run under the keyboard", 5, {.walk = true, .run = true}, {}, true, 14, 21},
        {"walking stops", 5, {}, {}, false, 0, -1},
        {"turning start without names", 31, {.walk = true, .turnLeft = true}, {13, 19, 17}, false, 4, 6},
        {"half turn without its slot", 11, {.turnLeft = true, .halfTurn = true}, {19}, false, 9, 17},
    };
    Attach();
    for (const StateCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh character per case, so no state, name or pending slot carries over.
        CPerso p;
        p.AttachCharacter(character);
        // Only names are given and no animations are made for them, so the choice of state rests
        // on the names alone.
        for (int slot = 5; slot <= 32; ++slot)
            p.LoadAnimationName(("S" + std::to_string(slot)).c_str(), slot, false);
        for (int slot : c.unnamed)
            p.GetSlot(slot)->m_Name.clear();
        // Must live until ExecuteState has run; it ends with the iteration, so the next case
        // starts without it.
        KeyboardScope control(c.keyboard);
        p.SetState(c.state);
        p.Requests() = c.requests;
        p.ExecuteState();
        EXPECT_EQ(p.GetState(), c.expectedState);
        EXPECT_EQ(p.GetPendingAnimation(), c.expectedPending);
    }
}

TEST_F(PersoTest, AnUnknownStateIsReportedAndRunsAsIdle) {
    Attach();
    perso.SetIdleAnimation(Slot(0, "Idle"));
    perso.SetState(2);
    perso.ExecuteState();
    // The unknown number is left as it is; only the behaviour is that of idle, which asks for slot
    // 0.
    EXPECT_EQ(perso.GetState(), 2);
    EXPECT_EQ(perso.GetPendingAnimation(), 0);
    EXPECT_NE(debugger.Take().find("Perso 'Walker' is in an unknowm state (2)"), std::string::npos);
}

TEST_F(PersoTest, AnEndIsReportedForOneFramePerPass) {
    Attach();
    const int slot = Slot(15, "Stop", 10.0f);
    perso.PlayAnimation(slot, 0.0f);
    CKKeyedAnimation *stop = perso.GetAnimationObject(slot);
    ASSERT_EQ(character->GetActiveAnimation(), stop);
    // The end is the last whole frame, so in an animation of 10 frames 9.2 already counts.
    stop->SetFrame(9.2f);
    EXPECT_TRUE(perso.IsAnimationFinished(slot));
    EXPECT_TRUE(perso.IsAnimationFinished(slot)) << "a second test in the same frame";
    Step(perso);
    // The step moves 0.495 frames, from 9.2 to about 9.7. Had it wrapped, the next check would
    // pass for the wrong reason.
    ASSERT_GE(stop->GetFrame(), 9.0f);
    EXPECT_FALSE(perso.IsAnimationFinished(slot)) << "the next frame, still at the end";
    bool again = false;
    // A full pass of 10 frames takes about 21 steps, so 30 are enough to come to the end once
    // more.
    for (int frame = 0; frame < 30 && !again; ++frame) {
        Step(perso);
        again = perso.IsAnimationFinished(slot);
    }
    EXPECT_TRUE(again) << "after the animation started over";
}

struct FrameCase {
    float previous, current, frame;
    bool passed, reached;
};

// Without a wrap both tests cover the frames after previous up to and including current. On a wrap
// from 8 to 1 they split: HasPassedFrame sees the new pass, frames 0 and 1, and HasReachedFrame
// sees the tail, such as 9.
TEST_F(PersoTest, FrameTestsSeeTheFramesSinceTheLastOneAcrossAWrap) {
    const FrameCase cases[] = {
        {2.0f, 5.0f, 2.0f, false, false}, {2.0f, 5.0f, 3.0f, true, true},  {2.0f, 5.0f, 5.0f, true, true},
        {2.0f, 5.0f, 6.0f, false, false}, {8.0f, 1.0f, 0.0f, true, false}, {8.0f, 1.0f, 1.0f, true, false},
        {8.0f, 1.0f, 2.0f, false, false}, {8.0f, 1.0f, 9.0f, false, true},
    };
    Attach();
    const int slot = Slot(14, "Step", 10.0f);
    perso.PlayAnimation(slot, 0.0f);
    CKKeyedAnimation *step = perso.GetAnimationObject(slot);
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " -> " << c.current << " at " << c.frame);
        // The order matters: the slot is put at the previous frame, the engine's animation is then
        // moved on by itself, and ApplyPendingAnimation runs before the two questions are asked.
        perso.SetAnimationFrame(slot, c.previous);
        step->SetFrame(c.current);
        perso.ApplyPendingAnimation();
        EXPECT_EQ(perso.HasPassedFrame(slot, c.frame), c.passed);
        EXPECT_EQ(perso.HasReachedFrame(slot, c.frame), c.reached);
    }
}

TEST_F(PersoTest, FollowUpsSwitchAtOnceAndBlendsKeepTheRootStill) {
    Attach();
    const int first = Slot(10, "First");
    const int second = Slot(11, "Second");
    const int loop = Slot(5, "Loop");
    perso.PlayAnimation(first, 0.0f);
    perso.GetSlot(first)->SetFollowUp(second);
    // A blend of 5 frames is asked for, yet the follow-up link set above makes the change
    // immediate.
    perso.PlayAnimation(second, 5.0f);
    EXPECT_EQ(character->GetActiveAnimation(), perso.GetAnimationObject(second))
        << "a follow-up switches at once";

    perso.PlayAnimation(first, 5.0f);
    // During a blend the engine plays its transition animation, and the target waits as the next
    // one. With no position controller for the root part, the blend cannot shift the character.
    EXPECT_STREQ(character->GetActiveAnimation()->GetName(), "Warper");
    EXPECT_EQ(character->GetNextActiveAnimation(), perso.GetAnimationObject(first));
    EXPECT_FALSE(character->GetWarper()->GetAnimation(pere)->HasPositionController());

    perso.PlayAnimation(loop, 5.0f);
    EXPECT_TRUE(character->GetWarper()->GetAnimation(pere)->HasPositionController())
        << "the walk loop's blend may move the character";
}

TEST_F(PersoTest, PlayingTheCurrentSlotAgainDoesNotRestartIt) {
    Attach();
    const int slot = Slot(3, "Idle", 20.0f);
    perso.PlayAnimation(slot, 0.0f);
    CKKeyedAnimation *idle = perso.GetAnimationObject(slot);
    idle->SetFrame(7.0f);
    // Asks for a blend as well, and still neither the active animation nor its frame may change.
    perso.PlayAnimation(slot, 3.0f);
    EXPECT_EQ(character->GetActiveAnimation(), idle);
    EXPECT_EQ(idle->GetFrame(), 7.0f);
}

TEST_F(PersoTest, TheDebugReportNamesTheSlotsPlayed) {
    Attach();
    const int slot = Slot(3, "Wave");
    perso.ActivateAnimationDebug();
    perso.PlayAnimation(slot, 0.0f);
    EXPECT_NE(debugger.Take().find("ActivateAnimationDebug: Activated for perso 'Walker'"),
              std::string::npos);
}

TEST_F(PersoTest, AttachingBindsThePartsAndTheFolder) {
    Animation("Idle", 10.0f);
    // Registered before attaching, so it takes slot 0, and in another case than the animation it
    // has to find.
    ASSERT_EQ(perso.RegisterAnimation("idle", 15.0f, false, 3.0f, true), 0);
    Attach();
    EXPECT_EQ(perso.GetReferencePart(), pere);
    EXPECT_EQ(perso.GetHead(), head);
    EXPECT_EQ(perso.GetAnimationFolder(), "Data\\Animations\\Walker\\");
    EXPECT_NE(perso.GetAnimationObject(0), nullptr) << "a slot registered before attaching binds at once";
    EXPECT_FALSE(character->IsAutomaticProcess());
    // The app data holds the plain number 1 as a mark, not an address, so it must not be
    // dereferenced.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(character->GetAnimation(0)->GetAppData()), 1u);
}

TEST_F(PersoTest, NamesThatWouldLeaveTheirFolderLoadNothing) {
    character->SetName("..\\..\\Walker");
    Attach();
    EXPECT_EQ(perso.GetAnimationFolder(), "");
    // Attached again under an ordinary name, so the refusal below comes from the slot's name
    // alone.
    character->SetName("Walker");
    Attach();
    perso.LoadAnimationName("..\\..\\secret", 4, false);
    EXPECT_FALSE(perso.GetSlot(4)->LoadOnDemand(perso));
    EXPECT_NE(debugger.Take().find("cannot name a file"), std::string::npos);
}

TEST_F(PersoTest, PartsOtherThanTagsGetTheirScaleBackEveryHundredFrames) {
    CKBodyPart *tag = Part("T_FootPrint_Left0");
    Attach();
    const VxVector stretched(2.0f, 2.0f, 2.0f);
    head->SetScale(&stretched);
    tag->SetScale(&stretched);
    // Process alone counts the frames. After 100 calls the head is back at 1, while the part whose
    // name starts with T_ keeps its 2.
    for (int frame = 0; frame < 100; ++frame)
        perso.Process();
    VxVector scale;
    head->GetScale(&scale);
    EXPECT_FLOAT_EQ(scale.x, 1.0f);
    tag->GetScale(&scale);
    EXPECT_FLOAT_EQ(scale.x, 2.0f);
}

} // namespace
