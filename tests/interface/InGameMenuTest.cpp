/*
 * Drives the in-game menu through whole frames and checks which widget groups are active, the
 * menu's global state and the files in the save folder. A test opens the menu, raises a click on a
 * named widget and renders one or more frames, because the post-sprite callback that steps the
 * menu runs inside Render. Menu, saves, options, scene and pause are globals shared by the tests,
 * while the context and the temporary folder come from the fixture. Thumbnails take three frames,
 * so those tests count frames exactly and look at the state after each one.
 */
#include "plugin/interface/InGameMenuManager.h"

#include "InputFixture.h"

#include "os/Files.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/framework/PathManager.h"
#include "plugin/framework/RenderCallbacks.h"
#include "plugin/framework/SaveGameManager.h"
#include "plugin/framework/SceneManager.h"
#include "plugin/interface/BaseButton.h"
#include "plugin/interface/FadeManager.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/SliderObject.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/media/Texture.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/GameOptions.h"
#include "support/FileSizeLimit.h"
#include "support/GameTables.h"

#include "engine/CK2dEntity.h"
#include "engine/CKCharacter.h"
#include "engine/CKDataArray.h"
#include "engine/CKLevel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_support::CurrentFolder;

namespace {

// Both colours are opaque and differ, so a thumbnail pixel tells whether the scene or the menu's
// picture was in the shot.
constexpr std::uint32_t kScene = 0xFF2040A0u;
constexpr std::uint32_t kMenuPicture = 0xFFD02020u;

// The menu as the game runs it: each frame renders the player render context,
// whose post-sprite callback steps the menu, routes the input and draws.
class InGameMenuTest : public testing_support::InputTest {
protected:
    // The base goes first because the context and render context used below come from it. The save
    // folder is created before the save manager is initialised, and the callback is registered
    // here so that each later Render steps the menu.
    void SetUp() override {
        InputTest::SetUp();
        auto *level = static_cast<CKLevel *>(m_Context.CreateObject(CKCID_LEVEL, "Level"));
        m_Context.SetCurrentLevel(level);
        // The scene: a background picture over the whole screen, as the
        // game's pans are, so that every frame repaints it.
        auto *pan = static_cast<CKSprite *>(m_Context.CreateObject(CKCID_SPRITE, "sc21030-0"));
        ASSERT_TRUE(pan->Create(800, 600));
        auto *pixels = reinterpret_cast<std::uint32_t *>(pan->LockSurfacePtr());
        // The picture is Create's 800 x 600, so the fill writes 480000 pixels of 32 bits. Lock and
        // release must enclose it: the pointer is the sprite's own surface.
        std::fill(pixels, pixels + 800 * 600, kScene);
        pan->ReleaseSurfacePtr();
        pan->SetBackground(true);
        pan->Show(CKSHOW);
        level->AddObject(pan);
        m_Render->AddPostSpriteRenderCallBack(MorvanePostSpriteCallback, nullptr);
        WritePicture("Menu_InGame_Principal_Fond", 450, 420, kMenuPicture);
        fs::create_directories(m_Folder.Path() / g_SaveFolderName);
        GetMyDocumentsFolder(g_SaveFolderName);
        g_SaveGameManager.Init();
        g_FadeManager.Init();
        // Drops what the setup itself logged, so that a test searching the capture later sees just
        // its own messages.
        m_Capture.Take();
    }
    // One game frame. Input and time are brought up to date before Render, as the callback inside
    // it reads both; input is closed afterwards so the next frame can tell a new press from a held
    // key. The default of 20 ms makes 30 frames last 600 ms.
    void RenderFrame(float ms = 20.0f) {
        m_Input->PreProcess();
        m_Time->SetLastDeltaTime(ms);
        m_Time->PreProcess();
        m_Render->Render();
        m_Input->PostProcess();
    }
    CObjectGroup *Group(const char *name) const { return g_InterfaceManager.GetGroup(name); }
    // False both for a group that does not exist and for one that is inactive. A test that must
    // tell the two apart compares Group() with nullptr instead.
    bool Active(const char *name) const { return Group(name) && Group(name)->IsActive(); }
    // What a click on the widget does.
    void Click(const char *group, const char *widget) {
        // The widget is looked up by name and gets the event directly, so no mouse position or hit
        // area is involved, and nothing here checks that the group is active. A failed ASSERT
        // returns from this helper alone; the calling test goes on.
        CObjectGroup *owner = Group(group);
        ASSERT_NE(owner, nullptr) << group;
        CInterfaceObject *object = owner->GetObject(widget);
        ASSERT_NE(object, nullptr) << widget;
        object->RaiseEvent(kEventClicked);
        // Runs the widget's reaction within the click. What the menu makes of it generally shows
        // after the next RenderFrame, which is why most clicks are followed by one.
        object->ExecuteBehaviors();
    }
    // Takes raw bytes, so a test can store a valid encoded save or, with {1, 2, 3}, a file that
    // cannot be read as one.
    void WriteSave(const char *name, const std::vector<std::uint8_t> &bytes) {
        ASSERT_TRUE(os::WriteFileAtomic(m_Folder.Path() / g_SaveFolderName / name, bytes));
    }

    // Built from the inherited m_Folder, which exists by then because base members are constructed
    // first; it is also destroyed before that folder.
    CurrentFolder m_Current{m_Folder.Path()};
};

TEST_F(InGameMenuTest, OpeningBuildsTheElevenGroupsNonePausable) {
    g_InGameMenuManager.Show(true);
    // Each pair is a group's name and the layer expected of it. The yes/no questions, the error
    // boxes and the loading notice are all on 3, above the pages on 0 and 1.
    const std::pair<const char *, int> groups[] = {
        {"InGameMenuMainGroup", 1},      {"InGameLoadGameGroup", 0},      {"InGameLoadGameYesNoGroup", 3},
        {"InGameLoadingGameGroup", 3},   {"InGameLoadGameErrorGroup", 3}, {"InGameSaveGameGroup", 0},
        {"InGameSaveGameYesNoGroup", 3}, {"InGameSaveGameErrorGroup", 3}, {"InGameScreenShotGroup", 1},
        {"InGameOptionsGroup", 1},       {"InGameQuitGameYesNoGroup", 3}};
    for (const auto &[name, layer] : groups) {
        CObjectGroup *group = Group(name);
        ASSERT_NE(group, nullptr) << name;
        EXPECT_EQ(group->GetLayer(), layer) << name;
        EXPECT_FALSE(group->IsPausable()) << name;
        // The comparison gives the expected value: true for the main group's row, false for the
        // other ten, so opening must show the main page alone.
        EXPECT_EQ(group->IsActive(), std::string(name) == "InGameMenuMainGroup") << name;
    }
    EXPECT_TRUE(g_PauseRequested);
    EXPECT_EQ(g_InGame, 0);

    // Slots count from 0, so number 3 is the fourth and last on the page.
    CInterfaceObject *lastSlot = Group("InGameScreenShotGroup")->GetObject("GameScreenShot3");
    EXPECT_EQ(lastSlot->GetPosition().x, 404);
    EXPECT_EQ(lastSlot->GetPosition().y, 295);
    // The next arrow's pictures are named the other way round.
    auto *next = dynamic_cast<CBaseButton *>(Group("InGameLoadGameGroup")->GetObject("LoadGameNextGame"));
    // The cast gives null if the widget is missing or is not a CBaseButton, and the picture checks
    // below would dereference it.
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetNormalPicture()->GetName(), "Menu_InGame_BigDown_On");
    EXPECT_EQ(next->GetPressedPicture()->GetName(), "Menu_InGame_BigDown");
}

TEST_F(InGameMenuTest, SliderHitAreasFollowTheControlMode) {
    // dx is where the hit area starts relative to the slider's position. With the mouse it covers
    // the 17 pixels from that position on; with the keyboard it runs from 99 pixels left of it for
    // 200 pixels, so up to 100 to the right.
    struct Case {
        bool keyboard;
        int dx, width;
    };
    for (const Case &c : {Case{false, 0, 17}, Case{true, -99, 200}}) {
        // The control mode is set before the menu opens, and each case opens it afresh and closes
        // it, so neither case inherits the other's hit area.
        g_UserInputManager.SetMouseControl(!c.keyboard);
        g_InGameMenuManager.Show(true);
        CInterfaceObject *slider = Group("InGameOptionsGroup")->GetObject("SoundSlider");
        int x = 0, y = 0, w = 0, h = 0;
        slider->GetHitArea(x, y, w, h);
        EXPECT_EQ(x - slider->GetPosition().x, c.dx) << c.keyboard;
        EXPECT_EQ(w, c.width) << c.keyboard;
        g_InGameMenuManager.Show(false);
    }
}

TEST_F(InGameMenuTest, NewSaveIsTakenOverThreeFramesWithoutTheMenu) {
    g_SceneNumber = 21030;
    g_InGameMenuManager.Show(true);
    RenderFrame();
    Click("InGameMenuMainGroup", "SaveGameButton");
    RenderFrame();
    ASSERT_TRUE(Active("InGameSaveGameGroup"));

    Click("InGameScreenShotGroup", "GameScreenShot0"); // the new save
    // State and render options are recorded after each frame, so entry 0 belongs to the frame that
    // handles the click and entry 2 to the one that finishes the save.
    std::vector<SaveShotState> states;
    std::vector<CKDWORD> options;
    for (int frame = 0; frame < 3; ++frame) {
        RenderFrame();
        states.push_back(g_SaveShotState);
        options.push_back(m_Render->GetCurrentRenderOptions());
    }
    EXPECT_EQ(states, (std::vector<SaveShotState>{SaveShotState::Requested, SaveShotState::Shooting,
                                                  SaveShotState::Idle}));
    // 0x213 is 0x293 without bit 0x80: the bit is off after the first two frames and must be back
    // after the third.
    EXPECT_EQ(options, (std::vector<CKDWORD>{0x213, 0x213, 0x293}));
    EXPECT_EQ(g_InGameMenuManager.GetRequest(), kMenuRequestNone);
    EXPECT_TRUE(Active("InGameMenuMainGroup"));
    EXPECT_FALSE(Active("InGameSaveGameGroup"));

    // The list is rebuilt from the folder before it is counted, and ReadSaveFile(0) must succeed
    // before GetSave and GetThumbnail describe that file.
    g_SaveGameManager.RefreshSaveList();
    ASSERT_EQ(g_SaveGameManager.GetSaveCount(), 1);
    ASSERT_NE(g_SaveGameManager.ReadSaveFile(0), nullptr);
    EXPECT_EQ(g_SaveGameManager.GetSave().header.scene, 21030);
    // A single pixel of the menu's picture would fail this. ASSERT stops at the first wrong one
    // instead of reporting every pixel.
    for (std::uint32_t pixel : g_SaveGameManager.GetThumbnail())
        ASSERT_EQ(pixel, kScene);
}

// Whatever the player does while a thumbnail is taken, the sequence ends:
// frames are presented again and the interface is drawn and routed.
TEST_F(InGameMenuTest, TheThumbnailSequenceNeverSticks) {
    // Closing the menu after the first frame abandons the save, hence 0 files. The other
    // interruptions must still end with one, and a second click on the slot must not produce a
    // second file.
    enum class Interruption { CancelClick, NextArrow, SecondSlotClick, Close, EscapeOnTheLastFrame };
    struct Case {
        Interruption interruption;
        int saves;
    };
    const Case cases[] = {{Interruption::CancelClick, 1},
                          {Interruption::NextArrow, 1},
                          {Interruption::SecondSlotClick, 1},
                          {Interruption::Close, 0},
                          {Interruption::EscapeOnTheLastFrame, 1}};
    for (const Case &c : cases) {
        // An enum class cannot be streamed into a failure message, so its number is used: 3 means
        // Close.
        const int label = static_cast<int>(c.interruption);
        // Empties the folder so that the count at the end of a case does not include the save of
        // the case before.
        for (const fs::directory_entry &entry : fs::directory_iterator(m_Folder.Path() / g_SaveFolderName))
            fs::remove(entry.path());
        g_SceneNumber = 21030;
        g_InGameMenuManager.Show(true);
        Click("InGameMenuMainGroup", "SaveGameButton");
        RenderFrame();
        Click("InGameScreenShotGroup", "GameScreenShot0");
        RenderFrame(); // the sequence's first frame
        ASSERT_EQ(g_SaveShotState, SaveShotState::Requested) << label;
        switch (c.interruption) {
        case Interruption::CancelClick:
            Click("InGameSaveGameGroup", "SaveGameCancelButton");
            break;
        case Interruption::NextArrow:
            Click("InGameSaveGameGroup", "SaveGameNextGame");
            break;
        case Interruption::SecondSlotClick:
            Click("InGameScreenShotGroup", "GameScreenShot0");
            break;
        case Interruption::Close:
            g_InGameMenuManager.Show(false);
            break;
        // The extra frame takes the sequence to its second step, so the key is first seen by the
        // third and last frame. It stays down until the five frames below are over.
        case Interruption::EscapeOnTheLastFrame:
            RenderFrame();
            m_Input->SetKeyDown(testing_support::kEscape, true);
            break;
        }
        // At most two frames of the sequence remain here, so five leave a margin: a state still
        // not Idle afterwards is stuck, not late.
        for (int frame = 0; frame < 5; ++frame)
            RenderFrame();
        m_Input->SetKeyDown(testing_support::kEscape, false);
        // Also runs where the menu is closed already, so that every case starts from a closed
        // menu.
        g_InGameMenuManager.Show(false);
        EXPECT_EQ(g_SaveShotState, SaveShotState::Idle) << label;
        EXPECT_EQ(m_Render->GetCurrentRenderOptions(), 0x293u) << label;
        g_SaveGameManager.RefreshSaveList();
        EXPECT_EQ(g_SaveGameManager.GetSaveCount(), c.saves) << label;
    }
}

TEST_F(InGameMenuTest, AResetCutsATakenThumbnailShortAndPresentsAgain) {
    g_InGameMenuManager.Show(true);
    Click("InGameMenuMainGroup", "SaveGameButton");
    RenderFrame();
    Click("InGameScreenShotGroup", "GameScreenShot0");
    RenderFrame();
    RenderFrame();
    // Two frames after the click the shot is half done. The reset must restore state and options
    // by itself, since no third frame is rendered before the checks.
    ASSERT_EQ(g_SaveShotState, SaveShotState::Shooting);
    g_InGameMenuManager.OnCKReset();
    EXPECT_EQ(g_SaveShotState, SaveShotState::Idle);
    EXPECT_EQ(m_Render->GetCurrentRenderOptions(), 0x293u);
}

TEST_F(InGameMenuTest, ClosingTheMenuKeepsACloseUpsRenderOptions) {
    // 0x1293 is the usual 0x293 plus bit 0x1000. Closing has to give back the options found on
    // opening; writing a fixed 0x293 would lose that bit.
    m_Render->SetCurrentRenderOptions(0x1293);
    g_InGameMenuManager.Show(true);
    RenderFrame();
    g_InGameMenuManager.Show(false);
    EXPECT_EQ(m_Render->GetCurrentRenderOptions(), 0x1293u);
}

TEST_F(InGameMenuTest, AFailedLoadLeavesTheRunningGameAlone) {
    // Three bytes are no valid save, so the load has to fail when the file is read.
    WriteSave("save0000.sav", {1, 2, 3});
    g_InGameMenuManager.Show(true);
    Click("InGameMenuMainGroup", "LoadGameButton");
    RenderFrame();
    ASSERT_TRUE(Active("InGameLoadGameGroup"));
    Click("InGameScreenShotGroup", "GameScreenShot0");
    m_Capture.Take();
    Click("InGameLoadGameYesNoGroup", "LoadGameYesButton");
    // Counted just before the call, so a single RenderFrame has to raise it by two: from 10 to 12,
    // for example.
    const int frames = m_Render->GetFrameCount();
    RenderFrame();
    // The loading notice got a frame of its own, rendered from inside this one.
    EXPECT_EQ(m_Render->GetFrameCount(), frames + 2);

    // After the failure the menu stays open, with the error box over the list of saves and the
    // loading notice gone, so the player can choose another save.
    EXPECT_TRUE(g_InGameMenuManager.IsOpen());
    EXPECT_TRUE(Active("InGameLoadGameErrorGroup"));
    EXPECT_TRUE(Active("InGameLoadGameGroup"));
    EXPECT_FALSE(Active("InGameLoadingGameGroup"));
    // The progress was never reset (the reset reports the missing tables).
    EXPECT_EQ(m_Capture.Take().find("cannot be cleaned"), std::string::npos);
    EXPECT_FALSE(g_SaveGameManager.IsLoadedGamePending());
}

TEST_F(InGameMenuTest, EscapeStepsBackAPageAndClosesFromTheMainOne) {
    g_GameOptions.SetSoundVolume(4);
    g_InGameMenuManager.Show(true);
    Click("InGameMenuMainGroup", "OptionsButton");
    RenderFrame();
    ASSERT_TRUE(Active("InGameOptionsGroup"));
    auto *sound = dynamic_cast<CSliderObject *>(Group("InGameOptionsGroup")->GetObject("SoundSlider"));
    // Differs from the 4 set at the start, so the 9 read back can have come from nowhere but the
    // slider.
    sound->SetValue(9);
    RenderFrame();                                // the slider hands its value over
    RenderFrame();                                // the menu applies it
    EXPECT_EQ(g_GameOptions.GetSoundVolume(), 9); // heard at once

    // Holds the key for one frame and releases it for another. Without the second frame the next
    // call would find the key still down and would not be a new press.
    auto escape = [&] {
        m_Input->SetKeyDown(testing_support::kEscape, true);
        RenderFrame();
        m_Input->SetKeyDown(testing_support::kEscape, false);
        RenderFrame();
    };
    escape();
    EXPECT_TRUE(Active("InGameMenuMainGroup"));
    EXPECT_FALSE(Active("InGameOptionsGroup"));
    Click("InGameMenuMainGroup", "QuitGameButton");
    escape(); // the quit question holds it
    EXPECT_TRUE(g_InGameMenuManager.IsOpen());
    // Escape leaves the question standing, so the test takes it away by hand; the next Escape then
    // reaches the main page and closes the menu.
    Group("InGameQuitGameYesNoGroup")->SetActive(false);
    escape();
    EXPECT_FALSE(g_InGameMenuManager.IsOpen());
    EXPECT_EQ(g_GameOptions.GetSoundVolume(), 9);
    // Closing the opened menu is what writes the options. The disc prompt test below checks the
    // opposite for a menu that was never opened.
    EXPECT_TRUE(fs::exists(m_Folder.Path() / g_SaveFolderName / "Config.dat"));
    EXPECT_FALSE(g_PauseRequested);
}

TEST_F(InGameMenuTest, QuitFadesOutThenEntersTheMainMenuScene) {
    g_SceneNumber = 21030;
    g_InGameMenuManager.Show(true);
    Click("InGameMenuMainGroup", "QuitGameButton");
    Click("InGameQuitGameYesNoGroup", "QuitYesButton");
    RenderFrame();
    // One frame after the answer the fade is still running, so the menu must not have closed yet.
    EXPECT_TRUE(g_InGameMenuManager.IsOpen());
    // Stops as soon as the menu closes. The limit of 30 frames, 600 ms of game time, makes a fade
    // that never ends fail the checks below instead of hanging the test.
    for (int frame = 0; frame < 30 && g_InGameMenuManager.IsOpen(); ++frame)
        RenderFrame(20.0f);
    EXPECT_FALSE(g_InGameMenuManager.IsOpen());
    EXPECT_EQ(g_SceneNumber, kMainMenuScene);
    EXPECT_TRUE(g_SceneManager.IsChangingScene());
}

TEST_F(InGameMenuTest, NothingHappensBeforeTheMenuOpens) {
    // A disc prompt alone: its OK must not close a menu never opened nor
    // write the options.
    g_GameOptions.SetSoundVolume(7);
    char flag = 0;
    g_InGameMenuManager.AskForDisc(&flag);
    RenderFrame();
    RenderFrame();
    // A prompt alone counts as an open menu, although Show was never called.
    EXPECT_TRUE(g_InGameMenuManager.IsOpen());
    EXPECT_TRUE(Active("InsertCDGroup"));
    EXPECT_EQ(g_GameOptions.GetSoundVolume(), 7);
    EXPECT_FALSE(fs::exists(m_Folder.Path() / g_SaveFolderName / "Config.dat"));
    EXPECT_EQ(flag, 0);
}

TEST_F(InGameMenuTest, ADamagedSaveIsShownAsDamagedOnBothPages) {
    testing_support::CreateGameTables(m_Context);
    g_ArrayManager.FindArrays();
    auto *texts = static_cast<CKDataArray *>(m_Context.GetObjectByNameAndClass("TextArray", CKCID_DATAARRAY));
    // Gives the menu a text to show for a damaged save; the slots below are expected to read
    // exactly this word.
    const int row = texts->AddRow();
    texts->SetElementStringValue(row, 0, "menu_loaderr");
    texts->SetElementStringValue(row, 1, "Damaged");
    SaveGameData save;
    save.header = {.year = 2026, .month = 12, .day = 16, .hour = 17, .minute = 5, .scene = 21030};
    WriteSave("save0000.sav", EncodeSaveFile(save));
    WriteSave("save0001.sav", {1, 2, 3});
    // Files written in quick succession may carry the same time, so the times are set explicitly.
    // The newer save0000 comes first in the list and the damaged save0001, a minute older, second.
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(m_Folder.Path() / g_SaveFolderName / "save0000.sav", now);
    fs::last_write_time(m_Folder.Path() / g_SaveFolderName / "save0001.sav", now - std::chrono::minutes(1));

    g_InGameMenuManager.Show(true);
    CObjectGroup *slots = Group("InGameScreenShotGroup");
    auto text = [&](int slot) {
        return dynamic_cast<CTextStatic *>(slots->GetObject("GameInfo" + std::to_string(slot)))->GetText();
    };
    auto disabled = [&](int slot) {
        return slots->GetObject("GameScreenShot" + std::to_string(slot))->GetButtonState()->GetState() ==
               kButtonDisabled;
    };
    Click("InGameMenuMainGroup", "LoadGameButton");
    RenderFrame();
    // The header's fields appear as day/month/year and hour:minute, with the minute 5 padded to
    // 05.
    EXPECT_EQ(text(0), "16/12/2026 17:05");
    EXPECT_EQ(text(1), "Damaged");
    EXPECT_TRUE(disabled(1));
    EXPECT_EQ(text(2), "");

    Click("InGameLoadGameGroup", "LoadGameCancelButton");
    RenderFrame();
    Click("InGameMenuMainGroup", "SaveGameButton");
    RenderFrame();
    // On the save page slot 0 stands for the new save, so each file moves one slot along: the good
    // one from 0 to 1, the damaged one from 1 to 2.
    EXPECT_EQ(text(1), "16/12/2026 17:05");
    EXPECT_EQ(text(2), "Damaged");
    EXPECT_TRUE(disabled(2));
    EXPECT_EQ(text(3), "");
}

TEST_F(InGameMenuTest, ASuccessfulLoadResetsTheProgressStopsTheHeroineAndEntersTheSave) {
    testing_support::CreateGameTables(m_Context);
    g_ArrayManager.FindArrays();
    auto *states =
        static_cast<CKDataArray *>(m_Context.GetObjectByNameAndClass("GameStateArray", CKCID_DATAARRAY));
    // A progress value other than 0, so that the reset during the load can be seen: 5 before, 0
    // after.
    const int row = states->AddRow();
    states->SetElementStringValue(row, 0, "tide");
    states->SetElementValue(row, 1, 5);
    // The scene the save names: a save of a scene the table lacks is refused.
    auto *scenes =
        static_cast<CKDataArray *>(m_Context.GetObjectByNameAndClass("SceneArray", CKCID_DATAARRAY));
    scenes->SetElementValue(scenes->AddRow(), 0, 21031);
    auto *heroine = static_cast<CKCharacter *>(m_Context.CreateObject(CKCID_CHARACTER, "Nirelia"));
    g_Nirelia.AttachCharacter(heroine);
    // Set so that the load has an action to stop; the check further down would otherwise hold
    // without it.
    g_UserInputManager.SetActionInProgress(true);
    SaveGameData save;
    save.header.scene = 21031;
    WriteSave("save0000.sav", EncodeSaveFile(save));

    g_InGameMenuManager.Show(true);
    Click("InGameMenuMainGroup", "LoadGameButton");
    RenderFrame();
    Click("InGameScreenShotGroup", "GameScreenShot0");
    RenderFrame();
    ASSERT_TRUE(Active("InGameLoadGameYesNoGroup"));
    Click("InGameLoadGameYesNoGroup", "LoadGameYesButton");
    RenderFrame();

    EXPECT_FALSE(g_InGameMenuManager.IsOpen());
    EXPECT_FALSE(g_PauseRequested);
    EXPECT_EQ(g_ArrayManager.GetGameState("tide"), 0) << "the progress is reset before the save applies";
    EXPECT_FALSE(g_UserInputManager.IsActionInProgress()) << "the heroine stopped";
    // The frame starts the scene change but does not complete it, so the loaded game is still
    // waiting and 21031 is the target scene, not yet the current one.
    EXPECT_TRUE(g_SaveGameManager.IsLoadedGamePending());
    EXPECT_TRUE(g_SceneManager.IsChangingScene());
    EXPECT_EQ(g_SceneManager.GetTargetScene(), 21031);
    EXPECT_TRUE(g_SceneManager.IsRestoreCompanion());
    // The heroine is a global that outlives this test, whereas the character belongs to the test's
    // context; a pointer left attached would dangle.
    g_Nirelia.AttachCharacter(nullptr);
}

TEST_F(InGameMenuTest, OverwritingASaveAsksFirstAndAFailedSaveShowsTheError) {
    g_SceneNumber = 21030;
    SaveGameData old;
    old.header.scene = 100;
    WriteSave("save0000.sav", EncodeSaveFile(old));
    const fs::path file = m_Folder.Path() / g_SaveFolderName / "save0000.sav";
    // The failing pass must come first: it has to leave the old scene 100 in the file, which the
    // second pass then replaces with 21030. The other way round there would be no old save left to
    // recognise.
    for (const bool fails : {true, false}) {
        g_InGameMenuManager.Show(true);
        Click("InGameMenuMainGroup", "SaveGameButton");
        RenderFrame();
        // Slot 1 holds the first existing save, as slot 0 is the new one.
        Click("InGameScreenShotGroup", "GameScreenShot1"); // the save there
        RenderFrame();
        ASSERT_TRUE(Active("InGameSaveGameYesNoGroup")) << fails;
        Click("InGameSaveGameYesNoGroup", "SaveGameYesButton");
        {
            // The limit lasts for this block and is set in the failing pass alone. It has to cover
            // all three frames of the sequence, because the file is not written on the click
            // itself.
            std::optional<testing_support::FileSizeLimit> limit;
            if (fails)
                limit.emplace(1000);
            for (int frame = 0; frame < 3; ++frame)
                RenderFrame();
        }
        EXPECT_FALSE(Active("InGameSaveGameYesNoGroup")) << fails;
        // Error box and save page go together: both show after a failure, neither after a success.
        EXPECT_EQ(Active("InGameSaveGameErrorGroup"), fails);
        EXPECT_EQ(Active("InGameSaveGameGroup"), fails);
        g_SaveGameManager.RefreshSaveList();
        EXPECT_EQ(g_SaveGameManager.GetSaveCount(), 1) << "overwritten, not added";
        ASSERT_NE(g_SaveGameManager.ReadSaveFile(0), nullptr);
        EXPECT_EQ(g_SaveGameManager.GetSave().header.scene, fails ? 100 : 21030);
        if (fails) {
            Click("InGameSaveGameErrorGroup", "SaveErrorYesButton");
            RenderFrame();
            EXPECT_FALSE(Active("InGameSaveGameErrorGroup"));
            EXPECT_TRUE(Active("InGameSaveGameGroup"));
        }
        g_InGameMenuManager.Show(false);
    }
    // With the count still 1, this shows that the save was replaced under its own file name.
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(InGameMenuTest, TheDiscPromptsOkWaitsForTheFile) {
    // The path has a backslash, while the file below is created with a forward slash; the prompt
    // must take both for the same file.
    g_PathManager.SetCurrentFile("Video\\Trailer.bik");
    // The prompt keeps this address and sets the value to 1 in a later frame, once OK is clicked
    // and the file is found, so the variable must live until then.
    char flag = 0;
    g_InGameMenuManager.AskForDisc(&flag);
    Click("InsertCDGroup", "InsertCDYesButton");
    RenderFrame();
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(Active("InsertCDGroup")) << "asked again";
    EXPECT_TRUE(g_InGameMenuManager.IsOpen());

    m_Folder.Write("Video/Trailer.bik", "video");
    Click("InsertCDGroup", "InsertCDYesButton");
    RenderFrame();
    EXPECT_EQ(flag, 1);
    // The group is gone, not merely inactive, so it is compared with nullptr rather than asked
    // through Active().
    EXPECT_EQ(Group("InsertCDGroup"), nullptr);
    EXPECT_FALSE(g_InGameMenuManager.IsOpen());
    EXPECT_FALSE(g_PauseRequested);
}

TEST_F(InGameMenuTest, SlotPagesShowTheListWithTheNewSaveInFront) {
    // All three files share one header, so every filled slot reads the same and the order of the
    // list does not matter here.
    SaveGameData save;
    save.header = {.year = 2026, .month = 12, .day = 16, .hour = 17, .minute = 5, .scene = 21030};
    for (const char *name : {"save0000.sav", "save0001.sav", "save0002.sav"})
        WriteSave(name, EncodeSaveFile(save));
    g_InGameMenuManager.Show(true);
    Click("InGameMenuMainGroup", "SaveGameButton");
    RenderFrame();
    CObjectGroup *slots = Group("InGameScreenShotGroup");
    auto text = [&](const char *name) {
        return dynamic_cast<CTextStatic *>(slots->GetObject(name))->GetText();
    };
    auto state = [](CObjectGroup *group, const char *name) {
        return group->GetObject(name)->GetButtonState()->GetState();
    };
    EXPECT_EQ(text("GameInfo1"), "16/12/2026 17:05");
    EXPECT_EQ(text("GameInfo3"), "16/12/2026 17:05");
    // Three saves and the new one fill the page: no next page.
    EXPECT_EQ(state(Group("InGameSaveGameGroup"), "SaveGameNextGame"), kButtonDisabled);
    // This is the first page, so there is nothing to go back to either.
    EXPECT_EQ(state(Group("InGameSaveGameGroup"), "SaveGamePrevGame"), kButtonDisabled);

    Click("InGameSaveGameGroup", "SaveGameCancelButton");
    RenderFrame();
    Click("InGameMenuMainGroup", "LoadGameButton");
    RenderFrame();
    // Without the new save in front the three files fill slots 0 to 2, which leaves slot 3 empty
    // and disabled.
    EXPECT_EQ(text("GameInfo2"), "16/12/2026 17:05");
    EXPECT_EQ(text("GameInfo3"), "");
    EXPECT_EQ(state(slots, "GameScreenShot3"), kButtonDisabled);
}

} // namespace
