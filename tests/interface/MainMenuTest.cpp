/*
 * Drives the main menu frame by frame and checks the interface groups, options, saves and requests
 * that follow. The tests write m_Phase or m_Action directly, where a widget would do so in play,
 * and Step lets the manager act on the value before a frame runs and finished fades are closed.
 * Showing the menu starts a fade-in, so tests commonly let 1100 milliseconds pass before their
 * first request. The managers are globals, so each test shows the menu again and sets the options
 * it depends on. A second fixture adds a folder of save files for the load list.
 */
#include "plugin/interface/MainMenuManager.h"

#include "InputFixture.h"

#include "plugin/core/EngineReset.h"
#include "plugin/core/MenuLink.h"
#include "plugin/framework/SaveGameManager.h"
#include "plugin/framework/SceneManager.h"
#include "plugin/interface/BaseButton.h"
#include "plugin/interface/FadeManager.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/media/MorvaneSound.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKDataArray.h"
#include "engine/CKRenderManager.h"
#include "os/Files.h"
#include "os/System.h"
#include "shared/GameOptions.h"
#include "support/GameTables.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <filesystem>
#include <map>
#include <string>

namespace testing_support {
namespace {

// The title screen over the game tables, its videos missing (so each one ends
// on its first drawing) and a documents folder of its own.
class MainMenuTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        os::SetDocumentsFolder(m_Folder.Path() / "Documents");
        ForgetMyDocumentsFolder();
        // The tables come before the rows, since AddGameState looks its table up by name, and
        // FindArrays runs once both are there.
        CreateGameTables(m_Context);
        AddGameState("g_nirellunette");
        AddGameState("g_nirelvetement");
        g_ArrayManager.FindArrays();
        g_FadeManager.Init();
        // In player mode films are checked and requested. The replay test turns this off to see
        // the other path.
        g_IsInPlayerMode = true;
    }
    void TearDown() override {
        ForgetMyDocumentsFolder();
        os::SetDocumentsFolder(std::nullopt);
        InputTest::TearDown();
    }

    CKDataArray *Table(const char *name) {
        return CKCast<CKDataArray>(m_Context.GetObjectByNameAndClass(name, CKCID_DATAARRAY), CKCID_DATAARRAY);
    }
    // Only the name is filled in. The new game test relies on this: the value 1 it reads later was
    // set by the menu.
    void AddGameState(const char *name) {
        CKDataArray *states = Table("GameStateArray");
        const int row = states->AddRow();
        states->SetElementStringValue(row, 0, name);
    }
    // Appends rows without looking for an existing id, so a test that sets its strings again must
    // empty the table first. Ids are stored in lower case: "Credits_Num" becomes "credits_num".
    void SetStrings(const std::map<std::string, std::string> &strings) {
        CKDataArray *texts = Table("TextArray");
        for (const auto &[id, text] : strings) {
            std::string lower = id;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            const int row = texts->AddRow();
            texts->SetElementStringValue(row, 0, lower.c_str());
            texts->SetElementStringValue(row, 1, text.c_str());
        }
    }
    // One frame of the pump, then one rendered frame, which closes a finished fade.
    void Step(float ms = 10.0f) {
        // The frame length is written before Process, so the menu already counts this frame as ms
        // long; Frame then gets the same value.
        m_Time->SetLastDeltaTime(ms);
        g_MainMenuManager.Process();
        Frame(ms);
        g_FadeManager.CheckFinished();
    }
    // Runs whole frames, so a time that is no multiple of the frame length is rounded up: 25 at 10
    // a frame takes three frames.
    void StepFor(float ms, float frame = 10.0f) {
        for (float t = 0.0f; t < ms; t += frame)
            Step(frame);
    }
    // Frames until the condition holds; the milliseconds they took.
    template <class Condition> float StepUntil(Condition condition, float limit = 20000.0f) {
        float elapsed = 0.0f;
        while (!condition() && elapsed < limit) {
            Step();
            elapsed += 10.0f;
        }
        return elapsed;
    }
    // Walks all the groups because GetGroup returns a single one, which would hide a duplicate of
    // the same name.
    int GroupCount(const std::string &name) const {
        int count = 0;
        for (int i = 0; i < g_InterfaceManager.GetGroupCount(); ++i)
            count += g_InterfaceManager.GetGroupAt(i)->GetName() == name ? 1 : 0;
        return count;
    }
    CObjectGroup *Group(const char *name) const { return g_InterfaceManager.GetGroup(name); }
};

TEST_F(MainMenuTest, ShowingTwiceLeavesOneGroupPerNameAndLowDetailHasNoGears) {
    // Set before the menu is shown: at detail 0 the gear group exists but stays empty.
    g_GameOptions.SetDetailLevel(0);
    g_MainMenuManager.Show(true);
    g_MainMenuManager.Show(true);
    for (const char *name :
         {"MainMvn1RecapGroup", "MainMenuBkgGroup", "MainMenuGroup", "MainLoadGroup", "MainLoadingGroup",
          "MainReplayBinkGroup", "MainOptionsGroup", "MainEngBinkGroup"})
        EXPECT_EQ(GroupCount(name), 1) << name;
    EXPECT_EQ(Group("MainEngBinkGroup")->GetObjectCount(), 0);
    EXPECT_TRUE(g_MainMenuManager.IsVisible());
    EXPECT_EQ(g_InGame, 0);
    EXPECT_TRUE(Group("MainMvn1RecapGroup")->IsActive());
    EXPECT_FALSE(Group("MainMvn1RecapGroup")->IsEnabled());
    EXPECT_FALSE(Group("MainMvn1RecapGroup")->IsPausable());
    EXPECT_FALSE(Group("MainOptionsGroup")->IsActive());

    // Detail up from low brings both gear videos, once each.
    StepFor(1100.0f);
    g_MainMenuManager.m_Action = 18;
    Step();
    EXPECT_EQ(Group("MainEngBinkGroup")->GetObjectCount(), 2);
    // Rebuilding the panel's state at the higher detail must not add the two videos again.
    g_MainMenuManager.RefreshOptionsPanel();
    EXPECT_EQ(Group("MainEngBinkGroup")->GetObjectCount(), 2);

    g_MainMenuManager.Show(false);
    EXPECT_EQ(GroupCount("MainMenuGroup"), 0);
    EXPECT_EQ(g_InGame, 1);
}

TEST_F(MainMenuTest, EachShowingPlaysOneQuietLoopSound) {
    // AddPath returns the index of the new entry, negative when it fails.
    ASSERT_GE(m_Context.GetPathManager()->AddPath(CK_SOUND_PATH, (m_Folder.Path() / "Sounds").string()), 0);
    // 2205 mono samples at 22050 a second make a tenth of a second of silence, enough for a
    // loadable loop.
    const std::vector<std::int16_t> samples(2205, 0);
    const auto wav = EncodeWav(samples, 22050, 1);
    m_Folder.Write("Sounds/b_Menu_Binks_L.wav", std::string(wav.begin(), wav.end()));
    g_SoundManager.SetContext(&m_Context);
    g_MainMenuManager.Show(true);
    ASSERT_NE(g_MainMenuManager.GetMenuLoopSound(), nullptr);
    // The serial number is kept instead of the pointer, because the second showing ends this sound
    // and a pointer to it would then be of no use for the lookup.
    const std::uint64_t first = g_MainMenuManager.GetMenuLoopSound()->GetSerial();
    g_MainMenuManager.Show(true);
    CMorvaneSound *loop = g_MainMenuManager.GetMenuLoopSound();
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(g_SoundManager.FindSound(first), nullptr);
    EXPECT_FLOAT_EQ(loop->GetGain(), 0.1f);
    const std::uint64_t second = loop->GetSerial();
    g_MainMenuManager.Show(false);
    EXPECT_EQ(g_MainMenuManager.GetMenuLoopSound(), nullptr);
    EXPECT_EQ(g_SoundManager.FindSound(second), nullptr);
}

TEST_F(MainMenuTest, NewGameWaitsForTheFadeThenWarpsToTheFirstScene) {
    g_MainMenuManager.Show(true);
    g_MainMenuManager.m_Phase = 3;
    g_MainMenuManager.m_Action = 17; // a request made meanwhile is dropped
    Step();                          // the fade-in of the showing is still running: nothing happens
    EXPECT_EQ(g_MainMenuManager.m_Phase, 3);
    StepFor(2000.0f);
    EXPECT_TRUE(g_MainMenuManager.IsDone());
    // Starting a new game raises both states to 1; their rows held only names until then.
    EXPECT_EQ(g_ArrayManager.GetGameState("g_nirellunette"), 1);
    EXPECT_EQ(g_ArrayManager.GetGameState("g_nirelvetement"), 1);
    EXPECT_EQ(g_SceneManager.GetTargetScene(), kNewGameScene);
    EXPECT_EQ(g_GameOptions.GetDetailLevel(), g_MainMenuManager.m_EditDetailLevel);
}

TEST_F(MainMenuTest, EscapeOnTheOptionsPanelAppliesAndSavesLikeBack) {
    g_GameOptions.SetSoundVolume(5);
    g_MainMenuManager.Show(true);
    StepFor(1100.0f);
    // Phase 10 opens the options panel, which also makes it the entry that Escape goes back from.
    g_MainMenuManager.m_Phase = 10;
    StepFor(100.0f);
    ASSERT_TRUE(Group("MainOptionsGroup")->IsActive());
    ASSERT_EQ(g_MainMenuManager.GetBackIndex(), CMainMenuManager::kOptionsEntry);

    // The m_Edit members are the panel's working copies. The music volume reaches the options on
    // the next frame, while the subtitles are checked only after the panel has closed.
    g_MainMenuManager.m_EditSubtitles = 1;
    g_MainMenuManager.m_EditMusicVolume = 3;
    Step();
    EXPECT_EQ(g_GameOptions.GetMusicVolume(), 3); // applied at once while open

    m_Input->SetKeyDown(kEscape, true);
    Step();
    // The key is down for one frame only, so the frames that follow see a single press.
    m_Input->SetKeyDown(kEscape, false);
    StepFor(100.0f);
    EXPECT_FALSE(Group("MainOptionsGroup")->IsActive());
    EXPECT_TRUE(Group("MainMenuGroup")->IsActive());
    EXPECT_EQ(g_MainMenuManager.m_Phase, -1);
    const auto saved = os::ReadFile(m_Folder.Path() / "Documents" / g_SaveFolderName / "Config.dat");
    ASSERT_TRUE(saved.has_value());
    // The whole file is compared with the bytes the options would write now, so a save made before
    // the edits were applied would fail here.
    EXPECT_EQ(*saved, g_GameOptions.ConfigBytes());
    EXPECT_EQ(g_GameOptions.GetSubtitles(), 1);

    // Escape with no panel open does nothing, nor does Back (phase 12).
    m_Input->SetKeyDown(kEscape, true);
    Step();
    m_Input->SetKeyDown(kEscape, false);
    g_MainMenuManager.m_Phase = 12;
    Step();
    EXPECT_EQ(g_MainMenuManager.m_Phase, -1);
    EXPECT_TRUE(Group("MainMenuGroup")->IsActive());
}

TEST_F(MainMenuTest, AMissingVideoAsksOnceAndTheRetryKeepsItsPhase) {
    g_MainMenuManager.Show(true);
    StepFor(1100.0f);
    g_MainMenuManager.m_Phase = 0; // the trailer, which is not on disk
    Step();
    EXPECT_EQ(g_MainMenuManager.m_Phase, -1); // asked for the disc once, no phase left pending
    EXPECT_EQ(g_BinkRequested, BinkRequest::None);

    // The retry flag alone restarts the trailer. No phase is written here, so the menu must have
    // kept it from the first attempt although m_Phase is back at -1.
    g_MainMenuManager.m_RetryVideo = true;
    StepFor(600.0f);
    // The trailer goes on through phases 1 and 2: requested, and the recap button enabled.
    EXPECT_EQ(g_BinkRequested, BinkRequest::FromMainMenu);
    EXPECT_EQ(g_BinkName, "..\\..\\trailer\\Trailer.bik");
    StepFor(600.0f);
    EXPECT_TRUE(Group("MainMvn1RecapGroup")->IsEnabled());
}

TEST_F(MainMenuTest, CreditLinesTakeStyleAndAdvanceFromTheirCode) {
    // A line starts with a style digit, an advance digit and a comma. Of the six lines three pass:
    // style 3, advance 4 and a missing comma are refused, while the letter in "0x" reads as
    // advance 0.
    SetStrings({{"Credits_Num", "6"},
                {"Credits_000", "20,Team"},
                {"Credits_001", "0x,Letter reads as zero"},
                {"Credits_002", "31,Bad style"},
                {"Credits_003", "04,Bad advance"},
                {"Credits_004", "13Missing comma"},
                {"Credits_005", "03,Last"}});
    g_MainMenuManager.Show(true);
    g_MainMenuManager.ShowCredits();
    CObjectGroup *credits = Group("MainCreditsGroup");
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(g_MainMenuManager.GetCreditLineCount(), 3);
    auto *team = dynamic_cast<CTextStatic *>(credits->GetObject("Credits_000"));
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(team->GetText(), "Team");
    // These come from style 2, the first digit of "20,Team".
    EXPECT_EQ(team->GetLineHeight(), 20u);
    EXPECT_EQ(team->GetColor(), 0xFFFFFFFFu);
    // The column starts at 600. Advance 0 is worth 40 pixels, so the next accepted line is at 640
    // and the one after it at 680; the refused lines between them leave no gap.
    EXPECT_EQ(team->GetPosition().y, 600);
    EXPECT_EQ(credits->GetObject("Credits_001")->GetPosition().y, 640);
    EXPECT_EQ(credits->GetObject("Credits_005")->GetPosition().y, 680);
    EXPECT_EQ(credits->GetObject("Credits_002"), nullptr);
    // Two lines of advance 0 and one of advance 3, which is worth 90.
    EXPECT_EQ(g_MainMenuManager.GetCreditsHeight(), 40 + 40 + 90);
    EXPECT_NE(m_Capture.Take().find("Credit string Credits_002 contains an invalid type or offset"),
              std::string::npos);
}

TEST_F(MainMenuTest, CreditCountsAreNumbersWithinTheThreeDigitIds) {
    struct Case {
        const char *count;
        int lines;
    };
    // Text that is no number and negative numbers both give no lines. 5000 is held to 1000,
    // because ids of three digits run from 000 to 999.
    for (const Case &c : {Case{"abc", 0}, Case{"-3", 0}, Case{"5000", 1000}}) {
        SCOPED_TRACE(c.count);
        // Each case starts afresh: the menu is reset and the text table emptied, since SetStrings
        // would otherwise leave several Credits_Num rows.
        g_MainMenuManager.OnCKReset();
        CKDataArray *texts = Table("TextArray");
        while (texts->GetRowCount() > 0)
            texts->RemoveRow(0);
        std::map<std::string, std::string> strings{{"Credits_Num", c.count}};
        for (int i = 0; i < 1000; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "Credits_%03d", i);
            // An acceptable code on every line, so that the count is limited by Credits_Num alone.
            strings[id] = "22,x";
        }
        SetStrings(strings);
        g_MainMenuManager.Show(true);
        g_MainMenuManager.ShowCredits();
        EXPECT_EQ(g_MainMenuManager.GetCreditLineCount(), c.lines);
    }
}

TEST_F(MainMenuTest, CreditsScrollAtFiftyPixelsASecondAndEndBelowTheLastLine) {
    // The single line starts at 600 and is 90 high, so it has left the top after 690 pixels; a
    // quarter of that is the 172.5.
    SetStrings({{"Credits_Num", "1"}, {"Credits_000", "03,Only"}}); // height 90: segments of 172.5
    g_MainMenuManager.Show(true);
    StepFor(1100.0f);
    g_MainMenuManager.m_Phase = 9;
    StepFor(600.0f);
    ASSERT_NE(Group("MainCreditsGroup"), nullptr);
    EXPECT_EQ(g_MainMenuManager.GetBackIndex(), CMainMenuManager::kCreditsEntry);

    // The scroll is kept as whole pixels plus a fraction carried to the next frame. The sum is
    // compared, so it does not matter how much fraction was left when the test began: two frames
    // of 1.5 pixels add 3.
    auto position = [] {
        return static_cast<float>(g_MainMenuManager.GetCreditsScroll()) +
               g_MainMenuManager.GetCreditsRemainder();
    };
    const float before = position();
    Step(30.0f); // 1.5 pixels: the whole ones moved, the half carried
    Step(30.0f);
    EXPECT_FLOAT_EQ(position(), before + 3.0f);
    EXPECT_EQ(Group("MainCreditsGroup")->GetObject("CreditsBkg0")->GetPosition().y, 0);

    // One long frame moves the column by the whole step: past the first
    // picture's segment (172.5 pixels), into the clearing of the second.
    m_Time->SetMaximumDeltaTime(10000.0f);
    Step(3600.0f);
    Step();
    EXPECT_EQ(g_MainMenuManager.GetCreditsPicture(), 1);
    EXPECT_FALSE(Group("MainCreditsGroup")->GetObject("CreditsBkg0")->IsVisible());
    EXPECT_TRUE(Group("MainCreditsGroup")->GetObject("CreditsBkg1")->IsVisible());
    EXPECT_LT(Group("MainCreditsGroup")->GetObject("CreditsFader")->GetAlpha(), 1.0f);

    // The whole column needs 690 / 50 = 13.8 seconds, so 16 are enough for the credits to close by
    // themselves; longer frames keep the loop to 160 steps.
    StepFor(16000.0f, 100.0f);
    EXPECT_EQ(Group("MainCreditsGroup"), nullptr);
    EXPECT_TRUE(Group("MainMenuGroup")->IsActive());
    EXPECT_EQ(g_MainMenuManager.GetBackIndex(), -1);
}

TEST_F(MainMenuTest, QuitAsksThenShowsTheSplashForSixSecondsThenQuits) {
    g_MainMenuManager.Show(true);
    StepFor(1100.0f);
    // Phase 19 brings up the question, and nothing is faded or quit until it is answered.
    g_MainMenuManager.m_Phase = 19;
    StepFor(50.0f);
    CObjectGroup *popup = Group("MainQuitYesNoGroup");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsActive());

    g_MainMenuManager.m_Action = 23; // Yes
    // Builds a condition for StepUntil from the state to wait for. The number is captured by
    // value, since the returned lambda outlives the call.
    auto state = [](int wanted) { return [wanted] { return g_MainMenuManager.GetSplashState() == wanted; }; };
    const float fadeOut = StepUntil(state(1));
    // The waits follow one another, each starting where the last one stopped, so each measures one
    // stretch: fade-out, fade-in, display, fade-out. The tolerance of 30 is three frames.
    EXPECT_NEAR(fadeOut, 500.0f, 30.0f);
    EXPECT_NE(Group("SplashGroup"), nullptr);
    EXPECT_NEAR(StepUntil(state(2)), 500.0f, 30.0f); // the fade-in
    EXPECT_NEAR(StepUntil(state(3)), 6000.0f, 30.0f);
    // Quitting is not asked for when the six seconds are over, only at the end of the fade that
    // follows.
    EXPECT_EQ(g_QuitRequested, 0);
    EXPECT_NEAR(StepUntil([] { return g_QuitRequested != 0; }), 500.0f, 30.0f);
    EXPECT_EQ(g_QuitRequested, 1);
}

TEST_F(MainMenuTest, TheWebButtonQuitsWithTheWebRequestAtOnce) {
    g_MainMenuManager.Show(true);
    StepFor(1100.0f);
    g_MainMenuManager.m_Action = 23;
    // The fade-out and fade-in take about 1000 milliseconds, so this ends some 200 into the six
    // seconds of display.
    StepFor(1200.0f);
    ASSERT_EQ(g_MainMenuManager.GetSplashState(), 2);
    g_MainMenuManager.m_WebClicked = 1;
    Step();
    // 2 tells the web request from the ordinary quit, which is 1. A single frame is enough, with
    // no closing fade.
    EXPECT_EQ(g_QuitRequested, 2);
}

TEST_F(MainMenuTest, TheReplayListPagesFourCinematicsAtATimeAndPlaysOutsideThePlayer) {
    SetStrings({{"Menu_Bink_CI", "A film"}});
    // Five films at four a page make a full first page and a second with one film.
    for (const char *film :
         {"CI_PreIntro.bik", "CI_Arrival.bik", "CI_Harbour.bik", "CI_Lighthouse.bik", "CI_Storm.bik"})
        g_GameOptions.UnlockCinematic(film);
    g_MainMenuManager.Show(true);
    StepFor(1100.0f);
    g_MainMenuManager.m_Phase = 7; // no widget asks for it; the panel works all the same
    StepFor(100.0f);
    CObjectGroup *replay = Group("MainReplayBinkGroup");
    ASSERT_TRUE(replay->IsActive());
    EXPECT_EQ(g_MainMenuManager.GetBackIndex(), CMainMenuManager::kReplayEntry);
    auto slot = [&](int i) {
        return dynamic_cast<CBaseButton *>(replay->GetObject("BinkScreenShot" + std::to_string(i)));
    };
    auto info = [&](int i) {
        return dynamic_cast<CTextStatic *>(replay->GetObject("BinkInfo" + std::to_string(i)))->GetText();
    };
    // The picture's name is the film's name without its extension, after "Menu_".
    EXPECT_EQ(slot(0)->GetNormalPicture()->GetName(), "Menu_CI_PreIntro");
    EXPECT_EQ(info(0), "A film");
    // An arrow that leads nowhere is drawn at half alpha.
    EXPECT_EQ(replay->GetObject("BinkPrevGame")->GetAlpha(), 0.5f);
    EXPECT_EQ(replay->GetObject("BinkNextGame")->GetAlpha(), 1.0f);

    struct Page {
        int action;
        int first;
    };
    // Action 9 pages forward and 10 back. From 4 another step would start at 8, past the five
    // films, so it stays at 4; from 0 going back stays at 0.
    for (const Page &page : {Page{9, 4}, Page{9, 4}, Page{10, 0}, Page{10, 0}, Page{9, 4}}) {
        g_MainMenuManager.m_Action = page.action;
        Step();
        EXPECT_EQ(g_MainMenuManager.GetReplayFirst(), page.first);
    }
    EXPECT_EQ(slot(0)->GetNormalPicture()->GetName(), "Menu_CI_Storm");
    EXPECT_EQ(slot(1)->GetState(), kButtonDisabled);
    EXPECT_EQ(slot(1)->GetNormalPicture()->GetName(), "Menu_InGame_NoGame");
    EXPECT_EQ(info(1), "");
    EXPECT_EQ(replay->GetObject("BinkNextGame")->GetAlpha(), 0.5f);

    // Outside the player the film is neither checked nor requested.
    g_IsInPlayerMode = false;
    // The slot counts from the page's first film: slot 0 on the page that starts at 4 is the fifth
    // film, CI_Storm.bik.
    g_MainMenuManager.m_ReplaySlot = 0;
    g_MainMenuManager.m_Action = 11;
    Step();
    EXPECT_EQ(g_BinkName, "CI_Storm.bik");
    // The panel takes no input while the film is due, and gets it back once the fades are over
    // although nothing was played.
    EXPECT_FALSE(replay->IsEnabled());
    StepFor(1200.0f);
    EXPECT_EQ(g_BinkRequested, BinkRequest::None);
    EXPECT_TRUE(replay->IsEnabled());
    EXPECT_EQ(g_MainMenuManager.m_Phase, -1);
}

TEST_F(MainMenuTest, TheControlPopupsFollowTheKeyboardChoiceAndOutliveTheMenu) {
    g_GameOptions.SetControlType(0); // the stored options say keyboard already
    g_MainMenuManager.Show(true);
    StepFor(1100.0f);
    // A popup that does not exist yet counts as not shown.
    auto popupShown = [&](const char *name) {
        CObjectGroup *popup = Group(name);
        return popup != nullptr && popup->IsActive();
    };
    // Action 20 chooses the keyboard, 19 the mouse, and 21 closes the popup. What decides on the
    // keyboard popup is whether that choice was made in this run, not the stored control type.
    g_MainMenuManager.m_Action = 20; // keyboard: shown the first time all the same
    Step();
    EXPECT_TRUE(popupShown("ToggleKeyboardPopup"));
    EXPECT_EQ(g_MainMenuManager.m_EditControlType, 0);
    g_MainMenuManager.m_Action = 21;
    Step();
    EXPECT_FALSE(popupShown("ToggleKeyboardPopup"));
    g_MainMenuManager.m_Action = 20; // chosen already: nothing
    Step();
    EXPECT_FALSE(popupShown("ToggleKeyboardPopup"));

    g_MainMenuManager.m_Action = 19;
    Step();
    EXPECT_TRUE(popupShown("ToggleMousePopup"));
    EXPECT_EQ(g_MainMenuManager.m_EditControlType, 1);
    g_MainMenuManager.m_Action = 21;
    Step();
    g_MainMenuManager.m_Action = 19; // mouse already: nothing
    Step();
    EXPECT_FALSE(popupShown("ToggleMousePopup"));

    // Showing the menu again rebuilds its groups, yet the popups are neither lost nor doubled.
    g_MainMenuManager.Show(true);
    EXPECT_EQ(GroupCount("ToggleMousePopup"), 1);
    EXPECT_EQ(GroupCount("ToggleKeyboardPopup"), 1);
}

// The keyboard choice lasts the run. The next run reads the control type
// from the options again (mouse, when the choice never reached the file):
// the keyboard can be chosen there.
TEST_F(MainMenuTest, TheKeyboardCanBeChosenAgainInTheRunAfterAnEngineReset) {
    g_MainMenuManager.Show(true);
    StepFor(1100.0f);
    g_MainMenuManager.m_Action = 20;
    Step();
    g_MainMenuManager.m_Action = 21;
    Step();
    ASSERT_EQ(g_MainMenuManager.m_EditControlType, 0);
    g_MainMenuManager.Show(false);
    EXPECT_EQ(g_MainMenuManager.GetKeyboardChosen(), 1) << "hiding the menu keeps the choice";

    {
        // The scope lasts for this block only: OnCKReset runs inside it, and the menu is shown
        // again after it has ended. Hiding the menu keeps the keyboard choice, while this reset
        // drops it.
        const CEngineResetScope resetting;
        g_MainMenuManager.OnCKReset();
    }
    // Sets the options as the next run would read them when the choice was never saved.
    g_GameOptions.SetControlType(1);
    g_MainMenuManager.Show(true);
    StepFor(1100.0f);
    ASSERT_EQ(g_MainMenuManager.m_EditControlType, 1);
    g_MainMenuManager.m_Action = 20;
    Step();
    EXPECT_EQ(g_MainMenuManager.m_EditControlType, 0);
    CObjectGroup *popup = Group("ToggleKeyboardPopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsActive());
}

// Keyboard control is in force as soon as it is chosen, yet its box is
// answered by the mouse click the player tries first.
TEST_F(MainMenuTest, TheKeyboardPopupTakesAMouseClick) {
    g_MainMenuManager.Show(true);
    StepFor(1100.0f);
    CObjectGroup *options = Group("MainOptionsGroup");
    ASSERT_NE(options, nullptr);
    // The panel is put up directly, without going through phase 10.
    options->SetActive(true);
    g_MainMenuManager.m_Action = 20;
    Step();
    CObjectGroup *popup = Group("ToggleKeyboardPopup");
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->IsActive());
    // One more frame, so that the click below arrives with keyboard control already in force.
    Step();
    EXPECT_FALSE(g_UserInputManager.IsMouseControl());

    // A click is a press in one frame and the release in the next.
    m_Input->SetMouseButton(0, true);
    Step();
    m_Input->SetMouseButton(0, false);
    Step();
    EXPECT_FALSE(popup->IsActive());
    EXPECT_FALSE(g_UserInputManager.IsMouseControl()) << "the choice stands";

    // The mouse popup is answered as it always was: a click does not close it.
    g_MainMenuManager.m_Action = 19;
    Step();
    ASSERT_TRUE(Group("ToggleMousePopup")->IsActive());
    m_Input->SetMousePosition(5, 5);
    m_Input->SetMouseButton(0, true);
    Step();
    m_Input->SetMouseButton(0, false);
    Step();
    EXPECT_TRUE(Group("ToggleMousePopup")->IsActive());
}

TEST_F(MainMenuTest, AntiAliasingTakesEffectOnCloseOnlyWhenChanged) {
    g_GameOptions.SetAntiAlias(0);
    g_MainMenuManager.Show(true);
    struct Case {
        int toggles;
        int option;
        CKDWORD samples;
    };
    // Two toggles bring the working copy back to 0, so neither the option nor the render setting
    // moves. One toggle leaves 1, which the renderer receives as 4 samples.
    for (const Case &c : {Case{2, 0, 0}, Case{1, 1, 4}}) {
        SCOPED_TRACE(c.toggles);
        // Starts each case from the option in force, since the toggles change only the working
        // copy.
        g_MainMenuManager.m_EditAntiAlias = g_GameOptions.GetAntiAlias();
        for (int i = 0; i < c.toggles; ++i) {
            g_MainMenuManager.m_Action = 16;
            StepFor(1100.0f);
        }
        g_MainMenuManager.ApplyAntiAlias();
        EXPECT_EQ(g_GameOptions.GetAntiAlias(), c.option);
        EXPECT_EQ(m_Context.GetRenderManager()->GetRenderOptions("Antialias"), c.samples);
    }
}

TEST_F(MainMenuTest, NoOnTheQuitPopupGoesBackAndTheNextQuitReusesIt) {
    g_MainMenuManager.Show(true);
    StepFor(1100.0f);
    g_MainMenuManager.m_Phase = 19;
    StepFor(50.0f);
    CObjectGroup *popup = Group("MainQuitYesNoGroup");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(Group("MainMenuGroup")->IsEnabled());
    popup->SetActive(false);            // what No does
    m_Input->SetKeyDown(kEscape, true); // no back entry: Escape does nothing here
    Step();
    m_Input->SetKeyDown(kEscape, false);
    EXPECT_EQ(g_MainMenuManager.m_Phase, -1);
    // Asking again must show the popup made the first time, so the count stays at one.
    g_MainMenuManager.m_Phase = 19;
    StepFor(50.0f);
    EXPECT_EQ(GroupCount("MainQuitYesNoGroup"), 1);
    EXPECT_TRUE(Group("MainQuitYesNoGroup")->IsActive());
}

// The load list over a save folder in the working folder.
class MainMenuLoadTest : public MainMenuTest {
protected:
    void SetUp() override {
        MainMenuTest::SetUp();
        // The scene the saves name: a save of a scene the table lacks is refused.
        CKDataArray *scenes = Table("SceneArray");
        // The same scene number that WriteSaves puts in each header.
        scenes->SetElementValue(scenes->AddRow(), 0, 21030);
        // The order matters: the folder is made first, then the remembered documents folder is
        // dropped and looked up again, and the save manager starts last.
        std::filesystem::create_directories(Saves());
        ForgetMyDocumentsFolder();
        GetMyDocumentsFolder(g_SaveFolderName);
        g_SaveGameManager.Init();
    }
    std::filesystem::path Saves() const { return m_Folder.Path() / g_SaveFolderName; }
    // Save i is the i-th newest; its minute tells it apart on the list.
    void WriteSaves(int count) {
        // One reading of the clock serves all the files, so their times differ by whole minutes
        // exactly.
        const auto now = std::filesystem::file_time_type::clock::now();
        for (int i = 0; i < count; ++i) {
            SaveGameData save;
            save.header = {.year = 2004, .month = 3, .day = 7, .hour = 18, .minute = i, .scene = 21030};
            char name[32];
            // Four digits with leading zeros: save 4 is save0004.sav.
            std::snprintf(name, sizeof name, "save%.4d.sav", i);
            ASSERT_TRUE(os::WriteFileAtomic(Saves() / name, EncodeSaveFile(save)));
            // Files written in quick succession could share a time, which would leave their order
            // on the list open, so each gets its own.
            std::filesystem::last_write_time(Saves() / name, now - std::chrono::minutes(i));
        }
    }
    // The title screen with the load list open.
    void OpenLoadList() {
        g_MainMenuManager.Show(true);
        StepFor(1100.0f);
        // Phase 5 opens the load list. The menu is shown afresh each time, so a test can call this
        // again after changing the files.
        g_MainMenuManager.m_Phase = 5;
        StepFor(100.0f);
        ASSERT_TRUE(Group("MainLoadGroup")->IsActive());
    }
    CBaseButton *Slot(int i) {
        return dynamic_cast<CBaseButton *>(
            Group("MainLoadGroup")->GetObject("GameScreenShot" + std::to_string(i)));
    }
    std::string Info(int i) {
        return dynamic_cast<CTextStatic *>(Group("MainLoadGroup")->GetObject("GameInfo" + std::to_string(i)))
            ->GetText();
    }
    CInterfaceObject *Arrow(const char *name) { return Group("MainLoadGroup")->GetObject(name); }

    // Built after the base's m_Folder, whose path it needs, and destroyed before it.
    CurrentFolder m_Current{m_Folder.Path()};
};

TEST_F(MainMenuLoadTest, TheListShowsFourSavesAPageWithTheirDates) {
    struct Case {
        int saves;
        bool next;
        int filled;
    };
    // Four saves fill the page exactly and leave no next page; a fifth is the first to need one.
    // The last case also leaves its five saves and the open list for the paging below.
    for (const Case &c : {Case{0, false, 0}, Case{4, false, 4}, Case{5, true, 4}}) {
        SCOPED_TRACE(c.saves);
        std::filesystem::remove_all(Saves());
        std::filesystem::create_directories(Saves());
        WriteSaves(c.saves);
        OpenLoadList();
        EXPECT_EQ(g_MainMenuManager.GetBackIndex(), CMainMenuManager::kLoadEntry);
        EXPECT_EQ(Arrow("LoadGamePrevGame")->GetButtonState()->GetState(), kButtonDisabled);
        EXPECT_EQ(Arrow("LoadGamePrevGame")->GetAlpha(), 0.5f);
        // Compared with disabled alone, because a usable button may be in more than one state.
        EXPECT_EQ(Arrow("LoadGameNextGame")->GetButtonState()->GetState() != kButtonDisabled, c.next);
        EXPECT_EQ(Arrow("LoadGameNextGame")->GetAlpha(), c.next ? 1.0f : 0.5f);
        for (int i = 0; i < 4; ++i) {
            const bool filled = i < c.filled;
            // The minute is the save's number, below 4 here, so a 0 before it completes the two
            // digits.
            EXPECT_EQ(Info(i), filled ? "07/03/2004 18:0" + std::to_string(i) : "") << i;
            EXPECT_EQ(Slot(i)->GetState() != kButtonDisabled, filled) << i;
            EXPECT_EQ(Slot(i)->GetNormalPicture()->GetName() == "Menu_InGame_NoGame", !filled) << i;
        }
    }

    // Five saves: the second page holds the oldest one alone; paging past
    // either end does nothing.
    struct Page {
        int action;
        int first;
    };
    // Action 5 pages forward and 6 back, and the first save shown moves between 0 and 4 only.
    for (const Page &page : {Page{5, 4}, Page{5, 4}, Page{6, 0}, Page{6, 0}, Page{5, 4}}) {
        g_MainMenuManager.m_Action = page.action;
        Step();
        EXPECT_EQ(g_MainMenuManager.GetLoadFirst(), page.first);
    }
    EXPECT_EQ(Info(0), "07/03/2004 18:04");
    EXPECT_EQ(Info(1), "");
    EXPECT_EQ(Slot(1)->GetState(), kButtonDisabled);
    EXPECT_EQ(Arrow("LoadGamePrevGame")->GetAlpha(), 1.0f);
    EXPECT_EQ(Arrow("LoadGameNextGame")->GetAlpha(), 0.5f);
}

TEST_F(MainMenuLoadTest, ASlotLoadsItsSaveAndWarpsWithTheMenuFrozen) {
    WriteSaves(2);
    OpenLoadList();
    const int frames = m_Render->GetFrameCount();
    // Slot 1 of the first page is the second newest save, the one written with minute 1.
    g_MainMenuManager.m_LoadSlot = 1;
    g_MainMenuManager.m_Action = 7;
    Step();
    // The loading notice got a frame of its own.
    EXPECT_EQ(m_Render->GetFrameCount(), frames + 1);
    EXPECT_TRUE(g_MainMenuManager.IsDone());
    EXPECT_TRUE(g_SaveGameManager.IsLoadedGamePending());
    // The minute proves which save was loaded, and the target scene below comes from its header.
    EXPECT_EQ(g_SaveGameManager.GetSave().header.minute, 1);
    EXPECT_EQ(g_SceneManager.GetTargetScene(), 21030);
    EXPECT_EQ(Group("MainLoadErrorGroup"), nullptr);
}

TEST_F(MainMenuLoadTest, ASaveThatCannotBeReadShowsTheErrorPopupOverTheSamePage) {
    SetStrings({{"Menu_LoadErr", "This game cannot be loaded"}});
    WriteSaves(5);
    OpenLoadList();
    // On the second page slot 0 is the fifth save, save0004.sav.
    g_MainMenuManager.m_Action = 5;
    Step();
    // Damaged after the list was read, then deleted: both fail alike.
    ASSERT_TRUE(os::WriteFileAtomic(Saves() / "save0004.sav", std::vector<std::uint8_t>{1, 2, 3}));
    // The first pass meets a file of three bytes, the second no file at all, since it is removed
    // at the end of the first. The last removal then finds nothing, which std::filesystem::remove
    // reports by returning false.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        g_MainMenuManager.m_LoadSlot = 0;
        g_MainMenuManager.m_Action = 7;
        Step();
        EXPECT_FALSE(g_MainMenuManager.IsDone());
        EXPECT_FALSE(g_SaveGameManager.IsLoadedGamePending());
        EXPECT_EQ(GroupCount("MainLoadErrorGroup"), 1);
        EXPECT_TRUE(Group("MainLoadErrorGroup")->IsActive());
        // The loading notice must be taken down again, and the list stays open on the page it was
        // on.
        EXPECT_FALSE(Group("MainLoadingGroup")->IsActive());
        EXPECT_TRUE(Group("MainLoadGroup")->IsActive());
        EXPECT_EQ(g_MainMenuManager.GetLoadFirst(), 4);
        EXPECT_EQ(Info(0), "This game cannot be loaded") << "still listed, so damaged rather than empty";
        g_MainMenuManager.m_Action = 8; // the popup's button
        Step();
        EXPECT_FALSE(Group("MainLoadErrorGroup")->IsActive());
        EXPECT_TRUE(Group("MainLoadGroup")->IsActive());
        std::filesystem::remove(Saves() / "save0004.sav");
    }
    // An empty slot, or a slot past the list, loads nothing.
    g_MainMenuManager.m_LoadSlot = 3;
    g_MainMenuManager.m_Action = 7;
    Step();
    EXPECT_FALSE(Group("MainLoadErrorGroup")->IsActive());
}

TEST_F(MainMenuLoadTest, ADamagedSaveIsShownAsDamagedRatherThanEmpty) {
    SetStrings({{"Menu_LoadErr", "This game cannot be loaded"}});
    WriteSaves(2);
    // The time is kept and put back after the rewrite. Otherwise the damaged file would be the
    // newest and move to slot 0.
    const auto written = std::filesystem::last_write_time(Saves() / "save0001.sav");
    ASSERT_TRUE(os::WriteFileAtomic(Saves() / "save0001.sav", std::vector<std::uint8_t>{1, 2, 3}));
    std::filesystem::last_write_time(Saves() / "save0001.sav", written);
    // Drops earlier output, so the message found at the end comes from opening the list.
    m_Capture.Take();
    OpenLoadList();
    EXPECT_EQ(Info(0), "07/03/2004 18:00");
    EXPECT_EQ(Info(1), "This game cannot be loaded");
    EXPECT_EQ(Slot(1)->GetState(), kButtonDisabled);
    EXPECT_EQ(Info(2), "");
    EXPECT_NE(m_Capture.Take().find("save0001.sav' is refused: the file is cut short"), std::string::npos);
}

// The fields are year, month, day, hour and minute. Padding counts the sign, so year -1 becomes
// "-001". Five times INT_MIN is the longest possible text, 5 * 11 digits and signs plus 4
// separators or 59 characters, and none of it may be cut off.
TEST(SaveDate, AnyHeaderValuesGiveTheWholeText) {
    struct Case {
        SaveSummary save;
        const char *text;
    };
    for (const Case &c : {Case{{2004, 3, 7, 18, 5, {}}, "07/03/2004 18:05"},
                          Case{{-1, 12, 31, 0, 59, {}}, "31/12/-001 00:59"},
                          Case{{INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, {}},
                               "-2147483648/-2147483648/-2147483648 -2147483648:-2147483648"}})
        EXPECT_EQ(FormatSaveDate(c.save), c.text);
}

} // namespace
} // namespace testing_support
