// The heroine's phone put back in her coat at once, when the scene that held
// her call is left: played on a small character with short animations.

#include "PersoFixture.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/tables/ArrayManager.h"
#include "support/GameTables.h"

#include "engine/CKDataArray.h"

#include <functional>

namespace {

using namespace perso_testing;

// A call holds the game in cut-scene mode.
class PhoneControl final : public CPlayerControl {
public:
    bool IsCutSceneMode() const override { return true; }
    void SetActionInProgress(bool inProgress) override { busy = inProgress; }
    bool IsActionInProgress() const override { return busy; }
    void SetPhoneClosing(bool closing) override { phoneClosing = closing; }
    // They hold the last value the heroine reported. The tests also write them directly, to set up
    // a state that she then has to clear or leave alone.
    bool busy = false, phoneClosing = false;
};

// Adds to the real screens what the tests need to see of a put-away, and replaces the closing of
// the inventory with a flag.
class PhoneScreens final : public CHeroineScreens {
public:
    void StartPhonePutAway() override {
        // Goes through the installed player control, so SetPlayerControl must have run before a
        // put-away starts.
        GetPlayerControl().SetPhoneClosing(true);
        CHeroineScreens::StartPhonePutAway();
    }
    void CloseInventory() override { inventoryClosed = true; }
    bool inventoryClosed = false;
};

// The heroine's slots that the phone plays, each a few frames long.
constexpr const char *kPhoneSlots[] = {
    "Ni_Att",       "Ni_Mant_Range", "Ni_Mant_Av",  "Ni_Manteau1",        "Ni_Manteau2",
    "Ni_Tient_Obj", "Ni_Cel_Att2",   "Ni_Cel_Dial", "Ni_Cel_Porte_oreil", "Ni_Cel_Porte_Av"};

class NireliaPhoneTest : public PersoFixture {
protected:
    // The order counts: the base set-up supplies the character and the context, the table rows
    // must exist before the arrays are searched, and the hand and the phone must exist before the
    // phone is attached.
    void SetUp() override {
        PersoFixture::SetUp();
        character->SetName("Nirel");
        SetPlayerControl(&control);
        SetHeroineScreens(&screens);
        testing_support::CreateGameTables(context);
        auto *states = CKCast<CKDataArray>(context.GetObjectByNameAndClass("GameStateArray", CKCID_DATAARRAY),
                                           CKCID_DATAARRAY);
        // Column 0 holds the name of the state and column 1 its value. Both start at 0: the first
        // outfit, which goes with the character name "Nirel", and not cold.
        for (const char *name : {"g_nirelvetement", "g_nirelfroid"}) {
            const int row = states->AddRow();
            states->SetElementStringValue(row, 0, name);
            states->SetElementValue(row, 1, 0);
        }
        g_ArrayManager.FindArrays();
        // Four frames each, so that a whole chain of gestures ends well within the 120 frames that
        // RunUntil allows.
        for (const char *name : kPhoneSlots)
            Animation(name, 4.0f);
        Part("Bip01 L Hand");
        phone = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, "cellulaire"));
        g_Nirelia.AttachCharacter(character);
        // Puts the random idles out of reach, so that none of them replaces the plain idle the
        // tests look for.
        g_Nirelia.SetIdleDelay(1e9f);
        g_Nirelia.AttachPhoneAndCollision();
    }
    // Both pointers lead to members of this fixture and have to be withdrawn before those are
    // destroyed.
    void TearDown() override {
        SetPlayerControl(nullptr);
        SetHeroineScreens(nullptr);
    }

    // The condition is tested before each step, so one that already holds costs no frame, and once
    // more after the last step.
    bool RunUntil(const std::function<bool()> &done, int frames = 120) {
        for (int i = 0; i < frames; ++i) {
            if (done())
                return true;
            Step(g_Nirelia);
        }
        return done();
    }
    // Looks at the state between frames: one entered and left within a single step is not seen.
    bool ReachesState(int state) {
        return RunUntil([state] { return g_Nirelia.GetState() == state; });
    }
    bool PlaysHerPlainIdle() const {
        return character->GetActiveAnimation() == g_Nirelia.GetAnimationObject(0);
    }

    PhoneControl control;
    PhoneScreens screens;
    CK3dEntity *phone = nullptr;
};

TEST_F(NireliaPhoneTest, AtOnceThePhoneIsInHerCoatAndSheIdlesAsUsual) {
    enum class Moment { AtHerEar, InHerHand, ComingOut };
    for (const Moment moment : {Moment::AtHerEar, Moment::InHerHand, Moment::ComingOut}) {
        SCOPED_TRACE(static_cast<int>(moment));
        // Set again on each turn, because putting the phone away clears it.
        g_Nirelia.SetOpenPanelAfterTakeOut(true);
        g_Nirelia.TakeOutPhone();
        // Interrupts the gesture halfway, while the phone is still on its way out of the coat.
        if (moment == Moment::ComingOut) {
            ASSERT_TRUE(ReachesState(kStateCoatBringOut));
        } else {
            ASSERT_TRUE(ReachesState(kStatePhoneHolding));
        }
        if (moment == Moment::AtHerEar) {
            g_Nirelia.RaisePhoneToEar();
            // With the phone at her ear she is in the ordinary idle state with idle slot 55. The
            // state alone does not tell the two apart, so the slot is checked here and again after
            // the put-away.
            ASSERT_TRUE(ReachesState(kStateIdle));
            ASSERT_EQ(g_Nirelia.GetIdleAnimation(), 55);
        }
        // The turn before left this true.
        screens.inventoryClosed = false;
        // Marks a closing under way, so that its end has to come from the call below.
        control.phoneClosing = true;

        g_Nirelia.PutAwayPhoneAtOnce();
        // No frame has run since the call: everything up to the loop must be done within it.
        EXPECT_EQ(g_Nirelia.GetState(), kStateIdle);
        EXPECT_EQ(g_Nirelia.GetIdleAnimation(), 0);
        EXPECT_FALSE(phone->IsVisible());
        EXPECT_EQ(g_Nirelia.GetHeldObject(), nullptr);
        EXPECT_FALSE(g_Nirelia.GetOpenPanelAfterTakeOut());
        EXPECT_TRUE(screens.inventoryClosed);
        EXPECT_FALSE(control.phoneClosing);
        EXPECT_FALSE(control.busy);
        // A gesture or follow-up still waiting would show up within these frames.
        for (int frame = 0; frame < 10; ++frame)
            Step(g_Nirelia);
        EXPECT_EQ(g_Nirelia.GetState(), kStateIdle);
        EXPECT_TRUE(PlaysHerPlainIdle());
        EXPECT_FALSE(phone->IsVisible());
    }
}

TEST_F(NireliaPhoneTest, WithThePhoneInHerCoatNothingChanges) {
    // Slot 3 and the busy flag belong to something other than the phone. Clearing them here would
    // break off an action that the phone has no part in.
    g_Nirelia.SetIdleAnimation(3);
    control.busy = true;
    g_Nirelia.PutAwayPhoneAtOnce();
    EXPECT_EQ(g_Nirelia.GetIdleAnimation(), 3);
    EXPECT_TRUE(control.busy);
    EXPECT_FALSE(screens.inventoryClosed);
}

TEST_F(NireliaPhoneTest, APhoneAtHerEarIsLoweredBeforeItIsPutAway) {
    g_Nirelia.TakeOutPhone();
    ASSERT_TRUE(ReachesState(kStatePhoneHolding));
    g_Nirelia.RaisePhoneToEar();
    ASSERT_TRUE(ReachesState(kStateIdle));
    ASSERT_EQ(g_Nirelia.GetIdleAnimation(), 55);

    // From her ear the phone has to pass through the lowering before it goes into the coat; from
    // her hand it would skip that state.
    g_Nirelia.PutAwayPhone();
    EXPECT_EQ(g_Nirelia.GetState(), kStatePhoneLower);
    ASSERT_TRUE(ReachesState(kStateCoatPutIn));
    // Waits for both, since an idle heroine with the action still in progress would leave the
    // player locked out.
    EXPECT_TRUE(RunUntil([this] { return g_Nirelia.GetState() == kStateIdle && !control.busy; }));
}

// A gesture of the phone's put-away whose animation file is missing ends at
// once: the action in progress does not hold the player out for good.
TEST_F(NireliaPhoneTest, APutAwayGestureWithoutItsAnimationStillEnds) {
    for (const char *name : {"Ni_Cel_Porte_Av", "Ni_Mant_Range", "Ni_Manteau2"}) {
        SCOPED_TRACE(name);
        g_Nirelia.TakeOutPhone();
        ASSERT_TRUE(ReachesState(kStatePhoneHolding));
        g_Nirelia.RaisePhoneToEar();
        ASSERT_TRUE(ReachesState(kStateIdle));
        // Destroyed only once the phone is at her ear, so that the take-out has played with all
        // its animations.
        context.DestroyObject(context.GetObjectByNameAndClass(name, CKCID_KEYEDANIMATION));

        g_Nirelia.PutAwayPhone();
        EXPECT_TRUE(RunUntil([this] { return g_Nirelia.GetState() == kStateIdle && !control.busy; }));
        EXPECT_EQ(g_Nirelia.GetHeldObject(), nullptr);
        // Created again, so that the next turn lacks its own animation and no other.
        Animation(name, 4.0f);
    }
}

} // namespace
