/*
 * Checks the ParamReplacer block, which makes whatever refers to a source object refer to a
 * destination object instead. SetUp() loads two doors with their own meshes, materials and
 * textures, and puts references to the old set into a script, a group and a scene. Replacer()
 * makes a block for a pair of objects and Step() runs it. The tests then look at the references,
 * the scene flags and the logged text.
 */
#include "AuthoringFixture.h"
#include "plugin/authoring/CompositionCleanUp.h"
#include "plugin/authoring/blocks/Blocks.h"

#include "../framework/BlockHarness.h"

#include "engine/CK3dEntity.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"

#include <gmock/gmock.h>

namespace {

using authoring_test::AuthoringTest;
using namespace block_harness;

class ParamReplacer : public AuthoringTest {
protected:
    void SetUp() override {
        AuthoringTest::SetUp();
        // Two doors with a mesh, material and texture of the same names; the
        // old one is referred to by a script variable, a group and a scene.
        Load(R"({"id": 1, "class": "Texture", "name": "Wood"}, {"id": 2, "class": "Texture", "name": "Wood"},
                {"id": 3, "class": "Material", "name": "Door Paint", "texture": 1},
                {"id": 4, "class": "Material", "name": "Door Paint", "texture": 2},
                {"id": 5, "class": "Mesh", "name": "Door Mesh", "vertices": [0,0,0, 1,0,0, 0,1,0], "faces": [0,1,2],
                 "material": 3},
                {"id": 6, "class": "Mesh", "name": "Door Mesh", "vertices": [0,0,0, 1,0,0, 0,1,0], "faces": [0,1,2],
                 "material": 4},
                {"id": 7, "class": "3D Object", "name": "Old Door", "meshes": [5], "mesh": 5, "position": [1, 2, 3]},
                {"id": 8, "class": "3D Object", "name": "New Door", "meshes": [6], "mesh": 6},
                {"id": 9, "class": "Group", "name": "Doors", "members": [7]},
                {"id": 10, "class": "Scene", "name": "Scene21030", "objects": [7]},
                {"id": 11, "class": "Behavior", "name": "Door Script", "script": true, "owner": 9,
                 "variables": [{"name": "Door", "type": [1535772117, 837429460], "value": {"object": 7}},
                               {"name": "Paint", "type": [1437274829, 581855883], "value": {"object": 3}}]},
                {"id": 12, "class": "Character", "name": "Keeper"})");
        // The doors have names of their own, but their meshes, materials and textures share
        // theirs. A lookup by name could return either twin, so the tests reach the new ones
        // through m_New.
        m_Old = m_Context.GetObjectByName("Old Door");
        m_New = m_Context.GetObjectByName("New Door");
    }
    // Parameter 0 is the object to be replaced and parameter 1 its replacement. Swapping them
    // would move references the other way.
    CKBehavior *Replacer(CKObject *source, CKObject *destination) {
        CKBehavior *block = m_Blocks.Make(FillBehaviorParamReplacerDecl);
        block->GetInputParameter(0)->SetValueObject(source);
        block->GetInputParameter(1)->SetValueObject(destination);
        return block;
    }
    Blocks m_Blocks{m_Context};
    CKObject *m_Old = nullptr;
    CKObject *m_New = nullptr;
};

TEST_F(ParamReplacer, EveryReferenceMovesToTheDestinationDownToTheTexture) {
    CKBehavior *block = Replacer(m_Old, m_New);
    Step(block, 0);
    EXPECT_EQ(FiredOutput(block), 0);
    auto *script = Find<CKBehavior>("Door Script", CKCID_BEHAVIOR);
    EXPECT_EQ(script->GetLocalParameterObject(0), m_New);
    // The second variable held the old door's material and not the door. It changes because the
    // replacement goes down from object to mesh to material and pairs up the parts of the two
    // doors.
    EXPECT_EQ(script->GetLocalParameterObject(1),
              static_cast<CK3dEntity *>(m_New)->GetMesh(0)->GetMaterial(0));
    EXPECT_TRUE(Find<CKGroup>("Doors", CKCID_GROUP)->IsMember(m_New));
    EXPECT_TRUE(Find<CKScene>("Scene21030", CKCID_SCENE)->IsObjectHere(m_New));
    VxVector p;
    static_cast<CK3dEntity *>(m_New)->GetPosition(&p);
    // The new door was loaded without a position, so a z of 3 comes from the old door's (1, 2, 3).
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    const std::vector<std::string> console = m_Context.TakeConsoleLines();
    EXPECT_THAT(console, testing::Contains("  Object 'Door Paint' is a MATERIAL, iterating texture..."));
    // The fixture places four references from outside: the two script variables, the group member
    // and the scene object.
    EXPECT_THAT(console, testing::Contains("ParamReplacer: Completed. Changed 4 references."));
}

// A scene keeping initial conditions for the source is told; the destination
// takes the source's flags there, and with them conditions of its own.
TEST_F(ParamReplacer, InitialConditionsOfTheSourceAreReported) {
    auto *scene = Find<CKScene>("Scene21030", CKCID_SCENE);
    // Setting flags for the source is enough to give it initial conditions in the scene. The same
    // 80 must show up on the destination after the run.
    scene->SetObjectFlags(m_Old, 80);
    m_Debug.Take();
    Step(Replacer(m_Old, m_New), 0);
    EXPECT_THAT(
        m_Debug.Take(),
        testing::HasSubstr("Assert: Warning: object 'Old Door' have an I.C. in the scene 'Scene21030'!\n"));
    EXPECT_EQ(scene->GetObjectFlags(m_New), 80u);
    EXPECT_TRUE(scene->HasObjectInitialConditions(m_New));
    // Without conditions, nothing is told.
    scene->RemoveObjectInitialConditions(m_Old);
    // The old door still exists after the first run, so the same pair can be used again. The
    // destination has kept its own conditions, so a silent log shows that only those of the source
    // are reported.
    Step(Replacer(m_Old, m_New), 0);
    EXPECT_THAT(m_Debug.Take(), testing::Not(testing::HasSubstr("I.C.")));
}

// A null destination, the source itself and an object of another class are each refused with an
// error code and an exact message. The cases can share one loaded composition because a refused
// run changes nothing.
TEST_F(ParamReplacer, WrongInputsChangeNothing) {
    struct Case {
        CKObject *source;
        CKObject *destination;
        const char *report;
    } cases[] = {
        {m_Old, nullptr, "Assert: An param entity is NULL\n"},
        {m_Old, m_Old, "Assert: Can't replace the same object with itself\n"},
        {m_Old, m_Context.GetObjectByName("Keeper"),
         "Assert: Type mismatch: First is a '3D Object' and replacer is a 'Character'\n\n"},
    };
    for (const Case &c : cases) {
        m_Debug.Take();
        EXPECT_EQ(Step(Replacer(c.source, c.destination), 0), CKBR_PARAMETERERROR) << c.report;
        EXPECT_EQ(m_Debug.Take(), c.report);
    }
    // Checked once after the loop: had one of the refused runs replaced anything, the script
    // variable would no longer hold the old door.
    EXPECT_EQ(Find<CKBehavior>("Door Script", CKCID_BEHAVIOR)->GetLocalParameterObject(0), m_Old);
}

} // namespace
