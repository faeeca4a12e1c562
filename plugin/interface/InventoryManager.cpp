/*
 * Runs the inventory as one state, m_State, which says whether it is closed, shows a board, holds
 * an item, shows a close-up or has the phone out. Widgets do not call the manager: their
 * behaviours write a value into m_ButtonEvent or m_PageCommand, and Process handles it once per
 * frame before the keys. Init has to build the two boards first, and they keep the address of
 * m_ButtonEvent. Opening and closing go through ShowInventory, OpenDocuments and CloseDocuments,
 * which keep the state, the boards and menu mode in step.
 */
#include "plugin/interface/InventoryManager.h"

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/core/Globals.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/core/SceneLink.h"
#include "plugin/dialogue/DialogReactor.h"
#include "plugin/interface/BaseButton.h"
#include "plugin/interface/CellphoneManager.h"
#include "plugin/interface/DefaultFont.h"
#include "plugin/interface/InGameMenuManager.h"
#include "plugin/interface/InterfaceBehaviors.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/MouseCursor.h"
#include "plugin/interface/NotepadManager.h"
#include "plugin/interface/StaticObject.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "engine/CKBehavior.h"
#include "engine/CKContext.h"
#include "engine/CKTimeManager.h"

#include <algorithm>
#include <memory>

CInventoryManager g_InventoryManager;

namespace {

// The groups with these names are rebuilt by MakeGroup or removed by name, so the manager keeps no
// pointers to them.
constexpr const char *kCurrentItemGroup = "CurrentItemGroup";
constexpr const char *kNoticeGroup = "FadingItemInv";
constexpr const char *kBackButtonGroup = "BackButtonGroup";
constexpr float kItemPitchVariance = 0.03f;
constexpr int kMenuKeyBit = 9;
constexpr int kRightMouseButton = 1;
constexpr int kIconSize = 64;

float FrameTime() {
    CKTimeManager *time = g_NemoContext ? g_NemoContext->GetTimeManager() : nullptr;
    return time ? time->GetLastDeltaTime() : 0.0f;
}

bool IsKeyboardControl() {
    return !GetPlayerControl().IsMouseControl();
}

// A missing text becomes an empty string, because a std::string must not be built from null.
std::string GameString(const std::string &id) {
    const char *text = g_ArrayManager.GetGameString(id.c_str());
    return text ? text : "";
}

// The close-up kind of the current scene; 0 for a scene the table lacks.
int CurrentCloseUpKind() {
    return g_ArrayManager.HasSceneRow(g_SceneNumber) ? g_ArrayManager.IsSceneCloseUpInternal(g_SceneNumber)
                                                     : 0;
}

// Hands the widget to the group and returns a plain pointer, which is valid while the group holds
// the widget.
template <class Widget> Widget *Add(CObjectGroup &group, std::unique_ptr<Widget> widget) {
    Widget *raw = widget.get();
    group.AddObject(std::move(widget), true);
    return raw;
}

// Replaces a group of the same name, so showing an item or a notice twice does not leave two
// behind. The group is fetched again by name because ownership has moved to the interface manager.
CObjectGroup &MakeGroup(const char *name, int layer, bool active) {
    g_InterfaceManager.RemoveGroup(name);
    g_InterfaceManager.AddGroup(std::make_unique<CObjectGroup>(name, layer), active);
    return *g_InterfaceManager.GetGroup(name);
}

void Icon(CObjectGroup &group, const char *name, const std::string &picture, int x, int y, int z,
          bool bitDepth) {
    auto icon = std::make_unique<CStaticObject>(name);
    // Set before the picture is loaded, since the flag applies to pictures as they are loaded.
    icon->SetApplyBitDepth(bitDepth);
    icon->SetSprite(picture, false);
    icon->SetPosition(x, y);
    icon->SetSize(kIconSize, kIconSize);
    // The order has to be set before Add, because it takes effect on insertion.
    icon->SetZOrder(z);
    Add(group, std::move(icon));
}

} // namespace

CInventoryManager::~CInventoryManager() = default;

// Can be called again: the reset first discards the old boards and their groups.
void CInventoryManager::Init() {
    m_Panels.reserve(2);
    OnCKReset();
    auto items = std::make_unique<CInventoryItemPanel>();
    auto documents = std::make_unique<CInventoryDocumentPanel>();
    // Plain pointers taken before the boards move into m_Panels, which owns them. OnCKReset must
    // null them when it clears that list.
    m_ItemPanel = items.get();
    m_DocumentPanel = documents.get();
    items->Build(&m_ButtonEvent);
    documents->Build(&m_ButtonEvent);
    // The item board goes first, so HandleItemEvent and SetCurrentItem search it before the
    // documents.
    m_Panels.push_back(std::move(items));
    m_Panels.push_back(std::move(documents));
}

void CInventoryManager::OnCKReset() {
    // The boards' widgets point into the boards: their groups go with them.
    for (const auto &panel : m_Panels)
        if (CObjectGroup *group = panel->GetGroup())
            g_InterfaceManager.RemoveGroup(group->GetName());
    // The boards go only after their groups are removed, so no widget is left pointing into a
    // destroyed board.
    m_Panels.clear();
    m_ItemPanel = nullptr;
    m_DocumentPanel = nullptr;
    m_State = kInventoryClosed;
    m_ButtonEvent = kInventoryEventNone;
    m_CurrentItem.reset();
    for (const char *group : {kCurrentItemGroup, kNoticeGroup, "CloseUpGroup", kBackButtonGroup})
        g_InterfaceManager.RemoveGroup(group);
    m_NoticePhase = 0;
    m_NoticeTime = 0.0f;
    m_PageCommand = 0;
    m_Page = 0;
    // Zeroed together with the button's group, since the count must match its existence.
    m_BackButtonReferences = 0;
    m_RightClickCatcher = 0;
    m_MouseOver = 0;
}

// The order matters: the close-up and the widgets' events come first, then the wheel, then the
// keys, which act on the state those steps left.
void CInventoryManager::Process() {
    // Counts frames and is lowered before the keys are read: a lock of 2 blocks opening during
    // this call and allows it during the next.
    if (m_OpenLock > 0)
        --m_OpenLock;
    if (m_State == kInventoryCloseUp)
        ProcessCloseUp();
    UpdateBackButton();
    ProcessButtonEvent();
    // The documents board lies over the item board, so it takes the wheel while both are active.
    if (m_DocumentPanel && m_DocumentPanel->IsActive())
        m_DocumentPanel->ProcessWheel(&m_ButtonEvent);
    else if (m_ItemPanel && m_ItemPanel->IsActive())
        m_ItemPanel->ProcessWheel(&m_ButtonEvent);
    // An item whose table state has become 0 no longer belongs to the player, so it cannot stay in
    // the hand.
    if (m_CurrentItem && g_ArrayManager.GetItemState(m_CurrentItem->itemName.c_str()) == 0)
        DropCurrentItem();
    ProcessKeys();
    UpdateNewItemNotice();
    // Cleared last. The held item's button sets it again while the pointer is over it, so the flag
    // lapses once the pointer leaves.
    m_MouseOver = 0;
}

// Reading clears the flag, so one click is reported once.
bool CInventoryManager::WasButtonClicked() {
    const bool clicked = m_ButtonClicked != 0;
    m_ButtonClicked = 0;
    return clicked;
}

// Leaves the inventory closed whatever the state was; a caller that wants another state must set
// it afterwards.
void CInventoryManager::DropCurrentItem() {
    m_CurrentItem.reset();
    g_InterfaceManager.RemoveGroup(kCurrentItemGroup);
    m_State = kInventoryClosed;
}

void CInventoryManager::DeselectCurrentItem() {
    DropCurrentItem();
}

void CInventoryManager::SetRightClickCatcher(CKBehavior *catcher) {
    // Keeps the id and not the pointer, so a behaviour that is deleted meanwhile is looked up and
    // not found instead of being left dangling. 0 stands for no catcher.
    m_RightClickCatcher = catcher ? catcher->GetID() : 0;
}

CKBehavior *CInventoryManager::GetRightClickCatcher() const {
    if (!m_RightClickCatcher || !g_NemoContext)
        return nullptr;
    return CKCast<CKBehavior>(g_NemoContext->GetObject(m_RightClickCatcher), CKCID_BEHAVIOR);
}

// Sets the catcher's first local parameter to true, which is how the script learns of the click.
// Without a catcher nothing happens.
void CInventoryManager::CatchRightClick() {
    if (CKBehavior *catcher = GetRightClickCatcher()) {
        const CKBOOL caught = 1;
        catcher->SetLocalParameterValue(0, &caught, sizeof caught);
    }
}

void CInventoryManager::RefreshPanels() {
    for (const auto &panel : m_Panels)
        panel->Refresh(&m_ButtonEvent);
}

// ---- Button events ----

void CInventoryManager::ProcessButtonEvent() {
    const int event = m_ButtonEvent;
    // Taken and cleared before handling, so an event is handled once and one raised by a handler
    // waits for the next frame.
    m_ButtonEvent = kInventoryEventNone;
    switch (event) {
    case kInventoryEventNone:
        break;
    case kInventoryEventPhone:
        // ShowInventory(false) sets the state to closed, so the phone state has to be set after
        // it.
        ShowInventory(false);
        g_CellphoneManager.StartTakeOut();
        m_State = kInventoryPhone;
        break;
    case kInventoryEventDocuments:
        // The same button opens and closes the documents, depending on whether their board is
        // active.
        if (m_DocumentPanel && m_DocumentPanel->IsActive())
            CloseDocuments();
        else
            OpenDocuments();
        break;
    case kInventoryEventBack:
        CloseItemCloseUp();
        break;
    case kInventoryEventMenu:
        ShowInventory(false);
        g_InGameMenuManager.Show(true);
        break;
    case kInventoryEventHeldItem:
        // A catcher takes the click first, and the item stays in the hand. The return also leaves
        // a waiting page command for the next frame.
        if (GetRightClickCatcher()) {
            CatchRightClick();
            return;
        }
        DropCurrentItem();
        break;
    // Other values are those the boards gave to their items.
    default:
        HandleItemEvent(event);
        break;
    }
    // Runs after the event, so a "back" in the same frame wins: the close-up group is gone by
    // then, and ChangeCloseUpPage just clears the command.
    if (m_PageCommand != 0)
        ChangeCloseUpPage();
}

void CInventoryManager::HandleItemEvent(int value) {
    const InventoryEntry *found = nullptr;
    for (const auto &panel : m_Panels)
        if ((found = panel->GetEntryByEvent(value)) != nullptr)
            break;
    // A value no board knows is ignored.
    if (!found)
        return;
    // A copy, because the entry belongs to a board and a refresh may replace it.
    m_CurrentItem = *found;
    // With the view cursor on the documents board, a click opens the close-up instead of taking
    // the item, and closing it returns to the documents.
    if (m_DocumentPanel && m_DocumentPanel->IsActive() && m_DocumentPanel->GetMode() == kViewCursor) {
        ShowItemCloseUp(m_CurrentItem->itemName, true);
        return;
    }
    g_SoundManager.PlaySound("b_Menu_TakeItem", kItemPitchVariance, 1.0f);
    ShowCurrentItem();
    // Closes an open documents board as well. The state is set last because this call leaves it
    // closed.
    ShowInventory(false);
    m_State = kInventoryItemInHand;
}

// ---- Keys ----

void CInventoryManager::ProcessKeys() {
    if (GetSceneLink().IsChangingScene())
        return;
    CInterfaceManager &ui = g_InterfaceManager;
    const CPlayerControl &control = GetPlayerControl();
    // The right mouse button counts as "back", and either of them also counts as the inventory
    // key.
    const bool back = ui.IsKeyPressed(kKeyBitBack) || ui.IsMouseButtonPressed(kRightMouseButton);
    const bool inventoryKey = ui.IsKeyPressed(kKeyBitKeypad0) || back;
    // While a line is playing, "back" cuts it short and must not also open the inventory.
    if (control.IsLinePlaying()) {
        if (back)
            g_PersoManager.AbortLinePlaying();
        return;
    }
    if (control.IsActionInProgress() || control.IsCutSceneMode())
        return;
    if (IsKeyboardControl() && g_Nirelia.IsWalkingToTarget())
        return;
    // A script waiting for the right click gets it in place of the inventory, which ignores the
    // other keys meanwhile. The back key alone does not reach the catcher.
    if (GetRightClickCatcher()) {
        if (ui.IsKeyPressed(kKeyBitKeypad0) || ui.IsMouseButtonPressed(kRightMouseButton))
            CatchRightClick();
        return;
    }
    // In scenes with close-up kind 2 the inventory keys do nothing.
    if (CurrentCloseUpKind() == 2)
        return;
    ProcessStateKeys(back, inventoryKey);
}

void CInventoryManager::ProcessStateKeys(bool back, bool inventoryKey) {
    CInterfaceManager &ui = g_InterfaceManager;
    switch (m_State) {
    case kInventoryClosed:
        // The press is cleared once used, so that code reading the keys later in the frame does
        // not act on it again. The other states do the same.
        if (inventoryKey) {
            OpenInventory();
            ui.ClearKeyPressed(kKeyBitBack);
        } else if (ui.IsKeyPressed(kMenuKeyBit)) {
            g_InGameMenuManager.Show(true);
            ui.ClearKeyPressed(kMenuKeyBit);
        }
        break;
    case kInventoryBoard:
        if (inventoryKey) {
            ShowInventory(false);
            ui.ClearKeyPressed(kKeyBitBack);
        }
        break;
    case kInventoryItemInHand:
        // "Back" only puts the item away. Keypad 0 puts it away and opens the board, so it is
        // tested by itself rather than through inventoryKey, which includes "back".
        if (back) {
            ui.ClearKeyPressed(kKeyBitBack);
            DropCurrentItem();
        }
        if (ui.IsKeyPressed(kKeyBitKeypad0)) {
            DropCurrentItem();
            OpenInventory();
        }
        break;
    case kInventoryCloseUp:
        if (back) {
            ui.ClearKeyPressed(kKeyBitBack);
            CloseItemCloseUp();
        }
        break;
    case kInventoryDocuments:
        if (inventoryKey) {
            CloseDocuments();
            ui.ClearKeyPressed(kKeyBitBack);
        }
        break;
    case kInventoryPhone:
        if (inventoryKey) {
            // Both keys are cleared because either may have caused the closing.
            ui.ClearKeyPressed(kKeyBitBack);
            ui.ClearKeyPressed(kKeyBitKeypad0);
            g_CellphoneManager.Hide();
        }
        break;
    default:
        break;
    }
}

// ---- Boards ----

void CInventoryManager::ShowInventory(bool show) {
    if (show) {
        // Opening is refused during a dialogue, while a pause is requested or while the lock runs;
        // nothing has been changed at that point.
        if (g_DialogReactor.GetCurrentDialog() || g_PauseRequested || m_OpenLock > 0)
            return;
        g_Nirelia.WalkingDone();
        m_State = kInventoryBoard;
        // An item in the hand goes back when the board opens, so the board and the held item are
        // not shown together.
        m_CurrentItem.reset();
        g_InterfaceManager.RemoveGroup(kCurrentItemGroup);
    } else {
        // Only an open board closes: a held item or a close-up keeps its state.
        if (m_State == kInventoryDocuments)
            CloseDocuments();
        if (m_State == kInventoryBoard)
            m_State = kInventoryClosed;
    }
    GetPlayerControl().SetInventoryOpen(show);
    if (m_ItemPanel)
        m_ItemPanel->SetActive(show);
    if (show) {
        g_InterfaceManager.SetMenuMode(true);
        RefreshPanels();
        return;
    }
    // A close-up still needs menu mode for its buttons, so the mode stays as it is.
    if (m_State == kInventoryCloseUp)
        return;
    g_InterfaceManager.SetMenuMode(false);
    // Without a mouse the cursor would stay where the menu left it. At -99, -99 it is off the
    // screen and over no widget.
    if (IsKeyboardControl())
        if (CMouse *mouse = g_InterfaceManager.GetMouse())
            mouse->SetPosition(-99, -99);
}

// The notices of new items and of the notepad are dismissed here, as the player is now looking at
// the board.
void CInventoryManager::OpenInventory() {
    ShowInventory(true);
    if (m_ItemPanel)
        m_ItemPanel->OnOpen();
    UpdatePhoneShortcut();
    RemoveNotice();
    g_NotepadManager.ClearNotice();
}

void CInventoryManager::UpdatePhoneShortcut() {
    CObjectGroup *board = m_ItemPanel ? m_ItemPanel->GetGroup() : nullptr;
    if (!board)
        return;
    // The phone is off in a close-up scene of any kind, in scenes 50000 to 59999 with both ends
    // included, and while the game state tested here is 2.
    const bool off = CurrentCloseUpKind() != 0 || (g_SceneNumber >= 50000 && g_SceneNumber <= 59999) ||
                     g_ArrayManager.GetGameState("G_NirelVetement") == 2;
    // The picture and the button are separate widgets, so both are changed to keep the look and
    // the button state in agreement.
    if (auto *phone = dynamic_cast<CStaticObject *>(board->GetObject("Cellulaire")))
        phone->SetSprite(off ? "Inv_Telephone_Off" : "Inv_Telephone", false);
    if (CInterfaceObject *cell = board->GetObject("CellHighlight"))
        if (CButtonState *state = cell->GetButtonState())
            off ? state->Disable() : state->Enable();
}

void CInventoryManager::SetItemBoardAlpha(float alpha) {
    if (CObjectGroup *board = m_ItemPanel ? m_ItemPanel->GetGroup() : nullptr)
        board->SetAlpha(alpha);
}

// The cursor is snapped to the button after the move, so that it does not stay behind at the old
// place.
void CInventoryManager::MoveFolderButton(int x, int y) {
    CObjectGroup *board = m_ItemPanel ? m_ItemPanel->GetGroup() : nullptr;
    if (CInterfaceObject *folder = board ? board->GetObject("PorteDocument") : nullptr) {
        folder->SetScaledPosition(x, y);
        g_InterfaceManager.SnapCursorToObject(folder);
    }
}

void CInventoryManager::OpenDocuments() {
    if (!m_DocumentPanel)
        return;
    // The board is activated before OnOpen and before the cursor snaps to its folder button.
    m_DocumentPanel->SetActive(true);
    m_DocumentPanel->OnOpen();
    CObjectGroup *board = m_ItemPanel ? m_ItemPanel->GetGroup() : nullptr;
    if (CInterfaceObject *folder = board ? board->GetObject("PorteDocument") : nullptr)
        folder->SetScaledPosition(157, 48);
    if (CObjectGroup *documents = m_DocumentPanel->GetGroup())
        g_InterfaceManager.SnapCursorToObject(documents->GetObject("PorteDocument"));
    // The item board stays visible behind the documents, dimmed to 0.3.
    SetItemBoardAlpha(0.3f);
    m_State = kInventoryDocuments;
}

void CInventoryManager::CloseDocuments() {
    if (m_DocumentPanel)
        m_DocumentPanel->SetActive(false);
    SetItemBoardAlpha(1.0f);
    MoveFolderButton(29, 48);
    // Returns to the item board, not to closed; ShowInventory(false) relies on this to finish
    // closing.
    m_State = kInventoryBoard;
}

// ---- The held item ----

void CInventoryManager::ShowCurrentItem() {
    if (!m_CurrentItem)
        return;
    const std::string &name = m_CurrentItem->itemName;
    CObjectGroup &group = MakeGroup(kCurrentItemGroup, 1, true);
    // The icon starts at y = 536, so its 64 pixels end at the bottom of the 600-high screen.
    // Keyboard control shifts it right by 68, which is one icon width plus 4.
    const int x = IsKeyboardControl() ? 68 : 0;
    constexpr int y = 536;
    Icon(group, "Bkg", "Inv_FondIcone", x, y, -10, false);
    Icon(group, "CurrentItem", "Inventory_" + name, x, y, 5, true);

    auto button = std::make_unique<CBaseButton>("CurrentItem Highlight");
    button->SetApplyBitDepth(true);
    button->SetRollOverSprite("Inv_SelectRoll", false);
    button->SetPressedSprite("Inv_SelectOn", false);
    button->SetPosition(x, y);
    button->SetSize(kIconSize, kIconSize);
    button->SetZOrder(10);
    button->AddBehavior(std::make_unique<CSetTextBehavior>(kEventHighlighted, g_InterfaceManager.GetToolTip(),
                                                           GameString("TT_" + name)));
    button->AddBehavior(
        std::make_unique<CSetCursorBehavior>(kEventHighlighted, &g_InterfaceManager, kTakeCursor));
    // A click on the held item becomes an event, which puts it back unless a right-click catcher
    // is set.
    button->AddBehavior(
        std::make_unique<CSetIntBehavior>(kEventClicked, &m_ButtonEvent, kInventoryEventHeldItem));
    button->AddBehavior(std::make_unique<CPlaySoundBehavior>(kEventClicked, "b_Menu_ReturnItem", true));
    button->AddBehavior(std::make_unique<CSetIntBehavior>(kEventHighlighted, &m_MouseOver, 1));
    Add(group, std::move(button));
}

void CInventoryManager::SetCurrentItem(const std::string &name) {
    if (m_State != kInventoryClosed && m_State != kInventoryItemInHand)
        Assert("CInventoryManager::SetCurrentItem: Inventory is not in a valid state to force selection now! "
               "item '%s'",
               name.c_str());
    // Refreshed first, so an item gained just now is already on a board when it is looked up.
    RefreshPanels();
    // The old item is dropped before the search: if the name is not found, nothing is held and the
    // inventory is closed.
    DropCurrentItem();
    for (const auto &panel : m_Panels) {
        if (const InventoryEntry *entry = panel->FindEntryByName(name)) {
            m_CurrentItem = *entry;
            ShowCurrentItem();
            m_State = kInventoryItemInHand;
            return;
        }
    }
    Assert("CInventoryManager::SetCurrentItem: Error, cannot find item named '%s' to force selection!",
           name.c_str());
}

// ---- The new-item notice ----

void CInventoryManager::ShowNewItem(const char *name) {
    const std::string item = name ? name : "";
    // Created inactive and activated once its opacity is 0, so the notice is not seen at full
    // strength before it fades in.
    CObjectGroup &group = MakeGroup(kNoticeGroup, 1, false);
    Icon(group, "Bkg", "Inv_FondIcone", 728, 0, -10, false);
    Icon(group, "FadingItem", "Inventory_" + item, 728, 0, 0, true);
    auto text = std::make_unique<CTextStatic>("FadingItemToolTip");
    text->SetFont(GetDefaultFont());
    text->SetText(GameString("TT_" + item));
    text->SetLineHeight(17);
    // The right-aligned text spans 392 to 792 and so ends level with the icon, which runs from 728
    // to 792.
    text->SetPosition(392, 70);
    text->SetSize(400, 100);
    text->SetHorizontalAlignment(kAlignRight);
    text->SetVerticalAlignment(kAlignLeft);
    Add(group, std::move(text));
    group.SetAlpha(0.0f);
    group.SetActive(true);
    // A new item restarts the sequence, even if an earlier notice was still showing.
    m_NoticePhase = 1;
    m_NoticeTime = 0.0f;
}

// Phase 0 stops UpdateNewItemNotice, so the phase and the group go together.
void CInventoryManager::RemoveNotice() {
    m_NoticePhase = 0;
    m_NoticeTime = 0.0f;
    g_InterfaceManager.RemoveGroup(kNoticeGroup);
}

// Phase 1 fades in over 700, phase 2 holds for 2000 and phase 3 fades out over 700, all in the
// units of FrameTime. Time left over at a change of phase is dropped.
void CInventoryManager::UpdateNewItemNotice() {
    if (m_NoticePhase == 0)
        return;
    constexpr float kFade = 700.0f;
    constexpr float kHold = 2000.0f;
    m_NoticeTime += FrameTime();
    // May be null; the phases still advance then, and just the opacity is skipped.
    CObjectGroup *group = g_InterfaceManager.GetGroup(kNoticeGroup);
    switch (m_NoticePhase) {
    case 1:
        // Held at the fade length, so a long frame cannot push the opacity above 1. At 350 it is
        // 350 / 700 = 0.5.
        m_NoticeTime = std::min(m_NoticeTime, kFade);
        if (group)
            group->SetAlpha(m_NoticeTime / kFade);
        if (m_NoticeTime >= kFade) {
            m_NoticePhase = 2;
            m_NoticeTime = 0.0f;
        }
        break;
    case 2:
        if (m_NoticeTime > kHold) {
            m_NoticePhase = 3;
            m_NoticeTime = 0.0f;
        }
        break;
    case 3:
        // Held in the same way, so the opacity ends at exactly 0. The phase then stays at 3 and
        // the invisible group remains until RemoveNotice, a reset or the next new item replaces
        // it.
        m_NoticeTime = std::min(m_NoticeTime, kFade);
        if (group)
            group->SetAlpha(1.0f - m_NoticeTime / kFade);
        break;
    default:
        break;
    }
}
