#pragma once
// The heroine on the small test character: a user-input state and screens
// that the tests set, the game tables she reads, and short animations of the
// slots that the tests play.

#include "PersoFixture.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/tables/ArrayManager.h"
#include "support/GameTables.h"

#include "engine/CKDataArray.h"

#include <functional>
#include <string_view>

namespace heroine_testing {

using namespace perso_testing;

class FakeControl final : public CPlayerControl {
public:
    bool IsMouseControl() const override { return mouse; }
    bool IsJoystickEnabled() const override { return joystick; }
    bool IsCutSceneMode() const override { return cutScene; }
    bool CanPlayerAct() const override { return canAct && !busy; }
    void SetActionInProgress(bool inProgress) override { busy = inProgress; }
    bool IsActionInProgress() const override { return busy; }
    void SetPhoneClosing(bool closing) override { phoneClosing = closing; }
    bool mouse = true, joystick = false, cutScene = false, canAct = true, busy = false, phoneClosing = false;
};

class FakeScreens final : public CHeroineScreens {
public:
    // As the phone panel does: the phone is closing while she puts it away.
    void StartPhonePutAway() override {
        ++putAwayStarts;
        GetPlayerControl().SetPhoneClosing(true);
        CHeroineScreens::StartPhonePutAway();
    }
    void SetPhonePanelVisible(bool visible) override { panelVisible = visible; }
    void ShowPhonePanel() override { panelVisible = true; }
    void CloseInventory() override { inventoryClosed = true; }
    int putAwayStarts = 0;
    bool panelVisible = false, inventoryClosed = false;
};

// The heroine's slots that the tests play, each a few frames long.
inline constexpr const char *kPlayedSlots[] = {
    "Ni_Att",        "Ni_Esc_H",    "Ni_Esc_H1",          "Ni_Esc_H2D",      "Ni_Esc_H2G",
    "Ni_Mant_Range", "Ni_Mant_Av",  "Ni_Manteau1",        "Ni_Manteau2",     "Ni_Tient_Obj",
    "Ni_Cel_Att2",   "Ni_Cel_Dial", "Ni_Cel_Porte_oreil", "Ni_Cel_Porte_Av", "Ni_Coquette_Att",
    "Ni_Voit_Att",   "Ni_Atchoum",  "Ni_Tousse",          "Ni_New_Nirel02",  "Ni_Cheveux",
    "Ni_Froid_Att",  "Ni_FrotteM",  "Ni_Hanche_Att"};

class HeroineFixture : public PersoFixture {
protected:
    void SetUp() override {
        PersoFixture::SetUp();
        character->SetName("Nirel");
        SetPlayerControl(&control);
        SetHeroineScreens(&screens);
        testing_support::CreateGameTables(context);
        states = CKCast<CKDataArray>(context.GetObjectByNameAndClass("GameStateArray", CKCID_DATAARRAY),
                                     CKCID_DATAARRAY);
        for (const char *name : {"g_nirelvetement", "g_nirelfroid", "g_nirellunette", "g_cellin"}) {
            const int row = states->AddRow();
            states->SetElementStringValue(row, 0, name);
            states->SetElementValue(row, 1, 0);
        }
        g_ArrayManager.FindArrays();
        // The climb loops are long enough to pass the frames where a foot lands.
        for (const char *name : kPlayedSlots)
            Animation(name, std::string_view(name) == "Ni_Esc_H" ? 16.0f : 4.0f);
    }
    void TearDown() override {
        SetPlayerControl(nullptr);
        SetHeroineScreens(nullptr);
    }

    void SetGameState(const char *name, int value) { g_ArrayManager.SetGameState(name, value); }

    void Attach() {
        g_Nirelia.AttachCharacter(character);
        g_Nirelia.SetIdleDelay(1e9f);
    }

    // Steps frames until the test holds; false when it never does.
    bool RunUntil(const std::function<bool()> &done, int frames = 120) {
        for (int i = 0; i < frames; ++i) {
            if (done())
                return true;
            Step(g_Nirelia);
        }
        return done();
    }

    bool ReachesState(int state, int frames = 120) {
        return RunUntil([state] { return g_Nirelia.GetState() == state; }, frames);
    }

    FakeControl control;
    FakeScreens screens;
    CKDataArray *states = nullptr;
};

} // namespace heroine_testing
