/*
 * Fills a caller's group with the widgets of a message box: panel, filter, message and up to two
 * captioned buttons. The panel is built first because its height places the button row. The
 * buttons answer later, through click behaviours that write into the caller's result variable, so
 * that variable must live as long as the buttons can be clicked. Widgets belong to the group once
 * added, and the function goes on using only bare pointers to the buttons.
 */
#include "plugin/interface/PopUpWindow.h"

#include "plugin/interface/Background.h"
#include "plugin/interface/CaptionedButton.h"
#include "plugin/interface/InterfaceBehaviors.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/StaticObject.h"
#include "plugin/interface/TextStatic.h"
#include "shared/DebugLog.h"

#include <memory>

namespace {

constexpr int kPanelX = 240;
constexpr int kPanelY = 180;
constexpr int kPanelZOrder = -10;
// Has to stay behind the panel's order, or an opaque filter would hide the panel.
constexpr int kFilterZOrder = -15;
constexpr float kDimmedFilterAlpha = 0.6f;
// The button row lies this far below the panel's height.
constexpr int kButtonRowBelowPanel = 131;
// Left edges of buttons 128 pixels wide: Yes spans 257 to 385 and No 423 to 551. The single button
// spans 337 to 465 and would overlap both, so it is used only on its own.
constexpr int kYesX = 257;
constexpr int kSingleX = 337;
constexpr int kNoX = 423;
constexpr std::uint32_t kCaptionColor = 0xFF000000u;
constexpr const char *kClickSound = "b_Menu_ButtonMedium";

// Adds two objects to the group: the button, named with the suffix "Button", and its caption text
// under the bare name. The button is given a plain pointer to the text, so neither should be
// removed from the group alone.
void AddCaptionedButton(CObjectGroup &group, CMorvaneFont *font, const std::string &name, int x, int y,
                        const std::string &caption, CCaptionedButton *&button) {
    auto widget = std::make_unique<CCaptionedButton>(name + "Button");
    widget->SetPosition(x, y);
    widget->SetSize(128, 64);
    // Only the upper half of the picture is the button.
    widget->SetScaledHitArea(0, 0, 128, 32);
    widget->SetSprite("Inv_BoutMenu", false);
    widget->SetRollOverSprite("Inv_BoutMenuRoll", false);
    widget->SetPressedSprite("Inv_BoutMenuOn", false);
    widget->SetCaptionOffset(3, 3);
    widget->SetNormalCaptionColor(kCaptionColor);
    widget->SetHighlightedCaptionColor(kCaptionColor);
    widget->SetPressedCaptionColor(kCaptionColor);
    widget->SetDisabledCaptionColor(kCaptionColor);

    auto text = std::make_unique<CTextStatic>(name);
    text->SetPosition(x, y);
    // About as high as the hit area, so the centred caption sits in the upper half of the 64-pixel
    // picture.
    text->SetSize(120, 34);
    text->SetFont(font);
    text->SetLineHeight(25);
    text->SetHorizontalAlignment(kAlignCentre);
    text->SetVerticalAlignment(kAlignCentre);
    text->SetText(caption);
    widget->SetCaption(text.get());

    // Taken before the move, which leaves widget null. The pointer is good only while the group
    // keeps the button.
    button = widget.get();
    group.AddObject(std::move(widget), true);
    group.AddObject(std::move(text), true);
}

} // namespace

void CreatePopUpWindow(CObjectGroup *group, CMorvaneFont *font, int type, const std::string &message,
                       const std::string &prefix, int *result, int yesValue, int noValue,
                       const std::string &noText, const std::string &yesText, const std::string &singleText,
                       bool opaqueFilter) {
    if (!group)
        return;

    auto panel = std::make_unique<CBackground>(prefix + "bkg", false);
    panel->LoadSprite("Pop_PopUp");
    panel->FitSizeToSprite();
    panel->SetPosition(kPanelX, kPanelY);
    panel->SetZOrder(kPanelZOrder);
    // Every popup shares the panel's sprite.
    panel->SetKeepSprite(true);
    // Read after the size was fitted to the sprite and before the move empties panel. A panel 240
    // high gives 371, which is 49 pixels above its lower edge at 420; that gap is the same for
    // every height.
    const int rowY = panel->GetHeight() + kButtonRowBelowPanel;
    group->AddObject(std::move(panel), true);

    auto filter = std::make_unique<CStaticObject>(prefix + "Filter");
    // Covers an 800 by 600 screen with one pixel to spare on each side.
    filter->SetPosition(-1, -1);
    filter->SetSize(802, 602);
    filter->SetColor(0xFF000000u);
    filter->SetAlpha(opaqueFilter ? 1.0f : kDimmedFilterAlpha);
    filter->SetFillRect(true);
    filter->SetZOrder(kFilterZOrder);
    group->AddObject(std::move(filter), true);

    auto warning = std::make_unique<CTextStatic>(prefix + "Warning");
    warning->SetPosition(255, 195);
    warning->SetSize(290, 210);
    warning->SetFont(font);
    warning->SetLineHeight(20);
    warning->SetHorizontalAlignment(kAlignCentre);
    warning->SetColor(0xFFFFFFFFu);
    warning->SetText(message);
    group->AddObject(std::move(warning), true);

    // Leaves before the cursor is moved, and result is never written for this type.
    if (type == kPopupNoButton)
        return;

    int yesX = kSingleX;
    std::string caption = singleText;
    if (type == kPopupYesNo) {
        yesX = kYesX;
        caption = yesText;
    } else if (type != kPopupSingle) {
        Assert("CreatePopUpWindow : Impossible EPopupType!");
        yesX = kYesX;
        caption.clear();
    }

    CCaptionedButton *yes = nullptr;
    AddCaptionedButton(*group, font, prefix + "Yes", yesX, rowY, caption, yes);
    // Yes does not hide the group, unlike No: the box stays up until the caller sees the value and
    // closes it.
    yes->AddBehavior(std::make_unique<CSetIntBehavior>(kEventClicked, result, yesValue));
    yes->AddBehavior(std::make_unique<CPlaySoundBehavior>(kEventClicked, kClickSound, true));

    if (type == kPopupYesNo) {
        CCaptionedButton *no = nullptr;
        AddCaptionedButton(*group, font, prefix + "No", kNoX, rowY, noText, no);
        no->AddBehavior(std::make_unique<CHideGroupBehavior>(kEventClicked, group, no));
        // Since -1 means "do not write", it cannot serve as an answer; a caller passing it learns
        // of the refusal only from the hidden group.
        if (noValue != -1)
            no->AddBehavior(std::make_unique<CSetIntBehavior>(kEventClicked, result, noValue));
        no->AddBehavior(std::make_unique<CPlaySoundBehavior>(kEventClicked, kClickSound, true));
    }

    // Keyboard users start on the Yes button.
    g_InterfaceManager.SnapCursorToObject(yes);
}
