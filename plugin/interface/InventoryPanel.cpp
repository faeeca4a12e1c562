/*
 * Fills and runs the two inventory boards. Each Build makes a group of fixed widgets, records its
 * clickable buttons with AddFixedButton and ends in Register, which hands the group to the
 * interface and calls Refresh. Refresh rebuilds the entry list from the item table, fixed buttons
 * first and carried items after them, then recreates the icon widgets and hides those outside the
 * scrolled window. Clicks come back as numbers: GetEntryByEvent turns an item's number into its
 * entry, so click values, list order and grid position must stay in step. ProcessWheel moves the
 * window by whole rows and refreshes again.
 */
#include "plugin/interface/InventoryPanel.h"

#include "plugin/core/Globals.h"
#include "plugin/interface/BaseButton.h"
#include "plugin/interface/CaptionedButton.h"
#include "plugin/interface/DefaultFont.h"
#include "plugin/interface/InterfaceBehaviors.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/StaticObject.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKInputManager.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr int kIconSize = 64;
// The selection button lies over the icon at the same place. It has no normal picture, only
// roll-over and pressed ones, so the icon shows through it at rest.
constexpr int kIconZ = 5;
constexpr int kSelectionZ = 10;
constexpr int kItemLayer = 1;
constexpr int kItemCarried = 1;

// Serves both as the icon's widget name and as its sprite name, so a carried item needs a picture
// called "Inventory_" plus its id.
std::string IconName(const std::string &item) {
    return "Inventory_" + item;
}
std::string SelectionName(const std::string &item) {
    return item + "Highlight";
}
// An id without text gives an empty string, since building a std::string from null is undefined.
std::string GameString(const std::string &id) {
    const char *text = g_ArrayManager.GetGameString(id.c_str());
    return text ? text : "";
}

// The characters go through unsigned char because std::tolower is undefined for negative values,
// which accented letters can have as plain char. Strings of different length are never equal.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The raw pointer is taken before the move, which empties the unique_ptr. The group owns the
// widget from then on, so the result must not be kept past its removal from the group.
template <class Widget> Widget *Add(CObjectGroup &group, std::unique_ptr<Widget> widget) {
    Widget *raw = widget.get();
    group.AddObject(std::move(widget), true);
    return raw;
}

// The text is looked up here, once, when the widget is made; it does not follow later changes of
// the string table.
void ToolTip(CInterfaceObject &widget, const std::string &stringId) {
    widget.AddBehavior(std::make_unique<CSetTextBehavior>(kEventHighlighted, g_InterfaceManager.GetToolTip(),
                                                          GameString(stringId)));
}
void ClickSound(CInterfaceObject &widget, const char *sound) {
    widget.AddBehavior(std::make_unique<CPlaySoundBehavior>(kEventClicked, sound, true));
}
// The behaviour is handed the address, not the value, so the variable has to outlive the widget.
void ClickValue(CInterfaceObject &widget, int *event, int value) {
    widget.AddBehavior(std::make_unique<CSetIntBehavior>(kEventClicked, event, value));
}

// A board's backdrop is two 256 x 256 halves: the upper one at y 24, the lower one at 24 + 256 =
// 280.
void Background(CObjectGroup &group, const char *name, const char *picture, int x, int y) {
    auto background = std::make_unique<CStaticObject>(name);
    background->SetSprite(picture, false);
    background->SetKeepTextures(false);
    background->SetScaledPosition(x, y);
    background->SetSize(256, 256);
    Add(group, std::move(background));
}

// The folder button, the same on both boards but for its pictures and words.
CBaseButton *FolderButton(CObjectGroup &group, int x, const char *side, int *event, const char *toolTip,
                          const char *sound) {
    auto button = std::make_unique<CBaseButton>("PorteDocument");
    button->SetSprite("Inv_BoutDossier", false);
    button->SetRollOverSprite(std::string("Inv_BoutDossierRoll-") + side, false);
    button->SetPressedSprite(std::string("Inv_BoutDossierOn-") + side, false);
    button->SetScaledPosition(x, 48);
    button->SetSize(128, 64);
    button->SetHitArea(0, 16, 128, 32);
    button->SetZOrder(5);
    // Both boards' folder buttons write the same value, kInventoryEventDocuments.
    ClickValue(*button, event, 702);
    ToolTip(*button, toolTip);
    ClickSound(*button, sound);
    return Add(group, std::move(button));
}

// A mode button of the documents board.
CBaseButton *ModeButton(CObjectGroup &group, const char *name, int x, int *request, const char *toolTip) {
    auto button = std::make_unique<CBaseButton>(name);
    button->SetScaledPosition(x, 67);
    button->SetSize(64, 32);
    button->SetHitArea(0, 0, 34, 30);
    button->SetZOrder(10);
    // The target is the documents board's own request field, not the manager's event:
    // ApplyModeRequest picks it up without the manager taking part.
    ClickValue(*button, request, 1);
    ClickSound(*button, "b_Menu_ButtonSmall");
    ToolTip(*button, toolTip);
    return Add(group, std::move(button));
}

// Does nothing when the widget is null or not a CBaseButton, so callers can pass the result of a
// lookup straight in. A null pressed picture leaves the current one in place.
void SetLooks(CInterfaceObject *widget, const char *normal, const char *rollOver, const char *pressed) {
    auto *button = dynamic_cast<CBaseButton *>(widget);
    if (!button)
        return;
    button->SetSprite(normal, false);
    button->SetRollOverSprite(rollOver, false);
    if (pressed)
        button->SetPressedSprite(pressed, false);
}

} // namespace

CInventoryPanel::CInventoryPanel(const InventoryLayout &layout) : m_Layout(layout) {}

CInventoryPanel::~CInventoryPanel() = default;

// Owner name, event offset, cursor and fixed buttons must be set before this call, because the
// Refresh at its end already uses them. The name is read before the group is moved away, and the
// group is added before Refresh, which finds it by that name.
void CInventoryPanel::Register(std::unique_ptr<CObjectGroup> group, int *event) {
    m_GroupName = group->GetName();
    g_InterfaceManager.AddGroup(std::move(group), false);
    Refresh(event);
}

// Null before Register has run and once the interface no longer has the group; callers must test
// for it.
CObjectGroup *CInventoryPanel::GetGroup() const {
    return m_GroupName.empty() ? nullptr : g_InterfaceManager.GetGroup(m_GroupName);
}

// Copies the owner name as it stands now, so a board sets m_OwnerName first. m_FixedCount is where
// the items start in m_Entries.
void CInventoryPanel::AddFixedButton(const std::string &widgetName) {
    InventoryEntry entry;
    entry.ownerName = m_OwnerName;
    entry.widgetName = widgetName;
    m_FixedButtons.push_back(entry);
    m_FixedCount = static_cast<int>(m_FixedButtons.size());
}

void CInventoryPanel::Refresh(int *event) {
    // Starting from the fixed buttons drops every old item entry. If the group is gone the list
    // stays that way, and lookups by event or name find no item.
    m_Entries = m_FixedButtons;
    CObjectGroup *group = GetGroup();
    if (!group)
        return;
    // An owner name marks the documents board; the item board has none.
    const bool documents = !m_OwnerName.empty();
    const int count = g_ArrayManager.GetItemCount();
    int shown = 0;
    for (int row = 0; row < count; ++row) {
        const char *id = g_ArrayManager.GetItemIdFromIndex(row);
        const std::string name = id ? id : "";
        // Done for each row of the table, carried or not, so that an item which left the inventory
        // loses its widgets too. Those still carried are made anew below, with click values
        // matching their new positions.
        group->RemoveObject(IconName(name));
        group->RemoveObject(SelectionName(name));
        const int type = g_ArrayManager.GetItemTypeFromIndex(row);
        // The item board takes type 0 only, the documents board types above 0; a negative type
        // appears on neither.
        if (name.empty() || g_ArrayManager.GetItemStateFromIndex(row) != kItemCarried ||
            (documents ? type <= 0 : type != 0))
            continue;
        m_Entries.push_back(InventoryEntry{name, m_OwnerName, row, type, {}});
        ++shown;
    }
    // Items may have gone since the last scroll: the grid must not start past
    // the last page the wheel could reach, or it could never scroll back.
    ClampFirstShown(shown);
    // A second pass, because the icons' lines depend on m_FirstShown, which is settled only once
    // the number of items is known.
    for (int n = 0; n < shown; ++n) {
        const InventoryEntry &entry = m_Entries[static_cast<std::size_t>(m_FixedCount + n)];
        CreateItemWidgets(*group, n, entry.row, event);
    }
    HideOutOfView(*group);
}

// Gives the start of the last window that still has an item in its bottom row. With 20 items in 3
// columns and 5 rows, beyond is 20 - 12 = 8 and last is 7 / 3 * 3 = 6; with 15 items it is 2 / 3 *
// 3 = 0, as all fit. The result is a multiple of the column count, so the window starts on a full
// row.
void CInventoryPanel::ClampFirstShown(int itemCount) {
    const int columns = std::max(1, m_Layout.columns);
    const int beyond = itemCount - columns * (m_Layout.rows - 1);
    const int last = beyond > 0 ? (beyond - 1) / columns * columns : 0;
    m_FirstShown = std::clamp(m_FirstShown, 0, last);
}

void CInventoryPanel::CreateItemWidgets(CObjectGroup &group, int position, int row, int *event) {
    const char *id = g_ArrayManager.GetItemIdFromIndex(row);
    const std::string name = id ? id : "";
    CInterfaceObject *icon = group.GetObject(IconName(name));
    CInterfaceObject *selection = group.GetObject(SelectionName(name));
    if (!icon || !selection) {
        auto newIcon = std::make_unique<CStaticObject>(IconName(name));
        newIcon->SetApplyBitDepth(true);
        newIcon->SetSprite(IconName(name), false);
        newIcon->SetSize(kIconSize, kIconSize);
        newIcon->SetZOrder(kIconZ);
        icon = Add(group, std::move(newIcon));

        auto button = std::make_unique<CBaseButton>(SelectionName(name));
        button->SetApplyBitDepth(true);
        button->SetRollOverSprite("Inv_SelectRoll", false);
        button->SetPressedSprite("Inv_SelectOn", false);
        button->SetSize(kIconSize, kIconSize);
        button->SetHitArea(0, 0, kIconSize, kIconSize);
        button->SetZOrder(kSelectionZ);
        ToolTip(*button, "TT_" + name);
        // Takes the address of m_Cursor, so a switch between take and view needs no rebuilding of
        // the icons.
        button->AddBehavior(std::make_unique<CSetCursorFromVariableBehavior>(kEventHighlighted,
                                                                             &g_InterfaceManager, &m_Cursor));
        // The value carries the position in the whole list, not in the visible window, so
        // scrolling does not change which entry it names.
        ClickValue(*button, event, position + m_EventOffset);
        selection = Add(group, std::move(button));
    }
    const int columns = std::max(1, m_Layout.columns);
    const int column = position % columns;
    const int line = position / columns - m_FirstShown / columns;
    const int x = m_Layout.left + column * m_Layout.columnStep;
    const int y = m_Layout.top + line * m_Layout.rowStep;
    for (CInterfaceObject *widget : {icon, selection}) {
        widget->SetPosition(x, y);
        widget->SetVisible(true);
    }
}

// Must run after CreateItemWidgets, which makes each widget visible. With m_FirstShown 3 on a 3 x
// 5 grid, items 3 to 17 stay and the rest are hidden.
void CInventoryPanel::HideOutOfView(CObjectGroup &group) {
    const int windowEnd = m_FirstShown + m_Layout.rows * m_Layout.columns;
    for (std::size_t i = static_cast<std::size_t>(m_FixedCount); i < m_Entries.size(); ++i) {
        const int n = static_cast<int>(i) - m_FixedCount;
        if (n >= m_FirstShown && n < windowEnd)
            continue;
        for (const std::string &name :
             {IconName(m_Entries[i].itemName), SelectionName(m_Entries[i].itemName)})
            if (CInterfaceObject *widget = group.GetObject(name))
                widget->SetVisible(false);
    }
}

void CInventoryPanel::ProcessWheel(int *event) {
    // Counts the fixed buttons too, so this test is only a rough one: 12 items and 3 buttons
    // already pass it on the item board. The exact limit is tested before scrolling down.
    const int entries = static_cast<int>(m_Entries.size());
    if (entries < m_Layout.columns * m_Layout.rows)
        return;
    // Without an input manager the wheel counts as still.
    const int wheel = g_InputManager ? g_InputManager->GetMouseWheel() : 0;
    if (wheel > 0) {
        if (m_FirstShown - m_Layout.columns >= 0) {
            m_FirstShown -= m_Layout.columns;
            Refresh(event);
        }
    } else if (wheel < 0) {
        const int next = m_FirstShown + m_Layout.columns;
        // Has to agree with ClampFirstShown, or Refresh would pull the window back. For 20 items
        // on the item board the limit is 23 - 12 - 3 = 8, so starts 3 and 6 are accepted and 9 is
        // refused.
        if (next < entries - m_Layout.columns * (m_Layout.rows - 1) - m_FixedCount) {
            m_FirstShown = next;
            Refresh(event);
        }
    }
}

// Reverses the numbering of CreateItemWidgets: on the documents board 1002 gives index 2 and, past
// the 3 fixed buttons, m_Entries[5]. Values below the offset, such as -1 for no event, give null.
// The pointer leads into m_Entries and is good only until the next Refresh.
const InventoryEntry *CInventoryPanel::GetEntryByEvent(int value) const {
    // Widened to long long so that the subtraction cannot overflow for an extreme value.
    const long long index = static_cast<long long>(value) - m_EventOffset;
    if (index < 0)
        return nullptr;
    const long long at = index + m_FixedCount;
    if (at >= static_cast<long long>(m_Entries.size()))
        return nullptr;
    return &m_Entries[static_cast<std::size_t>(at)];
}

const InventoryEntry *CInventoryPanel::FindEntryByName(const std::string &name) const {
    // Starts after the fixed buttons, whose empty item names would otherwise match an empty
    // search.
    for (std::size_t i = static_cast<std::size_t>(m_FixedCount); i < m_Entries.size(); ++i)
        if (EqualNoCase(m_Entries[i].itemName, name))
            return &m_Entries[i];
    return nullptr;
}

void CInventoryPanel::SetActive(bool active) {
    if (CObjectGroup *group = GetGroup())
        group->SetActive(active);
}

bool CInventoryPanel::IsActive() const {
    const CObjectGroup *group = GetGroup();
    return group && group->IsActive();
}

CInventoryItemPanel::CInventoryItemPanel() : CInventoryPanel(kItemPanelLayout) {
    // Only capacity set aside in advance; both lists can grow beyond it.
    m_Entries.reserve(64);
    m_FixedButtons.reserve(8);
}

void CInventoryItemPanel::Build(int *event) {
    auto owned = std::make_unique<CObjectGroup>("InventoryGroup", kItemLayer);
    CObjectGroup &group = *owned;
    Background(group, "InvBkg0", "Inv_InventaireFondHaut", 24, 24);
    Background(group, "InvBkg1", "Inv_InventaireFondBas", 24, 280);

    auto text = std::make_unique<CTextStatic>("MenuText");
    text->SetFont(GetDefaultFont());
    text->SetColor(kBlack);
    text->SetLineHeight(25);
    text->SetHorizontalAlignment(kAlignCentre);
    text->SetVerticalAlignment(kAlignCentre);
    text->SetScaledPosition(24, 24);
    text->SetScaledSize(122, 35);
    text->SetText(GameString("Menu_Menu"));
    // The caption is added before the button is made because SetCaption needs its pointer; the
    // group owns both.
    CTextStatic *caption = Add(group, std::move(text));

    auto menu = std::make_unique<CCaptionedButton>("MenuButton");
    menu->SetSprite("Inv_BoutMenu", false);
    menu->SetRollOverSprite("Inv_BoutMenuRoll", false);
    menu->SetPressedSprite("Inv_BoutMenuOn", false);
    menu->SetScaledPosition(24, 24);
    menu->SetSize(128, 64);
    menu->SetHitArea(0, 0, 124, 34);
    menu->SetCaption(caption);
    menu->SetCaptionOffset(3, 3);
    menu->SetNormalCaptionColor(kBlack);
    menu->SetHighlightedCaptionColor(kBlack);
    menu->SetPressedCaptionColor(kBlack);
    menu->SetDisabledCaptionColor(kBlack);
    ClickValue(*menu, event, 704);
    ClickSound(*menu, "b_Menu_ButtonMedium");
    Add(group, std::move(menu));

    // The phone is not a row of the item table but is built like an item: a picture with a
    // selection button over it. Refresh leaves both alone, so they do not scroll.
    auto phone = std::make_unique<CStaticObject>("Cellulaire");
    phone->SetApplyBitDepth(true);
    phone->SetSprite("Inv_Telephone", false);
    phone->SetScaledPosition(174, 106);
    phone->SetSize(kIconSize, kIconSize);
    phone->SetZOrder(kIconZ);
    Add(group, std::move(phone));

    auto cell = std::make_unique<CBaseButton>("CellHighlight");
    cell->SetApplyBitDepth(true);
    cell->SetRollOverSprite("Inv_SelectRoll", false);
    cell->SetPressedSprite("Inv_SelectOn", false);
    cell->SetScaledPosition(174, 106);
    cell->SetSize(kIconSize, kIconSize);
    cell->SetZOrder(kSelectionZ);
    ClickValue(*cell, event, 700);
    ClickSound(*cell, "b_Menu_TakeItem");
    ToolTip(*cell, "TT_Menu_Cell");
    Add(group, std::move(cell));

    FolderButton(group, 29, "Right", event, "TT_Menu_Docs", "b_Menu_OpenDocuments");

    AddFixedButton("MenuButton");
    AddFixedButton("CellHighlight");
    AddFixedButton("PorteDocument");
    Register(std::move(owned), event);
}

CInventoryDocumentPanel::CInventoryDocumentPanel() : CInventoryPanel(kDocumentPanelLayout) {}

void CInventoryDocumentPanel::Build(int *event) {
    // Keeps document clicks, from 1000 up, apart from the fixed values 700 to 705, which
    // GetEntryByEvent rejects here as lying below the offset.
    m_EventOffset = kDocumentEventOffset;
    m_OwnerName = "PorteDocument";
    auto owned = std::make_unique<CObjectGroup>("DocumentGroup", kModalLayer);
    CObjectGroup &group = *owned;
    Background(group, "BkgDoc0", "Inv_DossierFondHaut", 280, 24);
    Background(group, "BkgDoc1", "Inv_DossierFondBas", 280, 280);
    FolderButton(group, 157, "Left", event, "TT_Menu_Close", "b_Menu_CloseDocuments");
    CBaseButton *hand = ModeButton(group, "Hand", 295, &m_TakeRequest, "TT_Menu_TakeDoc");
    // The hand starts with its "on" picture in every state, matching the take cursor set below.
    SetLooks(hand, "Inv_BoutMainOn", "Inv_BoutMainOn", "Inv_BoutMainOn");
    CBaseButton *eye = ModeButton(group, "Eye", 337, &m_ViewRequest, "TT_Menu_ViewDoc");
    SetLooks(eye, "Inv_BoutEye", "Inv_BoutEyeRoll", "Inv_BoutEyeOn");
    AddFixedButton("PorteDocument");
    AddFixedButton("Hand");
    AddFixedButton("Eye");
    m_Cursor = kTakeCursor;
    Register(std::move(owned), event);
}

// The mode comes first because the base method returns early on a short list, and the Hand and Eye
// buttons must work there too.
void CInventoryDocumentPanel::ProcessWheel(int *event) {
    ApplyModeRequest();
    CInventoryPanel::ProcessWheel(event);
}

// Acts only on a request for the other mode. Clicking Hand while already taking leaves
// m_TakeRequest at 1; a later click on Eye then switches to view and clears both. If only the view
// request were cleared, the leftover would switch back to take on the next call.
void CInventoryDocumentPanel::ApplyModeRequest() {
    CObjectGroup *group = GetGroup();
    if (!group)
        return;
    if (m_ViewRequest && m_Cursor != kViewCursor) {
        // The null keeps the pressed pictures given in Build, which are the same in both modes.
        SetLooks(group->GetObject("Hand"), "Inv_BoutMain", "Inv_BoutMainRoll", nullptr);
        SetLooks(group->GetObject("Eye"), "Inv_BoutEyeOn", "Inv_BoutEyeOn", nullptr);
        m_Cursor = kViewCursor;
        m_ViewRequest = m_TakeRequest = 0;
    } else if (m_TakeRequest && m_Cursor != kTakeCursor) {
        SetLooks(group->GetObject("Hand"), "Inv_BoutMainOn", "Inv_BoutMainOn", nullptr);
        SetLooks(group->GetObject("Eye"), "Inv_BoutEye", "Inv_BoutEyeRoll", nullptr);
        m_Cursor = kTakeCursor;
        m_ViewRequest = m_TakeRequest = 0;
    }
}
