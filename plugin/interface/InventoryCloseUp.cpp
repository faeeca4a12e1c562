// The inventory's full-screen close-ups of documents, and the back button that
// they share with the scenes' close-ups.

#include "plugin/interface/InventoryManager.h"

#include "plugin/characters/PersoManager.h"
#include "plugin/core/Globals.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/core/RenderFlags.h"
#include "plugin/interface/Background.h"
#include "plugin/interface/BaseButton.h"
#include "plugin/interface/InterfaceBehaviors.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/media/MultiPanEffectManager.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "engine/CKContext.h"
#include "engine/CKTimeManager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace {

// These group names are repeated in InventoryManager.cpp, whose reset removes the groups by name;
// a change has to be made in both places.
constexpr const char *kCloseUpGroup = "CloseUpGroup";
constexpr const char *kBackButtonGroup = "BackButtonGroup";
constexpr const char *kCurrentItemGroup = "CurrentItemGroup";
constexpr int kMenuCursor = 2; // "Cur_Menu"
// Scales the product of frame time and speed setting, for moving the document as well as for
// zooming.
constexpr float kSpeedScale = 0.04f;
constexpr int kZoomOutKeyBit = 6;
constexpr int kZoomInKeyBit = 7;
constexpr int kPreviousPageKeyBit = 2;
constexpr int kNextPageKeyBit = 5;

// Without a context or time manager the frame lasts 0, so the document neither moves nor zooms.
float FrameTime() {
    CKTimeManager *time = g_NemoContext ? g_NemoContext->GetTimeManager() : nullptr;
    return time ? time->GetLastDeltaTime() : 0.0f;
}

bool IsKeyboardControl() {
    return !GetPlayerControl().IsMouseControl();
}

// Pages count from 0: item "Map" on page 1 uses "Inventory_Closeup_Map1".
std::string CloseUpPicture(const std::string &item, int page) {
    return "Inventory_Closeup_" + item + std::to_string(page);
}

CObjectGroup *CloseUpGroup() {
    return g_InterfaceManager.GetGroup(kCloseUpGroup);
}

// Null when the group is gone, when it holds no such widget, or when the widget has another type.
// The document is looked up afresh because RemoveGroup may have taken it away.
CBackground *Document() {
    CObjectGroup *group = CloseUpGroup();
    return group ? dynamic_cast<CBackground *>(group->GetObject("Document")) : nullptr;
}

// The opacity changes even for a widget without a button state, so it still looks disabled at 0.5.
void SetButtonEnabled(CInterfaceObject *widget, bool enabled) {
    if (!widget)
        return;
    if (CButtonState *state = widget->GetButtonState())
        enabled ? state->Enable() : state->Disable();
    widget->SetAlpha(enabled ? 1.0f : 0.5f);
}

CBaseButton *SmallButton(CObjectGroup &group, const char *name, const char *picture, int x, int y) {
    auto button = std::make_unique<CBaseButton>(name);
    const std::string base = picture;
    button->SetSprite(base, false);
    button->SetRollOverSprite(base + "_Roll", false);
    button->SetPressedSprite(base + "_On", false);
    button->SetPosition(x, y);
    button->SetSize(32, 32);
    button->AddBehavior(
        std::make_unique<CSetCursorBehavior>(kEventHighlighted, &g_InterfaceManager, kMenuCursor));
    // The group takes ownership on the next line. The raw pointer lets the caller add behaviours
    // afterwards, and is valid only while the group keeps the button.
    CBaseButton *raw = button.get();
    group.AddObject(std::move(button), true);
    return raw;
}

// The click writes value through command, so the pointed-to integer must outlive the group. The
// manager passes its own m_PageCommand and picks the value up later in the frame loop.
void PageButton(CObjectGroup &group, const char *name, const char *picture, int x, int *command, int value) {
    CBaseButton *button = SmallButton(group, name, picture, x, 560);
    button->AddBehavior(std::make_unique<CPlaySoundBehavior>(kEventClicked, "b_Menu_ChangePage", true));
    button->AddBehavior(std::make_unique<CSetIntBehavior>(kEventClicked, command, value));
}

} // namespace

// Starts at page 0 and zoom 1, whatever the last close-up left behind. The flag backToDocuments
// decides where CloseItemCloseUp returns to: the documents board or the closed inventory.
void CInventoryManager::ShowItemCloseUp(const std::string &name, bool backToDocuments) {
    m_CloseUpItem = name;
    m_BackToDocuments = backToDocuments;
    m_Page = 0;
    m_PageCommand = 0;
    m_Zoom = 1.0f;
    m_State = kInventoryCloseUp;
    g_SoundManager.PlaySound("b_Menu_ChangePage", 0.03f, 1.0f);
    GetPlayerControl().SetCloseUpOpen(true);
    // The item type serves as the number of pages: 1 or less means a single picture without page
    // buttons.
    m_CloseUpPages = g_ArrayManager.GetItemType(name.c_str());

    // Removes a close-up that is still registered, so the name refers to the new group.
    g_InterfaceManager.RemoveGroup(kCloseUpGroup);
    auto group = std::make_unique<CObjectGroup>(kCloseUpGroup, 0);
    auto document = std::make_unique<CBackground>("Document", true);
    document->SetKeepSprite(false);
    document->LoadSprite(CloseUpPicture(name, 0));
    document->SetSize(800, 600);
    document->SetPosition(0, 0);
    group->AddObject(std::move(document), true);
    // The buttons are 32 wide at x = 680 and 720, which leaves 8 pixels between them and before
    // the back button at 760. "Prev" starts disabled because page 0 has nothing before it.
    if (m_CloseUpPages > 1) {
        PageButton(*group, "Next", "Inv_CloseUp_Next", 720, &m_PageCommand, kPageNext);
        PageButton(*group, "Prev", "Inv_CloseUp_Prev", 680, &m_PageCommand, kPagePrevious);
        SetButtonEnabled(group->GetObject("Prev"), false);
    }
    g_InterfaceManager.AddGroup(std::move(group), true);

    // Takes one reference on the shared button; CloseItemCloseUp gives it back.
    ShowBackButton(true);
    g_MultiPanEffectManager.HideSprites();
    SetCloseUpRenderFlags();
    // The boards are hidden, not destroyed, so closing the close-up can bring them back as they
    // were.
    for (const auto &panel : m_Panels)
        panel->SetActive(false);
    if (IsKeyboardControl())
        g_InterfaceManager.SetMenuMode(true);
}

// Moves one page, held between 0 and m_CloseUpPages - 1, and disables the button at the end
// reached. With three pages, "next" on page 1 goes to page 2, disables "Next" and enables "Prev";
// another "next" from the keyboard stays on page 2.
void CInventoryManager::ChangeCloseUpPage() {
    const int command = m_PageCommand;
    // Cleared before the early returns, so a command for a single-page item or a removed group is
    // dropped rather than kept for the next close-up.
    m_PageCommand = 0;
    if (m_CloseUpPages <= 1)
        return;
    CObjectGroup *group = CloseUpGroup();
    if (!group)
        return;
    if (command == kPageNext) {
        if (m_Page < m_CloseUpPages - 1)
            ++m_Page;
        if (m_Page == m_CloseUpPages - 1)
            SetButtonEnabled(group->GetObject("Next"), false);
        SetButtonEnabled(group->GetObject("Prev"), true);
    } else if (command == kPagePrevious) {
        if (m_Page > 0)
            --m_Page;
        if (m_Page == 0)
            SetButtonEnabled(group->GetObject("Prev"), false);
        SetButtonEnabled(group->GetObject("Next"), true);
    }
    if (CBackground *document = Document())
        document->LoadSprite(CloseUpPicture(m_CloseUpItem, m_Page));
}

// Process runs this before ProcessButtonEvent, so a page key pressed now turns the page in the
// same frame.
void CInventoryManager::ProcessCloseUp() {
    const float dt = FrameTime();
    CBackground *document = Document();
    const float angle = g_InterfaceManager.GetDirectionAngle();
    // An angle of -1 means that no direction is given.
    if (document && angle != -1.0f) {
        // The step grows with the zoom, so panning keeps pace with the enlarged picture. A frame
        // time of 20, speed 5, zoom 2 and deflection 1 give 20 x 5 x 2 x 0.04 = 8 pixels.
        const float step =
            dt * m_CloseUpMovementSpeed * m_Zoom * g_InterfaceManager.GetDeflectionFactor() * kSpeedScale;
        const float radians = angle * std::numbers::pi_v<float> / 180.0f;
        const CInterfacePosition at = document->GetPosition();
        // Angle 0 adds the step to y and angle 90 adds it to x. Truncation drops the fraction
        // equally in both directions: 3.7 moves 3 pixels and -3.7 moves -3.
        document->SetPosition(at.x + static_cast<int>(std::trunc(step * std::sin(radians))),
                              at.y + static_cast<int>(std::trunc(step * std::cos(radians))));
    }
    const float zoomStep = dt * m_CloseUpZoomSpeed * kSpeedScale;
    // The zoom stays between 1 and m_CloseUpMaximumZoom. With both keys held, the two steps cancel
    // out unless a limit cuts one short.
    if (g_InterfaceManager.IsKeyDown(kZoomOutKeyBit))
        m_Zoom = std::max(1.0f, m_Zoom - zoomStep);
    if (g_InterfaceManager.IsKeyDown(kZoomInKeyBit))
        m_Zoom = std::min(m_CloseUpMaximumZoom, m_Zoom + zoomStep);
    if (document)
        document->SetZoom(m_Zoom);
    // These share m_PageCommand with the page buttons. If both keys are pressed in one frame, the
    // next page wins because it is written last.
    if (g_InterfaceManager.IsKeyPressed(kPreviousPageKeyBit))
        m_PageCommand = kPagePrevious;
    if (g_InterfaceManager.IsKeyPressed(kNextPageKeyBit))
        m_PageCommand = kPageNext;
}

void CInventoryManager::CloseItemCloseUp() {
    // In other states just the button reference is released below, which is the path for a scene's
    // close-up using the same button.
    if (m_State == kInventoryCloseUp) {
        GetPlayerControl().SetCloseUpOpen(false);
        g_InterfaceManager.RemoveGroup(kCloseUpGroup);
        g_InterfaceManager.RemoveGroup(kCurrentItemGroup);
        m_CurrentItem.reset();
        g_MultiPanEffectManager.ShowSprites();
        RestoreRenderFlags();
        // Menu mode is turned off first for both outcomes, then on again if the keyboard player
        // returns to the documents.
        g_InterfaceManager.SetMenuMode(false);
        g_PersoManager.SetCharactersMoveableFlag();
        if (m_BackToDocuments) {
            m_State = kInventoryDocuments;
            for (const auto &panel : m_Panels)
                panel->SetActive(true);
            if (IsKeyboardControl())
                g_InterfaceManager.SetMenuMode(true);
        } else {
            m_State = kInventoryClosed;
        }
    }
    // Comes after the state change, because the button may stay for another holder and its
    // visibility is then worked out from m_State.
    ShowBackButton(false);
}

// ---- The shared back button ----

void CInventoryManager::ShowBackButton(bool show) {
    CObjectGroup *existing = g_InterfaceManager.GetGroup(kBackButtonGroup);
    if (!show) {
        if (m_BackButtonReferences <= 0) {
            Assert("CInventoryManager::ShowBackButton: Invalid refcount in destroy: %i",
                   m_BackButtonReferences);
            return;
        }
        // With a scene's close-up and a document both open the count is 2: closing the document
        // leaves 1 and keeps the button, and the next release removes the group.
        if (--m_BackButtonReferences == 0)
            g_InterfaceManager.RemoveGroup(kBackButtonGroup);
        else
            UpdateBackButton();
        return;
    }
    // The button already exists, so another holder just adds a reference and no second group is
    // built.
    if (existing) {
        if (m_BackButtonReferences <= 0)
            Assert("CInventoryManager::IsBackButtonExist: Invalid refcount, group is active! %i",
                   m_BackButtonReferences);
        // An unbalanced count would otherwise never reach 0 again with the group.
        m_BackButtonReferences = std::max(m_BackButtonReferences, 0) + 1;
        return;
    }
    if (m_BackButtonReferences != 0)
        Assert("CInventoryManager::IsBackButtonExist: Invalid refcount, group is not active! %i",
               m_BackButtonReferences);
    auto group = std::make_unique<CObjectGroup>(kBackButtonGroup, 1);
    CBaseButton *button = SmallButton(*group, "BackButton", "Inv_CloseUp_Back", 760, 560);
    // The click is stored as an event; ProcessButtonEvent reads it and calls CloseItemCloseUp.
    button->AddBehavior(
        std::make_unique<CSetIntBehavior>(kEventClicked, &m_ButtonEvent, kInventoryEventBack));
    button->AddBehavior(std::make_unique<CPlaySoundBehavior>(kEventClicked, "b_Menu_ZoomBack", true));
    g_InterfaceManager.AddGroup(std::move(group), true);
    // Set rather than incremented: a newly built button has exactly one holder.
    m_BackButtonReferences = 1;
}

// The group alone decides the answer; the count is merely checked against it.
bool CInventoryManager::IsBackButtonExist() {
    if (g_InterfaceManager.GetGroup(kBackButtonGroup)) {
        if (m_BackButtonReferences < 1)
            Assert("CInventoryManager::IsBackButtonExist: Invalid refcount, group is active! %i",
                   m_BackButtonReferences);
        return true;
    }
    if (m_BackButtonReferences != 0)
        Assert("CInventoryManager::IsBackButtonExist: Invalid refcount, group is not active! %i",
               m_BackButtonReferences);
    return false;
}

void CInventoryManager::UpdateBackButton() {
    if (m_BackButtonReferences <= 0)
        return;
    CObjectGroup *group = g_InterfaceManager.GetGroup(kBackButtonGroup);
    CInterfaceObject *button = group ? group->GetObject("BackButton") : nullptr;
    if (!button)
        return;
    // Hidden while a board or the phone is in use, but the references stay, so the button
    // reappears once the state allows it.
    const bool visible =
        m_State == kInventoryClosed || m_State == kInventoryItemInHand || m_State == kInventoryCloseUp;
    button->SetVisible(visible);
}

// Drops the button for all holders at once, whatever the count. The count is zeroed along with the
// group, since ShowBackButton expects the two to agree.
void CInventoryManager::DestroyBackButton() {
    g_InterfaceManager.RemoveGroup(kBackButtonGroup);
    m_BackButtonReferences = 0;
}
