/*
 * Runs the pause menu as a set of groups switched by request codes. Buttons leave a code in
 * m_Request; once per frame Update steps the thumbnail and the fade, reads the cancel keys and
 * lets Dispatch act on the code. Options are edited in copies, applied while their page is active
 * and saved when the menu closes. A save is spread over several frames to get its picture, while a
 * load is done within one call. Closing removes the groups, so each opening builds them anew.
 */
#include "plugin/interface/InGameMenuManager.h"

#include "plugin/characters/Nirelia.h"
#include "plugin/core/Globals.h"
#include "plugin/core/MenuLink.h"
#include "plugin/core/RenderFlags.h"
#include "plugin/interface/BaseButton.h"
#include "plugin/interface/CellphoneManager.h"
#include "plugin/interface/DefaultFont.h"
#include "plugin/interface/FadeManager.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/MainMenuManager.h"
#include "plugin/interface/NotepadManager.h"
#include "plugin/interface/PopUpWindow.h"
#include "plugin/interface/SliderObject.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/GameOptions.h"

#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"

#include <cstdio>
#include <string>

CInGameMenuManager g_InGameMenuManager;

namespace {

// OnCKReset removes the groups by these names, so a group added to the menu needs its name here
// too.
constexpr const char *kGroupNames[] = {
    "InGameMenuMainGroup",      "InGameLoadGameGroup", "InGameLoadGameYesNoGroup", "InGameLoadingGameGroup",
    "InGameLoadGameErrorGroup", "InGameSaveGameGroup", "InGameSaveGameYesNoGroup", "InGameSaveGameErrorGroup",
    "InGameScreenShotGroup",    "InGameOptionsGroup",  "InGameQuitGameYesNoGroup"};
constexpr const char *kDiscGroupName = "InsertCDGroup";
constexpr const char *kNoGamePicture = "Menu_InGame_NoGame";
constexpr float kMenuPitchVariance = 0.03f;

void PlayMenuSound(const char *name) {
    g_SoundManager.PlaySound(name, kMenuPitchVariance, 1.0f);
}

// A null group is one not built, or dropped by OnCKReset; it counts as inactive, so callers need
// no test of their own.
bool IsActive(const CObjectGroup *group) {
    return group && group->IsActive();
}

void SetActive(CObjectGroup *group, bool active) {
    if (group)
        group->SetActive(active);
}

// The arrow of a slot page, enabled at full opacity or disabled at half.
void SetArrow(CObjectGroup *page, const char *name, bool enabled) {
    CInterfaceObject *arrow = page ? page->GetObject(name) : nullptr;
    if (!arrow)
        return;
    if (CButtonState *state = arrow->GetButtonState())
        enabled ? state->Enable() : state->Disable();
    arrow->SetAlpha(enabled ? 1.0f : 0.5f);
}

} // namespace

// Show(false) ends here too, not only a reset. The interface owns the groups, so the pointers are
// nulled along with their removal; the slot pages go back to their first entry and a request not
// yet handled is dropped.
void CInGameMenuManager::OnCKReset() {
    for (const char *name : kGroupNames)
        g_InterfaceManager.RemoveGroup(name);
    g_InterfaceManager.RemoveGroup(kDiscGroupName);
    m_MainGroup = m_LoadPage = m_LoadConfirmation = m_LoadingNotice = m_LoadError = nullptr;
    m_SavePage = m_SaveConfirmation = m_SaveError = m_Thumbnails = m_OptionsPage = nullptr;
    m_QuitConfirmation = m_DiscPrompt = nullptr;
    m_LoadFirst = m_SaveFirst = m_SelectedSlot = 0;
    m_Request = kMenuRequestNone;
    m_Open = false;
    g_InGame = 1;
    AbandonThumbnail();
}

void CInGameMenuManager::AbandonThumbnail() {
    m_PendingSave = -1;
    if (g_SaveShotState == SaveShotState::Idle)
        return;
    // Frames are presented again and the interface drawn; other render
    // options (a close-up's) are left alone when no thumbnail was on its way.
    g_SaveShotState = SaveShotState::Idle;
    RestoreRenderFlags();
}

void CInGameMenuManager::Show(bool open) {
    if (open) {
        Build();
        m_MainGroup->SetActive(true);
        g_InventoryManager.ShowInventory(false);
        g_CellphoneManager.Show(false);
        g_NotepadManager.Show(false);
        m_SubtitlesCopy = g_GameOptions.GetSubtitles();
        m_SoundCopy = g_GameOptions.GetSoundVolume();
        m_MusicCopy = g_GameOptions.GetMusicVolume();
        m_OptionsCopied = true;
        g_PauseRequested = true;
        g_InGame = 0;
        // Comes after the copies are taken, since the subtitle text and the sliders are set from
        // them.
        RefreshOptionsPage();
        g_InterfaceManager.SetMenuMode(true);
        m_Open = true;
        return;
    }
    for (CObjectGroup *group :
         {m_MainGroup, m_LoadPage, m_LoadConfirmation, m_LoadingNotice, m_LoadError, m_SavePage,
          m_SaveConfirmation, m_SaveError, m_Thumbnails, m_OptionsPage, m_QuitConfirmation})
        SetActive(group, false);
    if (g_IsInPlayerMode && g_NemoContext)
        g_NemoContext->Play();
    g_InGame = 1;
    g_PauseRequested = false;
    // Without this test, a Show(false) that no opening preceded would store the zero defaults of
    // the copies as the player's options.
    if (m_OptionsCopied) {
        g_GameOptions.SetSubtitles(m_SubtitlesCopy);
        g_GameOptions.SetMusicVolume(m_MusicCopy);
        g_GameOptions.SetSoundVolume(m_SoundCopy);
        g_SoundManager.UpdateVolumes();
        g_GameOptions.Save();
        m_OptionsCopied = false;
    }
    // Nulls the pointers the loop above needs, so it comes after it. A second Show(false) then
    // finds only null groups, which SetActive skips.
    OnCKReset();
    g_InterfaceManager.SetMenuMode(false);
    m_Open = false;
}

void CInGameMenuManager::Update() {
    if (!m_Open)
        return;
    // Stepped before Dispatch, so a save requested further down stays Requested for the rest of
    // this frame: clicked in frame 1, it is Shooting in frame 2 and written in frame 3. It also
    // advances while a fade holds back the rest.
    StepThumbnail();
    // The frame pump does not run while the game is paused: the menu steps
    // the fade itself.
    if (m_MainGroup) {
        g_FadeManager.Update();
        // Cancel keys and requests wait until the fade is over. The disc prompt on its own has no
        // main group and so is not held back.
        if (!g_FadeManager.IsFinished())
            return;
    }
    // Set by the quit button's case in Dispatch; the fade check above keeps it waiting until the
    // screen is covered. Dispatch has no case for this code and would drop it, so it is handled
    // before that call.
    if (m_Request == kMenuRequestQuitFaded) {
        m_Request = kMenuRequestNone;
        Show(false);
        GetMenuLink().StartSceneChange(-3, false, false, true, false);
        return;
    }
    HandleCancelKeys();
    Dispatch();
    // Tested after Dispatch: if the menu was just closed, m_OptionsPage is null and the options,
    // already saved, are left alone.
    if (IsActive(m_OptionsPage))
        ApplyOptions();
}

void CInGameMenuManager::HandleCancelKeys() {
    if (!m_MainGroup ||
        !(g_InterfaceManager.IsKeyPressed(kKeyBitMenu) || g_InterfaceManager.IsKeyPressed(kKeyBitBack)))
        return;
    // Cleared before the pop-ups are checked, so a press made while one is open is used up and
    // does not close a page once the pop-up is gone.
    g_InterfaceManager.ClearKeyPressed(kKeyBitMenu);
    g_InterfaceManager.ClearKeyPressed(kKeyBitBack);
    if (IsActive(m_DiscPrompt) || IsActive(m_SaveConfirmation) || IsActive(m_LoadConfirmation) ||
        IsActive(m_QuitConfirmation) || IsActive(m_SaveError) || IsActive(m_LoadError))
        return;
    if (IsActive(m_LoadPage)) {
        BackToMain(m_LoadPage);
    } else if (IsActive(m_SavePage)) {
        BackToMain(m_SavePage);
    } else if (IsActive(m_OptionsPage)) {
        m_OptionsPage->SetActive(false);
        m_MainGroup->SetActive(true);
        g_InterfaceManager.SetMenuMode(true);
    } else if (IsActive(m_MainGroup)) {
        // Left to Dispatch, which Update calls right after this, so the menu still closes in the
        // same frame. It replaces a request a button may have left.
        m_Request = kMenuRequestClose;
    }
}

// Uses the page and m_MainGroup untested; HandleCancelKeys has checked both before calling.
void CInGameMenuManager::BackToMain(CObjectGroup *page) {
    page->SetActive(false);
    SetActive(m_Thumbnails, false);
    m_MainGroup->SetActive(true);
    g_InterfaceManager.SetMenuMode(true);
}

void CInGameMenuManager::ShowPage(CObjectGroup *page) {
    SetActive(m_MainGroup, false);
    SetActive(page, true);
    SetActive(m_Thumbnails, true);
}

void CInGameMenuManager::SnapTo(CObjectGroup *group, const char *widget) {
    if (CInterfaceObject *object = group ? group->GetObject(widget) : nullptr)
        g_InterfaceManager.SnapCursorToObject(object);
}

void CInGameMenuManager::Dispatch() {
    const int request = m_Request;
    if (request == kMenuRequestNone)
        return;
    // Reset first: a handler may render a frame, which steps the menu again.
    m_Request = kMenuRequestNone;
    char thumbnail[32];
    switch (request) {
    case kMenuRequestClose:
        Show(false);
        break;
    case kMenuRequestSavePage:
        GetMenuLink().RefreshSaveList();
        // Fills the slots while the page is still hidden, and after the list is refreshed, because
        // the arrows and slots depend on the saves found.
        ShowSlotPage(m_SaveFirst, false);
        ShowPage(m_SavePage);
        SnapTo(m_SavePage, "SaveGameCancelButton");
        break;
    case kMenuRequestLoadPage:
        GetMenuLink().RefreshSaveList();
        ShowSlotPage(m_LoadFirst, true);
        ShowPage(m_LoadPage);
        SnapTo(m_LoadPage, "LoadGameCancelButton");
        break;
    case kMenuRequestLoadNext:
        // Turns only to a page that has an entry. With 6 saves, first 0 moves on to 4 because 4 <
        // 6, while first 4 stays because 8 is not.
        if (m_LoadFirst + kMenuSlotCount < GetMenuLink().GetSaveCount())
            ShowSlotPage(m_LoadFirst + kMenuSlotCount, true);
        break;
    case kMenuRequestLoadPrevious:
        if (m_LoadFirst - kMenuSlotCount >= 0)
            ShowSlotPage(m_LoadFirst - kMenuSlotCount, true);
        break;
    case kMenuRequestLoadErrorOk:
        SetActive(m_LoadError, false);
        break;
    case kMenuRequestLoadYes:
        Load();
        break;
    case kMenuRequestLoadNo:
    case kMenuRequestSaveNo:
        // A refusal changes nothing, so for both pages only the cursor goes back, to the thumbnail
        // of the selected slot.
        std::snprintf(thumbnail, sizeof thumbnail, "GameScreenShot%d", m_SelectedSlot);
        SnapTo(m_Thumbnails, thumbnail);
        break;
    case kMenuRequestLoadCancel:
        SnapTo(m_MainGroup, "LoadGameButton");
        break;
    case kMenuRequestSaveNext:
        // The save page has one entry more, the new save. With 4 saves there are 5 entries, so 4 <
        // 5 opens a second page that the load page would not have.
        if (m_SaveFirst + kMenuSlotCount < GetMenuLink().GetSaveCount() + 1)
            ShowSlotPage(m_SaveFirst + kMenuSlotCount, false);
        break;
    case kMenuRequestSavePrevious:
        if (m_SaveFirst - kMenuSlotCount >= 0)
            ShowSlotPage(m_SaveFirst - kMenuSlotCount, false);
        break;
    case kMenuRequestSaveErrorOk:
        SetActive(m_SaveError, false);
        SnapTo(m_SavePage, "SaveGameCancelButton");
        break;
    case kMenuRequestSaveYes:
        StartThumbnail(m_SaveFirst + m_SelectedSlot);
        break;
    case kMenuRequestSaveCancel:
        SnapTo(m_MainGroup, "SaveGameButton");
        break;
    case kMenuRequestSlot:
        ClickSlot();
        break;
    case kMenuRequestSubtitles:
        m_SubtitlesCopy = m_SubtitlesCopy != 0 ? 0 : 1;
        RefreshOptionsPage();
        break;
    case kMenuRequestOptionsBack:
        SetActive(m_OptionsPage, false);
        SetActive(m_MainGroup, true);
        SnapTo(m_MainGroup, "OptionsButton");
        break;
    case kMenuRequestOptions:
        // Dispatch runs before ApplyOptions in the same frame, so without these two lines a stale
        // value would count as a volume change and play the test sound on entering the page.
        m_LastSound = m_SoundCopy;
        m_LastMusic = m_MusicCopy;
        SnapTo(m_OptionsPage, "OptionBackButton");
        break;
    case kMenuRequestQuitYes:
        // Dispatch has already cleared the request; this second code makes Update leave the game
        // once the half-second fade is over.
        m_Request = kMenuRequestQuitFaded;
        g_InterfaceManager.ShowMouse(false);
        g_FadeManager.FadeOut(500.0f);
        break;
    case kMenuRequestDiscOk:
        ClickDiscOk();
        break;
    default:
        break;
    }
}

void CInGameMenuManager::StartThumbnail(int pendingSave) {
    // One save at a time: a second click while the thumbnail is taken is
    // the same save.
    if (g_SaveShotState != SaveShotState::Idle)
        return;
    // The next frames are rendered but not presented: the screen keeps
    // showing the menu while the scene is drawn alone.
    g_SaveShotState = SaveShotState::Requested;
    m_PendingSave = pendingSave;
    RestoreRenderFlags();
}

void CInGameMenuManager::StepThumbnail() {
    switch (g_SaveShotState) {
    case SaveShotState::Idle:
        break;
    case SaveShotState::Requested:
        g_SaveShotState = SaveShotState::Shooting;
        break;
    case SaveShotState::Shooting:
        // Saves before the clean-up, because AbandonThumbnail puts m_PendingSave back to -1, which
        // SaveToSlot takes for a new save. The clean-up follows a failed save as well, so frames
        // are presented again and the error can be seen.
        SaveToSlot(m_PendingSave);
        AbandonThumbnail();
        break;
    }
}

void CInGameMenuManager::ClickSlot() {
    if (IsActive(m_SavePage)) {
        // The first entry of the first page is the new save: it overwrites nothing and so needs no
        // confirmation.
        if (m_SaveFirst == 0 && m_SelectedSlot == 0) {
            StartThumbnail(-1);
            return;
        }
        PlayMenuSound("b_Menu_Warning");
        SetActive(m_SaveConfirmation, true);
        g_InterfaceManager.SetMenuMode(true);
    } else if (IsActive(m_LoadPage) && m_LoadFirst + m_SelectedSlot < GetMenuLink().GetSaveCount()) {
        // Slots past the last save are ignored. With 6 saves and first 4, slots 0 and 1 give saves
        // 4 and 5, while slots 2 and 3 do nothing.
        PlayMenuSound("b_Menu_Warning");
        SetActive(m_LoadConfirmation, true);
        g_InterfaceManager.SetMenuMode(true);
    }
}

void CInGameMenuManager::Load() {
    SetActive(m_LoadingNotice, true);
    SetActive(m_LoadConfirmation, false);
    SetActive(m_LoadPage, false);
    SetActive(m_Thumbnails, false);
    // One frame at once, presented, so that the notice shows during the load.
    if (CKRenderContext *render = g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr)
        render->Render(CK_RENDER_CLEARZ | CK_RENDER_DOBACKTOFRONT);
    // The save is read before anything of the running game is touched: a
    // save that cannot be loaded leaves the game as it was.
    const int scene = GetMenuLink().LoadGame(m_LoadFirst + m_SelectedSlot);
    if (scene < 0) {
        SetActive(m_LoadingNotice, false);
        SetActive(m_LoadError, true);
        SetActive(m_LoadPage, true);
        SetActive(m_Thumbnails, true);
        // Reads the slots again, so a save that gives no summary now shows as disabled.
        ShowSlotPage(m_LoadFirst, true);
        return;
    }
    g_ArrayManager.ResetGameProgress();
    g_Nirelia.Stop(true);
    // Removes the loading notice with the other groups, and saves the options, before the scene
    // change is started.
    Show(false);
    GetMenuLink().StartSceneChange(scene, true, false, true, true);
}

void CInGameMenuManager::SaveToSlot(int listIndex) {
    SetActive(m_SaveConfirmation, false);
    // Entry 0 is the new save, so an existing save's index is one below its entry: first 4 and
    // slot 2 make entry 6, which is save 5. Both -1 and entry 0 are passed on as -1.
    const int result = GetMenuLink().SaveGame(listIndex < 0 ? -1 : listIndex - 1);
    if (result < 0) {
        SetActive(m_SaveError, true);
        SetActive(m_SaveConfirmation, false);
        // The save page stays up under the error, with its slots read again after the failed
        // attempt.
        ShowSlotPage(m_SaveFirst, false);
        g_InterfaceManager.SetMenuMode(true);
        return;
    }
    SetActive(m_SavePage, false);
    SetActive(m_Thumbnails, false);
    SetActive(m_MainGroup, true);
    GetMenuLink().RefreshSaveList();
    ShowSlotPage(m_SaveFirst, false);
    SnapTo(m_MainGroup, "SaveGameButton");
}

void CInGameMenuManager::ShowSlotPage(int first, bool loadPage) {
    CObjectGroup *page = loadPage ? m_LoadPage : m_SavePage;
    (loadPage ? m_LoadFirst : m_SaveFirst) = first;
    const char *previous = loadPage ? "LoadGamePrevGame" : "SaveGamePrevGame";
    const char *next = loadPage ? "LoadGameNextGame" : "SaveGameNextGame";
    // With 7 saves the load page has 7 entries and the save page 8. At first 4 the next arrow is
    // off on both, as 8 is below neither.
    const int entries = GetMenuLink().GetSaveCount() + (loadPage ? 0 : 1);
    SetArrow(page, previous, first != 0);
    SetArrow(page, next, first + kMenuSlotCount < entries);
    if (!m_Thumbnails)
        return;
    for (int slot = 0; slot < kMenuSlotCount; ++slot) {
        char name[32];
        std::snprintf(name, sizeof name, "GameScreenShot%d", slot);
        auto *button = dynamic_cast<CBaseButton *>(m_Thumbnails->GetObject(name));
        std::snprintf(name, sizeof name, "GameInfo%d", slot);
        auto *info = dynamic_cast<CTextStatic *>(m_Thumbnails->GetObject(name));
        // A widget that is missing or of another type gives null, and its slot is left as it is.
        if (!button || !info)
            continue;
        if (!loadPage && first + slot == 0) {
            button->SetSprite(kNoGamePicture, false);
            info->SetText(g_ArrayManager.GetGameString("Menu_NewSave"));
            button->Enable();
            continue;
        }
        // On the save page everything is shifted by the new save: first 4 and slot 1 show save 4
        // there, but save 5 on the load page.
        const int index = loadPage ? first + slot : first + slot - 1;
        const std::optional<SaveSummary> save = GetMenuLink().ReadSaveFile(index);
        // The loop visits all four slots even when fewer saves remain; an index that gives no
        // summary gets a disabled button, the placeholder picture and a caption.
        if (!save) {
            button->Disable();
            button->SetSprite(kNoGamePicture, false);
            info->SetText(UnreadableSaveCaption(index));
            continue;
        }
        // The same four buttons serve both pages and every position in the list, so one disabled
        // earlier has to be enabled again.
        button->Enable();
        button->SetScreenShotSprite(std::as_bytes(save->thumbnail), slot);
        info->SetText(FormatSaveDate(*save));
    }
}

void CInGameMenuManager::RefreshOptionsPage() {
    if (!m_OptionsPage)
        return;
    if (auto *text = dynamic_cast<CTextStatic *>(m_OptionsPage->GetObject("SubTitleText")))
        text->SetText(g_ArrayManager.GetGameString(m_SubtitlesCopy != 0 ? "Menu_Oui" : "Menu_Non"));
    if (auto *sound = dynamic_cast<CSliderObject *>(m_OptionsPage->GetObject("SoundSlider")))
        sound->SetValue(m_SoundCopy);
    if (auto *music = dynamic_cast<CSliderObject *>(m_OptionsPage->GetObject("MusicSlider")))
        music->SetValue(m_MusicCopy);
}

void CInGameMenuManager::ApplyOptions() {
    if (m_SoundCopy != m_LastSound) {
        m_LastSound = m_SoundCopy;
        PlayMenuSound("b_Menu_LevelTest");
    }
    if (m_MusicCopy != m_LastMusic)
        m_LastMusic = m_MusicCopy;
    // Set on every frame the page is active, so a change is heard while the menu is still open;
    // g_GameOptions.Save() waits for Show(false).
    g_GameOptions.SetSubtitles(m_SubtitlesCopy);
    g_GameOptions.SetMusicVolume(m_MusicCopy);
    g_GameOptions.SetSoundVolume(m_SoundCopy);
    g_SoundManager.UpdateVolumes();
}

void CInGameMenuManager::AskForDisc(char *flag) {
    // Only the pointer is kept, and ClickDiscOk writes through it later, so the flag must outlive
    // the prompt. Null is allowed and means nobody is told.
    m_DiscFlag = flag;
    m_Request = kMenuRequestNone;
    auto group = std::make_unique<CObjectGroup>(kDiscGroupName, kModalLayer);
    group->SetPausable(false);
    m_DiscPrompt = group.get();
    const std::string message = std::string(g_ArrayManager.GetGameString("CD_Question")) + " '" +
                                GetMenuLink().GetVolumeLabel() + "'";
    CreatePopUpWindow(m_DiscPrompt, GetDefaultFont(), kPopupSingle, message, "InsertCD", &m_Request,
                      kMenuRequestDiscOk, -1, g_ArrayManager.GetGameString("Menu_Non"),
                      g_ArrayManager.GetGameString("Menu_Oui"), g_ArrayManager.GetGameString("Menu_Ok"),
                      true);
    // Moves the group away, so the window is built first; m_DiscPrompt goes on pointing to the
    // group the interface now owns.
    g_InterfaceManager.AddGroup(std::move(group), false);
    PlayMenuSound("b_Menu_Warning");
    m_DiscPrompt->SetActive(true);
    // Lets Update run for the prompt although the menu itself was not built.
    m_Open = true;
    g_PauseRequested = true;
    g_InterfaceManager.ShowMouse(true);
    // Uncovers the screen at once: FadeIn puts the level at -1, SetClear at 0, CheckFinished sees
    // the target reached and Update makes the rectangle transparent. Before SetClear,
    // CheckFinished would find -1 and leave the fade unfinished.
    g_FadeManager.FadeIn(0.0f);
    g_FadeManager.SetClear();
    g_FadeManager.CheckFinished();
    g_FadeManager.Update();
}

void CInGameMenuManager::ClickDiscOk() {
    // The prompt stays up when the file is not available. Dispatch has already cleared the
    // request, so the next click on OK tries again.
    if (!GetMenuLink().IsCurrentFileAvailable())
        return;
    m_DiscPrompt = nullptr;
    g_InterfaceManager.RemoveGroup(kDiscGroupName);
    if (m_DiscFlag)
        *m_DiscFlag = 1;
    m_Open = false;
    g_PauseRequested = false;
    g_InterfaceManager.ShowMouse(false);
}
