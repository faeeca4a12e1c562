/*
 * Exercises the engine helpers against a small in-memory CKContext. The first fixture covers work
 * on scenes, animations, attributes and local parameters, and it publishes the context and its
 * attribute manager as globals before a test runs. The second covers turning entities: a fresh
 * entity faces the world's axes, is turned by a helper, and its axes are then read back and
 * compared. Object lifetime matters in the first group, since some helpers destroy what the test
 * has made.
 */
#include "plugin/core/EngineUtilities.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/Boot.h"
#include "support/PluginGlobals.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKBehavior.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"
#include "engine/VxMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class EngineUtilitiesTest : public testing::Test {
protected:
    void SetUp() override {
        g_NemoContext = &m_Context;
        g_AttributeManager = m_Context.GetAttributeManager();
    }

    // The cast is unchecked, so T must match the class id passed with it.
    template <class T = CKBeObject> T *Make(CK_CLASSID cid, const char *name) {
        return static_cast<T *>(m_Context.CreateObject(cid, name));
    }

    CKContext m_Context;
    // Built before SetUp changes the globals and destroyed before the context they point to.
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST_F(EngineUtilitiesTest, HeroineCopiesLeaveEveryNamedSceneOfTheLevel) {
    auto *level = Make<CKLevel>(CKCID_LEVEL, "Level");
    m_Context.SetCurrentLevel(level);
    auto *first = Make<CKScene>(CKCID_SCENE, "Scene21030");
    auto *second = Make<CKScene>(CKCID_SCENE, "Scene21040");
    level->AddScene(first);
    level->AddScene(second);
    // A name that begins with Nirel counts as a copy, so NirelMoine goes as well, while Orrun and
    // the lower-case nirel stay.
    CKBeObject *nirel = Make(CKCID_CHARACTER, "Nirel");
    CKBeObject *monk = Make(CKCID_CHARACTER, "NirelMoine");
    CKBeObject *orrun = Make(CKCID_CHARACTER, "Orrun");
    CKBeObject *lower = Make(CKCID_CHARACTER, "nirel"); // the test is case-sensitive
    for (CKScene *scene : {first, second})
        for (CKBeObject *character : {nirel, monk, orrun, lower})
            scene->AddObjectToScene(character);

    RemoveHeroineCopies();
    for (CKScene *scene : {first, second}) {
        EXPECT_FALSE(scene->IsObjectHere(nirel));
        EXPECT_FALSE(scene->IsObjectHere(monk));
        EXPECT_TRUE(scene->IsObjectHere(orrun));
        EXPECT_TRUE(scene->IsObjectHere(lower));
    }
}

TEST_F(EngineUtilitiesTest, OnlyAnimationsLoadedByCharactersAreDestroyed) {
    CKObject *loaded = Make<CKObject>(CKCID_KEYEDANIMATION, "walk");
    CKObject *other = Make<CKObject>(CKCID_KEYEDANIMATION, "idle");
    CKObject *loadedToo = Make<CKObject>(CKCID_KEYEDANIMATION, "run");
    CKObject *plain = Make<CKObject>(CKCID_KEYEDANIMATION, "authored");
    // The value 1 in the application data marks an animation as loaded by a character. A different
    // value, or none, must protect it.
    loaded->SetAppData(reinterpret_cast<void *>(1));
    loadedToo->SetAppData(reinterpret_cast<void *>(1));
    other->SetAppData(reinterpret_cast<void *>(2));
    // The ids are taken beforehand because two of these pointers dangle after the call. Looking up
    // an id gives null for a destroyed object.
    const CK_ID ids[] = {loaded->GetID(), other->GetID(), loadedToo->GetID(), plain->GetID()};

    DestroyLoadedAnimations(&m_Context);
    EXPECT_EQ(m_Context.GetObject(ids[0]), nullptr);
    EXPECT_NE(m_Context.GetObject(ids[1]), nullptr);
    EXPECT_EQ(m_Context.GetObject(ids[2]), nullptr);
    EXPECT_NE(m_Context.GetObject(ids[3]), nullptr);
}

TEST_F(EngineUtilitiesTest, MigrateAndReapplyAttributes) {
    CKAttributeManager *attributes = m_Context.GetAttributeManager();
    const CKAttributeType old = attributes->RegisterNewAttributeType("Old", CKPGUID_NONE);
    const CKAttributeType renewed = attributes->RegisterNewAttributeType("New", CKPGUID_NONE);
    CKBeObject *holder = Make(CKCID_GROUP, "Holder");
    CKBeObject *bystander = Make(CKCID_GROUP, "Bystander");
    holder->SetAttribute(old);

    // A name that is not registered changes nothing.
    MigrateAttribute("Missing", renewed);
    EXPECT_FALSE(holder->HasAttribute(renewed));
    MigrateAttribute("Old", renewed);
    EXPECT_TRUE(holder->HasAttribute(renewed));
    EXPECT_FALSE(bystander->HasAttribute(renewed));
    // Migrating also removes the old type, so its name no longer resolves.
    EXPECT_EQ(attributes->GetAttributeTypeByName("Old"), -1);

    // Reapplying runs the attribute's callback again for every holder.
    static std::vector<std::pair<bool, CKBeObject *>> calls;
    calls.clear();
    attributes->SetAttributeCallbackFunction(
        renewed,
        [](CKAttributeType, bool set, CKBeObject *object, void *) { calls.emplace_back(set, object); },
        nullptr);
    bystander->SetAttribute(renewed);
    // Setting the attribute on the bystander may itself run the callback, so the record is emptied
    // before the part under test.
    calls.clear();
    ReapplyAttribute(renewed);
    // Each holder is unset and set again before the next one is touched.
    const std::vector<std::pair<bool, CKBeObject *>> expected = {
        {false, holder}, {true, holder}, {false, bystander}, {true, bystander}};
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(holder->HasAttribute(renewed));
    EXPECT_TRUE(bystander->HasAttribute(renewed));
}

TEST_F(EngineUtilitiesTest, LocalParametersAreFoundByExactName) {
    auto *behavior = Make<CKBehavior>(CKCID_BEHAVIOR, "Block");
    behavior->CreateLocalParameter("Item", CKPGUID_POINTER);
    behavior->CreateLocalParameter("Count", CKPGUID_INT);
    behavior->CreateLocalParameter("Count", CKPGUID_FLOAT);
    // Two parameters share this name, and the first one, at index 1, is returned.
    EXPECT_EQ(GetLocalParameterByName(behavior, "Count"), behavior->GetLocalParameter(1));
    EXPECT_EQ(GetLocalParameterByName(behavior, "item"), nullptr);
    // A null name or a null behavior gives null instead of a crash.
    EXPECT_EQ(GetLocalParameterByName(behavior, nullptr), nullptr);
    EXPECT_EQ(GetLocalParameterByName(nullptr, "Item"), nullptr);
}

} // namespace

namespace {

class OrientTest : public testing::Test {
protected:
    // A fresh entity, facing the world's axes.
    CK3dEntity *Fresh() {
        auto *entity = CKCast<CK3dEntity>(m_Context.CreateObject(CKCID_3DENTITY, "Head"), CKCID_3DENTITY);
        // EXPECT is needed here, since a fatal ASSERT can be used only in functions that return
        // void.
        EXPECT_NE(entity, nullptr);
        return entity;
    }

    // The entity's axes in the world: 0 right (X), 1 up (Y), 2 forward (Z).
    static VxVector Axis(const CK3dEntity *entity, int index) {
        VxVector dir, up, right;
        entity->GetOrientation(&dir, &up, &right);
        return index == 0 ? right : (index == 1 ? up : dir);
    }

    // Compares the squared distance, so the limit of 1e-10 allows a distance of about 1e-5.
    static ::testing::AssertionResult Near(const VxVector &actual, const VxVector &expected) {
        const VxVector d = actual - expected;
        if (d.SquareMagnitude() < 1e-10f)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x
               << ", " << expected.y << ", " << expected.z << ")";
    }

    CKContext m_Context;
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST_F(OrientTest, AFullTurnPointsTheChosenAxisAlongTheDirection) {
    struct Case {
        int mode;
        VxVector direction;
        VxVector reference;
        int axis;
        VxVector expected;
    };
    // The modes come in pairs: 1 and 2 turn the X axis toward the direction and away from it, 3
    // and 4 do so for Y, 5 and 6 for Z. Some directions and references have a length of 2 or 3 on
    // purpose, while the resulting axis must still have length 1.
    const Case cases[] = {
        {1, {0, 0, 1}, {0, 1, 0}, 0, {0, 0, 1}}, {2, {0, 0, 1}, {0, 1, 0}, 0, {0, 0, -1}},
        {3, {1, 0, 0}, {0, 0, 2}, 1, {1, 0, 0}}, {4, {1, 0, 0}, {0, 0, 2}, 1, {-1, 0, 0}},
        {5, {3, 0, 0}, {0, 1, 0}, 2, {1, 0, 0}}, {6, {3, 0, 0}, {0, 1, 0}, 2, {-1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // A new entity for each case, so no turn builds on the one before.
        CK3dEntity *entity = Fresh();
        OrientEntityAxisToward(entity, c.direction, c.mode, 0.0f, c.reference, 1.0f, false, false);
        EXPECT_TRUE(Near(Axis(entity, c.axis), c.expected));
        // The other two axes stay a right-handed orthonormal frame.
        const VxVector x = Axis(entity, 0), y = Axis(entity, 1), z = Axis(entity, 2);
        // X must equal Y x Z, which catches a mirrored frame that the check of a single axis would
        // miss.
        EXPECT_TRUE(Near(CrossProduct(y, z), x));
        EXPECT_NEAR(x.SquareMagnitude(), 1.0f, 1e-5f);
    }
}

TEST_F(OrientTest, AReferenceAlongTheDirectionOrAnUnknownModeChangesNothing) {
    CK3dEntity *entity = Fresh();
    const VxVector scale(2.0f, 3.0f, 4.0f);
    entity->SetScale(&scale);
    // Direction and reference are parallel, so their cross product is zero and no frame can be
    // built from them. The roll of 0.5 would show if the entity were turned anyway.
    OrientEntityAxisToward(entity, VxVector(0, 1, 0), 1, 0.5f, VxVector(0, 2, 0), 1.0f, false, false);
    // Modes 7 and 0 lie just outside the valid range of 1 to 6.
    OrientEntityAxisToward(entity, VxVector(1, 0, 0), 7, 0.5f, VxVector(0, 1, 0), 1.0f, false, false);
    OrientEntityAxisToward(entity, VxVector(1, 0, 0), 0, 0.5f, VxVector(0, 1, 0), 1.0f, false, false);
    EXPECT_TRUE(Near(Axis(entity, 0), VxVector(1, 0, 0)));
    EXPECT_TRUE(Near(Axis(entity, 1), VxVector(0, 1, 0)));
    VxVector kept;
    entity->GetScale(&kept);
    // The scale must survive as well, since a call that gives up may not leave the entity half
    // changed.
    EXPECT_TRUE(Near(kept, scale));
}

TEST_F(OrientTest, WithoutBlendingTheXAxisStaysAndTheReferenceRebuildsTheOthers) {
    CK3dEntity *entity = Fresh();
    OrientEntityAxisToward(entity, VxVector(0, 0, 1), 1, 0.0f, VxVector(0, 1, 1), 0.0f, false, false);
    EXPECT_TRUE(Near(Axis(entity, 0), VxVector(1, 0, 0)));
    // forward = X x (0, 1, 0.5): the up axis leans toward the reference.
    const VxVector up = Axis(entity, 1);
    // (0, 1, 0.5) lies midway between the old up axis (0, 1, 0) and the reference (0, 1, 1).
    // Scaled to length 1 its z is about 0.45, well above the limit.
    EXPECT_GT(up.z, 0.1f);
    EXPECT_NEAR(up.x, 0.0f, 1e-6f);
}

TEST_F(OrientTest, ANearlyReachedForwardAxisTakesTheDirectionUnblended) {
    // Within the dead zone the Z modes use the direction as given, whatever the factor.
    CK3dEntity *entity = Fresh();
    // This direction is less than two degrees from the forward axis. A blend with factor 0 would
    // leave the axis alone, so reaching the direction proves that the blend was skipped.
    OrientEntityAxisToward(entity, VxVector(0.03f, 0, 1), 5, 0.0f, VxVector(0, 1, 0), 0.0f, false, false);
    EXPECT_TRUE(Near(Axis(entity, 2), Normalize(VxVector(0.03f, 0, 1))));
    // Beyond it, a factor of 0 keeps the axis where it was.
    CK3dEntity *other = Fresh();
    // At 45 degrees the direction lies outside the dead zone, and the factor applies again.
    OrientEntityAxisToward(other, VxVector(1, 0, 1), 5, 0.0f, VxVector(0, 1, 0), 0.0f, false, false);
    EXPECT_TRUE(Near(Axis(other, 2), VxVector(0, 0, 1)));
}

TEST_F(OrientTest, RollTurnsAboutTheChosenAxis) {
    CK3dEntity *entity = Fresh();
    // The entity already faces this way, so the quarter turn of roll is the only change.
    OrientEntityAxisToward(entity, VxVector(0, 0, 1), 5, 1.5707964f, VxVector(0, 1, 0), 1.0f, false, false);
    EXPECT_TRUE(Near(Axis(entity, 2), VxVector(0, 0, 1)));
    const VxVector right = Axis(entity, 0);
    EXPECT_NEAR(right.x, 0.0f, 1e-5f);
    // The right axis ends up along Y. The absolute value leaves the sense of the roll open.
    EXPECT_NEAR(std::fabs(right.y), 1.0f, 1e-5f);
}

TEST_F(OrientTest, EulerDegreesAreSetRelativeToTheParentKeepingTheScale) {
    CK3dEntity *parent = Fresh();
    CK3dEntity *child = Fresh();
    child->SetParent(parent);
    const VxVector yAxis(0, 1, 0);
    // The parent is turned in radians, while the helper below takes degrees.
    parent->Rotate(&yAxis, 1.5707964f);
    const VxVector scale(2.0f, 2.0f, 2.0f);
    child->SetScale(&scale);

    // If the angles were taken in world space, the child would face along the X axis. Relative to
    // the parent, the two quarter turns add up to 180 degrees.
    SetOrientationFromEulerDegrees(child, 0.0f, 90.0f, 0.0f);
    // A quarter turn on top of the parent's quarter turn: facing back.
    EXPECT_TRUE(Near(Axis(child, 2), VxVector(0, 0, -1)));
    VxVector kept;
    child->GetScale(&kept);
    EXPECT_TRUE(Near(kept, scale));
    // A null entity must be accepted and ignored.
    SetOrientationFromEulerDegrees(nullptr, 1.0f, 2.0f, 3.0f);
}

} // namespace
