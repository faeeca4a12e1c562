/*
 * Checks the clean-up functions that go over a whole composition, and the DebugCleaner block that
 * runs them. Each test fills the context with behaviors or loaded objects, calls the function and
 * looks at what was changed or destroyed. The block's test also switches the global
 * g_IsInPlayerMode, which decides whether the block does its work.
 */
#include "plugin/authoring/CompositionCleanUp.h"
#include "AuthoringFixture.h"
#include "plugin/authoring/blocks/Blocks.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAnimation.h"
#include "engine/CKMesh.h"

namespace {

using authoring_test::AuthoringTest;

class CompositionCleanUp : public AuthoringTest {
protected:
    // Makes a behavior that has nothing but a name and a number of integer locals, which is what
    // the particle system fix goes by here.
    CKBehavior *Behavior(const char *name, int locals) {
        auto *behavior = static_cast<CKBehavior *>(m_Context.CreateObject(CKCID_BEHAVIOR, name));
        for (int i = 0; i < locals; ++i)
            behavior->CreateLocalParameter("p", CKPGUID_INT);
        return behavior;
    }
    // The value starts at -1, so a local that does not exist stays distinct from one left at 0 and
    // from one set to 1.
    static int Local(const CKBehavior *behavior, int index) {
        int value = -1;
        behavior->GetLocalParameterValue(index, &value);
        return value;
    }
};

// The fix writes local 16, the seventeenth. With 16 locals the last index is 15, so there is
// nothing to write and Local() gives -1; a name that does not match leaves the local at 0.
TEST_F(CompositionCleanUp, ParticleSystemsNeedSeventeenLocalsAndTheirNameCaseSensitive) {
    struct Case {
        const char *name;
        int locals;
        int expected;
    } cases[] = {
        {"Particle System", 16, -1}, {"Particle System", 17, 1}, {"Snow ParticleSystem", 20, 1},
        {"particle system", 17, 0},  {"Other", 17, 0},
    };
    std::vector<CKBehavior *> made;
    for (const Case &c : cases)
        made.push_back(Behavior(c.name, c.locals));
    FixParticleSystems(&m_Context);
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(Local(made[i], 16), cases[i].expected) << cases[i].name << " " << cases[i].locals;
}

TEST_F(CompositionCleanUp, ObjectParticleSystemHidesItsTargetsMesh) {
    Load(
        R"({"id": 1, "class": "Mesh", "name": "Smoke Mesh", "vertices": [0,0,0, 1,0,0, 0,1,0], "faces": [0,1,2]},
            {"id": 2, "class": "3D Object", "name": "Smoke", "meshes": [1], "mesh": 1})");
    auto *entity = Find<CK3dEntity>("Smoke", CKCID_3DOBJECT);
    // No locals are needed here: the fix reaches the mesh through the behavior's owner, so the
    // owner must be set before the call.
    CKBehavior *behavior = Behavior("ObjectParticleSystem", 0);
    behavior->SetOwner(entity);
    FixParticleSystems(&m_Context);
    EXPECT_FALSE(entity->GetCurrentMesh()->IsVisible());
}

// Both animations are bound to the door, but only "Used" is in the tracks of a keyed animation.
// Being bound to an entity does not save "Orphan".
TEST_F(CompositionCleanUp, OnlyObjectAnimationsNoKeyedAnimationListsAreDestroyed) {
    Load(R"({"id": 1, "class": "3D Entity", "name": "Door"},
            {"id": 2, "class": "Object Animation", "name": "Used", "entity": 1, "position": [[0, 0, 0, 0]]},
            {"id": 3, "class": "Object Animation", "name": "Orphan", "entity": 1, "position": [[0, 0, 0, 0]]},
            {"id": 4, "class": "Keyed Animation", "name": "Open", "length": 10, "tracks": [2]})");
    m_Debug.Take();
    DestroyUselessObjectAnimations(&m_Context);
    EXPECT_NE(Find<CKObject>("Used", CKCID_OBJECTANIMATION), nullptr);
    EXPECT_EQ(Find<CKObject>("Orphan", CKCID_OBJECTANIMATION), nullptr);
    EXPECT_EQ(m_Debug.Take(), "Warning: Destroyed 1 useless object animation in this CMO\n");
    // A second pass finds nothing left to destroy and must then stay silent.
    DestroyUselessObjectAnimations(&m_Context);
    EXPECT_EQ(m_Debug.Take(), "");
}

TEST_F(CompositionCleanUp, DebugCleanerRunsBothOnAttachOnlyAndNotInTheGame) {
    auto addOrphan = [&] {
        Load(R"({"id": 1, "class": "Object Animation", "name": "Orphan", "position": [[0, 0, 0, 0]]})");
    };
    addOrphan();
    // The order matters: the attach in player mode must leave the orphan alone, so the same object
    // can then show that the next attach destroys it. The flag is global and ends the test as
    // false.
    g_IsInPlayerMode = true;
    Attach(FillBehaviorDebugCleanerDecl);
    EXPECT_NE(Find<CKObject>("Orphan", CKCID_OBJECTANIMATION), nullptr);
    g_IsInPlayerMode = false;
    CKBehavior *particles = Behavior("Particle System", 17);
    Attach(FillBehaviorDebugCleanerDecl);
    EXPECT_EQ(Find<CKObject>("Orphan", CKCID_OBJECTANIMATION), nullptr);
    EXPECT_EQ(Local(particles, 16), 1);
}

} // namespace
