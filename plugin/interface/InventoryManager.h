#pragma once
// The inventory: the item board and the documents board, the item held in
// hand (an icon in the bottom-left corner until it is used or dropped),
// full-screen close-ups of documents with their pages, the close-up back
// button shared with the scenes' close-ups, the board's phone shortcut and the
// fading notice of an item just gained. The boards' widgets write click values
// into the button event; Process acts on it once per frame.

#include "plugin/interface/InventoryPanel.h"

#include "engine/CKTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CKBehavior;

// What the manager is busy with.
enum EInventoryState : int {
    kInventoryClosed = 0,
    kInventoryBoard = 1,
    kInventoryItemInHand = 2,
    kInventoryCloseUp = 3,
    kInventoryDocuments = 4,
    kInventoryPhone = 6,
};

// Click values of the boards' fixed buttons and the held icon.
inline constexpr int kInventoryEventNone = -1;
inline constexpr int kInventoryEventPhone = 700;
inline constexpr int kInventoryEventDocuments = 702;
inline constexpr int kInventoryEventBack = 703;
inline constexpr int kInventoryEventMenu = 704;
inline constexpr int kInventoryEventHeldItem = 705;

// Page commands of the close-up.
inline constexpr int kPageNext = 1;
inline constexpr int kPagePrevious = 2;

class CInventoryManager {
public:
    CInventoryManager() = default;
    virtual ~CInventoryManager();
    CInventoryManager(const CInventoryManager &) = delete;
    CInventoryManager &operator=(const CInventoryManager &) = delete;

    void Init();
    void Process();
    // Deletes the boards (removing their groups) and every group of the
    // manager; closed, nothing in hand.
    void OnCKReset();

    bool IsBusy() const { return m_State != kInventoryClosed; }
    bool IsPhoneOpen() const { return m_State == kInventoryPhone; }
    bool IsMouseOverButton() const { return m_MouseOver != 0; }
    // Read and cleared; nothing sets it.
    bool WasButtonClicked();
    // The held item's name, or null when the hand is empty.
    const char *GetCurrentItemName() const {
        return m_CurrentItem ? m_CurrentItem->itemName.c_str() : nullptr;
    }
    void DeselectCurrentItem();
    // The fading notice of an item just gained.
    void ShowNewItem(const char *name);
    // Removes the back button whoever holds it (every warp).
    void DestroyBackButton();
    // Forces the item into the hand.
    void SetCurrentItem(const std::string &name);
    // Reference-counted: the button stays until every holder let it go.
    void ShowBackButton(bool show);
    bool IsBackButtonExist();
    void ShowItemCloseUp(const std::string &name, bool backToDocuments);
    void CloseItemCloseUp();
    // Opens or closes the item board.
    void ShowInventory(bool show);
    // The keyboard and right-click way in, with the phone shortcut's state.
    void OpenInventory();
    void OpenDocuments();
    void CloseDocuments();
    // The block waiting for a right click (null: none). Held by id: the
    // engine may delete the block before it lets go.
    void SetRightClickCatcher(CKBehavior *catcher);
    CKBehavior *GetRightClickCatcher() const;
    // The board ignores the requests to open it during the next two frames.
    void BlockOpening() { m_OpenLock = 2; }
    // The heroine puts the state back to closed when the phone is put away.
    void SetState(int state) { m_State = state; }
    int GetState() const { return m_State; }

    void SetCloseUpZoomSpeed(float speed) { m_CloseUpZoomSpeed = speed; }
    void SetCloseUpMovementSpeed(float speed) { m_CloseUpMovementSpeed = speed; }
    void SetCloseUpMaximumZoom(float zoom) { m_CloseUpMaximumZoom = zoom; }
    float GetCloseUpZoomSpeed() const { return m_CloseUpZoomSpeed; }
    float GetCloseUpMovementSpeed() const { return m_CloseUpMovementSpeed; }
    float GetCloseUpMaximumZoom() const { return m_CloseUpMaximumZoom; }

    CInventoryItemPanel *GetItemPanel() const { return m_ItemPanel; }
    CInventoryDocumentPanel *GetDocumentPanel() const { return m_DocumentPanel; }
    int GetButtonEvent() const { return m_ButtonEvent; }
    int GetPage() const { return m_Page; }
    float GetZoom() const { return m_Zoom; }
    int GetBackButtonReferences() const { return m_BackButtonReferences; }
    int GetNoticePhase() const { return m_NoticePhase; }
    const std::string &GetCloseUpItem() const { return m_CloseUpItem; }

private:
    void ProcessCloseUp();
    void UpdateBackButton();
    void ProcessButtonEvent();
    void HandleItemEvent(int value);
    void ProcessKeys();
    void ProcessStateKeys(bool back, bool inventoryKey);
    void UpdateNewItemNotice();
    void ChangeCloseUpPage();
    void ShowCurrentItem();
    void DropCurrentItem();
    void RefreshPanels();
    void UpdatePhoneShortcut();
    void RemoveNotice();
    void SetItemBoardAlpha(float alpha);
    void MoveFolderButton(int x, int y);
    void CatchRightClick();

    std::vector<std::unique_ptr<CInventoryPanel>> m_Panels;
    CInventoryItemPanel *m_ItemPanel = nullptr;         // owned by m_Panels
    CInventoryDocumentPanel *m_DocumentPanel = nullptr; // owned by m_Panels
    int m_ButtonEvent = kInventoryEventNone;
    int m_PageCommand = 0;
    int m_Page = 0;
    float m_Zoom = 1.0f;
    int m_ButtonClicked = 0;
    // By value: the boards rebuild their lists at every refresh.
    std::optional<InventoryEntry> m_CurrentItem;
    int m_State = kInventoryClosed;
    int m_OpenLock = 0;
    int m_MouseOver = 0;
    int m_NoticePhase = 0;
    float m_NoticeTime = 0.0f;
    std::string m_CloseUpItem;
    int m_CloseUpPages = 0;
    bool m_BackToDocuments = false;
    int m_BackButtonReferences = 0;
    CK_ID m_RightClickCatcher = 0;
    float m_CloseUpZoomSpeed = 0.05f;
    float m_CloseUpMovementSpeed = 10.0f;
    float m_CloseUpMaximumZoom = 2.0f;
};

extern CInventoryManager g_InventoryManager;
