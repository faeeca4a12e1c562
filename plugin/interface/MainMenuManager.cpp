/*
 * Runs the title screen as two small state machines, one for phases and one for actions, stepped
 * once per frame by Process. Nothing advances while a fade runs, so a step that starts a fade
 * stores the number of the step to follow and returns. A phase that waits for a short video leaves
 * its number unchanged and is polled again on the next frame. Phases run before actions, so an
 * action requested by a phase is usually carried out in the same frame. Show builds the groups and
 * OnCKReset drops them again; in between, the manager keeps plain pointers to groups the interface
 * manager owns.
 */
#include "plugin/interface/MainMenuManager.h"

#include "plugin/characters/Nirelia.h"
#include "plugin/core/EngineReset.h"
#include "plugin/core/Globals.h"
#include "plugin/core/MenuLink.h"
#include "plugin/core/ScreenServices.h"
#include "plugin/interface/BaseButton.h"
#include "plugin/interface/BinkObject.h"
#include "plugin/interface/FadeManager.h"
#include "plugin/interface/InGameMenuManager.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/ObjectGroup.h"
#include "plugin/interface/PopUpWindow.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/media/MorvaneSound.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/media/SoundBackend.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>

CMainMenuManager g_MainMenuManager;

namespace {

// OnCKReset removes groups by these names. A new menu group needs its name here and its pointer
// cleared there, or it outlives the menu in the interface manager.
constexpr const char *kMenuGroupNames[] = {
    "MainMenuBkgGroup",   "MainMenuGroup",       "MainLoadGroup",    "MainLoadingGroup",
    "MainLoadErrorGroup", "MainReplayBinkGroup", "MainCreditsGroup", "MainOptionsGroup",
    "MainQuitYesNoGroup", "MainMvn1RecapGroup",  "MainEngBinkGroup",
};

// Where a new game starts.
constexpr int kFirstScene = 21030;
constexpr const char *kRecapName = "Cin00001_MvnRecap.bik";
constexpr float kPanelFadeMs = 500.0f;
constexpr float kMenuLoopGain = 0.1f;
constexpr float kMusicFadeMs = 1000.0f;

// Escape, or keypad 0 under keyboard control.
bool BackKeyPressed() {
    return g_InterfaceManager.IsKeyPressed(kKeyBitBack) || g_InterfaceManager.IsKeyPressed(kKeyBitKeypad0);
}

void PlayMenuSound(const char *name) {
    g_SoundManager.PlaySound(name, 0.0f, 1.0f);
}

void SnapCursorTo(const char *group, const char *widget) {
    if (CObjectGroup *found = g_InterfaceManager.GetGroup(group))
        g_InterfaceManager.SnapCursorToObject(found->GetObject(widget));
}

// Null groups are accepted because the pointers are null after a reset, and the load error group
// does not exist until a load has failed.
void SetEnabled(CObjectGroup *group, bool enabled) {
    if (group)
        group->SetEnabled(enabled);
}

void SetActive(CObjectGroup *group, bool active) {
    if (group)
        group->SetActive(active);
}

// Gives null for a missing group, a missing widget and a widget of another type alike, so callers
// need a single check.
template <class Widget> Widget *Find(CObjectGroup *group, const char *name) {
    return group ? dynamic_cast<Widget *>(group->GetObject(name)) : nullptr;
}

// A page arrow that leads nowhere is greyed and half transparent.
void SetListArrow(CObjectGroup *group, const char *name, bool enabled) {
    auto *arrow = Find<CBaseButton>(group, name);
    if (!arrow)
        return;
    if (enabled)
        arrow->Enable();
    else
        arrow->Disable();
    arrow->SetAlpha(enabled ? 1.0f : 0.5f);
}

// Saves a list page shows.
constexpr int kListSlotCount = 4;
constexpr const char *kNoGamePicture = "Menu_InGame_NoGame";

} // namespace

// Day 3, month 11, year 2008, 7 hours and 5 minutes give "03/11/2008 07:05".
std::string FormatSaveDate(const SaveSummary &save) {
    // Room for five ints of any value: a damaged header cannot overrun it.
    char date[64];
    // The longest int takes 11 characters, so five of them with four separators and the final zero
    // need 60 of the 64 bytes. Count again when adding a field.
    std::snprintf(date, sizeof date, "%02d/%02d/%04d %02d:%02d", save.day, save.month, save.year, save.hour,
                  save.minute);
    return date;
}

// With 6 saves, n = 5 gives the warning and n = 6 gives an empty text, so the unused slots of the
// last page stay blank.
std::string UnreadableSaveCaption(int n) {
    if (n < 0 || n >= GetMenuLink().GetSaveCount())
        return {};
    return g_ArrayManager.GetGameString("Menu_LoadErr");
}

bool CMainMenuManager::IsVisible() const {
    return m_MenuGroup != nullptr && m_MenuGroup->IsActive();
}

// The panel edits copies, not the options themselves. OnCKReset puts some of these copies back to
// fixed values, so they have to be read again at each showing.
void CMainMenuManager::CopyOptions() {
    m_EditSubtitles = g_GameOptions.GetSubtitles();
    m_EditSoundVolume = g_GameOptions.GetSoundVolume();
    m_EditMusicVolume = g_GameOptions.GetMusicVolume();
    m_EditAntiAlias = g_GameOptions.GetAntiAlias();
    m_EditDetailLevel = g_GameOptions.GetDetailLevel();
    m_EditControlType = g_GameOptions.GetControlType();
}

void CMainMenuManager::ShowTitleGroups() {
    SetActive(m_BkgGroup, true);
    SetActive(m_MenuGroup, true);
    SetActive(m_RecapGroup, true);
    // The recap button shows but takes no input until a video has played.
    SetEnabled(m_RecapGroup, false);
    SetActive(m_EngBinkGroup, true);
}

void CMainMenuManager::Show(bool show) {
    if (show) {
        g_SoundManager.PlayMusic("m_MainTheme", true);
        // Starts silent: the fade-in below carries the music along with the picture.
        g_SoundManager.SetMusicVolume(0.0f);
        Build();
        if (!m_EndCreditsMode) {
            ShowTitleGroups();
            g_InterfaceManager.SetMenuMode(true);
        }
        // Undoes the value OnCKReset leaves, which is 1.
        g_InGame = 0;
        CopyOptions();
        RefreshOptionsPanel();
        g_FadeManager.FadeIn(1000.0f);
        g_FadeManager.SetFadeMusic(true);
        SnapCursorTo("MainMenuGroup", "NewGameButton");
        return;
    }
    // Without a menu group nothing is being shown, and hiding must not touch the running game.
    if (!m_MenuGroup)
        return;
    if (g_IsInPlayerMode && g_NemoContext)
        g_NemoContext->Play();
    g_InGame = 1;
    if (m_MenuLoopSound)
        g_SoundManager.RemoveSound(m_MenuLoopSound);
    // Cleared before OnCKReset, which would otherwise remove the same sound a second time.
    m_MenuLoopSound = nullptr;
    OnCKReset();
    m_EndCreditsMode = false;
}

void CMainMenuManager::OnCKReset() {
    for (const char *name : kMenuGroupNames)
        g_InterfaceManager.RemoveGroup(name);
    // The groups were destroyed or released by name above, so no pointer to them or to their
    // buttons may be kept.
    m_BkgGroup = m_MenuGroup = m_LoadGroup = m_LoadingGroup = m_LoadErrorGroup = nullptr;
    m_ReplayGroup = m_CreditsGroup = m_OptionsGroup = m_EngBinkGroup = m_QuitGroup = m_RecapGroup = nullptr;
    m_MouseButton = m_KeyboardButton = nullptr;
    // A new showing starts its own loop sound: the old one must not go on under it.
    if (m_MenuLoopSound)
        g_SoundManager.RemoveSound(m_MenuLoopSound);
    m_MenuLoopSound = nullptr;
    // These videos belong to "MainMenuGroup" and go with it. The phases and sounds of the entries
    // stay as they are.
    for (MenuBackEntry &entry : m_BackEntries)
        entry.closeVideo = nullptr;
    m_Action = m_Phase = m_BackIndex = kNone;
    m_LoadFirst = m_LoadSlot = m_ReplayFirst = m_ReplaySlot = 0;
    g_InGame = 1;
    m_EditAntiAlias = 0;
    m_EditControlType = 1;
    m_RetryVideo = 0;
    // Lets Process run again after a new game or a load had stopped it.
    m_Done = false;
    m_VideoPhase = kNone;
    // The keyboard choice lasts the run, across the menu's showings; the next
    // run reads the control type from the options again, and a choice kept
    // from this one would refuse the keyboard there.
    if (IsEngineResetting())
        m_KeyboardChosen = 0;
}

void CMainMenuManager::FadeOutWithMusic(float milliseconds) {
    g_FadeManager.FadeOut(milliseconds);
    g_FadeManager.SetFadeMusic(true);
}

void CMainMenuManager::FadeInWithMusic(float milliseconds) {
    g_FadeManager.FadeIn(milliseconds);
    g_FadeManager.SetFadeMusic(true);
}

CInterfaceObject *CMainMenuManager::MenuWidget(const char *name) {
    return m_MenuGroup ? m_MenuGroup->GetObject(name) : nullptr;
}

bool CMainMenuManager::IsVideoPlaying(const char *name) {
    auto *video = dynamic_cast<CBinkObject *>(MenuWidget(name));
    return video != nullptr && video->IsPlaying();
}

// The order matters: disc retry, credits, fade, options, Back, phase, action. Requests that
// widgets write during a fade stay in m_Phase or m_Action until it ends; each holds one number, so
// a later request replaces an earlier one.
void CMainMenuManager::Process() {
    if (!m_MenuGroup || m_Done)
        return;

    // The flag is cleared first so that one answer to the disc prompt gives one retry. The fade
    // started here holds the chosen phase back until the screen is dark.
    if (m_RetryVideo) {
        m_RetryVideo = 0;
        FadeOutWithMusic(kPanelFadeMs);
        // The phase given to the video that asked for its disc; an older
        // retry only told the recap apart and sent the trailer to the replay
        // list's phases.
        if (m_VideoPhase != kNone)
            m_Phase = m_VideoPhase;
        else
            m_Phase = g_BinkName == kRecapName ? 1 : 15;
    }

    // Placed before the fade check so that the credits are updated during fades too.
    UpdateCredits();

    g_FadeManager.Update();
    if (!g_FadeManager.IsFinished())
        return;

    // Applied on each frame the panel is open, so a change takes effect while the player is still
    // editing. Anti-aliasing and saving wait for phase 17.
    if (m_OptionsGroup && m_OptionsGroup->IsActive())
        ApplyOptions();

    if (m_BackIndex != kNone && BackKeyPressed()) {
        // Tells ClosePanel to swap the panel for the main menu on its first call.
        m_BackPressed = 1;
        FireBackEntry(m_BackIndex);
    }

    if (StepPhase())
        return;

    // Plays a sample at the new level once per change. Phase 11 sets m_LastSoundVolume equal to
    // the edited value, so merely opening the panel makes no sound.
    if (m_OptionsGroup && m_OptionsGroup->IsActive() && m_EditSoundVolume != m_LastSoundVolume) {
        m_LastSoundVolume = m_EditSoundVolume;
        g_SoundManager.PlaySound("b_Menu_LevelTest", 0.03f, 1.0f);
    }

    // Replaces any action already requested in this frame.
    if (KeyboardPopupClickedByMouse())
        m_Action = 21;
    // An action runs once and is then cleared, unless StepAction returns true to keep the
    // follow-up number it has just stored.
    if (!StepAction())
        m_Action = kNone;
}

// Starts the closing video and hands over to the entry's closing phase. Called from Process, that
// phase runs in the same frame; called from phase 12, it runs on the next one.
void CMainMenuManager::FireBackEntry(int index) {
    if (index < 0 || index > 3)
        return;
    MenuBackEntry &entry = m_BackEntries[index];
    if (entry.closeVideo)
        entry.closeVideo->Play();
    if (!entry.closeSound.empty())
        PlayMenuSound(entry.closeSound.c_str());
    // The entry is used up, so pressing Back again during the closing video cannot restart it.
    m_BackIndex = kNone;
    m_Phase = entry.closePhase;
}

bool CMainMenuManager::StepPhase() {
    switch (m_Phase) {
    case 0:
        SetEnabled(m_RecapGroup, false);
        // StartVideo puts "Video\" in front, so the two steps up lead out of that folder and then
        // out of its parent, to a trailer folder beside it.
        g_BinkName = "..\\..\\trailer\\Trailer.bik";
        GetScreenServices().SetVolumeLabel("Morvane1");
        StartVideo(1);
        break;
    // Both phases request the video named in g_BinkName and differ in where they return: 1 goes on
    // to 2, the title screen, and 15 to 16, the replay list.
    case 1:
    case 15:
        if (g_IsInPlayerMode)
            g_BinkRequested = BinkRequest::FromMainMenu;
        // Returning true ends the frame here, so the fade-in of the next phase cannot start before
        // the next call.
        m_Phase = m_Phase == 1 ? 2 : 16;
        return true;
    case 2:
        FadeInWithMusic(kPanelFadeMs);
        SetEnabled(m_RecapGroup, true);
        SnapCursorTo("MainMvn1RecapGroup", "Mvn1RecapButton");
        m_Phase = kNone;
        // The video is over, so a later retry must not find its phase.
        m_VideoPhase = kNone;
        return true;
    case 3:
        SetEnabled(m_MenuGroup, false);
        SetEnabled(m_RecapGroup, false);
        // Lets the button's own animation finish; the phase stays 3 and is tried again next frame.
        if (IsVideoPlaying("NewGameButtonBink"))
            break;
        m_Phase = 4;
        m_Action = kNone;
        SetEnabled(m_MenuGroup, false);
        g_FadeManager.FadeOut(kPanelFadeMs);
        // Shortens the music's fade to match the picture's 500 ms. Phase 4 sets it back to 1000
        // ms.
        g_SoundManager.SetMusicFadeTime(kPanelFadeMs);
        g_SoundManager.PlayMusic("", false);
        break;
    case 4:
        m_Phase = kNone;
        g_SoundManager.SetMusicFadeTime(kMusicFadeMs);
        StartNewGame();
        // Stops Process from the next frame on, until OnCKReset clears the flag.
        m_Done = true;
        break;
    case 5:
        OpenPanel("LoadGameButtonBink", "LoadGamePanelBink", 6);
        break;
    case 6:
        if (IsVideoPlaying("LoadGamePanelBink"))
            break;
        m_Phase = kNone;
        // Action 0 has no case in StepAction and is simply cleared: the load panel is opened
        // directly on the next line, while the other panels open through actions 1, 2 and 4.
        m_Action = 0;
        ShowLoadPanel();
        break;
    case 7:
        OpenPanel("ReplayBinkButtonBink", "ReplayPanelBink", 8);
        break;
    case 8:
        if (IsVideoPlaying("ReplayPanelBink"))
            break;
        m_Phase = kNone;
        m_Action = 1;
        break;
    case 9:
        SetEnabled(m_MenuGroup, false);
        SetEnabled(m_RecapGroup, false);
        if (IsVideoPlaying("CreditsButtonBink"))
            break;
        m_Phase = kNone;
        m_Action = 2;
        break;
    case 10:
        OpenPanel("OptionsButtonBink", "OptionsPanelBink", 11);
        break;
    case 11:
        if (IsVideoPlaying("OptionsPanelBink"))
            break;
        m_Phase = kNone;
        m_Action = 4;
        // Must be set before the volume check in Process, which runs later in this same frame.
        m_LastSoundVolume = m_EditSoundVolume;
        break;
    case 12:
        // Back pressed with no panel open has nothing to close.
        if (m_BackIndex != kNone)
            FireBackEntry(m_BackIndex);
        else
            m_Phase = kNone;
        break;
    case 13:
        ClosePanel(m_LoadGroup, "LoadGamePanelBinkR", "LoadGameButton");
        break;
    case 14:
        ClosePanel(m_ReplayGroup, "ReplayPanelBinkR", "ReplayBinkButton");
        break;
    case 16:
        SetEnabled(m_ReplayGroup, true);
        FadeInWithMusic(kPanelFadeMs);
        m_Phase = kNone;
        m_VideoPhase = kNone;
        return true;
    case 17:
        ClosePanel(m_OptionsGroup, "OptionsPanelBinkR", "OptionsButton");
        // ClosePanel leaves phase 17 in place while the closing video plays, so this block runs
        // once, on the frame the panel has finished closing.
        if (m_Phase == kNone) {
            ApplyOptions();
            ApplyAntiAlias();
            g_GameOptions.Save();
        }
        break;
    case 18:
        // Action 12 fades out and turns into 13, which closes the credits once the screen is dark.
        m_Action = 12;
        m_Phase = kNone;
        break;
    case 19:
        ShowQuitPopup();
        break;
    case 20:
        // The phase is not changed here, so the splash is updated on each frame that reaches this
        // step.
        UpdateExitSplash();
        break;
    default:
        break;
    }
    return false;
}

bool CMainMenuManager::StepAction() {
    switch (m_Action) {
    case 1:
        SetActive(m_ReplayGroup, true);
        SetActive(m_MenuGroup, false);
        FillReplayList();
        SnapCursorTo("MainReplayBinkGroup", "BinkCancelButton");
        m_BackIndex = kReplayEntry;
        break;
    case 2:
        // Stored before the fade and kept by returning true: ShowCredits then runs on the first
        // frame after the fade-out.
        m_Action = 3;
        g_FadeManager.FadeOut(kPanelFadeMs);
        return true;
    case 3:
        ShowCredits();
        break;
    case 4:
        SetActive(m_MenuGroup, false);
        SetActive(m_OptionsGroup, true);
        SnapCursorTo("MainOptionsGroup", "OptionBackButton");
        m_BackIndex = kOptionsEntry;
        break;
    case 5:
        PageLoadList(kListSlotCount);
        break;
    case 6:
        PageLoadList(-kListSlotCount);
        break;
    case 7:
        LoadSelectedGame();
        break;
    case 8:
        SetActive(m_LoadErrorGroup, false);
        SetActive(m_LoadGroup, true);
        break;
    case 9:
        PageReplayList(4);
        break;
    case 10:
        PageReplayList(-4);
        break;
    case 11:
        PlayReplaySlot();
        break;
    case 12:
        g_FadeManager.FadeOut(kPanelFadeMs);
        SetEnabled(m_CreditsGroup, false);
        m_Action = 13;
        return true;
    case 13:
        CloseCredits();
        break;
    case 14:
        m_EditSubtitles = m_EditSubtitles == 0 ? 1 : 0;
        RefreshOptionsPanel();
        break;
    // Two request numbers share one toggle, so either one flips the setting.
    case 15:
    case 16:
        m_EditAntiAlias = m_EditAntiAlias == 0 ? 1 : 0;
        RefreshOptionsPanel();
        break;
    case 17:
        ChangeDetailLevel(-1);
        break;
    case 18:
        ChangeDetailLevel(1);
        break;
    case 19:
        SelectMouseControl();
        break;
    case 20:
        SelectKeyboardControl();
        break;
    case 21:
        CloseControlPopups();
        break;
    case 23:
        SetEnabled(m_MenuGroup, false);
        FadeOutWithMusic(kPanelFadeMs);
        // The fade started above delays the exit splash until the menu has faded out.
        m_Phase = 20;
        break;
    default:
        break;
    }
    return false;
}

// Called again each frame until the button's video ends; input is switched off meanwhile so that
// no second panel can be requested. Then the panel's video starts and nextPhase waits for it.
void CMainMenuManager::OpenPanel(const char *buttonVideo, const char *panelVideo, int nextPhase) {
    SetEnabled(m_MenuGroup, false);
    SetEnabled(m_RecapGroup, false);
    if (IsVideoPlaying(buttonVideo))
        return;
    if (auto *video = dynamic_cast<CBinkObject *>(MenuWidget(panelVideo)))
        video->Play();
    m_Phase = nextPhase;
    PlayMenuSound("b_Menu_OpenSubMenu");
}

// The first call after Back swaps the groups, later calls wait for the closing video. Setting
// m_Phase to kNone is how the caller learns that the closing is done.
void CMainMenuManager::ClosePanel(CObjectGroup *panel, const char *closeVideo, const char *mainButton) {
    if (m_BackPressed) {
        SetEnabled(panel, false);
        SetActive(panel, false);
        SetActive(m_MenuGroup, true);
        m_BackPressed = 0;
    }
    if (IsVideoPlaying(closeVideo))
        return;
    m_Phase = kNone;
    g_InterfaceManager.SnapCursorToObject(MenuWidget(mainButton));
}

void CMainMenuManager::StartVideo(int nextPhase) {
    g_BinkGain = 1.0f;
    char path[260];
    std::snprintf(path, sizeof path, "Video\\%s", g_BinkName.c_str());
    GetScreenServices().SetCurrentFile(path);
    // Kept even when the file is missing, so that a retry after the disc prompt continues at the
    // same phase.
    m_VideoPhase = nextPhase;
    // Outside player mode the file is not looked for, and phases 1 and 15 then skip the request
    // and move on.
    if (!g_IsInPlayerMode || GetScreenServices().IsCurrentFileAvailable()) {
        FadeOutWithMusic(kPanelFadeMs);
        m_Phase = nextPhase;
        return;
    }
    g_InGameMenuManager.AskForDisc(&m_RetryVideo);
    g_PauseRequested = false;
    // The prompt clears the fade: a phase left pending would ask again every frame.
    m_Phase = kNone;
}

// ---- The load list ----

void CMainMenuManager::ShowLoadPanel() {
    SetActive(m_LoadGroup, true);
    SetActive(m_MenuGroup, false);
    // The list has to be refreshed before FillLoadList, which takes its count and slots from it.
    // m_LoadFirst is left alone, so the list reopens on the page last shown.
    GetMenuLink().RefreshSaveList();
    FillLoadList();
    SnapCursorTo("MainLoadGroup", "LoadGameCancelButton");
    m_BackIndex = kLoadEntry;
}

void CMainMenuManager::FillLoadList() {
    const int saves = GetMenuLink().GetSaveCount();
    SetListArrow(m_LoadGroup, "LoadGamePrevGame", m_LoadFirst != 0);
    // With 9 saves the page at 4 has a next page, since 4 + 4 is below 9; the page at 8 has none,
    // since 8 + 4 is not.
    SetListArrow(m_LoadGroup, "LoadGameNextGame", m_LoadFirst + kListSlotCount < saves);
    for (int slot = 0; slot < kListSlotCount; ++slot) {
        char name[32];
        std::snprintf(name, sizeof name, "GameScreenShot%d", slot);
        auto *button = Find<CBaseButton>(m_LoadGroup, name);
        // The buffer is reused, so the button must have been looked up before this line.
        std::snprintf(name, sizeof name, "GameInfo%d", slot);
        auto *info = Find<CTextStatic>(m_LoadGroup, name);
        const std::optional<SaveSummary> save = GetMenuLink().ReadSaveFile(m_LoadFirst + slot);
        std::string date;
        if (save) {
            date = FormatSaveDate(*save);
            if (button) {
                button->Enable();
                button->SetScreenShotSprite(std::as_bytes(save->thumbnail), slot);
            }
        } else {
            // A listed save that cannot be read and a slot past the end both get a disabled
            // button; the caption tells them apart.
            date = UnreadableSaveCaption(m_LoadFirst + slot);
            if (button) {
                button->Disable();
                button->SetSprite(kNoGamePicture, false);
            }
        }
        if (info)
            info->SetText(date);
    }
}

// With 9 saves the pages start at 0, 4 and 8. A step to -4 or 12 is refused and the page stays.
void CMainMenuManager::PageLoadList(int step) {
    const int first = m_LoadFirst + step;
    if (first < 0 || first >= GetMenuLink().GetSaveCount())
        return;
    m_LoadFirst = first;
    FillLoadList();
}

void CMainMenuManager::LoadSelectedGame() {
    // The slot counts within the page: slot 2 on the page starting at 4 is save 6.
    const int n = m_LoadFirst + m_LoadSlot;
    if (n < 0 || n >= GetMenuLink().GetSaveCount())
        return;
    SetActive(m_LoadingGroup, true);
    // One frame at once, so that the notice is on screen during the load.
    if (CKRenderContext *render = g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr)
        render->Render();
    g_ArrayManager.ResetGameProgress();
    g_Nirelia.Stop(true);
    const int scene = GetMenuLink().LoadGame(n);
    // A negative scene number means that the load failed. The notice is then taken down and the
    // error popup shown, with the menu still running.
    if (scene >= 0) {
        GetMenuLink().StartSceneChange(scene, true, false, true, true);
        m_Done = true;
        return;
    }
    SetActive(m_LoadingGroup, false);
    ShowLoadError();
}

void CMainMenuManager::ShowLoadError() {
    // Built at the first failure and reused for later ones until OnCKReset clears the pointer.
    if (!m_LoadErrorGroup) {
        auto group = std::make_unique<CObjectGroup>("MainLoadErrorGroup", kModalLayer);
        CreatePopUpWindow(group.get(), GetScreenServices().GetDefaultFont(), kPopupSingle,
                          g_ArrayManager.GetGameString("Menu_LoadErr"), "MainLoadError", &m_Action, 8, -1,
                          g_ArrayManager.GetGameString("Menu_Non"), g_ArrayManager.GetGameString("Menu_Oui"),
                          g_ArrayManager.GetGameString("Menu_Ok"), false);
        // Taken before the move below, after which the local pointer is empty and the interface
        // manager owns the group.
        m_LoadErrorGroup = group.get();
        g_InterfaceManager.AddGroup(std::move(group), false);
    }
    g_SoundManager.PlaySound("b_Menu_Warning", 0.03f, 1.0f);
    SetActive(m_LoadErrorGroup, true);
    // The list stays visible under the popup, which sits on the modal layer. Action 8 later hides
    // the popup.
    SetActive(m_LoadGroup, true);
    FillLoadList();
}

// ---- New game ----

void StartNewGame() {
    g_SceneNumber = -1;
    g_ArrayManager.ResetGameProgress();
    // Set after the reset, so that the reset cannot undo them.
    g_ArrayManager.SetGameState("g_nirellunette", 1);
    g_ArrayManager.SetGameState("g_nirelvetement", 1);
    g_Nirelia.Stop(true);
    GetScreenServices().StartSceneChange(kFirstScene, true, true, true, false);
}
