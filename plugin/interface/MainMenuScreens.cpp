// The options panel, the cinematics replay list, the credits, the quit popup
// and the exit splash of the title screen.

#include "plugin/core/Globals.h"
#include "plugin/core/ScreenServices.h"
#include "plugin/interface/Background.h"
#include "plugin/interface/BinkObject.h"
#include "plugin/interface/CaptionedButton.h"
#include "plugin/interface/FadeManager.h"
#include "plugin/interface/InterfaceBehaviors.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/MainMenuManager.h"
#include "plugin/interface/PopUpWindow.h"
#include "plugin/interface/SliderObject.h"
#include "plugin/interface/StaticObject.h"
#include "plugin/interface/TextButton.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/media/MorvaneSound.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKContext.h"
#include "engine/CKInputManager.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTimeManager.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

std::string GameString(const char *id) {
    return g_ArrayManager.GetGameString(id);
}

// Gives 0 when the context or its time manager is absent, so the credits scroll and the splash
// countdown, which both feed on it, stand still instead of failing.
float LastFrameMs() {
    CKTimeManager *time = g_NemoContext ? g_NemoContext->GetTimeManager() : nullptr;
    return time ? time->GetLastDeltaTime() : 0.0f;
}

void PlayWarningSound() {
    g_SoundManager.PlaySound("b_Menu_Warning", 0.03f, 1.0f);
}

// A null group, an unknown name and an object of another class all end as null, because
// dynamic_cast passes null through. Callers therefore need a single test.
template <class Widget> Widget *Find(CObjectGroup *group, const char *name) {
    return group ? dynamic_cast<Widget *>(group->GetObject(name)) : nullptr;
}

void SetFieldText(CObjectGroup *group, const char *name, const std::string &text) {
    if (auto *field = Find<CTextStatic>(group, name))
        field->SetText(text);
}

// A disabled arrow is also drawn at half alpha, so the player can see that there is no further
// page that way.
void SetArrow(CObjectGroup *group, const char *name, bool enabled) {
    auto *arrow = Find<CBaseButton>(group, name);
    if (!arrow)
        return;
    if (enabled)
        arrow->Enable();
    else
        arrow->Disable();
    arrow->SetAlpha(enabled ? 1.0f : 0.5f);
}

// A popup group found by name, or made (inactive) on first use.
CObjectGroup *PopupGroup(const char *groupName, int type, const char *message, const char *prefix,
                         int *target, int value) {
    // A group made earlier comes back as it was built: the message, target and value of the first
    // call stay, and those passed now are ignored. Popups that differ in any of these need names
    // of their own.
    if (CObjectGroup *found = g_InterfaceManager.GetGroup(groupName))
        return found;
    auto group = std::make_unique<CObjectGroup>(groupName, kModalLayer);
    CreatePopUpWindow(group.get(), GetScreenServices().GetDefaultFont(), type, GameString(message), prefix,
                      target, value, -1, GameString("Menu_Non"), GameString("Menu_Oui"),
                      GameString("Menu_Ok"), false);
    // The raw pointer is taken before the move, which empties the unique_ptr. From then on the
    // interface manager owns the group, and callers merely borrow it. The result is not null on
    // either path, so they use it unchecked.
    CObjectGroup *raw = group.get();
    g_InterfaceManager.AddGroup(std::move(group), false);
    return raw;
}

// A count kept in a game string: a decimal number, empty when there is none.
// The line ids have three digits, so no count goes beyond 1000.
constexpr int kMaxCreditLines = 1000;

// The result tells whether the string exists, not whether it is a good number. An empty string
// gives false and leaves count untouched; "abc" gives true with 0; "1200" gives true with 1000.
bool ReadCount(const char *id, int &count) {
    const std::string text = GameString(id);
    if (text.empty())
        return false;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts a minus sign, hence the test for negatives. A number too big for an int
    // is an error here and becomes 0, not the 1000 that a merely large one is cut to. Text after
    // the digits is ignored, so "12 x" reads as 12.
    if (error != std::errc{} || value < 0) {
        Assert("Credit count %s is not a number: '%s'", id, text.c_str());
        count = 0;
        return true;
    }
    if (value > kMaxCreditLines) {
        Assert("Credit count %s is too large: %d", id, value);
        value = kMaxCreditLines;
    }
    count = value;
    return true;
}

// Anything but a digit counts as 0, so a stray character selects the first table entry and cannot
// give a negative index.
int DigitValue(char c) {
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

// Indexed by the first digit of a credit string, as are the colours below. Both tables need an
// entry for each style that AddCreditLine lets through, 0 to 2.
constexpr int kCreditLineHeights[] = {30, 25, 20};
constexpr std::uint32_t kCreditColors[] = {0xFFFFDDAAu, 0xFFFFDDAAu, 0xFFFFFFFFu};
// Distance down to the next line, indexed by the second digit of a credit string, 0 to 3.
constexpr int kCreditAdvances[] = {40, 35, 20, 90};

} // namespace

// ---- Options ----

void CMainMenuManager::ApplyOptions() {
    // Copies the edited values into the live options. Anti-aliasing is left out because
    // ApplyAntiAlias handles it, where a change can restart full screen.
    g_GameOptions.SetSubtitles(m_EditSubtitles);
    g_GameOptions.SetMusicVolume(m_EditMusicVolume);
    g_GameOptions.SetSoundVolume(m_EditSoundVolume);
    g_GameOptions.SetDetailLevel(m_EditDetailLevel);
    GetScreenServices().SetMouseControl(m_EditControlType != 0);
    g_GameOptions.SetControlType(m_EditControlType != 0 ? 1 : 0);
    // Comes last so that the sound manager recomputes its volumes after both new values have been
    // handed over.
    g_SoundManager.UpdateVolumes();
}

void CMainMenuManager::RefreshOptionsPanel() {
    if (!m_OptionsGroup)
        return;
    SetFieldText(m_OptionsGroup, "SubTitleText", GameString(m_EditSubtitles != 0 ? "Menu_Oui" : "Menu_Non"));
    static constexpr const char *kDetailTexts[] = {"Menu_Bas", "Menu_Medium", "Menu_Haut"};
    // Read from the stored options, unlike the other fields, which show the edited values. This is
    // why ChangeDetailLevel applies the options before it refreshes the panel.
    const int detail = g_GameOptions.GetDetailLevel();
    // The range test protects the index into the three texts; with a level outside it the label
    // keeps its old text.
    if (detail >= 0 && detail <= 2)
        SetFieldText(m_OptionsGroup, "DetailLevelText", GameString(kDetailTexts[detail]));

    // The lowest level goes without the two gears. At other levels AddGears runs on each refresh,
    // so it can be called several times with no removal in between.
    if (detail != 0) {
        AddGears();
    } else if (m_EngBinkGroup) {
        m_EngBinkGroup->RemoveObject("Engrenage1");
        m_EngBinkGroup->RemoveObject("Engrenage2");
    }

    const bool mouse = m_EditControlType != 0;
    for (auto [name, value] :
         {std::pair{"SoundSlider", m_EditSoundVolume}, std::pair{"MusicSlider", m_EditMusicVolume}}) {
        auto *slider = Find<CSliderObject>(m_OptionsGroup, name);
        if (!slider)
            continue;
        slider->SetValue(value);
        // Under keyboard control the virtual cursor moves along a band around the knob.
        if (mouse)
            slider->SetScaledHitArea(0, 0, 17, 17);
        else
            slider->SetScaledHitArea(-100, 0, 200, 17);
    }
    SetFieldText(m_OptionsGroup, "AntiAliasText", GameString(m_EditAntiAlias != 0 ? "Menu_Oui" : "Menu_Non"));

    if (m_MouseButton && m_KeyboardButton) {
        // The device in use gets the same picture for its normal and roll-over state, so hovering
        // over it changes nothing, while the other icon still reacts.
        m_MouseButton->SetSprite(mouse ? "Menu_InGame_Mouse_On" : "Menu_InGame_Mouse", false);
        m_MouseButton->SetRollOverSprite(mouse ? "Menu_InGame_Mouse_On" : "Menu_InGame_Mouse_Roll", false);
        m_KeyboardButton->SetSprite(mouse ? "Menu_InGame_Keyboard" : "Menu_InGame_Keyboard_On", false);
        m_KeyboardButton->SetRollOverSprite(mouse ? "Menu_InGame_Keyboard_Roll" : "Menu_InGame_Keyboard_On",
                                            false);
    }
}

void CMainMenuManager::ChangeDetailLevel(int step) {
    // Adding 3 keeps the sum from going negative for a step of -1, since the remainder in C++
    // takes the sign of the dividend. From level 0 back: (0 - 1 + 3) % 3 = 2; from level 2 on: (2
    // + 1 + 3) % 3 = 0. A step below -3 would break this.
    m_EditDetailLevel = (m_EditDetailLevel + step + 3) % 3;
    ApplyOptions();
    RefreshOptionsPanel();
}

void CMainMenuManager::SelectMouseControl() {
    if (m_EditControlType == 1)
        return;
    m_EditControlType = 1;
    // Clearing the flag lets SelectKeyboardControl through again, as that method tests this flag
    // and not the control type.
    m_KeyboardChosen = 0;
    RefreshOptionsPanel();
    ShowControlPopup("ToggleMousePopup", "Menu_SourisOn");
}

void CMainMenuManager::SelectKeyboardControl() {
    // The test is on the flag, not on m_EditControlType, so a first click still brings up the box
    // when the type is already 0 but the flag is not set.
    if (m_KeyboardChosen != 0)
        return;
    m_EditControlType = 0;
    m_KeyboardChosen = 1;
    RefreshOptionsPanel();
    ShowControlPopup("ToggleKeyboardPopup", "Menu_ClavierOn");
}

void CMainMenuManager::ShowControlPopup(const char *groupName, const char *message) {
    // Both control popups are built with the same target and value, so m_Action cannot tell which
    // of them was answered. Their group names differ, which lets each keep its own message.
    CObjectGroup *popup = PopupGroup(groupName, kPopupSingle, message, "ControlPopup", &m_Action, 21);
    PlayWarningSound();
    popup->SetActive(true);
    g_InterfaceManager.SetMenuMode(true);
}

void CMainMenuManager::CloseControlPopups() {
    // Closes both without asking which one is open; one that was not built yet is skipped. The
    // groups stay in the manager, and PopupGroup finds them there next time.
    for (const char *name : {"ToggleMousePopup", "ToggleKeyboardPopup"})
        if (CObjectGroup *popup = g_InterfaceManager.GetGroup(name))
            popup->SetActive(false);
    g_InterfaceManager.SnapCursorToObject(m_OptionsGroup ? m_OptionsGroup->GetObject("ControlerMouse")
                                                         : nullptr);
}

// Keyboard control takes the pointer from the mouse at once, as the choice
// asks; the one-button box that says so still takes the mouse click that a
// player who just clicked the icon tries first.
bool CMainMenuManager::KeyboardPopupClickedByMouse() const {
    CObjectGroup *popup = g_InterfaceManager.GetGroup("ToggleKeyboardPopup");
    // The group outlives its closing, so finding it is not enough: it must also be active, or
    // ordinary clicks in the panel would count as an answer.
    return popup && popup->IsActive() && g_InputManager && g_InputManager->IsMouseClicked(0);
}

void CMainMenuManager::ApplyAntiAlias() {
    // Leaving early when nothing changed spares the player a needless full-screen restart.
    if (m_EditAntiAlias == g_GameOptions.GetAntiAlias())
        return;
    // Stored first, because the sample count passed to the renderer below is read back from the
    // options. The choice is also kept when there is no render manager.
    g_GameOptions.SetAntiAlias(m_EditAntiAlias);
    CKRenderManager *render = g_NemoContext ? g_NemoContext->GetRenderManager() : nullptr;
    if (!render)
        return;
    render->SetRenderOptions("Antialias", static_cast<CKDWORD>(g_GameOptions.GetAntiAliasSamples()));
    CKRenderContext *context = render->GetPlayerRenderContext();
    // In a window the render option is set and the display mode is left alone. Full screen has to
    // be left and entered again.
    if (!context || !render->IsFullScreen())
        return;
    g_SoundManager.PauseAll();
    // Size and depth are read while full screen is still on, as they are needed to return to the
    // same mode.
    const int width = context->GetWidth();
    const int height = context->GetHeight();
    const int depth = render->GetBitsPerPixel();
    render->StopFullScreen();
    render->GoFullScreen(width, height, depth, 0, 0);
    g_SoundManager.ResumeAll();
}

// ---- Cinematics replay ----

void CMainMenuManager::FillReplayList() {
    const int count = g_GameOptions.GetUnlockedCinematicCount();
    SetArrow(m_ReplayGroup, "BinkPrevGame", m_ReplayFirst != 0);
    // There is a next page when an entry exists beyond the four shown. With 6 cinematics, first 0
    // gives 4 < 6 and the arrow is on; first 4 gives 8 < 6 and it is off.
    SetArrow(m_ReplayGroup, "BinkNextGame", m_ReplayFirst + 4 < count);
    char name[32];
    for (int i = 0; i < 4; ++i) {
        const std::string file = g_GameOptions.GetUnlockedCinematicName(m_ReplayFirst + i);
        std::snprintf(name, sizeof name, "BinkScreenShot%d", i);
        auto *slot = Find<CBaseButton>(m_ReplayGroup, name);
        std::snprintf(name, sizeof name, "BinkInfo%d", i);
        auto *info = Find<CTextStatic>(m_ReplayGroup, name);
        if (!slot || !info)
            continue;
        // On the last page the index can run past the unlocked count. An empty name marks a free
        // slot, which is disabled and loses the picture and text of the page before.
        if (file.empty()) {
            slot->Disable();
            slot->SetSprite("Menu_InGame_NoGame", false);
            info->SetText("");
            continue;
        }
        // "CIN40003_Fin.bik" is cut at the dot for the sprite "Menu_CIN40003_Fin", then at the
        // first underscore for the text id "Menu_Bink_CIN40003". A name without a dot or
        // underscore is used whole, since find then gives npos.
        std::string cut = file.substr(0, file.find('.'));
        slot->SetSprite("Menu_" + cut, false);
        slot->Enable();
        cut = cut.substr(0, cut.find('_'));
        info->SetText(GameString(("Menu_Bink_" + cut).c_str()));
    }
}

void CMainMenuManager::PageReplayList(int step) {
    // A step past either end leaves the page as it is. With 6 cinematics and a step of 4, first
    // goes from 0 to 4, but 8 is refused.
    const int first = m_ReplayFirst + step;
    if (first < 0 || first >= g_GameOptions.GetUnlockedCinematicCount())
        return;
    m_ReplayFirst = first;
    FillReplayList();
}

void CMainMenuManager::PlayReplaySlot() {
    // The clicked slot counts from the top of the page, so the page start is added. With first 4,
    // slot 1 is cinematic 5.
    const int n = m_ReplayFirst + m_ReplaySlot;
    if (n >= g_GameOptions.GetUnlockedCinematicCount())
        return;
    // The file name and the volume label must be in place before StartVideo, which is passed
    // nothing but a number.
    g_BinkName = g_GameOptions.GetUnlockedCinematicName(n);
    GetScreenServices().SetVolumeLabel(g_GameOptions.GetUnlockedCinematicEpisode(n));
    if (m_ReplayGroup)
        m_ReplayGroup->SetEnabled(false);
    StartVideo(15);
}

// ---- Credits ----

void CMainMenuManager::ShowCredits() {
    for (CObjectGroup *group : {m_MenuGroup, m_RecapGroup, m_BkgGroup, m_EngBinkGroup})
        if (group)
            group->SetActive(false);
    // The title groups are already hidden here. When no credits can be built they stay so, and
    // BuildCredits has set the phase that takes over.
    if (!BuildCredits())
        return;
    m_CreditsGroup->SetActive(true);
    ResetCreditsBackgrounds();
    // The menu loop is muted, not stopped, and CloseCredits brings its gain back up.
    if (m_MenuLoopSound)
        m_MenuLoopSound->SetGain(0.0f);
    g_FadeManager.FadeIn(300.0f);
    m_BackIndex = kCreditsEntry;
}

bool CMainMenuManager::BuildCredits() {
    int lineCount = 0;
    int addCount = 0;
    if (!ReadCount("Credits_Num", lineCount)) {
        // Without a line count there is nothing to show, so no group is made. 18 is also the
        // number given to the credits' back entry further down.
        m_Phase = 18;
        return false;
    }
    const bool hasAdditional = ReadCount("CreditsAdd_Num", addCount);

    auto group = std::make_unique<CObjectGroup>("MainCreditsGroup", 1);
    // Set before the group is handed over because AddCreditLine adds its lines through this
    // member. Moving the unique_ptr later does not move the group, so the pointer stays good until
    // CloseCredits clears it.
    m_CreditsGroup = group.get();
    char name[32];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "CreditsBkg%d", i);
        auto background = std::make_unique<CBackground>(name, false);
        background->SetScaledSize(800, 600);
        background->SetPosition(0, 0);
        background->SetZOrder(-10);
        std::snprintf(name, sizeof name, "Menu_Credits%d", i);
        background->LoadSprite(name);
        group->AddObject(std::move(background), true);
    }
    // A black rectangle with a z-order between the pictures and the back caption. UpdateCredits
    // drives its alpha to hide the change from one picture to the next, and it starts opaque so
    // that the first picture fades in.
    auto fader = std::make_unique<CStaticObject>("CreditsFader");
    fader->SetScaledSize(800, 600);
    fader->SetPosition(0, 0);
    fader->SetFillRect(true);
    fader->SetColor(0xFF000000u);
    fader->SetAlpha(1.0f);
    fader->SetZOrder(-5);
    m_BackEntries[kCreditsEntry] = {18, nullptr, "b_Menu_ButtonMedium"};

    // The end credits have no back button; they run until UpdateCredits sees the last line leave.
    if (!m_EndCreditsMode) {
        auto caption = std::make_unique<CTextStatic>("CreditsBack");
        caption->SetScaledPosition(672, 568);
        caption->SetScaledSize(108, 23);
        caption->SetFont(GetScreenServices().GetDefaultFont());
        caption->SetLineHeight(17);
        caption->SetHorizontalAlignment(kAlignCentre);
        caption->SetVerticalAlignment(kAlignCentre);
        caption->SetZOrder(10);
        caption->SetText(GameString("Menu_Back"));
        auto button = std::make_unique<CCaptionedButton>("CreditsBackButton");
        button->SetScaledPosition(672, 568);
        button->SetScaledSize(128, 32);
        button->SetSprite("Menu_InGame_BoutPetit", false);
        button->SetRollOverSprite("Menu_InGame_BoutPetit_Roll", false);
        button->SetPressedSprite("Menu_InGame_BoutPetit_On", false);
        button->SetCaptionOffset(2, 2);
        button->SetScaledHitArea(0, 0, 108, 26);
        // Runs through the four setters as member pointers, so the caption is black in each button
        // state.
        for (auto set :
             {&CCaptionedButton::SetNormalCaptionColor, &CCaptionedButton::SetHighlightedCaptionColor,
              &CCaptionedButton::SetPressedCaptionColor, &CCaptionedButton::SetDisabledCaptionColor})
            ((*button).*set)(0xFF000000u);
        // The button is given a plain pointer to the caption. Both go into the same group, so
        // neither is left behind when the group is removed.
        button->SetCaption(caption.get());
        button->AddBehavior(std::make_unique<CSetIntBehavior>(kEventClicked, &m_Action, 12));
        button->AddBehavior(std::make_unique<CPlaySoundBehavior>(kEventClicked, "b_Menu_ButtonMedium", true));
        group->AddObject(std::move(caption), true);
        group->AddObject(std::move(button), true);
    }
    group->AddObject(std::move(fader), true);
    // Must come before the lines are added, since AddCreditLine places each one by the height
    // summed so far.
    m_CreditLineCount = m_CreditsHeight = m_CreditsScroll = m_CreditsPicture = 0;
    m_CreditsRemainder = 0.0f;

    int first = 0;
    if (m_EndCreditsMode && !ReadCount("Credits_OptNum", first))
        first = 0;
    for (int n = first; n < lineCount; ++n)
        AddCreditLine("Credits_", n);
    // The extra lines appear in the end credits, or from the menu once that cinematic has been
    // unlocked.
    if (hasAdditional && (m_EndCreditsMode || g_GameOptions.IsCinematicUnlocked("CIN40003_Fin.bik")))
        for (int n = 0; n < addCount; ++n)
            AddCreditLine("CreditsAdd_", n);

    g_InterfaceManager.AddGroup(std::move(group), true);
    g_InterfaceManager.SetMenuMode(true);
    return true;
}

void CMainMenuManager::AddCreditLine(const char *prefix, int number) {
    char id[32];
    std::snprintf(id, sizeof id, "%s%03d", prefix, number);
    const std::string text = GameString(id);
    // The length is tested first so that text[2] can be read. Exactly three characters are valid:
    // "03," is an empty line that adds a gap of 90.
    if (text.size() < 3 || text[2] != ',') {
        Assert("Credit string %s is invalid\n", id);
        return;
    }
    const int style = DigitValue(text[0]);
    const int advance = DigitValue(text[1]);
    // Digits run up to 9 but the tables are shorter. A refused line adds no height, so the
    // following ones close up.
    if (style > 2 || advance > 3) {
        Assert("Credit string %s contains an invalid type or offset", id);
        return;
    }
    ++m_CreditLineCount;
    auto line = std::make_unique<CTextStatic>(id);
    // The first line starts at y 600 and later ones below it by the summed advances, so the text
    // scrolls up into view.
    line->SetPosition(0, m_CreditsHeight + 600);
    line->SetSize(800, 30);
    line->SetFont(GetScreenServices().GetDefaultFont());
    line->SetLineHeight(static_cast<std::uint32_t>(kCreditLineHeights[style]));
    line->SetColor(kCreditColors[style]);
    line->SetHorizontalAlignment(kAlignCentre);
    line->SetText(text.substr(3));
    m_CreditsGroup->AddObject(std::move(line), true);
    m_CreditsHeight += kCreditAdvances[advance];
}

void CMainMenuManager::ResetCreditsBackgrounds() {
    // Counters and pictures go back to the start, but the lines are not moved, so the two agree
    // just for a freshly built group.
    m_CreditsScroll = 0;
    m_CreditsPicture = 0;
    char name[32];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "CreditsBkg%d", i);
        if (CInterfaceObject *background = m_CreditsGroup ? m_CreditsGroup->GetObject(name) : nullptr)
            background->SetVisible(i == 0);
    }
    PinCreditsWidgets();
}

void CMainMenuManager::PinCreditsWidgets() {
    // Moving the group shifts everything in it, so whatever must stand still is put back
    // afterwards. A new fixed widget in the credits group needs a line here too.
    if (!m_CreditsGroup)
        return;
    char name[32];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "CreditsBkg%d", i);
        if (CInterfaceObject *background = m_CreditsGroup->GetObject(name))
            background->SetPosition(0, 0);
    }
    if (CInterfaceObject *fader = m_CreditsGroup->GetObject("CreditsFader"))
        fader->SetPosition(0, 0);
    if (CInterfaceObject *back = m_CreditsGroup->GetObject("CreditsBackButton"))
        back->SetScaledPosition(672, 568);
}

void CMainMenuManager::UpdateCredits() {
    if (!m_CreditsGroup || !m_CreditsGroup->IsActive())
        return;
    // A quarter of the whole scroll, height + 600, so the four pictures share it evenly. A height
    // of 1000 gives 250 + 150 = 400 each. It is at least 150, which keeps the division below from
    // meeting zero.
    const float segment = static_cast<float>(m_CreditsHeight) * 0.25f + 150.0f;
    // The speed is 50 units a second. Positions are whole numbers, so the fraction is carried
    // over: a 16 ms frame gives 0.8 and moves nothing, the next gives 1.6, moves 1 and carries
    // 0.6. Without the carry, short frames would not scroll at all.
    const float step = LastFrameMs() * 50.0f * 0.001f + m_CreditsRemainder;
    const int whole = static_cast<int>(step);
    m_CreditsRemainder = step - static_cast<float>(whole);
    if (step < 0.0f)
        Assert("CMainMenuManager::UpdateCredits : Impossible.. Negative Delta?");
    m_CreditsGroup->Move(0, -whole);
    m_CreditsScroll = static_cast<int>(static_cast<float>(m_CreditsScroll) + step);
    PinCreditsWidgets();

    // The text has passed when the scroll reaches its height plus the 600 it started down. This
    // stays true on later frames, so the test on m_Action keeps the fade-out from being started
    // again.
    if (m_CreditsScroll >= m_CreditsHeight + 600 && m_Action != 13) {
        g_FadeManager.FadeOut(500.0f);
        m_Action = 13;
        m_CreditsGroup->SetEnabled(false);
    }
    // With a segment of 400, scroll 399 is still picture 0 and 400 is picture 1. The index reaches
    // 4 once the text is through, and the last picture then stays.
    const int picture = static_cast<int>((static_cast<float>(m_CreditsScroll) + 0.5f) / segment);
    if (picture >= 4)
        return;
    char name[32];
    if (picture != m_CreditsPicture) {
        for (int i = 0; i < 4; ++i) {
            std::snprintf(name, sizeof name, "CreditsBkg%d", i);
            if (CInterfaceObject *background = m_CreditsGroup->GetObject(name))
                background->SetVisible(false);
        }
        m_CreditsPicture = picture;
        std::snprintf(name, sizeof name, "CreditsBkg%d", picture);
        if (CInterfaceObject *background = m_CreditsGroup->GetObject(name))
            background->SetVisible(true);
    }
    const float d = static_cast<float>(static_cast<int>(static_cast<float>(m_CreditsScroll) -
                                                        static_cast<float>(m_CreditsPicture) * segment));
    // The fader works in the first and last eighth of a picture's share. With a segment of 400, e
    // is 50: at d = 25 the alpha is 1 - 0.5 = 0.5 on the way in, at d = 375 it is 25 / 50 = 0.5 on
    // the way out. In between it is left as it was.
    const float e = segment / 8.0f;
    CInterfaceObject *fader = m_CreditsGroup->GetObject("CreditsFader");
    if (!fader)
        return;
    if (d > 7.0f * e)
        fader->SetAlpha((d - 7.0f * e) / e);
    else if (d < e)
        fader->SetAlpha(1.0f - d / e);
}

void CMainMenuManager::CloseCredits() {
    g_InterfaceManager.RemoveGroup("MainCreditsGroup");
    // The manager held the group, so the pointer is dropped together with it; UpdateCredits then
    // returns at its first test.
    m_CreditsGroup = nullptr;
    m_BackIndex = kNone;
    ShowTitleGroups();
    if (m_MenuLoopSound)
        m_MenuLoopSound->SetGain(0.1f);
    g_FadeManager.FadeIn(500.0f);
    m_EndCreditsMode = false;
    g_InterfaceManager.SnapCursorToObject(m_MenuGroup ? m_MenuGroup->GetObject("CreditsButton") : nullptr);
}

// ---- Quit ----

void CMainMenuManager::ShowQuitPopup() {
    if (m_MenuGroup)
        m_MenuGroup->SetEnabled(false);
    if (m_MenuGroup) {
        auto *video = dynamic_cast<CBinkObject *>(m_MenuGroup->GetObject("QuitButtonBink"));
        // While the quit button's video plays, the menu stays disabled and m_Phase is unchanged,
        // so this step can be tried again until the video is over.
        if (video && video->IsPlaying())
            return;
    }
    m_Phase = kNone;
    m_QuitGroup = PopupGroup("MainQuitYesNoGroup", kPopupYesNo, "Menu_QuitPop", "MainQuit", &m_Action, 23);
    PlayWarningSound();
    m_QuitGroup->SetActive(true);
    if (m_MenuGroup)
        m_MenuGroup->SetEnabled(true);
    g_InterfaceManager.SetMenuMode(true);
}

void CMainMenuManager::UpdateExitSplash() {
    // A click on the web button ends the splash from whatever state it is in, with a request value
    // of its own, 2 in place of 1.
    if (m_WebClicked != 0) {
        g_QuitRequested = 2;
        return;
    }
    switch (m_SplashState) {
    case 0: {
        g_FadeManager.FadeIn(500.0f);
        // Set here but counted down in state 2, so the six seconds begin after the fade-in has
        // finished.
        m_SplashTimer = 6000.0f;
        m_SplashState = 1;
        auto group = std::make_unique<CObjectGroup>("SplashGroup", kModalLayer);
        auto background = std::make_unique<CBackground>("SplashBkg", false);
        background->LoadSprite("Menu_demo_fond");
        background->SetScaledSize(800, 600);
        background->SetPosition(0, 0);
        background->SetZOrder(50);
        group->AddObject(std::move(background), true);
        auto web = std::make_unique<CBaseButton>("WebButton");
        web->SetPosition(537, 515);
        web->SetSize(256, 64);
        web->SetSprite("Menu_Demo_Web", false);
        web->SetRollOverSprite("Menu_Demo_Web_Roll", false);
        web->SetPressedSprite("Menu_Demo_Web_Roll", false);
        web->SetZOrder(55);
        web->SetHitArea(8, 9, 171, 29);
        web->AddBehavior(std::make_unique<CPlaySoundBehavior>(kEventClicked, "b_Menu_ButtonSmall", true));
        // The behaviour writes straight into the member, and the test at the top of this method
        // picks it up on a later call.
        web->AddBehavior(std::make_unique<CSetIntBehavior>(kEventClicked, &m_WebClicked, 1));
        group->AddObject(std::move(web), true);
        g_InterfaceManager.AddGroup(std::move(group), true);
        break;
    }
    case 1:
        if (g_FadeManager.IsFinished())
            m_SplashState = 2;
        break;
    case 2:
        m_SplashTimer -= LastFrameMs();
        if (m_SplashTimer < 0.0f) {
            g_FadeManager.FadeOut(500.0f);
            m_SplashState = 3;
        }
        break;
    case 3:
        if (g_FadeManager.IsFinished())
            g_QuitRequested = 1;
        break;
    // An unexpected state asks to quit, so the program cannot hang on the splash.
    default:
        g_QuitRequested = 1;
        break;
    }
}
