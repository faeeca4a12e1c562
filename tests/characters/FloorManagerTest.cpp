// Characters following stacked and sloped floors, and the floor manager's
// records, floors and grid.

#include "PersoFixture.h"

#include "plugin/characters/FloorManager.h"
#include "shared/DebugLog.h"

#include "engine/CKAttributeManager.h"
#include "engine/CKFloorManager.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>

namespace {

using namespace perso_testing;
using testing::HasSubstr;
using testing::Not;

// The tests drive the global g_FloorManager through one character. A test lays meshes carrying the
// Floor attribute, attaches perso so that the manager has a record for it, runs UpdateCharacter,
// then reads the record (offset, normal, sound type) and the character's new placement. Tests that
// loop over cases remove both record and floors before the next one.
class FloorManagerTest : public PersoFixture {
protected:
    void SetUp() override {
        PersoFixture::SetUp();
        // BootInit registers the attribute types that Exclude and SetFloorType look up by name, so
        // it has to run before they are used.
        g_CKFloorManager = context.GetManagerByGuid(FLOOR_MANAGER_GUID);
        g_FloorManager.BootInit();
        feet = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DENTITY, "Feet"));
        // As a child of the character the feet move with it, and they sit at its own origin, so a
        // floor height can be compared directly with Position().y.
        feet->SetParent(character, false);
        character->SetFloorReferenceObject(feet);
    }

    // Turns height smoothing off so that a single Update reaches the floor height. Smoothing is on
    // after AttachCharacter, which is why the smoothing test attaches perso directly. The setting
    // is kept in the record that AttachCharacter makes, hence the order.
    void Attach() {
        perso.AttachCharacter(character);
        g_FloorManager.SetHeightSmoothing(&perso, false);
    }

    // A floor over (x0, z0)..(x1, z1), at height y0 along x = x0 rising to
    // y1 along x = x1.
    CK3dObject *Floor(const char *name, float x0, float z0, float x1, float z1, float y0, float y1) {
        auto *mesh = static_cast<CKMesh *>(context.CreateObject(CKCID_MESH, name));
        mesh->SetVertexCount(4);
        mesh->SetVertexPosition(0, {x0, y0, z0});
        mesh->SetVertexPosition(1, {x0, y0, z1});
        mesh->SetVertexPosition(2, {x1, y1, z1});
        mesh->SetVertexPosition(3, {x1, y1, z0});
        mesh->SetFaceCount(2);
        // The triangles share the diagonal 0-2 and wind the same way, so both normals, (v1 - v0) x
        // (v2 - v0) for the first, point up. On a rise of 1 in 10 along X that gives the direction
        // (-0.1, 1, 0) expected by the slope test.
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        mesh->SetFaceVertexIndex(1, 0, 2, 3);
        auto *object = static_cast<CK3dObject *>(context.CreateObject(CKCID_3DOBJECT, name));
        object->SetCurrentMesh(mesh);
        object->SetAttribute(Attribute("Floor"));
        return object;
    }
    // A level floor of half-width 1 around (x, z): only the probe above it
    // finds it (the side probes are 8 units out).
    CK3dObject *Pad(const char *name, float x, float z, float y) {
        return Floor(name, x - 1.0f, z - 1.0f, x + 1.0f, z + 1.0f, y, y);
    }
    CKAttributeType Attribute(const char *name) {
        return context.GetAttributeManager()->GetAttributeTypeByName(name);
    }
    void Exclude(CK3dObject *floor) { floor->SetAttribute(Attribute(kExcludeFromFloorCollision)); }
    void SetFloorType(CK3dObject *floor, int type) {
        // The attribute must be on the object before it has a parameter to write. A failed ASSERT
        // below leaves just this helper, not the calling test.
        floor->SetAttribute(Attribute(kFloorTypeAttribute));
        CKParameter *parameter = floor->GetAttributeParameter(Attribute(kFloorTypeAttribute));
        ASSERT_NE(parameter, nullptr);
        parameter->SetValue(&type, sizeof type);
    }
    void Update() { g_FloorManager.UpdateCharacter(&perso); }

    CK3dEntity *feet = nullptr;
    CPerso perso;
};

TEST_F(FloorManagerTest, BootRegistersBothAttributesInTheMorvaneCategory) {
    CKAttributeManager *attributes = context.GetAttributeManager();
    for (const char *name : {kExcludeFromFloorCollision, kFloorTypeAttribute}) {
        SCOPED_TRACE(name);
        const CKAttributeType type = Attribute(name);
        ASSERT_GE(type, 0);
        EXPECT_EQ(attributes->GetAttributeFlags(type), 32u);
        EXPECT_EQ(attributes->GetAttributeCompatibleClassId(type), CKCID_BEOBJECT);
        EXPECT_STREQ(attributes->GetCategoryName(attributes->GetAttributeCategory(type)), "Morvane");
    }
    EXPECT_EQ(attributes->GetAttributeParameterGUID(Attribute(kFloorTypeAttribute)), CKPGUID_INT);
    EXPECT_EQ(g_FloorManager.GetFloorTypeAttribute(), Attribute(kFloorTypeAttribute));
    ASSERT_NE(g_FloorManager.GetFloorGroup(), nullptr);
    EXPECT_STREQ(g_FloorManager.GetFloorGroup()->GetName(), "CFloorManager GroupFloor");
    EXPECT_TRUE(g_FloorManager.GetFloorGroup()->IsDynamic());
}

// The character stands at the origin, unturned: probe 0 under it, the four
// side probes 8 units out along X and Z, all 0.1 above its feet. Each case
// lays floors and reads the offset the update chose.
TEST_F(FloorManagerTest, ProbesChooseTheHighestFloorByMoreThanATenth) {
    struct Case {
        const char *what;
        float centre;             // floor under probe 0 (NaN: none)
        float side;               // floor under the side probes (NaN: none)
        bool centreAboveExcluded; // an excluded floor 0.5 above probe 0
        float offset;
        int floorType;
    };
    // NaN marks a missing floor because every ordinary height, 0 included, is a valid one. It is
    // unequal even to itself, hence the isnan tests below.
    const float none = std::nanf("");
    // The floor type tells apart results with the same offset. In the second case 0.08 beats 0 by
    // less than 0.1, so the centre floor stays, with type 3; in the third 0.2 beats it by more, so
    // the side floor wins, with type 5. The last case also ends at offset 0, but type -1 shows
    // that the floor at 0 was not taken.
    const Case cases[] = {
        {"ground only", 0.0f, none, false, 0.0f, 3},
        {"a side floor 0.08 higher does not replace it", 0.0f, 0.08f, false, 0.0f, 3},
        {"a side floor 0.2 higher does", 0.0f, 0.2f, false, 0.2f, 5},
        {"a floor below by more than the lift is taken", -0.3f, none, false, -0.3f, 3},
        {"an excluded floor above hides the floor below it", 0.0f, none, true, 0.0f, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CK3dObject *> made;
        if (!std::isnan(c.centre)) {
            made.push_back(Pad("Centre", 0.0f, 0.0f, c.centre));
            SetFloorType(made.back(), 3);
        }
        if (!std::isnan(c.side)) {
            // Under all four side probes.
            for (const VxVector at :
                 {VxVector(8, 0, 0), VxVector(-8, 0, 0), VxVector(0, 0, 8), VxVector(0, 0, -8)}) {
                made.push_back(Pad("Side", at.x, at.z, c.side));
                SetFloorType(made.back(), 5);
            }
        }
        if (c.centreAboveExcluded) {
            made.push_back(Pad("Roof", 0.0f, 0.0f, 0.5f));
            Exclude(made.back());
        }
        // The previous case may have moved the character, for example to y = 0.2, and offsets are
        // measured from the feet, so each case starts again from the origin.
        const VxVector origin;
        character->SetPosition(&origin);
        Attach();
        Update();
        EXPECT_NEAR(g_FloorManager.GetFloorOffset(perso), c.offset, 1e-5f);
        EXPECT_EQ(perso.GetFloorSoundType(), c.floorType);
        // Drops the record before the next Attach makes a new one; the floors go too, or the next
        // case would probe this one's pads as well.
        g_FloorManager.RemoveCharacter(&perso);
        for (CK3dObject *object : made)
            context.DestroyObject(object);
    }
}

TEST_F(FloorManagerTest, KeepOnFloorPutsTheFeetOnTheChosenFloor) {
    Pad("Step", 0.0f, 0.0f, 0.3f);
    Attach();
    Update();
    EXPECT_NEAR(Position().y, 0.3f, 1e-5f);
    VxVector onFeet = g_FloorManager.GetFloorReferencePosition(perso);
    EXPECT_NEAR(onFeet.y, 0.3f, 1e-5f);
    // Stays put once there.
    Update();
    // The offset is measured from the feet, so it is now about 0. Adding the floor height a second
    // time would give 0.6 here.
    EXPECT_NEAR(Position().y, 0.3f, 1e-5f);
}

TEST_F(FloorManagerTest, HeightSmoothingTakesOnlyMiddleStepsGradually) {
    struct Case {
        float floor, frameMs, expectedY;
    };
    // The share covered in a frame is its time over 100 ms: 20 ms gives 0.2, and 0.2 x 0.3 = 0.06.
    // The 150 ms frame would give 1.5 and overshoot to 0.45, so the share is capped at 1. A step
    // down follows the same rule.
    const Case cases[] = {
        {0.3f, 20.0f, 0.06f},  // 20 % of the way
        {0.6f, 20.0f, 0.6f},   // too large: at once
        {0.04f, 20.0f, 0.04f}, // too small: at once
        {-0.3f, 20.0f, -0.06f},
        // A frame over 100 ms goes all the way, never past the floor.
        {0.3f, 150.0f, 0.3f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.floor);
        CK3dObject *floor = Pad("Floor", 0.0f, 0.0f, c.floor);
        const VxVector origin;
        character->SetPosition(&origin);
        perso.AttachCharacter(character);
        context.GetTimeManager()->SetLastDeltaTime(c.frameMs);
        Update();
        EXPECT_NEAR(Position().y, c.expectedY, 1e-5f);
        g_FloorManager.RemoveCharacter(&perso);
        context.DestroyObject(floor);
    }
}

TEST_F(FloorManagerTest, WithoutFloorAndKeepOnFloorOffTheCharacterStaysAndIsMarkedOff) {
    Attach();
    VxVector start(1.0f, 2.0f, 3.0f);
    character->SetPosition(&start);
    g_FloorManager.SetKeepOnFloor(&perso, false);
    Update();
    EXPECT_EQ(g_FloorManager.GetFloorOffset(perso), kNoFloorOffset);
    EXPECT_EQ(Position(), start);
    EXPECT_EQ(perso.GetFloorSoundType(), -1);
}

TEST_F(FloorManagerTest, KeepOnFloorOffLeavesTheCharacterWhereItIs) {
    Pad("Step", 0.0f, 0.0f, 0.3f);
    Attach();
    g_FloorManager.SetKeepOnFloor(&perso, false);
    Update();
    // The floor is still probed and its offset recorded; the switch stops the offset from being
    // applied to the character.
    EXPECT_NEAR(g_FloorManager.GetFloorOffset(perso), 0.3f, 1e-5f);
    EXPECT_EQ(Position().y, 0.0f);
}

TEST_F(FloorManagerTest, OrientOnFloorTiltsUpToTheSlope) {
    // Rising 1 in 10 along +X everywhere the probes reach.
    Floor("Ramp", -20.0f, -20.0f, 20.0f, 20.0f, -2.0f, 2.0f);
    Attach();
    g_FloorManager.SetOrientOnFloor(&perso, true);
    Update();
    VxVector dir, up;
    character->GetOrientation(&dir, &up);
    // The ramp climbs 4 over 40 units, so its normal is (-0.1, 1, 0) before scaling and about
    // (-0.0995, 0.995, 0) after it.
    const VxVector slope = Normalize(VxVector(-0.1f, 1.0f, 0.0f));
    EXPECT_NEAR(up.x, slope.x, 1e-4f);
    EXPECT_NEAR(up.y, slope.y, 1e-4f);
    EXPECT_NEAR(DotProduct(dir, up), 0.0f, 1e-5f);
    EXPECT_NEAR(g_FloorManager.GetFloorNormal(perso).x, slope.x, 1e-4f);
}

TEST_F(FloorManagerTest, OrientOnFloorWithoutNormalsStandsUpAndSkipsAForwardAlongTheNormal) {
    Attach();
    g_FloorManager.SetOrientOnFloor(&perso, true);
    // No floor at all: upright.
    const VxVector tiltedDir = Normalize(VxVector(0.0f, 0.3f, 1.0f));
    // The cross product with X makes an up perpendicular to the forward: (0, 1, -0.3) before
    // scaling. Its y is about 0.958 after it, so reading 1 below shows that Update righted the
    // character.
    const VxVector tiltedUp = Normalize(CrossProduct(tiltedDir, VxVector(1.0f, 0.0f, 0.0f)));
    character->SetOrientation(&tiltedDir, &tiltedUp);
    Update();
    VxVector dir, up;
    character->GetOrientation(&dir, &up);
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);

    // Looking straight down onto a level floor: no side to turn about, so the
    // orientation is left alone rather than made of zero vectors.
    Pad("Ground", 0.0f, 0.0f, 0.0f);
    const VxVector down(0.0f, -1.0f, 0.0f), back(0.0f, 0.0f, 1.0f);
    character->SetOrientation(&down, &back);
    Update();
    character->GetOrientation(&dir, &up);
    EXPECT_NEAR(dir.y, -1.0f, 1e-5f);
    EXPECT_NEAR(up.z, 1.0f, 1e-5f);
}

TEST_F(FloorManagerTest, AnUnregisteredCharacterIsReportedAndGetsNeutralAnswers) {
    CPerso stranger;
    // Gives the name for the report but makes no record; AttachCharacter is what does that.
    stranger.SetCharacterObject(character);
    EXPECT_EQ(g_FloorManager.GetFloorOffset(stranger), 0.0f);
    EXPECT_THAT(debugger.Take(), HasSubstr("FindFloorCharacter: Can't find perso 'Walker'"));
    EXPECT_EQ(g_FloorManager.GetFloorNormal(stranger), VxVector(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(g_FloorManager.GetFloorReferencePosition(stranger), VxVector());
    g_FloorManager.SetKeepOnFloor(&stranger, true);
    EXPECT_THAT(debugger.Take(), HasSubstr("FindFloorCharacter"));
}

TEST_F(FloorManagerTest, WithoutAFloorReferenceTheFeetAreTheCharacterAndNothingFollows) {
    character->SetFloorReferenceObject(nullptr);
    Pad("Step", 0.0f, 0.0f, 0.3f);
    const VxVector start(0.0f, 0.0f, 0.0f);
    Attach();
    Update();
    // The same step lifts a character with feet to 0.3 in the KeepOnFloor test; here it must not
    // move.
    EXPECT_EQ(Position(), start);
    EXPECT_EQ(g_FloorManager.GetFloorReferencePosition(perso), start);
    EXPECT_THAT(debugger.Take(), Not(HasSubstr("FindFloorCharacter")));
}

TEST_F(FloorManagerTest, ReInitFloorsListsTheFloorsNotExcludedAndBuildsAGrid) {
    CK3dObject *ground = Floor("Ground", -2.0f, -2.0f, 2.0f, 2.0f, 0.0f, 0.0f);
    CK3dObject *wall = Pad("Wall", 0.0f, 0.0f, 3.0f);
    Exclude(wall);
    g_FloorManager.ReInitFloors();
    // The list leaves out the excluded wall, while the group checked below holds both objects. An
    // index past the end of the list gives null.
    ASSERT_EQ(g_FloorManager.GetFloorCount(), 1);
    EXPECT_EQ(g_FloorManager.GetFloor(0), ground);
    EXPECT_EQ(g_FloorManager.GetFloor(1), nullptr);
    EXPECT_EQ(g_FloorManager.GetFloorGroup()->GetObjectCount(), 2);
    ASSERT_NE(g_FloorManager.GetPathFindingMap(), nullptr);
    // The ground is 4 units wide and a cell 0.2, hence 20 columns.
    EXPECT_EQ(g_FloorManager.GetPathFindingMap()->GetColumnCount(), 20);

    g_FloorManager.ClearFloors();
    EXPECT_EQ(g_FloorManager.GetFloorCount(), 0);
    EXPECT_EQ(g_FloorManager.GetPathFindingMap(), nullptr);
    EXPECT_EQ(g_FloorManager.GetFloorGroup()->GetObjectCount(), 0);

    // Only excluded floors: no grid.
    context.DestroyObject(ground);
    g_FloorManager.ReInitFloors();
    EXPECT_EQ(g_FloorManager.GetFloorCount(), 0);
    EXPECT_EQ(g_FloorManager.GetPathFindingMap(), nullptr);
}

TEST_F(FloorManagerTest, MaskingBeforeTheGridExistsIsReported) {
    g_FloorManager.MaskPFNodes(nullptr);
    EXPECT_THAT(debugger.Take(), HasSubstr("You are trying to MASK nodes before the grid exists"));
    g_FloorManager.UnmaskPFNodes(nullptr);
    EXPECT_THAT(debugger.Take(), HasSubstr("You are trying to UNMASK nodes before the grid exists"));
}

TEST_F(FloorManagerTest, ResetForgetsTheRecordsAndTheGroup) {
    Attach();
    g_FloorManager.OnCKReset();
    // Attach had made a record, so a count of 0 shows that the reset dropped it.
    EXPECT_EQ(g_FloorManager.GetCharacterCount(), 0);
    EXPECT_EQ(g_FloorManager.GetFloorGroup(), nullptr);
}

} // namespace
