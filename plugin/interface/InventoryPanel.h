#pragma once
// The two boards of the inventory: a painted background with fixed buttons
// and a grid of 64 x 64 icons, one per carried item, that the mouse wheel
// scrolls by rows. A board decides nothing: every click writes a number into
// the inventory manager's event variable, which acts on it in its next frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInterfaceObject;
class CObjectGroup;

// One row of a board's list, copied by value.
struct InventoryEntry {
    std::string itemName; // empty for the fixed buttons
    std::string ownerName;
    int row = -1;           // the item's row in the item table
    int type = 0;           // 0 an object, above 0 a document of that many pages
    std::string widgetName; // the fixed button's widget
};

// Where the icons go: columns x rows from (left, top), one step apart.
struct InventoryLayout {
    int columns = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    int columnStep = 0;
    int rowStep = 0;
};

inline constexpr int kTakeCursor = 3; // "Cur_take"
inline constexpr int kViewCursor = 6; // "Cur_Zoom"

class CInventoryPanel {
public:
    explicit CInventoryPanel(const InventoryLayout &layout);
    virtual ~CInventoryPanel();
    CInventoryPanel(const CInventoryPanel &) = delete;
    CInventoryPanel &operator=(const CInventoryPanel &) = delete;

    // Makes the group with its fixed widgets and item widgets and hands it to
    // the interface inactive.
    virtual void Build(int *event) = 0;
    // Rebuilds the item widgets from the item table.
    virtual void Refresh(int *event);
    // One frame of wheel scrolling while the board is open.
    virtual void ProcessWheel(int *event);
    virtual void OnOpen() = 0;
    // Empty for the item board.
    virtual const std::string &GetOwnerName() const { return m_OwnerName; }
    // The entry a click value stands for; null when none.
    virtual const InventoryEntry *GetEntryByEvent(int value) const;
    virtual void SetActive(bool active);
    virtual bool IsActive() const;
    // Looked up by name: the interface owns the group and may destroy it first.
    virtual CObjectGroup *GetGroup() const;

    // The first item entry of that name, compared without case; null when none.
    const InventoryEntry *FindEntryByName(const std::string &name) const;
    int GetFirstShown() const { return m_FirstShown; }
    int GetEventOffset() const { return m_EventOffset; }
    const std::vector<InventoryEntry> &GetEntries() const { return m_Entries; }
    const InventoryLayout &GetLayout() const { return m_Layout; }

protected:
    // Hands the group to the interface, inactive, and fills it.
    void Register(std::unique_ptr<CObjectGroup> group, int *event);
    void AddFixedButton(const std::string &widgetName);
    void CreateItemWidgets(CObjectGroup &group, int position, int row, int *event);
    void HideOutOfView(CObjectGroup &group);
    // Keeps the first row shown inside the list after items went away.
    void ClampFirstShown(int itemCount);

    std::string m_GroupName;
    std::vector<InventoryEntry> m_Entries;
    std::vector<InventoryEntry> m_FixedButtons;
    int m_FirstShown = 0;
    int m_EventOffset = 0;
    int m_FixedCount = 0;
    InventoryLayout m_Layout;
    std::string m_OwnerName;
    int m_Cursor = kTakeCursor;
};

class CInventoryItemPanel : public CInventoryPanel {
public:
    CInventoryItemPanel();
    void Build(int *event) override;
    void OnOpen() override {}
};

class CInventoryDocumentPanel : public CInventoryPanel {
public:
    CInventoryDocumentPanel();
    void Build(int *event) override;
    void ProcessWheel(int *event) override;
    void OnOpen() override {}
    // kTakeCursor or kViewCursor.
    int GetMode() const { return m_Cursor; }

private:
    void ApplyModeRequest();

    int m_ViewRequest = 0;
    int m_TakeRequest = 0;
};

inline constexpr InventoryLayout kItemPanelLayout{3, 5, 41, 177, 67, 67};
inline constexpr InventoryLayout kDocumentPanelLayout{3, 6, 290, 112, 67, 67};
inline constexpr int kDocumentEventOffset = 1000;
