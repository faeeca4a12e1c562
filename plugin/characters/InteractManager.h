#pragma once
// The clickable and walk-on items of the current scene: what lies under the
// cursor (or under the heroine's feet in keyboard control), the cursor or
// action icon it shows, and the walks a click starts.

#include "engine/CK3dEntity.h"
#include "engine/CKBehavior.h"
#include "engine/CKHandle.h"
#include "engine/CKLevel.h"
#include "engine/VxMath.h"

#include <memory>
#include <string>
#include <vector>

// Arrow types: the cursor kind of an item, also the cursor's index.
enum InteractArrow : int {
    kArrowAction = 0,
    kArrowDialog = 1,
    kArrowMenu = 2, // shown while the player cannot act; no item's type
    kArrowTake = 3,
    kArrowWarp = 4,
    kArrowNone = 5, // nothing under the cursor; no item's type
    kArrowZoom = 6,
    kArrowActionNo = 7,
    kArrowWarpN = 8,
    kArrowWarpNW = 15,
};

// One thing the player can click, walk onto or look at.
class CInteractItem {
public:
    CInteractItem();
    virtual ~CInteractItem();
    CInteractItem(const CInteractItem &) = delete;
    CInteractItem &operator=(const CInteractItem &) = delete;

    // Stores range² and the angle.
    void SetLookRange(float range, float angle) {
        m_LookRange = range * range;
        m_LookAngle = angle;
    }
    void SetActivationDistance(float range, float angle) { SetLookRange(range, angle); }
    // (0, 0, 0) takes the object's own position (when that is not the origin
    // either) and then faces the object on arrival.
    void SetWalkPosition(const VxVector &position);
    void SetWalkOrientation(const VxVector &angles) { m_WalkOrientation = angles; }
    void SetWalkingPlane(CK3dEntity *plane) { m_WalkingPlane = plane; }
    bool IsWalkPositionFromObject() const { return m_WalkPositionFromObject; }
    bool IsInLookRange() const;
    float GetSquaredDistanceToHeroine() const;
    // The engine disposes of a warp's frame itself at its reset: the item
    // lets go of it first.
    void ForgetObject() { m_Object.Clear(); }

    // Never reused within the run (not even after a scene change or a reset):
    // what the heroine and the activation blocks remember an item by. 0: none.
    int GetSerial() const { return m_Serial; }
    CK3dEntity *GetObject() const { return m_Object; }
    CK3dEntity *GetPickEntity() const { return m_PickEntity; }
    CK3dEntity *GetWalkingPlane() const { return m_WalkingPlane; }
    CKBehavior *GetOwningBehavior() const { return m_Owner; }
    float GetLookRangeSquared() const { return m_LookRange; }
    float GetLookAngle() const { return m_LookAngle; }
    const std::string &GetName() const { return m_Name; }
    bool IsWarp() const { return m_IsWarp; }
    bool HasNoAlignment() const { return m_NoAlignment; }
    bool KeepsWalking() const { return m_KeepWalking; }
    bool OrientsTowardPosition() const { return m_OrientTowardPosition; }
    int GetArrowType() const { return m_ArrowType; }
    const VxVector &GetWalkPosition() const { return m_WalkPosition; }
    const VxVector &GetWalkOrientation() const { return m_WalkOrientation; }
    float GetActivationRange() const { return m_ActivationRange; }

private:
    friend class CInteractManager;

    CKHandle<CK3dEntity> m_Object;
    CKHandle<CK3dEntity> m_PickEntity;
    CKHandle<CK3dEntity> m_WalkingPlane;
    CKHandle<CKBehavior> m_Owner;
    float m_LookRange = 0.0f;
    float m_LookAngle = 0.0f;
    int m_ObjectDirection = 1;
    int m_AxisToIgnore = 3;
    std::string m_Name;
    bool m_IsWarp = false;
    bool m_NoAlignment = false;
    bool m_KeepWalking = true;
    bool m_WalkPositionFromObject = false;
    bool m_OrientTowardPosition = false;
    int m_ArrowType = kArrowAction;
    VxVector m_WalkPosition;
    VxVector m_WalkOrientation;
    float m_ActivationRange = 0.0f;
    int m_Serial = 0;
};

class CInteractManager {
public:
    CInteractManager() = default;
    virtual ~CInteractManager();
    CInteractManager(const CInteractManager &) = delete;
    CInteractManager &operator=(const CInteractManager &) = delete;

    void BootInit();
    void Process();
    void ClearItems();
    void ResetSceneStartDelay() { m_FramesSinceSceneStart = 0; }
    void OnCKReset();

    CInteractItem *AddItem(CK3dEntity *object, float lookRange, float lookAngle, int objectDirection,
                           int axisToIgnore, const char *name, CK3dEntity *pickEntity, CKBehavior *owner,
                           int arrowType, bool noAlignment, float activationRange, bool orientToward);
    CInteractItem *AddCloseUpItem(CK3dEntity *object, const char *name, CKBehavior *owner, int arrowType);
    // Exit orientation in degrees; null without a target.
    CInteractItem *AddWarpItem(const VxVector &exitPosition, const VxVector &exitAngles, CK3dEntity *target,
                               CK3dEntity *walkingPlane, CKBehavior *owner, bool keepWalking, int arrowType);
    // Deletes the item; nothing before boot or for an item not in the list.
    void RemoveItem(CInteractItem *item);

    CInteractItem *GetBestLookItem();
    void SetCurrentItem(CInteractItem *item);
    CInteractItem *GetCurrentItem() const { return m_CurrentItem; }
    // Shows the item's cursor (or icon); true when it may be activated now.
    bool SetCursorAndCheckActivation(CInteractItem *item);
    void WalkToItem(CInteractItem *item);
    CInteractItem *FindItemByEntity(const CK3dEntity *entity) const;
    // Null for 0 and for an item no longer in the list. Items join the list
    // with rising serials and mostly leave it all at once (a scene change): a
    // serial usually sits at its distance from the first, which a waiting
    // activation block finds every frame without a call.
    CInteractItem *FindItemBySerial(int serial) const {
        if (serial > 0 && !m_Serials.empty()) {
            // Below the first serial the difference wraps beyond the list.
            const auto guess = static_cast<std::size_t>(serial) - static_cast<std::size_t>(m_Serials.front());
            if (guess < m_Serials.size() && m_Serials[guess] == serial)
                return m_Items[guess].get();
        }
        return SearchItemBySerial(serial);
    }
    void SetActionIcon(int cursorType);

    const std::vector<std::unique_ptr<CInteractItem>> &GetItems() const { return m_Items; }
    CKGroup *GetEntityGroup() const { return m_EntityGroup; }
    CKGroup *GetWarpGroup() const { return m_WarpGroup; }
    float GetHeroineFov() const { return m_HeroineFov; }
    void SetHeroineFov(float radians) { m_HeroineFov = radians; }
    unsigned GetFramesSinceSceneStart() const { return m_FramesSinceSceneStart; }

private:
    bool ProcessWalkOnItem();
    void ProcessPickedItem(CK3dEntity *entity);
    void ProcessFloor();
    bool SetCursorForItem(int cursorType, bool needsMatch, CK3dEntity *entity);
    bool AcceptsHeldItem(const CInteractItem &item, const char *heldItem) const;
    void ShowCursor(int cursorType);
    void UpdateDebugOverlay();
    CInteractItem *AppendItem(std::unique_ptr<CInteractItem> item);
    CInteractItem *SearchItemBySerial(int serial) const;

    float m_HeroineFov = 1.9198623f;
    std::vector<std::unique_ptr<CInteractItem>> m_Items;
    // The items' serials in the same order (rising): a waiting activation
    // block looks its item up every frame, in a list it reads without
    // touching the items.
    std::vector<int> m_Serials;
    CInteractItem *m_CurrentItem = nullptr; // always one of m_Items, or null
    CKHandle<CKGroup> m_EntityGroup;
    CKHandle<CKGroup> m_WarpGroup;
    std::vector<CInteractItem *> m_LookCandidates;
    unsigned m_FramesSinceSceneStart = 0;
    unsigned m_DebugFrames = 0;
    int m_ShownRate = 0;
    int m_LastSerial = 0; // survives ClearItems and OnCKReset: serials are never reused
};

extern CInteractManager g_InteractManager;
