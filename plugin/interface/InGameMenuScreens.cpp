// The widgets of the in-game menu's screens, made anew each time it opens.

#include "plugin/interface/InGameMenuManager.h"

#include "plugin/core/PlayerControl.h"
#include "plugin/interface/Background.h"
#include "plugin/interface/CaptionedButton.h"
#include "plugin/interface/DefaultFont.h"
#include "plugin/interface/InterfaceBehaviors.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/PopUpWindow.h"
#include "plugin/interface/SliderObject.h"
#include "plugin/interface/TextButton.h"
#include "plugin/tables/ArrayManager.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Holds what the menu's widgets share, the font and the request variable, and makes each kind of
// widget in one place. Its helpers hand the finished widget to the group, which then owns it; a
// returned pointer is only for further wiring and lasts no longer than the group.
struct ScreenBuilder {
    CMorvaneFont *font;
    // Buttons across all pages write to this one variable, so a later click replaces a request
    // that has not been read yet.
    int *request;

    // A null stringId leaves the text unset, as for the info lines under the thumbnails. No colour
    // is set here, so callers that want a particular one set it on the returned widget.
    CTextStatic *Text(CObjectGroup *group, const std::string &name, int x, int y, int width, int height,
                      unsigned lineHeight, bool centreVertically, const char *stringId,
                      int zOrder = 0) const {
        auto text = std::make_unique<CTextStatic>(name);
        text->SetFont(font);
        text->SetScaledPosition(x, y);
        text->SetScaledSize(width, height);
        text->SetLineHeight(lineHeight);
        text->SetHorizontalAlignment(kAlignCentre);
        if (centreVertically)
            text->SetVerticalAlignment(kAlignCentre);
        if (stringId)
            text->SetText(g_ArrayManager.GetGameString(stringId));
        text->SetZOrder(zOrder);
        // Taken before the move, which leaves the unique_ptr empty.
        CTextStatic *raw = text.get();
        group->AddObject(std::move(text), true);
        return raw;
    }

    void Background(CObjectGroup *group, const char *name, const char *picture, bool keepSprite) const {
        auto background = std::make_unique<CBackground>(name, false);
        background->SetKeepSprite(keepSprite);
        background->LoadSprite(picture);
        // The size comes from the loaded picture, so this has to follow LoadSprite.
        background->FitSizeToSprite();
        background->SetScaledPosition(175, 91);
        background->SetZOrder(-10);
        group->AddObject(std::move(background), true);
    }

    // The click only marks the behaviour. The value reaches the request variable when the widget's
    // group executes its behaviours, later in the same frame.
    void Request(CInterfaceObject *widget, int value) const {
        widget->AddBehavior(std::make_unique<CSetIntBehavior>(kEventClicked, request, value));
    }
    // The true asks for a random pitch, so repeated clicks do not sound exactly alike.
    static void Sound(CInterfaceObject *widget, const char *sound) {
        widget->AddBehavior(std::make_unique<CPlaySoundBehavior>(kEventClicked, sound, true));
    }
    // The widget is passed in as well as owning the behaviour, because the behaviour also takes
    // the highlight off it.
    static void ShowGroup(CInterfaceObject *widget, CObjectGroup *group) {
        widget->AddBehavior(std::make_unique<CShowGroupBehavior>(kEventClicked, group, widget));
    }
    static void HideGroup(CInterfaceObject *widget, CObjectGroup *group) {
        widget->AddBehavior(std::make_unique<CHideGroupBehavior>(kEventClicked, group, widget));
    }

    // All four states get the same black, so only the button's picture shows its state, not the
    // caption.
    static void CaptionColours(CCaptionedButton &button) {
        button.SetNormalCaptionColor(kBlack);
        button.SetHighlightedCaptionColor(kBlack);
        button.SetPressedCaptionColor(kBlack);
        button.SetDisabledCaptionColor(kBlack);
    }

    // A big button of the main page with its caption drawn over it.
    CCaptionedButton *BigButton(CObjectGroup *group, const char *name, const char *captionName, int y,
                                const char *stringId) const {
        auto button = std::make_unique<CCaptionedButton>(name);
        button->SetScaledPosition(290, y);
        button->SetSize(256, 32);
        // The clickable area matches the caption's 27 units of height and 218 of width, not the
        // 256 by 32 of the button, so the right and bottom margins do not react.
        button->SetScaledHitArea(0, 0, 218, 27);
        button->SetSprite("Menu_InGame_Bouton", false);
        button->SetRollOverSprite("Menu_InGame_Bouton_Roll", false);
        button->SetPressedSprite("Menu_InGame_Bouton_On", false);
        button->SetCaptionOffset(3, 3);
        CaptionColours(*button);
        CCaptionedButton *raw = button.get();
        group->AddObject(std::move(button), true);
        // Converted to std::string because == on two const char pointers would compare addresses,
        // not letters. BackToGame gets a width of 217, the other captions 218.
        const int width = std::string(captionName) == "BackToGame" ? 217 : 218;
        // The button refers to its caption by plain pointer. Both go into the same group, so
        // neither should be taken out of it alone.
        raw->SetCaption(Text(group, captionName, 290, y, width, 27, 20, true, stringId));
        return raw;
    }

    // The small back button of a page, with its caption.
    CCaptionedButton *BackButton(CObjectGroup *group, const char *name, const char *captionName,
                                 int offset) const {
        // The caption enters the group before its button, the reverse of BigButton. It is also the
        // one kind of text given its own z order, 10 in place of 0.
        CTextStatic *caption = Text(group, captionName, 204, 461, 106, 27, 20, true, "Menu_Back", 10);
        auto button = std::make_unique<CCaptionedButton>(name);
        button->SetScaledPosition(204, 461);
        button->SetSize(128, 32);
        button->SetSprite("Menu_InGame_BoutPetit", false);
        button->SetRollOverSprite("Menu_InGame_BoutPetit_Roll", false);
        button->SetPressedSprite("Menu_InGame_BoutPetit_On", false);
        // One number serves both directions: the load and save pages pass 3, the options page 2.
        button->SetCaptionOffset(offset, offset);
        button->SetHitArea(0, 0, 108, 26);
        CaptionColours(*button);
        button->SetCaption(caption);
        CCaptionedButton *raw = button.get();
        group->AddObject(std::move(button), true);
        return raw;
    }

    void Title(CObjectGroup *group, const char *name, const char *stringId) const {
        CTextStatic *title = Text(group, name, 338, 462, 219, 26, 25, true, stringId);
        title->SetColor(kWhite);
    }

    // The arrows of a slot page; the next arrow's pictures are named the
    // other way round.
    void Arrow(CObjectGroup *group, const char *name, bool next, int value) const {
        // Two arrows make a pair on a slot page, the previous one at height 212 and the next one
        // at 315. They differ in place, wheel direction, pictures and the request they send.
        auto arrow = std::make_unique<CBaseButton>(name);
        arrow->SetScaledPosition(583, next ? 315 : 212);
        arrow->SetSize(32, 32);
        arrow->SetScaledHitArea(0, 0, 25, 25);
        if (next) {
            // The wheel direction goes with the arrow, down for the next games and up for the
            // previous ones, so the two must be swapped together if at all.
            arrow->SetWheelDownTrigger();
            arrow->SetSprite("Menu_InGame_BigDown_On", false);
            arrow->SetRollOverSprite("Menu_InGame_BigDown_Roll", false);
            arrow->SetPressedSprite("Menu_InGame_BigDown", false);
        } else {
            arrow->SetWheelUpTrigger();
            arrow->SetSprite("Menu_InGame_BigUp", false);
            arrow->SetRollOverSprite("Menu_InGame_BigUp_Roll", false);
            arrow->SetPressedSprite("Menu_InGame_BigUp_On", false);
        }
        Request(arrow.get(), value);
        Sound(arrow.get(), "b_Menu_ButtonSmall");
        group->AddObject(std::move(arrow), true);
    }

    // The copy is both the slider's starting value and the place its changes go. It must hold the
    // current setting before the slider is made and must outlive it.
    CSliderObject *Slider(CObjectGroup *group, const char *name, int y, int *copy, bool mouseControl) const {
        auto slider = std::make_unique<CSliderObject>(name);
        slider->SetSprite("Menu_InGame_BoutSlider", false);
        slider->SetRollOverSprite("Menu_InGame_BoutSlider_Roll", false);
        slider->SetPressedSprite("Menu_InGame_BoutSlider_On", false);
        slider->SetSize(32, 32);
        slider->SetScaledPosition(397, y);
        // The knob's position and the track's start are the same 397. The track is 131 units long
        // and carries the eleven values from 0 to 10.
        slider->SetTrackRange(397, 528);
        slider->SetRange(0, 10);
        slider->SetValue(*copy);
        // The virtual cursor of keyboard control must reach the knob anywhere
        // along the track.
        if (mouseControl)
            slider->SetScaledHitArea(0, 0, 17, 17);
        else
            slider->SetScaledHitArea(-100, 0, 200, 17);
        // The source points into the slider itself. Moving the unique_ptr into the group does not
        // move the slider, so the pointer stays good, and the slider owns the behaviour that uses
        // it.
        slider->AddBehavior(
            std::make_unique<CCopyIntBehavior>(kEventValueChanged, copy, slider->GetValuePtr()));
        CSliderObject *raw = slider.get();
        group->AddObject(std::move(slider), true);
        return raw;
    }

    // Left and right send the same request. The subtitles setting is shown only as yes or no, so
    // either button can mean the other value and the direction need not be known.
    CBaseButton *SideButton(CObjectGroup *group, const char *name, int x, const char *picture) const {
        auto button = std::make_unique<CBaseButton>(name);
        button->SetPosition(x, 188);
        button->SetSize(32, 32);
        button->SetHitArea(0, 0, 16, 16);
        const std::string base = picture;
        // The roll-over and pressed pictures are found by suffix, so a new picture name needs its
        // _Roll and _On versions too.
        button->SetSprite(base, false);
        button->SetRollOverSprite(base + "_Roll", false);
        button->SetPressedSprite(base + "_On", false);
        Request(button.get(), kMenuRequestSubtitles);
        Sound(button.get(), "b_Menu_ButtonSmall");
        CBaseButton *raw = button.get();
        group->AddObject(std::move(button), true);
        return raw;
    }

    void PopUp(CObjectGroup *group, int kind, const char *prefix, const char *message, int yes,
               int no) const {
        // Mind the argument order: the yes value comes before the no value, but the Menu_Non text
        // before the Menu_Oui text. A pop-up without buttons gets a null request variable, as
        // nothing in it can be clicked to write one.
        CreatePopUpWindow(group, font, kind, g_ArrayManager.GetGameString(message), prefix,
                          kind == kPopupNoButton ? nullptr : request, yes, no,
                          g_ArrayManager.GetGameString("Menu_Non"), g_ArrayManager.GetGameString("Menu_Oui"),
                          g_ArrayManager.GetGameString("Menu_Ok"), false);
    }
};

// Ownership goes back to the caller while keep receives a plain pointer to the same group. Build
// can thus fill the groups through its members and hand over the owners at the end.
std::unique_ptr<CObjectGroup> MakeGroup(const char *name, int layer, CObjectGroup *&keep) {
    auto group = std::make_unique<CObjectGroup>(name, layer);
    // The menu's groups are exempt from pausing, so they can go on working while the game is
    // paused.
    group->SetPausable(false);
    keep = group.get();
    return group;
}

} // namespace

// Works in three steps: make the empty groups, fill them through the member pointers, then give
// them to the interface manager. The copies of the subtitle, sound and music settings must be up
// to date before the call, since the options page takes its first values from them.
void CInGameMenuManager::Build() {
    // Comes before any group is made, so that the reset cannot touch the new ones.
    OnCKReset();
    // The widgets keep the address of m_Request, so this manager has to outlive them.
    const ScreenBuilder build{GetDefaultFont(), &m_Request};

    // The load and save pages lie in layer 0 and the thumbnails in layer 1, in a group of their
    // own that both pages share. Confirmations, notices and errors use the modal layer, which the
    // show and hide behaviours treat specially.
    auto main = MakeGroup("InGameMenuMainGroup", 1, m_MainGroup);
    auto loadPage = MakeGroup("InGameLoadGameGroup", 0, m_LoadPage);
    auto loadConfirmation = MakeGroup("InGameLoadGameYesNoGroup", kModalLayer, m_LoadConfirmation);
    auto loadingNotice = MakeGroup("InGameLoadingGameGroup", kModalLayer, m_LoadingNotice);
    auto loadError = MakeGroup("InGameLoadGameErrorGroup", kModalLayer, m_LoadError);
    auto savePage = MakeGroup("InGameSaveGameGroup", 0, m_SavePage);
    auto saveConfirmation = MakeGroup("InGameSaveGameYesNoGroup", kModalLayer, m_SaveConfirmation);
    auto saveError = MakeGroup("InGameSaveGameErrorGroup", kModalLayer, m_SaveError);
    auto thumbnails = MakeGroup("InGameScreenShotGroup", 1, m_Thumbnails);
    auto options = MakeGroup("InGameOptionsGroup", 1, m_OptionsPage);
    auto quitConfirmation = MakeGroup("InGameQuitGameYesNoGroup", kModalLayer, m_QuitConfirmation);

    // Main page.
    build.Background(m_MainGroup, "MenuBkg", "Menu_InGame_Principal_Fond", false);
    // The buttons are not made in screen order. From top to bottom they are BackToGame at 195,
    // LoadGame at 250, SaveGame at 306, Options at 361 and QuitGame at 418.
    CCaptionedButton *load = build.BigButton(m_MainGroup, "LoadGameButton", "LoadGame", 250, "Menu_LoadGame");
    // Load and save only send a request; no behaviour here opens their page. Showing the page and
    // the thumbnails is left to whoever reads m_Request.
    build.Request(load, kMenuRequestLoadPage);
    ScreenBuilder::Sound(load, "b_Menu_ButtonMedium");
    CCaptionedButton *save = build.BigButton(m_MainGroup, "SaveGameButton", "SaveGame", 306, "Menu_SaveGame");
    build.Request(save, kMenuRequestSavePage);
    ScreenBuilder::Sound(save, "b_Menu_ButtonMedium");
    CCaptionedButton *back =
        build.BigButton(m_MainGroup, "BackToGameButton", "BackToGame", 195, "Menu_BackToGame");
    build.Request(back, kMenuRequestClose);
    ScreenBuilder::Sound(back, "b_Menu_ButtonMedium");
    CCaptionedButton *optionsButton =
        build.BigButton(m_MainGroup, "OptionsButton", "Options", 361, "Menu_Options");
    // Unlike load and save, this button switches the pages by itself and sends its request
    // besides.
    ScreenBuilder::ShowGroup(optionsButton, m_OptionsPage);
    ScreenBuilder::HideGroup(optionsButton, m_MainGroup);
    ScreenBuilder::Sound(optionsButton, "b_Menu_ButtonMedium");
    build.Request(optionsButton, kMenuRequestOptions);
    CCaptionedButton *quit = build.BigButton(m_MainGroup, "QuitGameButton", "QuitGame", 418, "Menu_MainMenu");
    // The main page is not hidden and no request is sent yet. The quit request comes from the yes
    // button of the confirmation.
    ScreenBuilder::ShowGroup(quit, m_QuitConfirmation);
    ScreenBuilder::Sound(quit, "b_Menu_ButtonMedium");

    // Load and save pages share their background picture.
    build.Background(m_LoadPage, "LoadBkg", "Menu_InGame_Load-Save-Cin_Fond", false);
    build.Arrow(m_LoadPage, "LoadGamePrevGame", false, kMenuRequestLoadPrevious);
    build.Arrow(m_LoadPage, "LoadGameNextGame", true, kMenuRequestLoadNext);
    CCaptionedButton *loadCancel = build.BackButton(m_LoadPage, "LoadGameCancelButton", "LoadGameCancel", 3);
    build.Request(loadCancel, kMenuRequestLoadCancel);
    // The thumbnails are a separate group, so the page and the slots must both be hidden; leaving
    // one out would keep it on the main page.
    ScreenBuilder::HideGroup(loadCancel, m_LoadPage);
    ScreenBuilder::HideGroup(loadCancel, m_Thumbnails);
    ScreenBuilder::ShowGroup(loadCancel, m_MainGroup);
    ScreenBuilder::Sound(loadCancel, "b_Menu_ButtonMedium");
    build.Title(m_LoadPage, "LoadText", "Menu_LoadTxt");

    // This background alone asks to keep its sprite; the other three pass false.
    build.Background(m_SavePage, "SaveBkg", "Menu_InGame_Load-Save-Cin_Fond", true);
    build.Arrow(m_SavePage, "SaveGamePrevGame", false, kMenuRequestSavePrevious);
    build.Arrow(m_SavePage, "SaveGameNextGame", true, kMenuRequestSaveNext);
    CCaptionedButton *saveCancel = build.BackButton(m_SavePage, "SaveGameCancelButton", "SaveGameCancel", 3);
    // A cancel request of its own tells the reader of m_Request which of the two pages was left.
    build.Request(saveCancel, kMenuRequestSaveCancel);
    ScreenBuilder::HideGroup(saveCancel, m_SavePage);
    ScreenBuilder::HideGroup(saveCancel, m_Thumbnails);
    ScreenBuilder::ShowGroup(saveCancel, m_MainGroup);
    ScreenBuilder::Sound(saveCancel, "b_Menu_ButtonMedium");
    build.Title(m_SavePage, "SaveText", "Menu_SaveTxt");

    // The four thumbnail slots, two by two.
    for (int slot = 0; slot < kMenuSlotCount; ++slot) {
        // Slots run left to right, then down. Slot 3 gives column 1 and row 1, so its picture is
        // at 210 + 194 = 404 and 121 + 174 = 295, and its info line at height 239 + 174 = 413.
        const int column = slot % 2, row = slot / 2;
        char name[32];
        std::snprintf(name, sizeof name, "GameScreenShot%d", slot);
        auto shot = std::make_unique<CBaseButton>(name);
        // Each slot starts with this picture and an empty info line; nothing about a saved game is
        // filled in here.
        shot->SetSprite("Menu_InGame_NoGame", false);
        shot->SetScaledPosition(210 + 194 * column, 121 + 174 * row);
        shot->SetScaledSize(150, 113);
        shot->SetLinearFiltering(true);
        // One click sets both the slot number and the request. Both behaviours belong to the same
        // widget, so whoever reads the request after the group has executed finds the matching
        // slot.
        shot->AddBehavior(std::make_unique<CSetIntBehavior>(kEventClicked, &m_SelectedSlot, slot));
        build.Request(shot.get(), kMenuRequestSlot);
        ScreenBuilder::Sound(shot.get(), "b_Menu_Snapshot");
        m_Thumbnails->AddObject(std::move(shot), true);
        std::snprintf(name, sizeof name, "GameInfo%d", slot);
        CTextStatic *info =
            build.Text(m_Thumbnails, name, 210 + 194 * column, 239 + 174 * row, 150, 25, 17, false, nullptr);
        info->SetColor(kWhite);
    }

    build.PopUp(m_LoadConfirmation, kPopupYesNo, "LoadGame", "Menu_LoadPop", kMenuRequestLoadYes,
                kMenuRequestLoadNo);
    // The request variable is null for this kind, so the two -1 values are never written through
    // it.
    build.PopUp(m_LoadingNotice, kPopupNoButton, "Loading", "Menu_Loading", -1, -1);
    build.PopUp(m_LoadError, kPopupSingle, "LoadingError", "Menu_LoadErr", kMenuRequestLoadErrorOk, -1);
    build.PopUp(m_SaveConfirmation, kPopupYesNo, "SaveGame", "Menu_SavePop", kMenuRequestSaveYes,
                kMenuRequestSaveNo);
    build.PopUp(m_SaveError, kPopupSingle, "SaveError", "Menu_SaveErr", kMenuRequestSaveErrorOk, -1);
    // Only yes has a request of its own; no is given -1, like the missing second button of the
    // error pop-ups.
    build.PopUp(m_QuitConfirmation, kPopupYesNo, "Quit", "Menu_MainPop", kMenuRequestQuitYes, -1);

    // Options page.
    build.Background(m_OptionsPage, "OptionBkg", "Menu_InGame_Options_Fond", false);
    build.Text(m_OptionsPage, "SubTitles", 213, 180, 234, 32, 17, true, "Menu_Subtitle");
    build.SideButton(m_OptionsPage, "SubTitleLeft", 463, "Menu_InGame_BoutGauche");
    build.SideButton(m_OptionsPage, "SubTitleRight", 530, "Menu_InGame_BoutDroit");
    auto subtitles = std::make_unique<CTextButton>("SubTitleText");
    subtitles->SetFont(build.font);
    subtitles->SetScaledPosition(480, 188);
    subtitles->SetScaledSize(55, 17);
    subtitles->SetLineHeight(17);
    subtitles->SetHorizontalAlignment(kAlignCentre);
    subtitles->SetNormalColor(kWhite);
    // Disabled because it only displays the setting; the buttons on its left and right change it.
    subtitles->Disable();
    // Chosen once, while building. A later change of m_SubtitlesCopy does not reach this text by
    // itself, and no pointer to the widget is kept here.
    subtitles->SetText(g_ArrayManager.GetGameString(m_SubtitlesCopy != 0 ? "Menu_Oui" : "Menu_Non"));
    m_OptionsPage->AddObject(std::move(subtitles), true);
    // Read once for both sliders, so their hit areas keep this mode until the screens are built
    // again.
    const bool mouseControl = GetPlayerControl().IsMouseControl();
    build.Text(m_OptionsPage, "SoundVolume", 213, 272, 168, 32, 17, true, "Menu_Son");
    // Both sliders write to the copies only; applying the values to the sound is not done by these
    // widgets.
    build.Slider(m_OptionsPage, "SoundSlider", 279, &m_SoundCopy, mouseControl);
    build.Text(m_OptionsPage, "MusicVolume", 213, 369, 168, 32, 17, true, "Menu_Music");
    build.Slider(m_OptionsPage, "MusicSlider", 376, &m_MusicCopy, mouseControl);
    build.Title(m_OptionsPage, "OptionsText", "Menu_Options");
    CCaptionedButton *optionsBack = build.BackButton(m_OptionsPage, "OptionBackButton", "OptionBack", 2);
    ScreenBuilder::Sound(optionsBack, "b_Menu_ButtonMedium");
    // Only a request, with no show or hide behaviour, so the return to the main page depends on
    // whoever handles it.
    build.Request(optionsBack, kMenuRequestOptionsBack);

    // The list holds addresses because the elements of an initializer list are const and a
    // unique_ptr could not be moved out of them. All eleven groups must be named: one left out
    // would be destroyed on return and its member pointer would dangle.
    for (std::unique_ptr<CObjectGroup> *group :
         {&main, &thumbnails, &loadPage, &loadConfirmation, &loadingNotice, &loadError, &savePage,
          &saveConfirmation, &saveError, &options, &quitConfirmation})
        g_InterfaceManager.AddGroup(std::move(*group), false);
}
