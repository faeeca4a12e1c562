/*
 * Keeps the interactive items of a scene and turns the heroine's position, the mouse and the held
 * item into cursors, icons and walks. Items enter through three add calls, which also put their
 * entities into engine groups; an entity picked from a group leads back to its item by a search of
 * the list. Process is the path of one frame: a warp underfoot comes first, then the inventory
 * button, then a picked item, and last the floor. The item list and the serial list must stay in
 * step index by index, and BootInit has to create the groups before items are added, or picks
 * cannot find them.
 */
#include "plugin/characters/InteractManager.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/core/CursorLink.h"
#include "plugin/core/Globals.h"
#include "plugin/core/InteractLink.h"
#include "plugin/core/PickLink.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/core/SceneLink.h"
#include "plugin/dialogue/DialogReactor.h"
#include "plugin/media/FieldOfView.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKBehavior.h"
#include "engine/CKContext.h"
#include "engine/CKInputManager.h"
#include "engine/CKParameter.h"
#include "engine/CKTimeManager.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

CInteractManager g_InteractManager;

namespace {

// Both reserves only save early reallocations; the vectors still grow past them.
constexpr int kReservedItems = 16;
constexpr int kReservedLookCandidates = 8;
// The first frames of a scene ignore the mouse.
constexpr unsigned kIgnoredSceneFrames = 4;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr CKDWORD kFrameEntityFlag = 2;
constexpr int kLeftButton = 0;
// The overlay's rate is recomputed every eighth frame.
constexpr unsigned kRatePeriod = 8;

bool IsMouseControl() {
    return GetPlayerControl().IsMouseControl();
}

// The scene number is tested first so that the table is asked only about real scenes; 0 and below
// mean the main menu or no scene.
bool IsCloseUp() {
    return g_SceneNumber > 0 && g_ArrayManager.IsSceneCloseUpInternal(g_SceneNumber) == 1;
}

bool IsLeftClick() {
    return g_InputManager && g_InputManager->IsMouseClicked(kLeftButton);
}

// A null entity gives the default vector, which SetWalkPosition treats as "no position given".
VxVector PositionOf(const CK3dEntity *entity) {
    VxVector position;
    if (entity)
        entity->GetPosition(&position);
    return position;
}

// The cursor type an arrow type shows and whether a held item must match.
bool MapArrowType(int arrowType, int &cursorType, bool &needsMatch) {
    switch (arrowType) {
    case kArrowAction:
    case kArrowDialog:
    case kArrowTake:
    // For these four types SetCursorForItem compares the item in hand with what the owner accepts,
    // and may refuse the activation.
    case kArrowActionNo:
        cursorType = arrowType;
        needsMatch = true;
        return true;
    // Warps and zooms work whatever the heroine holds, so no match is asked for.
    case kArrowWarp:
    case kArrowZoom:
        cursorType = arrowType;
        needsMatch = false;
        return true;
    default:
        // The eight directional warps, 8 to 15, are tested as a range, so they must stay
        // contiguous in InteractArrow.
        if (arrowType >= kArrowWarpN && arrowType <= kArrowWarpNW) {
            cursorType = arrowType;
            needsMatch = false;
            return true;
        }
        // kArrowMenu and kArrowNone end here too, as they are states of the cursor and not item
        // types. The two outputs are left untouched.
        return false;
    }
}

struct IconLook {
    const char *sprite;
    bool wide;
};
// Indexed by cursor type, so the order must follow InteractArrow: 16 entries for 0 to 15, with
// index 4 for kArrowWarp and index 8 for kArrowWarpN. A new arrow type needs its entry at the same
// position.
constexpr IconLook kIcons[] = {
    {"Fat_Action", false},    {"Fat_Dialog", false},    {"Fat_Menu", false},
    {"Fat_Take", false},      {"Fat_WalkWarp", false},  {"", false},
    {"Fat_Zoom", false},      {"Fat_ActionNo", false},  {"Fat_WalkWarpN", true},
    {"Fat_WalkWarpNE", true}, {"Fat_WalkWarpE", true},  {"Fat_WalkWarpSE", true},
    {"Fat_WalkWarpS", true},  {"Fat_WalkWarpSW", true}, {"Fat_WalkWarpW", true},
    {"Fat_WalkWarpNW", true},
};

} // namespace

// ---- CInteractItem ----------------------------------------------------------------------------

CInteractItem::CInteractItem() = default;

// Only a warp owns its object, the frame AddWarpItem created; the objects of other items belong to
// the scene and are left alone. After ForgetObject the handle is empty and nothing is destroyed.
CInteractItem::~CInteractItem() {
    if (m_IsWarp && g_NemoContext)
        if (CK3dEntity *frame = m_Object)
            g_NemoContext->DestroyObject(frame);
}

void CInteractItem::SetWalkPosition(const VxVector &position) {
    if (!(position == VxVector())) {
        m_WalkPosition = position;
        return;
    }
    const VxVector own = PositionOf(m_Object);
    // With no object, or an object at the origin, the walk position and both flags stay as they
    // were.
    if (own == VxVector())
        return;
    m_WalkPosition = own;
    // The target is now the object itself, so there is no authored orientation to align to on
    // arrival.
    m_WalkPositionFromObject = true;
    m_NoAlignment = true;
}

// Stays squared to spare the root; that is enough for GetBestLookItem, which only compares
// distances with each other.
float CInteractItem::GetSquaredDistanceToHeroine() const {
    const VxVector heroine = PositionOf(g_Nirelia.GetReferencePart());
    return SquareMagnitude(PositionOf(m_Object) - heroine);
}

// Three tests must pass, the cheapest first: distance, then the heroine inside the object's cone,
// then the object inside the heroine's field of view. An item behind her back therefore fails even
// at close range.
bool CInteractItem::IsInLookRange() const {
    const CK3dEntity *object = m_Object;
    const CK3dEntity *heroine = g_Nirelia.GetReferencePart();
    if (!object || !heroine)
        return false;
    const VxVector p = PositionOf(object);
    const VxVector h = PositionOf(heroine);
    // Both sides are squared: a range of 5 is stored as 25, so a distance of 4 passes with 16 and
    // a distance of 6 fails with 36. Close-up items keep the default range of 0 and can pass only
    // at zero distance.
    if (SquareMagnitude(p - h) > m_LookRange)
        return false;
    if (!IsInFOVOnPlane(object, h, m_LookAngle, m_ObjectDirection, m_AxisToIgnore))
        return false;
    return IsInFOVOnPlane(heroine, p, g_InteractManager.GetHeroineFov(), kFovPlusX, 3);
}

// ---- CInteractManager: items -----------------------------------------------------------------

CInteractManager::~CInteractManager() {
    // Frames belong to the engine by now; only the items go.
    for (auto &item : m_Items)
        item->ForgetObject();
}

void CInteractManager::BootInit() {
    CInteractLink &link = GetInteractLink();
    link.BuildDebugOverlay();
    char line[64];
    std::snprintf(line, sizeof line, "Morvane demo version %i.%i.%i.%i", 1, 0, 0, 11);
    link.SetDebugText("InteractManagerDebugVersion", line);
    std::snprintf(line, sizeof line, "Global data version %i",
                  static_cast<int>(g_ArrayManager.GetDataVersion()));
    link.SetDebugText("InteractManagerDebugDataVersion", line);
    link.ActivateDebugOverlay(false);
    link.BuildActionIcon();
    // Without a context both group handles stay empty; the add calls then still list their items,
    // but no pick can reach them.
    if (g_NemoContext) {
        m_EntityGroup = static_cast<CKGroup *>(g_NemoContext->CreateObject(
            CKCID_GROUP, "CInteractManager GroupEntity", CK_OBJECTCREATION_DYNAMIC));
        m_WarpGroup = static_cast<CKGroup *>(g_NemoContext->CreateObject(
            CKCID_GROUP, "CInteractManager WarpGroup", CK_OBJECTCREATION_DYNAMIC));
    }
    m_LookCandidates.reserve(kReservedLookCandidates);
    m_Items.reserve(kReservedItems);
    m_Serials.reserve(kReservedItems);
}

// Serial and item are pushed together so that index i means the same item in both vectors. The
// returned pointer survives growth of the list, because the vector holds owning pointers, and is
// valid until the item is removed or the list is cleared.
CInteractItem *CInteractManager::AppendItem(std::unique_ptr<CInteractItem> item) {
    item->m_Serial = ++m_LastSerial;
    m_Serials.push_back(item->m_Serial);
    m_Items.push_back(std::move(item));
    return m_Items.back().get();
}

// The walk position and orientation are not set here; the caller sets them on the returned item.
// The list keeps ownership, so the caller must not delete it.
CInteractItem *CInteractManager::AddItem(CK3dEntity *object, float lookRange, float lookAngle,
                                         int objectDirection, int axisToIgnore, const char *name,
                                         CK3dEntity *pickEntity, CKBehavior *owner, int arrowType,
                                         bool noAlignment, float activationRange, bool orientToward) {
    auto item = std::make_unique<CInteractItem>();
    item->m_Object = object;
    // Goes through the setter because m_LookRange holds the square of the range.
    item->SetLookRange(lookRange, lookAngle);
    item->m_ObjectDirection = objectDirection;
    item->m_AxisToIgnore = axisToIgnore;
    item->m_Name = name ? name : "";
    item->m_PickEntity = pickEntity;
    item->m_Owner = owner;
    item->m_ArrowType = arrowType;
    item->m_NoAlignment = noAlignment;
    item->m_ActivationRange = activationRange;
    item->m_OrientTowardPosition = orientToward;
    if (CKGroup *group = m_EntityGroup; group && pickEntity)
        group->AddObject(pickEntity);
    return AppendItem(std::move(item));
}

// The object doubles as the pick entity, so a click on it is what finds the item again.
CInteractItem *CInteractManager::AddCloseUpItem(CK3dEntity *object, const char *name, CKBehavior *owner,
                                                int arrowType) {
    auto item = std::make_unique<CInteractItem>();
    item->m_Object = object;
    item->m_PickEntity = object;
    item->m_Name = name ? name : "";
    item->m_Owner = owner;
    item->m_ArrowType = arrowType;
    // The zero vector makes the item take the object's own position as its walk target.
    item->SetWalkPosition(VxVector());
    if (CKGroup *group = m_EntityGroup; group && object)
        group->AddObject(object);
    return AppendItem(std::move(item));
}

// Creates a frame at the exit and lists a warp whose m_Object is that frame, while the target is
// what the mouse picks. With keyboard control and a walking plane, stepping on the plane triggers
// the warp; otherwise the target itself goes into the warp group.
CInteractItem *CInteractManager::AddWarpItem(const VxVector &exitPosition, const VxVector &exitAngles,
                                             CK3dEntity *target, CK3dEntity *walkingPlane, CKBehavior *owner,
                                             bool keepWalking, int arrowType) {
    if (!target) {
        Assert("CInteractManager::AddWarpItem: no target object, no warp");
        return nullptr;
    }
    const std::string targetName = target->Name();
    const std::string frameName = targetName.empty() ? "wFrame" : "wFrame_" + targetName;
    CK3dEntity *frame =
        g_NemoContext
            ? static_cast<CK3dEntity *>(g_NemoContext->CreateObject(
                  CKCID_3DENTITY, frameName, CK_OBJECTCREATION_DYNAMIC | CK_OBJECTCREATION_USECURRENT))
            : nullptr;
    if (frame) {
        GetSceneLink().AddObjectToScene(frame);
        frame->SetPosition(&exitPosition);
        VxQuaternion rotation;
        // The angles arrive in degrees and the quaternion wants radians: 90 becomes about 1.5708.
        rotation.FromEulerAngles(exitAngles.x * kDegreesToRadians, exitAngles.y * kDegreesToRadians,
                                 exitAngles.z * kDegreesToRadians);
        frame->SetQuaternion(&rotation);
        frame->SetFlags(kFrameEntityFlag);
    }
    auto item = std::make_unique<CInteractItem>();
    item->m_Object = frame;
    item->m_PickEntity = target;
    item->m_Name = targetName;
    item->m_LookRange = 0.0f;
    item->m_LookAngle = 0.0f;
    item->m_IsWarp = true;
    item->m_KeepWalking = keepWalking;
    item->m_ArrowType = arrowType;
    item->m_Owner = owner;
    // Assigned directly and not through SetWalkPosition, so an exit at the origin stays valid and
    // the flags for a position taken from the object stay off.
    item->m_WalkPosition = PositionOf(frame);
    CKGroup *entities = m_EntityGroup;
    CKGroup *warps = m_WarpGroup;
    if (entities)
        entities->AddObject(target);
    if (IsMouseControl() || !walkingPlane) {
        if (warps)
            warps->AddObject(target);
    } else {
        // The plane is stored only in this branch. FindItemByEntity relies on that: a warp without
        // a stored plane is found by its target in keyboard control too.
        item->SetWalkingPlane(walkingPlane);
        if (warps)
            warps->AddObject(walkingPlane);
    }
    return AppendItem(std::move(item));
}

void CInteractManager::RemoveItem(CInteractItem *item) {
    CKGroup *entities = m_EntityGroup;
    if (!entities || !item)
        return;
    const auto found = std::find_if(m_Items.begin(), m_Items.end(),
                                    [item](const auto &owned) { return owned.get() == item; });
    if (found == m_Items.end())
        return;
    // Must come before the erase, as m_CurrentItem is a plain pointer into the list.
    if (item == m_CurrentItem)
        SetCurrentItem(nullptr);
    if (CK3dEntity *pick = item->m_PickEntity)
        entities->RemoveObject(pick);
    // The control mode may have changed since the warp was added, so both the target and the plane
    // are taken out of the warp group.
    if (item->m_IsWarp)
        if (CKGroup *warps = m_WarpGroup) {
            if (CK3dEntity *pick = item->m_PickEntity)
                warps->RemoveObject(pick);
            if (CK3dEntity *plane = item->m_WalkingPlane)
                warps->RemoveObject(plane);
        }
    // The serial goes first because the index comes from the iterator, which the erase below
    // invalidates.
    m_Serials.erase(m_Serials.begin() + (found - m_Items.begin()));
    m_Items.erase(found);
}

void CInteractManager::ClearItems() {
    m_CurrentItem = nullptr;
    m_LookCandidates.clear();
    // This also runs the item destructors, which destroy the frames of the warps. The pointers
    // into the list were dropped above so that none dangles.
    m_Items.clear();
    m_Serials.clear();
    if (CKGroup *group = m_EntityGroup)
        group->Clear();
    if (CKGroup *group = m_WarpGroup)
        group->Clear();
}

void CInteractManager::OnCKReset() {
    // Unlike ClearItems, this lets go of the groups themselves; new ones come only from BootInit,
    // so items added before that are not pickable.
    m_EntityGroup.Clear();
    m_WarpGroup.Clear();
    // Has to happen before the list is cleared, or each warp's destructor would ask the context to
    // destroy its frame.
    for (auto &item : m_Items)
        item->ForgetObject();
    m_LookCandidates.clear();
    m_Items.clear();
    m_Serials.clear();
    m_CurrentItem = nullptr;
}

// The fallback when the direct guess in FindItemBySerial misses. With serials 5, 6, 8, 9 left
// after 7 was removed, looking for 8 guesses index 3 and finds 9; the binary search then gives
// index 2.
CInteractItem *CInteractManager::SearchItemBySerial(int serial) const {
    if (serial <= 0)
        return nullptr;
    // The list stays sorted by serial when items leave it one by one.
    const auto found = std::lower_bound(m_Serials.begin(), m_Serials.end(), serial);
    return found != m_Serials.end() && *found == serial
               ? m_Items[static_cast<std::size_t>(found - m_Serials.begin())].get()
               : nullptr;
}

// Returns the first match in the order the items were added, so of two items sharing an entity
// only the older one is found.
CInteractItem *CInteractManager::FindItemByEntity(const CK3dEntity *entity) const {
    if (!entity)
        return nullptr;
    const bool keyboard = !IsMouseControl();
    for (const auto &item : m_Items) {
        const CK3dEntity *plane = item->m_WalkingPlane;
        // In keyboard control an item with a plane answers to the plane alone, not to its pick
        // entity.
        if (keyboard && plane) {
            if (plane == entity)
                return item.get();
        } else if (item->GetPickEntity() == entity) {
            return item.get();
        }
    }
    return nullptr;
}

CInteractItem *CInteractManager::GetBestLookItem() {
    m_LookCandidates.clear();
    // Warps are left out, as they are walked onto and not looked at.
    for (const auto &item : m_Items)
        if (!item->m_IsWarp && item->IsInLookRange())
            m_LookCandidates.push_back(item.get());
    CInteractItem *best = nullptr;
    float bestDistance = 0.0f;
    for (CInteractItem *candidate : m_LookCandidates) {
        const float distance = candidate->GetSquaredDistanceToHeroine();
        // The strict comparison keeps the earlier item on a tie: squared distances 9, 4, 4 choose
        // the second.
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// ---- CInteractManager: cursor and activation -------------------------------------------------

void CInteractManager::SetActionIcon(int cursorType) {
    if (cursorType < 0 || cursorType >= static_cast<int>(std::size(kIcons)))
        return;
    const IconLook &look = kIcons[cursorType];
    // The offset keeps both sizes centred on the same point: -32 plus half of 128 is 32, and 0
    // plus half of 64 is 32.
    if (look.wide)
        GetInteractLink().SetActionIcon(look.sprite, -32, 536, 128, 64);
    else
        GetInteractLink().SetActionIcon(look.sprite, 0, 536, 64, 64);
}

void CInteractManager::ShowCursor(int cursorType) {
    if (IsMouseControl() || IsCloseUp())
        GetCursorLink().SetCursor(cursorType);
    else
        SetActionIcon(cursorType);
}

// An item accepts what its owner's "HasObjectInHand" sub-behaviors name in their first input,
// ignoring case. An item without an owner, or whose owner has no such test, accepts nothing.
bool CInteractManager::AcceptsHeldItem(const CInteractItem &item, const char *heldItem) const {
    const CKBehavior *owner = item.m_Owner;
    if (!owner)
        return false;
    for (int i = 0, n = owner->GetSubBehaviorCount(); i < n; ++i) {
        const CKBehavior *sub = owner->GetSubBehavior(i);
        if (!sub || sub->Name() != "HasObjectInHand")
            continue;
        const CKParameterIn *wanted = sub->GetInputParameter(0);
        // Another item's test does not refuse this one: a later test may accept it.
        if (wanted && strcasecmp(wanted->GetStringValue().c_str(), heldItem) == 0)
            return true;
    }
    return false;
}

// Returns whether the item may be activated, after showing the cursor for it. With a key in hand,
// a dialog item that accepts the key shows kArrowAction and gives true; one that does not shows
// kArrowActionNo and gives false. With empty hands the type's own cursor is shown and the result
// is true.
bool CInteractManager::SetCursorForItem(int cursorType, bool needsMatch, CK3dEntity *entity) {
    const char *held = GetInteractLink().GetHeldItemName();
    if (needsMatch && held) {
        if (const CInteractItem *item = FindItemByEntity(entity); item && !AcceptsHeldItem(*item, held)) {
            ShowCursor(kArrowActionNo);
            return false;
        }
    }
    // Reached only when the held item was accepted or needed no match, so using it replaces the
    // talk or refusal cursor.
    if (held && (cursorType == kArrowDialog || cursorType == kArrowActionNo))
        cursorType = kArrowAction;
    ShowCursor(cursorType);
    return true;
}

bool CInteractManager::SetCursorAndCheckActivation(CInteractItem *item) {
    if (!item)
        return false;
    int cursorType = 0;
    bool needsMatch = false;
    if (!MapArrowType(item->m_ArrowType, cursorType, needsMatch)) {
        Assert("CInteractManager::SetCursorAndCheckActivation : Invalid arrowType!");
        return false;
    }
    return SetCursorForItem(cursorType, needsMatch, item->m_PickEntity);
}

// Only items that are not warps can be current: a warp clears the current item just as null does.
// In keyboard play this also refreshes the action icon, which no mouse pick would do there.
void CInteractManager::SetCurrentItem(CInteractItem *item) {
    const bool keyboardPlay = !IsMouseControl() && !IsCloseUp();
    if (item && !item->m_IsWarp) {
        m_CurrentItem = item;
        if (keyboardPlay)
            SetCursorAndCheckActivation(item);
        return;
    }
    m_CurrentItem = nullptr;
    if (keyboardPlay && GetPlayerControl().CanPlayerAct()) {
        GetInteractLink().ParkMouse();
        SetActionIcon(kArrowNone);
    }
}

void CInteractManager::WalkToItem(CInteractItem *item) {
    if (!item)
        return;
    if (item->m_IsWarp)
        g_Nirelia.WalkToWarp(item);
    else
        g_Nirelia.WalkToDestination(item);
}

// ---- CInteractManager: the frame -------------------------------------------------------------

void CInteractManager::UpdateDebugOverlay() {
    CInteractLink &link = GetInteractLink();
    const bool on = GetPlayerControl().IsDebugToggled();
    link.ActivateDebugOverlay(on);
    if (!on)
        return;
    const CKTimeManager *time = g_NemoContext ? g_NemoContext->GetTimeManager() : nullptr;
    // The counter advances only while the overlay is on, and the last rate stays shown between
    // updates. With a time scale of 1 and a delta of 20 the result is 50; a delta of 0 is skipped
    // to avoid the division.
    if (++m_DebugFrames % kRatePeriod == 0 && time && time->GetLastDeltaTime() > 0.0f)
        m_ShownRate = static_cast<int>(time->GetTimeScaleFactor() * 1000.0f / time->GetLastDeltaTime());
    char line[160];
    std::snprintf(line, sizeof line, "FPS:%i ", m_ShownRate);
    link.SetDebugText("InteractManagerDebugTextDevLine4", line);
    if (g_SceneNumber > 0) {
        const char *cmo = g_ArrayManager.GetCMOScene(g_SceneNumber);
        std::snprintf(line, sizeof line, "%i (%s)", g_SceneNumber, cmo ? cmo : "");
    } else {
        std::snprintf(line, sizeof line, "%s", g_SceneNumber == -1 ? "- void -" : "MainMenu");
    }
    link.SetDebugText("InteractManagerDebugTextScene", line);
}

// Keyboard control only. Returns true when a warp was started, which ends the frame in Process.
bool CInteractManager::ProcessWalkOnItem() {
    const CPlayerControl &control = GetPlayerControl();
    if (control.IsMouseControl() || !control.CanPlayerAct() || control.IsCutSceneMode() ||
        GetSceneLink().IsChangingScene())
        return false;
    // Switched on ahead of the later exits so that the icon shows even with no warp underfoot;
    // Process may switch it off again in the same frame.
    GetInteractLink().ActivateActionIcon(true);
    // While a walk to a target is under way no pick is made, so a warp is not restarted each frame
    // the heroine is on its plane.
    if ((g_Nirelia.IsWalkingToTarget() && g_Nirelia.IsWalkActive()) || !g_Nirelia.GetCharacter())
        return false;
    CKGroup *warps = m_WarpGroup;
    if (!warps)
        return false;
    const VxVector feet = g_FloorManager.GetFloorReferencePosition(g_Nirelia);
    CK3dEntity *hit = GetPickLink().PointPickGroup(feet, warps);
    if (!hit)
        return false;
    CInteractItem *item = FindItemByEntity(hit);
    if (!item) {
        Assert("CInteractManager::ProcessWalkOnItem : Can't find interact item!");
        return false;
    }
    // The entity comes from the warp group, but the search may return an older item that shares it
    // and is not a warp.
    if (!item->m_IsWarp)
        return false;
    GetCursorLink().SetCursor(kArrowWarp);
    g_Nirelia.SetWarpUsesPath(false);
    // Passing a warp clears the current item, so the thing last looked at cannot be activated on
    // the way out.
    SetCurrentItem(item);
    g_Nirelia.WalkToWarp(item);
    return true;
}

void CInteractManager::ProcessPickedItem(CK3dEntity *entity) {
    CInteractItem *item = FindItemByEntity(entity);
    if (!item) {
        Assert("CInteractManager::ProcessPickedItem : Can't find interact item!");
        return;
    }
    const bool closeUp = IsCloseUp();
    if (!closeUp && !IsMouseControl())
        return;
    // Outside close-ups a mouse pick changes only the cursor and leaves the current item as it is.
    if (closeUp)
        SetCurrentItem(item);
    // The cursor check stands first so that it runs every frame, click or not. In a keyboard
    // close-up the chain stops after it: the item becomes current, but no walk starts.
    if (SetCursorAndCheckActivation(item) && IsMouseControl() && GetPlayerControl().CanPlayerAct() &&
        IsLeftClick())
        WalkToItem(item);
}

void CInteractManager::ProcessFloor() {
    if (!IsLeftClick())
        return;
    if (g_FloorManager.GetFloorCount() > 0) {
        const VxVector point = g_FloorManager.GetNearestToMousePosition();
        // The destination is the floor point nearest to the mouse, so a click beside the floor
        // still gives a walk.
        g_Nirelia.WalkToDestination(point, true);
        g_Nirelia.UpdateRunOnClick();
        return;
    }
    DebugLog("CInteractManager::ProcessFloor: Warning: user clicked detected but there is no floor in this "
             "scene\n");
    if (g_NemoContext)
        g_NemoContext->OutputToConsole("CInteractManager::ProcessFloor: Warning: user clicked detected but "
                                       "there is no floor in this scene",
                                       true);
}

// Called once per frame. The order of the exits sets the priorities: each return keeps a click or
// a step from being used twice, for instance on the inventory button and on the floor behind it.
void CInteractManager::Process() {
    UpdateDebugOverlay();
    if (ProcessWalkOnItem())
        return;
    const CPlayerControl &control = GetPlayerControl();
    const bool closeUp = IsCloseUp();
    // Must follow ProcessWalkOnItem, which switches the icon on; the states tested here hide it
    // again.
    if (control.IsCutSceneMode() || control.IsActionInProgress() || control.IsMouseControl() ||
        !control.CanPlayerAct() || closeUp || g_DialogReactor.GetCurrentDialog())
        GetInteractLink().ActivateActionIcon(false);

    CCursorLink &cursor = GetCursorLink();
    if (!cursor.IsMouseInView())
        return;
    cursor.ShowMouse(true);
    if (!control.CanPlayerAct()) {
        cursor.SetCursor(kArrowMenu);
        if (cursor.HidesMouseWhilePlayerCannotAct())
            cursor.ShowMouse(false);
        return;
    }
    // Keyboard play outside close-ups needs no mouse, so picking ends here and the current item is
    // left untouched.
    if (!control.IsMouseControl() && !closeUp) {
        cursor.ShowMouse(false);
        return;
    }
    CInteractLink &link = GetInteractLink();
    if (link.TakeInventoryButtonClick())
        return;
    // The counter runs from 0 and stops at 5, so the first five passes that get this far are
    // ignored until ResetSceneStartDelay starts it over. Passes that returned earlier do not
    // count.
    if (m_FramesSinceSceneStart <= kIgnoredSceneFrames) {
        ++m_FramesSinceSceneStart;
        cursor.ShowMouse(false);
        return;
    }
    // Items behind the button must be neither picked nor left current.
    if (link.IsMouseOverInventoryButton()) {
        m_CurrentItem = nullptr;
        return;
    }
    if (CKGroup *entities = m_EntityGroup)
        if (CK3dEntity *picked = GetPickLink().MousePickGroup(entities)) {
            ProcessPickedItem(picked);
            return;
        }
    // Nothing was hit, so the old item must not stay current.
    m_CurrentItem = nullptr;
    cursor.SetCursor(kArrowNone);
    // A close-up has no walking, so the floor is tried only in mouse control outside it.
    if (control.IsMouseControl() && !closeUp)
        ProcessFloor();
}
