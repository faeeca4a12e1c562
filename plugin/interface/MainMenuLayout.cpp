// The widgets of the title screen and of its three panels.

#include "plugin/core/ScreenServices.h"
#include "plugin/interface/Background.h"
#include "plugin/interface/BinkObject.h"
#include "plugin/interface/CaptionedButton.h"
#include "plugin/interface/InterfaceBehaviors.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/MainMenuManager.h"
#include "plugin/interface/PopUpWindow.h"
#include "plugin/interface/SliderObject.h"
#include "plugin/interface/TextButton.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/media/MorvaneSound.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/media/SoundBackend.h"
#include "plugin/tables/ArrayManager.h"

#include "shared/GameOptions.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kGrey = 0xFF707070u;

struct ButtonArt {
    const char *normal;
    const char *rollOver;
    const char *pressed;
};

constexpr ButtonArt kMainButtonArt{"Menu_Principal_Bouton", "Menu_Principal_Bouton_Roll",
                                   "Menu_Principal_Bouton_On"};
constexpr ButtonArt kSmallButtonArt{"Menu_InGame_BoutPetit", "Menu_InGame_BoutPetit_Roll",
                                    "Menu_InGame_BoutPetit_On"};
constexpr ButtonArt kLeftArrowArt{"Menu_InGame_BoutGauche", "Menu_InGame_BoutGauche_Roll",
                                  "Menu_InGame_BoutGauche_On"};
constexpr ButtonArt kRightArrowArt{"Menu_InGame_BoutDroit", "Menu_InGame_BoutDroit_Roll",
                                   "Menu_InGame_BoutDroit_On"};
constexpr ButtonArt kSliderArt{"Menu_InGame_BoutSlider", "Menu_InGame_BoutSlider_Roll",
                               "Menu_InGame_BoutSlider_On"};

// The engine's sound step, run between the heavier parts of the build as the
// loading callback does during scene loads.
void StepSounds() {
    if (CSoundBackend *backend = GetSoundBackend())
        backend->ProcessStep();
}

// A text fetched here is fixed at that moment: the widget receives the finished string, not the
// id, so a later change to the string table does not reach it.
std::string GameString(const char *id) {
    return g_ArrayManager.GetGameString(id);
}

template <class Widget> Widget *Add(CObjectGroup &group, std::unique_ptr<Widget> widget) {
    // The plain pointer is taken before the move empties the unique_ptr. The group owns the widget
    // from then on, so the returned pointer serves for further set-up and stays good only while
    // the widget lives.
    Widget *raw = widget.get();
    group.AddObject(std::move(widget), true);
    return raw;
}

// Positions and sizes are given in an 800 by 600 layout, the size AddBackground uses to fill the
// screen. Text is centred horizontally in its box; passing false as the last argument leaves the
// vertical alignment at the widget's own default, as the info lines under the list slots do.
CTextStatic *AddText(CObjectGroup &group, const std::string &name, int x, int y, int width, int height,
                     int lineHeight, const std::string &text, bool centredVertically = true) {
    auto widget = std::make_unique<CTextStatic>(name);
    widget->SetScaledPosition(x, y);
    widget->SetScaledSize(width, height);
    widget->SetFont(GetScreenServices().GetDefaultFont());
    widget->SetLineHeight(static_cast<std::uint32_t>(lineHeight));
    widget->SetHorizontalAlignment(kAlignCentre);
    if (centredVertically)
        widget->SetVerticalAlignment(kAlignCentre);
    widget->SetText(text);
    return Add(group, std::move(widget));
}

// A template because it serves plain buttons, captioned buttons and sliders alike: a type with the
// three sprite setters will do.
template <class Button> void SetArt(Button &button, const ButtonArt &art) {
    button.SetSprite(art.normal, false);
    button.SetRollOverSprite(art.rollOver, false);
    button.SetPressedSprite(art.pressed, false);
}

void SetCaptionColors(CCaptionedButton &button, std::uint32_t color) {
    button.SetNormalCaptionColor(color);
    button.SetHighlightedCaptionColor(color);
    button.SetPressedCaptionColor(color);
    button.SetDisabledCaptionColor(color);
}

CCaptionedButton *AddCaptionedButton(CObjectGroup &group, const std::string &name, int x, int y, int width,
                                     int height, const ButtonArt &art, int captionOffset,
                                     CTextStatic *caption) {
    auto button = std::make_unique<CCaptionedButton>(name);
    button->SetScaledPosition(x, y);
    button->SetScaledSize(width, height);
    SetArt(*button, art);
    button->SetCaptionOffset(captionOffset, captionOffset);
    button->SetCaption(caption);
    return Add(group, std::move(button));
}

// The small Back button of a panel: its caption, then the button.
CCaptionedButton *AddBackButton(CObjectGroup &group, const std::string &name, int x, int y, int captionZ,
                                int captionOffset) {
    // Two widgets come out of one name: the caption keeps it, and the button gets "Button" added,
    // so "LoadGameCancel" is the text and "LoadGameCancelButton" is what can be clicked. A lookup
    // of the button by name needs the longer form.
    CTextStatic *caption = AddText(group, name, x, y, 106, 27, 18, GameString("Menu_Back"));
    caption->SetZOrder(captionZ);
    CCaptionedButton *button =
        AddCaptionedButton(group, name + "Button", x, y, 128, 32, kSmallButtonArt, captionOffset, caption);
    button->SetScaledHitArea(0, 0, 108, 26);
    SetCaptionColors(*button, kBlack);
    return button;
}

// The looped flag fills both switches of SetBink, so a video has either both set, as the robot and
// the gears do, or neither, as those played by the main menu buttons.
CBinkObject *AddVideo(CObjectGroup &group, const std::string &name, int x, int y, const char *file,
                      bool looped, int z) {
    auto video = std::make_unique<CBinkObject>(name);
    video->SetScaledPosition(x, y);
    video->SetZOrder(z);
    video->SetBink(file, looped, looped);
    return Add(group, std::move(video));
}

CBaseButton *AddPictureButton(CObjectGroup &group, const std::string &name, int x, int y, int width,
                              int height, const ButtonArt &art) {
    auto button = std::make_unique<CBaseButton>(name);
    button->SetScaledPosition(x, y);
    button->SetScaledSize(width, height);
    SetArt(*button, art);
    return Add(group, std::move(button));
}

void AddBackground(CObjectGroup &group, const std::string &name, const char *sprite, int x, int y,
                   bool fullScreen) {
    auto background = std::make_unique<CBackground>(name, false);
    // The sprite has to be loaded before FitSizeToSprite, which takes the widget's size from it.
    // Depth -10 is the lowest set in these builders, which puts the background behind videos at
    // -5.
    background->LoadSprite(sprite);
    if (fullScreen)
        background->SetScaledSize(800, 600);
    else
        background->FitSizeToSprite();
    background->SetScaledPosition(x, y);
    background->SetZOrder(-10);
    group.AddObject(std::move(background), true);
}

void AddSound(CInterfaceObject &widget, const char *sound) {
    widget.AddBehavior(std::make_unique<CPlaySoundBehavior>(kEventClicked, sound, true));
}

// The way these buttons ask for something: the click stores a number in a member of the menu
// manager, and the widget does none of the work itself. The behavior is given the raw address, so
// the member must outlive the widget.
void AddSetInt(CInterfaceObject &widget, int *member, int value) {
    widget.AddBehavior(std::make_unique<CSetIntBehavior>(kEventClicked, member, value));
}

// One row of the title menu, from which BuildTitle makes three widgets. The caption, video and
// button fields are widget names, not text to show; the flags steer the order in which click
// behaviors are attached and the colours of the caption.
struct MainEntry {
    const char *caption;
    const char *captionText; // a game string, or the literal text for the trailer
    bool literal;
    int captionX, captionY;
    const char *video;
    int videoX, videoY;
    const char *videoFile;
    const char *button;
    int buttonX, buttonY;
    // Written to m_Phase on a click. These numbers are separate from those written to m_Action: 5
    // here belongs to Load Game, while 5 as an action comes from the next arrow of the load panel.
    int phase;
    bool phaseFirst;   // the phase request comes before the sounds
    bool videoBefore;  // the video starts before the phase request
    bool greyDisabled; // black captions, grey when disabled
    bool blackAlways;  // black captions in every state
};

// The trailer entry sits at the top; New Game and Load Game one row below it.
constexpr std::array<MainEntry, 6> kMainEntries{{
    {"ReplayBink", "Trailer", true, 304, 140, "ReplayBinkButtonBink", 201, 112,
     "PackMenu\\AB_Menu_Principal_Bouton01", "ReplayBinkButton", 302, 140, 0, false, true, true, false},
    {"NewGame", "Menu_NewGame", false, 304, 207, "NewGameButtonBink", 201, 187,
     "PackMenu\\AB_Menu_Principal_Bouton02", "NewGameButton", 302, 207, 3, false, false, false, false},
    {"LoadGame", "Menu_LoadGame", false, 304, 279, "LoadGameButtonBink", 200, 259,
     "PackMenu\\AB_Menu_Principal_Bouton03", "LoadGameButton", 304, 279, 5, false, false, false, false},
    {"Credits", "Menu_Credits", false, 304, 348, "CreditsButtonBink", 198, 326,
     "PackMenu\\AB_Menu_Principal_Bouton04", "CreditsButton", 304, 348, 9, false, false, true, false},
    {"Options", "Menu_Options", false, 304, 418, "OptionsButtonBink", 200, 396,
     "PackMenu\\AB_Menu_Principal_Bouton05", "OptionsButton", 304, 418, 10, true, false, false, true},
    {"QuitGame", "Menu_QuitGame", false, 304, 488, "QuitButtonBink", 199, 469,
     "PackMenu\\AB_Menu_Principal_Bouton06", "QuitGameButton", 302, 488, 19, false, false, false, true},
}};

struct PanelVideo {
    const char *name;
    int x, y;
    const char *file;
};

// The names ending in R are looked up again by the load, replay and options builders for their
// back entries, so a name changed here has to be changed there too.
constexpr std::array<PanelVideo, 6> kPanelVideos{{
    {"LoadGamePanelBink", 218, 112, "PackMenu\\AB_Menu_Principal_Panneau01"},
    {"ReplayPanelBink", 218, 112, "PackMenu\\AB_Menu_Principal_Panneau02"},
    {"OptionsPanelBink", 212, 107, "PackMenu\\AB_Menu_Principal_Panneau03"},
    {"LoadGamePanelBinkR", 218, 112, "PackMenu\\AB_Menu_Principal_Panneau01_Back"},
    {"ReplayPanelBinkR", 218, 112, "PackMenu\\AB_Menu_Principal_Panneau02_Back"},
    {"OptionsPanelBinkR", 212, 107, "PackMenu\\AB_Menu_Principal_Panneau03_Back"},
}};

struct GroupSpec {
    const char *name;
    int layer;
};

} // namespace

// Fills eight groups while they still belong to local unique_ptrs, and hands them to the interface
// manager once the builders are done. The members keep plain pointers, which stay valid because
// moving a unique_ptr does not move the group.
void CMainMenuManager::Build() {
    OnCKReset();
    CopyOptions();
    StepSounds();

    auto bkg = std::make_unique<CObjectGroup>("MainMenuBkgGroup", 0);
    auto menu = std::make_unique<CObjectGroup>("MainMenuGroup", 1);
    auto load = std::make_unique<CObjectGroup>("MainLoadGroup", 1);
    auto loading = std::make_unique<CObjectGroup>("MainLoadingGroup", kModalLayer);
    auto replay = std::make_unique<CObjectGroup>("MainReplayBinkGroup", 1);
    auto options = std::make_unique<CObjectGroup>("MainOptionsGroup", 1);
    auto recap = std::make_unique<CObjectGroup>("MainMvn1RecapGroup", 1);
    auto gears = std::make_unique<CObjectGroup>("MainEngBinkGroup", 2);
    recap->SetPausable(false);
    // The builders below reach the groups through these members, so they have to be set before
    // BuildTitle runs.
    m_BkgGroup = bkg.get();
    m_MenuGroup = menu.get();
    m_LoadGroup = load.get();
    m_LoadingGroup = loading.get();
    m_ReplayGroup = replay.get();
    m_OptionsGroup = options.get();
    m_RecapGroup = recap.get();
    m_EngBinkGroup = gears.get();

    // BuildTitle comes first because the load, replay and options builders look up the R videos
    // that it adds to the menu group.
    BuildTitle();
    BuildLoadPanel();
    CreatePopUpWindow(m_LoadingGroup, GetScreenServices().GetDefaultFont(), kPopupNoButton,
                      GameString("Menu_Loading"), "MainLoading", nullptr, 0, -1, "", "", "", false);
    BuildReplayPanel();
    BuildOptionsPanel();
    // At detail level 0 the gears group stays empty but is still registered, so a later call of
    // AddGears has a group to fill.
    if (g_GameOptions.GetDetailLevel() != 0)
        AddGears();

    g_InterfaceManager.AddGroup(std::move(recap), false);
    g_InterfaceManager.AddGroup(std::move(bkg), false);
    g_InterfaceManager.AddGroup(std::move(menu), false);
    g_InterfaceManager.AddGroup(std::move(load), false);
    g_InterfaceManager.AddGroup(std::move(loading), false);
    g_InterfaceManager.AddGroup(std::move(replay), false);
    g_InterfaceManager.AddGroup(std::move(options), false);
    g_InterfaceManager.AddGroup(std::move(gears), false);
    // The local unique_ptr is empty after the move above, so the group is reached through the
    // member.
    m_RecapGroup->SetEnabled(false);

    StepSounds();
    StartLoopSound();
    if (m_EndCreditsMode)
        ShowCredits();
}

void CMainMenuManager::StartLoopSound() {
    WaveHandle wave = g_SoundManager.LoadSound("b_Menu_Binks_L", false, false);
    if (!wave)
        return;
    auto sound = std::make_unique<CMorvaneSound>();
    sound->Init(wave, {.loop = true});
    m_MenuLoopSound = g_SoundManager.AddSound(std::move(sound));
    if (!m_MenuLoopSound)
        return;
    m_MenuLoopSound->SetOwnerSlot(&m_MenuLoopSound);
    // In end-credits mode the loop is added all the same, at gain 0, so m_MenuLoopSound still
    // points to a sound whose gain can be raised afterwards.
    m_MenuLoopSound->SetGain(m_EndCreditsMode ? 0.0f : 0.1f);
}

// Each gear is added only when its name is not in the group yet, so a repeated call makes no
// duplicates. Without the group nothing happens.
void CMainMenuManager::AddGears() {
    if (!m_EngBinkGroup)
        return;
    if (!m_EngBinkGroup->GetObject("Engrenage1"))
        AddVideo(*m_EngBinkGroup, "Engrenage1", 35, 467, "PackMenu\\AB_Menu_Principal_EngrenageBG", true, -5);
    if (!m_EngBinkGroup->GetObject("Engrenage2"))
        AddVideo(*m_EngBinkGroup, "Engrenage2", 659, 27, "PackMenu\\AB_Menu_Principal_EngrenageHD", true, 30);
}

void CMainMenuManager::BuildTitle() {
    AddBackground(*m_BkgGroup, "MenuBkg", "Menu_Principal_Fond", 0, 0, true);
    AddVideo(*m_BkgGroup, "RobotBink", 47, 120, "PackMenu\\AB_Menu_Principal_ChevalMec", true, -5);

    CTextStatic *recapText =
        AddText(*m_RecapGroup, "Mvn1Recap", 63, 84, 110, 26, 16, GameString("Menu_Recap_Mvn"));
    recapText->SetZOrder(5);
    // The recap button lives in a group of its own, which Build leaves disabled, and the button is
    // disabled as well, so enabling just one of the two is not enough. Depth 4 keeps it just under
    // its caption at 5.
    auto recapButton = std::make_unique<CCaptionedButton>("Mvn1RecapButton");
    recapButton->SetScaledPosition(64, 83);
    recapButton->SetScaledSize(108, 30);
    SetArt(*recapButton, kMainButtonArt);
    recapButton->SetCaptionOffset(2, 2);
    recapButton->SetZOrder(4);
    recapButton->SetCaption(recapText);
    AddSound(*recapButton, "b_Menu_ButtonMedium");
    AddSetInt(*recapButton, &m_Phase, 0);
    recapButton->Disable();
    m_RecapGroup->AddObject(std::move(recapButton), true);

    // Click behaviors are attached in an order that differs by row. Trailer gets its sounds, the
    // video, then phase 0; New Game the sounds, phase 3, then the video; Options phase 10 first,
    // then the sounds and the video.
    for (const MainEntry &entry : kMainEntries) {
        CTextStatic *caption =
            AddText(*m_MenuGroup, entry.caption, entry.captionX, entry.captionY, 260, 27, 20,
                    entry.literal ? std::string(entry.captionText) : GameString(entry.captionText));
        caption->SetZOrder(5);
        CBinkObject *video =
            AddVideo(*m_MenuGroup, entry.video, entry.videoX, entry.videoY, entry.videoFile, false, -5);
        CCaptionedButton *button = AddCaptionedButton(*m_MenuGroup, entry.button, entry.buttonX,
                                                      entry.buttonY, 260, 32, kMainButtonArt, 3, caption);
        // greyDisabled is tested first, so it wins if a row sets both flags. New Game and Load
        // Game set neither and keep the widget's default colours.
        if (entry.greyDisabled) {
            button->SetNormalCaptionColor(kBlack);
            button->SetHighlightedCaptionColor(kBlack);
            button->SetPressedCaptionColor(kBlack);
            button->SetDisabledCaptionColor(kGrey);
        } else if (entry.blackAlways) {
            SetCaptionColors(*button, kBlack);
        }
        if (entry.phaseFirst)
            AddSetInt(*button, &m_Phase, entry.phase);
        AddSound(*button, "b_Menu_ButtonLarge");
        AddSound(*button, "b_Menu_ButtonMedium");
        if (entry.videoBefore)
            button->AddBehavior(std::make_unique<CPlayBinkBehavior>(kEventClicked, video));
        if (!entry.phaseFirst)
            AddSetInt(*button, &m_Phase, entry.phase);
        if (!entry.videoBefore)
            button->AddBehavior(std::make_unique<CPlayBinkBehavior>(kEventClicked, video));
        // Adds a sound step after the third, fourth and sixth rows. The test goes by phase number,
        // so giving a row another phase can also add or drop its step.
        if (entry.phase == 5 || entry.phase == 9 || entry.phase == 19)
            StepSounds();
    }
    for (const PanelVideo &panel : kPanelVideos)
        AddVideo(*m_MenuGroup, panel.name, panel.x, panel.y, panel.file, false, 20);
}

namespace {

// The four slots, the arrows, Back and the title of a list panel.
struct ListPanelNames {
    // slot and info are printf patterns with one %d, filled with 0 to 3. The buffer in
    // BuildListPanel has 32 bytes, so a finished name beyond 31 characters would be cut.
    const char *slot;
    const char *info;
    const char *prev;
    const char *next;
    const char *back;
    const char *title;
    const char *titleText;
    int titleY;
    int prevAction;
    int nextAction;
};

// Shared by the load and replay panels, which differ in names, title height and the numbers their
// widgets write. Each panel passes its own slotMember, while action, phase and backPressed point
// to the same manager members for both.
void BuildListPanel(CObjectGroup &group, const ListPanelNames &names, int *slotMember, int *action,
                    int *phase, int *backPressed, int slotAction) {
    char name[32];
    for (int i = 0; i < 4; ++i) {
        // Slots run left to right, then down. Slot 3 has col 1 and row 1, which puts its picture
        // at 448, 339 and its info line at 448, 460.
        const int col = i % 2;
        const int row = i / 2;
        std::snprintf(name, sizeof name, names.slot, i);
        auto slot = std::make_unique<CBaseButton>(name);
        slot->SetScaledPosition(254 + 194 * col, 164 + 175 * row);
        slot->SetScaledSize(150, 113);
        slot->SetLinearFiltering(true);
        slot->SetSprite("Menu_InGame_NoGame", false);
        // The index is attached ahead of the action so that, with behaviors run in that order, the
        // chosen slot is already stored when the action number appears.
        AddSetInt(*slot, slotMember, i);
        AddSetInt(*slot, action, slotAction);
        AddSound(*slot, "b_Menu_Snapshot");
        group.AddObject(std::move(slot), true);

        std::snprintf(name, sizeof name, names.info, i);
        CTextStatic *info = AddText(group, name, 254 + 194 * col, 283 + 177 * row, 150, 25, 17, "", false);
        info->SetColor(kWhite);
    }

    CBaseButton *prev =
        AddPictureButton(group, names.prev, 633, 257, 32, 32,
                         {"Menu_InGame_BigUp", "Menu_InGame_BigUp_Roll", "Menu_InGame_BigUp_On"});
    prev->SetScaledHitArea(0, 0, 25, 25);
    // The wheel stands in for a click: up works the previous arrow here and down the next arrow
    // below, so both ways of scrolling end in the same action numbers.
    prev->SetWheelUpTrigger();
    AddSetInt(*prev, action, names.prevAction);
    AddSound(*prev, "b_Menu_ButtonSmall");
    CBaseButton *next =
        AddPictureButton(group, names.next, 633, 358, 32, 32,
                         {"Menu_InGame_BigDown_On", "Menu_InGame_BigDown_Roll", "Menu_InGame_BigDown"});
    next->SetScaledHitArea(0, 0, 25, 25);
    next->SetWheelDownTrigger();
    AddSetInt(*next, action, names.nextAction);
    AddSound(*next, "b_Menu_ButtonSmall");

    CCaptionedButton *back = AddBackButton(group, names.back, 249, 510, 0, 3);
    // Back only leaves a request: 12 in the phase member and 1 in the flag. The panel itself is
    // not closed here.
    AddSetInt(*back, phase, 12);
    AddSetInt(*back, backPressed, 1);
    AddSound(*back, "b_Menu_ButtonMedium");

    CTextStatic *title =
        AddText(group, names.title, 384, names.titleY, 219, 26, 20, GameString(names.titleText));
    title->SetColor(kWhite);
}

} // namespace

void CMainMenuManager::BuildLoadPanel() {
    AddBackground(*m_LoadGroup, "MainLoadBkg", "Menu_Principal_Chargement_Fond", 218, 112, false);
    BuildListPanel(*m_LoadGroup,
                   {"GameScreenShot%d", "GameInfo%d", "LoadGamePrevGame", "LoadGameNextGame",
                    "LoadGameCancel", "LoadText", "Menu_LoadTxt", 508, 6, 5},
                   &m_LoadSlot, &m_Action, &m_Phase, &m_BackPressed, 7);
    StepSounds();
    // Ties this panel to its R video and a closing sound. The cast gives null if the widget found
    // is not a video.
    m_BackEntries[kLoadEntry] = {13, dynamic_cast<CBinkObject *>(MenuWidget("LoadGamePanelBinkR")),
                                 "b_Menu_CloseSubMenu"};
}

void CMainMenuManager::BuildReplayPanel() {
    AddBackground(*m_ReplayGroup, "MainBinkBkg", "Menu_Principal_Cinematiques_Fond", 218, 112, false);
    StepSounds();
    // The arrows and slots write 10, 9 and 11, apart from the load panel's 6, 5 and 7, because
    // both panels share m_Action. Only the chosen slot has a member of its own, m_ReplaySlot.
    BuildListPanel(*m_ReplayGroup,
                   {"BinkScreenShot%d", "BinkInfo%d", "BinkPrevGame", "BinkNextGame", "BinkCancel",
                    "BinkText", "Menu_Cin", 510, 10, 9},
                   &m_ReplaySlot, &m_Action, &m_Phase, &m_BackPressed, 11);
    m_BackEntries[kReplayEntry] = {14, dynamic_cast<CBinkObject *>(MenuWidget("ReplayPanelBinkR")),
                                   "b_Menu_CloseSubMenu"};
}

namespace {

CTextStatic *AddOptionLabel(CObjectGroup &group, const char *name, const char *text, int x, int y, int width,
                            int height) {
    return AddText(group, name, x, y, width, height, 17, GameString(text));
}

// The picture is 32 by 32 but only its upper left 16 by 16 takes clicks. A left arrow at 510 thus
// reacts up to 526, about where the value field beside it begins.
CBaseButton *AddArrow(CObjectGroup &group, const char *name, int x, int y, const ButtonArt &art, int *action,
                      int value) {
    CBaseButton *arrow = AddPictureButton(group, name, x, y, 32, 32, art);
    arrow->SetScaledHitArea(0, 0, 16, 16);
    AddSetInt(*arrow, action, value);
    AddSound(*arrow, "b_Menu_ButtonSmall");
    return arrow;
}

void AddValueField(CObjectGroup &group, const char *name, int x, int y, const std::string &text) {
    auto field = std::make_unique<CTextButton>(name);
    field->SetScaledPosition(x, y);
    field->SetScaledSize(55, 17);
    field->SetFont(GetScreenServices().GetDefaultFont());
    field->SetLineHeight(17);
    field->SetHorizontalAlignment(kAlignCentre);
    field->SetNormalColor(kWhite);
    field->SetText(text);
    // Shows a value and takes no clicks.
    field->Disable();
    group.AddObject(std::move(field), true);
}

// The height is fixed at 332, so only x is passed. The tooltip widget and its text are fetched now
// and handed to the behavior, so the interface manager's tooltip has to exist before the panel is
// built.
CBaseButton *AddControlButton(CObjectGroup &group, const char *name, int x, const ButtonArt &art, int *action,
                              int value, const char *toolTip) {
    CBaseButton *button = AddPictureButton(group, name, x, 332, 64, 32, art);
    button->SetScaledHitArea(0, 0, 34, 28);
    AddSetInt(*button, action, value);
    AddSound(*button, "b_Menu_ButtonSmall");
    button->AddBehavior(std::make_unique<CSetTextBehavior>(kEventHighlighted, g_InterfaceManager.GetToolTip(),
                                                           GameString(toolTip)));
    return button;
}

void AddVolumeSlider(CObjectGroup &group, const char *name, int y, int value, int *edited) {
    auto slider = std::make_unique<CSliderObject>(name);
    SetArt(*slider, kSliderArt);
    slider->SetScaledSize(32, 32);
    slider->SetScaledPosition(443, y);
    // SetTrackRange is given coordinates already converted by ScaleVirtualX, while the scaled
    // setters above take layout units. The track is 134 units long for ten steps, or 13.4 a step.
    slider->SetTrackRange(ScaleVirtualX(443), ScaleVirtualX(577));
    slider->SetRange(0, 10);
    // The start value is set before the copy behavior is attached, so it is not written to edited;
    // only later changes are. The pointer copied from leads into the slider that also owns the
    // behavior, so neither outlives the other.
    slider->SetValue(value);
    slider->AddBehavior(
        std::make_unique<CCopyIntBehavior>(kEventValueChanged, edited, slider->GetValuePtr()));
    group.AddObject(std::move(slider), true);
}

} // namespace

void CMainMenuManager::BuildOptionsPanel() {
    CObjectGroup &group = *m_OptionsGroup;
    AddOptionLabel(group, "SubTitles", "Menu_Subtitle", 259, 181, 234, 35);
    // Subtitles are shown as just yes or no, so one action number, 14, serves both arrows.
    AddArrow(group, "SubTitleLeft", 510, 190, kLeftArrowArt, &m_Action, 14);
    AddValueField(group, "SubTitleText", 524, 190,
                  GameString(g_GameOptions.GetSubtitles() != 0 ? "Menu_Oui" : "Menu_Non"));
    AddArrow(group, "SubTitleRight", 577, 190, kRightArrowArt, &m_Action, 14);
    StepSounds();

    AddOptionLabel(group, "DetailLevel", "Menu_Detail", 259, 251, 234, 35);
    // Here the direction matters, so left and right write different numbers, 17 and 18;
    // anti-aliasing below does the same with 15 and 16.
    AddArrow(group, "DetailLevelLeft", 510, 260, kLeftArrowArt, &m_Action, 17);
    AddValueField(group, "DetailLevelText", 526, 259, "");
    AddArrow(group, "DetailLevelRight", 577, 260, kRightArrowArt, &m_Action, 18);

    AddOptionLabel(group, "AntiAlias", "Menu_FSAA", 259, 290, 234, 35);
    AddArrow(group, "AntiAliasLeft", 510, 298, kLeftArrowArt, &m_Action, 15);
    AddValueField(group, "AntiAliasText", 526, 298, GameString("Menu_Off"));
    AddArrow(group, "AntiAliasRight", 578, 298, kRightArrowArt, &m_Action, 16);

    AddOptionLabel(group, "ControlerType", "Menu_OptionClavier", 259, 327, 234, 35);
    // Both control buttons are kept in members, unlike the arrows, so the manager can reach them
    // later without a lookup by name.
    m_MouseButton = AddControlButton(group, "ControlerMouse", 506,
                                     {"Menu_InGame_Mouse", "Menu_InGame_Mouse_Roll", "Menu_InGame_Mouse_On"},
                                     &m_Action, 19, "TT_Menu_Souris");
    m_KeyboardButton =
        AddControlButton(group, "ControlerKeyboard", 559,
                         {"Menu_InGame_Keyboard", "Menu_InGame_Keyboard_Roll", "Menu_InGame_Keyboard_On"},
                         &m_Action, 20, "TT_Menu_Clavier");

    AddOptionLabel(group, "SoundVolume", "Menu_Son", 214, 394, 265, 28);
    // The sliders write to the m_Edit members, not to g_GameOptions, so moving one does not by
    // itself change the stored option.
    AddVolumeSlider(group, "SoundSlider", 401, g_GameOptions.GetSoundVolume(), &m_EditSoundVolume);
    AddOptionLabel(group, "MusicVolume", "Menu_Music", 214, 432, 265, 28);
    AddVolumeSlider(group, "MusicSlider", 439, g_GameOptions.GetMusicVolume(), &m_EditMusicVolume);

    // Added after the labels and fields, yet placed behind them by its depth of -10.
    AddBackground(group, "OptionBkg", "Menu_Principal_Options_Fond", 218, 112, false);
    CTextStatic *title = AddText(group, "OptionsText", 384, 510, 219, 26, 20, GameString("Menu_Options"));
    title->SetColor(kWhite);
    CCaptionedButton *back = AddBackButton(group, "OptionBack", 248, 509, 10, 2);
    AddSetInt(*back, &m_BackPressed, 1);
    AddSetInt(*back, &m_Phase, 12);
    AddSound(*back, "b_Menu_ButtonMedium");
    StepSounds();
    m_BackEntries[kOptionsEntry] = {17, dynamic_cast<CBinkObject *>(MenuWidget("OptionsPanelBinkR")),
                                    "b_Menu_CloseSubMenu"};
}
