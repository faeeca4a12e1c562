/*
 * Keeps characters standing on the scene's floors and holds the floor list and path-finding grid
 * built from them. BootInit creates the floor group and the attributes, ReInitFloors rebuilds list
 * and grid for a scene, and Init adds a record for a character. UpdateCharacter then runs the
 * record's Update: five probes ask the engine for nearby floors, ConsiderProbe narrows them to
 * one, and the character is tilted, moved and given a floor sound type as its flags allow. The
 * normal and offset getters report what the last update or reset stored.
 */
#include "plugin/characters/FloorManager.h"

#include "plugin/characters/GridScene.h"
#include "plugin/characters/Perso.h"
#include "plugin/core/Globals.h"
#include "shared/DebugLog.h"

#include "engine/CKAttributeManager.h"
#include "engine/CKCharacter.h"
#include "engine/CKContext.h"
#include "engine/CKFloorManager.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"
#include "engine/CKTimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

CFloorManager g_FloorManager;

namespace {

// Probes start this far above the feet, and a later floor must lie this much
// higher than the chosen one to replace it.
constexpr float kProbeLift = 0.1f;
constexpr float kLowestFloor = -1000.0f;
// Height steps between these are smoothed over a few frames; smaller and
// larger ones are taken at once.
constexpr float kSmoothMin = 0.05f;
constexpr float kSmoothMax = 0.5f;
// Share of the step covered per millisecond: a 20 ms frame takes 0.2 of it, and from 100 ms on the
// whole step is taken.
constexpr float kSmoothRatePerMs = 0.01f;
constexpr int kReservedCharacters = 16;
constexpr CKDWORD kMorvaneAttributeFlags = 32;

CKFloorManager *EngineFloors() {
    return static_cast<CKFloorManager *>(g_CKFloorManager);
}

CKAttributeManager *Attributes() {
    if (g_AttributeManager)
        return g_AttributeManager;
    return g_NemoContext ? g_NemoContext->GetAttributeManager() : nullptr;
}

CKAttributeType ExcludeAttribute() {
    const CKAttributeManager *attributes = Attributes();
    return attributes ? attributes->GetAttributeTypeByName(kExcludeFromFloorCollision) : -1;
}

// A negative type means the attribute could not be found, and then no floor counts as excluded.
bool IsExcluded(const CK3dEntity *floor, CKAttributeType exclude) {
    return exclude >= 0 && floor && floor->HasAttribute(exclude);
}

float LastFrameMs() {
    const CKTimeManager *time = g_NemoContext ? g_NemoContext->GetTimeManager() : nullptr;
    return time ? time->GetLastDeltaTime() : 0.0f;
}

// -1 stands for no type: no floor, an attribute not registered or not on this floor, or a
// parameter too small to hold an int.
int FloorTypeOf(const CK3dEntity *floor, CKAttributeType type) {
    if (!floor || type < 0)
        return -1;
    const CKParameter *parameter = floor->GetAttributeParameter(type);
    if (!floor->HasAttribute(type) || !parameter || parameter->GetDataSize() < static_cast<int>(sizeof(int)))
        return -1;
    int value = -1;
    std::memcpy(&value, parameter->GetReadDataPtr(), sizeof value);
    return value;
}

VxVector WorldPosition(const CK3dEntity *entity) {
    VxVector position;
    if (entity)
        entity->GetPosition(&position);
    return position;
}

// The floor the probes settle on.
struct FloorChoice {
    float best = kLowestFloor;
    CK3dEntity *floor = nullptr;
    bool fromAbove = false;
    VxVector normal;
    VxVector normalSum;
};

// One probe's say in the choice.
void ConsiderProbe(const CKFloorManager &floors, const VxVector &probe, bool first, CKAttributeType exclude,
                   FloorChoice &choice) {
    CKFloorPoint point;
    const CK_FLOORNEAREST answer = floors.GetNearestFloors(probe, &point);
    if (answer == CKFLOOR_NOFLOOR)
        return;
    // Summed before the floor is accepted or refused, so the tilt in OrientOnFloor follows the
    // surfaces the probes found and not just the chosen floor.
    choice.normalSum += answer == CKFLOOR_DOWN ? point.downNormal : point.upNormal;
    auto take = [&](CK3dEntity *floor, float distance, const VxVector &normal) {
        // Adding the lift back turns the distance from the probe into the height change for the
        // character: a distance of -0.1 gives 0 and leaves the height as it is. After that a
        // different floor at -0.05 is refused, while one at 0.05 is taken.
        choice.best = distance + kProbeLift;
        choice.floor = floor;
        choice.normal = normal;
    };
    // A further probe that meets the floor already chosen changes nothing, so on a slope the
    // height found by the earlier probe stands.
    if (point.upFloor && point.upDistance > choice.best && (first || point.upFloor != choice.floor)) {
        // An excluded floor above hides this probe's floor below as well.
        if (IsExcluded(point.upFloor, exclude))
            return;
        take(point.upFloor, point.upDistance, point.upNormal);
        choice.fromAbove = true;
        return;
    }
    // A floor chosen from above shuts out the floors below.
    if (choice.fromAbove)
        return;
    if (point.downFloor && point.downDistance > choice.best && (first || point.downFloor != choice.floor)) {
        if (IsExcluded(point.downFloor, exclude))
            return;
        take(point.downFloor, point.downDistance, point.downNormal);
    }
}

} // namespace

// ---- CFloorCharacter ---------------------------------------------------------------------------

CFloorCharacter::CFloorCharacter(CPerso &perso) : owner(&perso), character(perso.GetCharacter()) {
    if (CKCharacter *engineCharacter = character)
        floorReference = engineCharacter->GetFloorReferenceObject();
    lastPosition = lastProbe = WorldPosition(character);
}

// Puts the last position where the character is now, so smoothing does not start from the place it
// left. The switches for keeping, tilting and smoothing are untouched.
void CFloorCharacter::Reset() {
    lastPosition = lastProbe = WorldPosition(character);
    normal = VxVector(0.0f, 1.0f, 0.0f);
    floorOffset = 0.0f;
}

void CFloorCharacter::OrientOnFloor(CKCharacter &engineCharacter, VxVector up) const {
    // A zero sum, as when no probe found a floor, sets the character upright.
    if (up == VxVector())
        up = VxVector(0.0f, 1.0f, 0.0f);
    up.Normalize();
    VxVector forward;
    engineCharacter.GetOrientation(&forward, nullptr);
    const VxVector right = CrossProduct(forward, up);
    // Facing straight along the normal leaves no side to turn about.
    if (right == VxVector())
        return;
    // This is the old forward laid onto the floor plane, so the heading is kept: forward (0, 0, 1)
    // on level ground comes back as (0, 0, 1).
    const VxVector newForward = CrossProduct(up, right);
    engineCharacter.SetOrientation(&newForward, &up);
}

void CFloorCharacter::Update() {
    CKCharacter *engineCharacter = character;
    CK3dEntity *reference = floorReference;
    const CKFloorManager *floors = EngineFloors();
    if (!engineCharacter || !reference || !floors || !owner)
        return;
    const VxVector position = WorldPosition(engineCharacter);
    VxVector probes[5];
    const VxVector feet = owner->GetReferencePart() ? WorldPosition(owner->GetReferencePart()) : position;
    // The height comes from the floor reference, the ground position from the reference part, or
    // from the character itself when it has none.
    probes[0] = VxVector(feet.x, WorldPosition(reference).y + kProbeLift, feet.z);
    const VxVector local[4] = {VxVector(owner->GetRightProbeOffset(), 0.0f, 0.0f),
                               VxVector(owner->GetLeftProbeOffset(), 0.0f, 0.0f),
                               VxVector(0.0f, 0.0f, owner->GetFrontProbeOffset()),
                               VxVector(0.0f, 0.0f, owner->GetRearProbeOffset())};
    // The offsets turn with the character, but the height is then overwritten so that the side
    // probes start level with the first even when the character is tilted.
    for (int i = 0; i < 4; ++i) {
        engineCharacter->Transform(&probes[i + 1], &local[i]);
        probes[i + 1].y = probes[0].y;
    }
    const CKAttributeType exclude = ExcludeAttribute();
    FloorChoice choice;
    // The centre goes first, so a side probe changes the result just when nothing has been chosen
    // yet or when its floor is more than kProbeLift higher.
    for (int i = 0; i < 5; ++i)
        ConsiderProbe(*floors, probes[i], i == 0, exclude, choice);

    if (orientOnFloor)
        OrientOnFloor(*engineCharacter, choice.normalSum);
    if (!choice.floor) {
        owner->SetFloorSoundType(-1);
        // Neither case moves the character. A kept one goes back to the upright normal and holds
        // its old offset; a free one reports kNoFloorOffset and holds its last normal.
        if (keepOnFloor)
            normal = VxVector(0.0f, 1.0f, 0.0f);
        else
            floorOffset = kNoFloorOffset;
        return;
    }
    // Stored unsmoothed and also when keepOnFloor is off, so a free character can still be asked
    // how far its floor is.
    floorOffset = choice.best;
    normal = choice.normal;
    VxVector target(position.x, position.y + choice.best, position.z);
    if (heightSmoothing) {
        const float step = std::fabs(lastPosition.y - target.y);
        if (step > kSmoothMin && step < kSmoothMax) {
            // A long frame moves all the way, never past the floor.
            const float share = std::min(LastFrameMs() * kSmoothRatePerMs, 1.0f);
            // With a last height of 1.0, a target of 1.3 and a 20 ms frame, the share is 0.2 and
            // the new height 1.0 + 0.3 * 0.2 = 1.06. Without a frame time the share is 0 and the
            // last height stays.
            target.y = lastPosition.y - (lastPosition.y - target.y) * share;
        }
    }
    if (keepOnFloor) {
        owner->PlaceAt(target);
        lastProbe = probes[0];
        lastPosition = target;
    }
    owner->SetFloorSoundType(FloorTypeOf(choice.floor, g_FloorManager.GetFloorTypeAttribute()));
}

// ---- CFloorManager: set-up and scenes ---------------------------------------------------------

void CFloorManager::BootInit() {
    if (g_NemoContext) {
        m_FloorGroup = static_cast<CKGroup *>(
            g_NemoContext->CreateObject(CKCID_GROUP, "CFloorManager GroupFloor", CK_OBJECTCREATION_DYNAMIC));
    }
    if (CKAttributeManager *attributes = Attributes()) {
        attributes->AddCategory("Morvane");
        const CKAttributeType exclude = attributes->RegisterNewAttributeType(
            kExcludeFromFloorCollision, CKPGUID_NONE, CKCID_BEOBJECT, kMorvaneAttributeFlags);
        attributes->SetAttributeCategory(exclude, "Morvane");
        m_FloorTypeAttribute = attributes->RegisterNewAttributeType(kFloorTypeAttribute, CKPGUID_INT,
                                                                    CKCID_BEOBJECT, kMorvaneAttributeFlags);
        attributes->SetAttributeCategory(m_FloorTypeAttribute, "Morvane");
    }
    m_Characters.reserve(kReservedCharacters);
}

// The grid is released before the scene it was built on, since it was given a reference to it.
void CFloorManager::DeleteFloorsAndGrid() {
    m_Grid.reset();
    m_GridScene.reset();
    m_Floors.clear();
    m_FloorCount = 0;
}

void CFloorManager::ClearFloors() {
    DeleteFloorsAndGrid();
    if (CKGroup *group = m_FloorGroup)
        group->Clear();
}

// The group is let go here, not emptied as in ClearFloors. ReInitFloors then works without a group
// until BootInit makes a new one.
void CFloorManager::OnCKReset() {
    // The engine's reset disposes of the group itself.
    m_FloorGroup.Clear();
    DeleteFloorsAndGrid();
    m_Characters.clear();
}

void CFloorManager::ReInitFloors() {
    ClearFloors();
    for (auto &record : m_Characters)
        record->Reset();
    const CKFloorManager *floors = EngineFloors();
    if (!floors)
        return;
    const CKAttributeType exclude = ExcludeAttribute();
    CKGroup *group = m_FloorGroup;
    const int engineCount = floors->GetFloorObjectCount();
    int counted = 0;
    for (int i = 0; i < engineCount; ++i) {
        CK3dEntity *floor = floors->GetFloorObject(i);
        if (!floor) {
            Assert("CFloorManager::ReInitFloors: no floor??");
            continue;
        }
        // The group gets excluded floors as well; the exclusion applies to m_Floors and so to
        // GetFloor.
        if (group)
            group->AddObject(floor);
        if (!IsExcluded(floor, exclude))
            ++counted;
    }
    // Without usable floors no grid is made, and FindPath then gives an empty path.
    if (counted == 0)
        return;
    m_Floors.reserve(static_cast<std::size_t>(counted));
    for (int i = 0; i < engineCount; ++i) {
        CK3dEntity *floor = floors->GetFloorObject(i);
        if (!floor) {
            Assert("CFloorManager::ReInitFloors: no mesh");
            continue;
        }
        if (!IsExcluded(floor, exclude))
            m_Floors.emplace_back(floor);
    }
    m_FloorCount = static_cast<int>(m_Floors.size());
    m_GridScene = std::make_unique<CGameGridScene>();
    m_Grid = std::make_unique<CPathFindingMap>(*m_GridScene);
}

CK3dEntity *CFloorManager::GetFloor(int index) const {
    if (index < 0 || index >= m_FloorCount)
        return nullptr;
    return m_Floors[static_cast<std::size_t>(index)];
}

// ---- CFloorManager: characters ----------------------------------------------------------------

CFloorCharacter *CFloorManager::FindFloorCharacter(const CPerso &perso) const {
    // Records are matched by the address of the character. A miss is reported through Assert and
    // gives null, which the callers below turn into doing nothing or into a default value.
    for (const auto &record : m_Characters)
        if (record->owner == &perso)
            return record.get();
    Assert("FindFloorCharacter: Can't find perso '%s'", perso.GetName().c_str());
    return nullptr;
}

void CFloorManager::Init(CPerso *perso) {
    if (!perso)
        return;
    auto record = std::make_unique<CFloorCharacter>(*perso);
    if (!record->floorReference && g_NemoContext) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "CFloorManager::Init: floor ref object can't be found. '%s' may be a newly imported "
                      "character.",
                      perso->GetName().c_str());
        g_NemoContext->OutputToConsole(line, true);
    }
    m_Characters.push_back(std::move(record));
}

void CFloorManager::RemoveCharacter(CPerso *perso) {
    const auto found = std::find_if(m_Characters.begin(), m_Characters.end(),
                                    [perso](const auto &record) { return record->owner == perso; });
    if (found != m_Characters.end())
        m_Characters.erase(found);
}

void CFloorManager::UpdateCharacter(CPerso *perso) {
    if (!perso)
        return;
    if (CFloorCharacter *record = FindFloorCharacter(*perso); record && record->floorReference)
        record->Update();
}

void CFloorManager::ResetFloorCharacter(CPerso *perso) {
    if (!perso)
        return;
    if (CFloorCharacter *record = FindFloorCharacter(*perso))
        record->Reset();
}

void CFloorManager::SetKeepOnFloor(CPerso *perso, bool keep) {
    if (!perso)
        return;
    if (CFloorCharacter *record = FindFloorCharacter(*perso)) {
        record->keepOnFloor = keep;
        // Update stores lastPosition only while keeping is on. The reset stops the first smoothed
        // step from starting at an old height.
        if (keep)
            record->Reset();
    }
}

void CFloorManager::SetOrientOnFloor(CPerso *perso, bool orient) {
    if (!perso)
        return;
    if (CFloorCharacter *record = FindFloorCharacter(*perso))
        record->orientOnFloor = orient;
}

void CFloorManager::SetHeightSmoothing(CPerso *perso, bool smooth) {
    if (!perso)
        return;
    if (CFloorCharacter *record = FindFloorCharacter(*perso))
        record->heightSmoothing = smooth;
}

VxVector CFloorManager::GetFloorNormal(const CPerso &perso) const {
    const CFloorCharacter *record = FindFloorCharacter(perso);
    return record ? record->normal : VxVector(0.0f, 1.0f, 0.0f);
}

VxVector CFloorManager::GetFloorReferencePosition(const CPerso &perso) const {
    const CFloorCharacter *record = FindFloorCharacter(perso);
    if (!record)
        return VxVector();
    if (CK3dEntity *reference = record->floorReference)
        return WorldPosition(reference);
    return perso.GetPosition();
}

// Can be kNoFloorOffset, set by Update for a character that is not kept on the floor and found
// none.
float CFloorManager::GetFloorOffset(const CPerso &perso) const {
    const CFloorCharacter *record = FindFloorCharacter(perso);
    return record ? record->floorOffset : 0.0f;
}

// ---- CFloorManager: the grid ------------------------------------------------------------------

std::vector<VxVector> CFloorManager::FindPath(CPerso &perso, const VxVector &destination, bool exact) {
    std::vector<VxVector> positions;
    // An empty list covers both a missing grid and a path without nodes.
    if (!m_Grid)
        return positions;
    // The grid's nodes live only as long as the grid: the walk keeps positions.
    for (const CPathFindingNode *node : m_Grid->FindPath(perso.GetPosition(), perso.GetName(),
                                                         perso.GetGoalNodeRecord(), destination, exact))
        positions.push_back(node->position);
    return positions;
}

// Needs the grid from ReInitFloors. An earlier call is reported and dropped, not stored, so it has
// to be made again once the grid exists.
void CFloorManager::MaskPFNodes(CK3dEntity *object) {
    if (!m_Grid) {
        Assert("Pathfinding: You are trying to MASK nodes before the grid exists. Too small link delay?");
        return;
    }
    m_Grid->MaskNodes(object);
}

void CFloorManager::UnmaskPFNodes(CK3dEntity *object) {
    if (!m_Grid) {
        Assert("Pathfinding: You are trying to UNMASK nodes before the grid exists. Too small link delay?");
        return;
    }
    m_Grid->UnmaskNodes(object);
}

// Without a grid the answer is the zero vector.
VxVector CFloorManager::GetNearestToMousePosition() {
    return m_Grid ? m_Grid->GetNearestToMousePosition() : VxVector();
}
