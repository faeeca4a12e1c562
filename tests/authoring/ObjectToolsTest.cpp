/*
 * Checks the declarations of four authoring blocks and the naming done by Object Renamer. The
 * renamer is attached to an object after its Name parameter has been filled, and does its work on
 * attaching, without any input being activated. The tests then read the new names from the object,
 * its mesh, its material and its script.
 */
#include "AuthoringFixture.h"
#include "plugin/authoring/blocks/Blocks.h"

#include "../framework/BlockHarness.h"

#include "engine/CK3dEntity.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"

namespace {

using authoring_test::AuthoringTest;
using namespace block_harness;

// Two rows end with a second name because it differs from the first, such as "Object Renamer" and
// "ObjectRenamer". Rows that stop earlier leave the remaining fields at their defaults.
TEST(AuthoringBlocks, DeclarationsAreExact) {
    const Declaration specs[] = {
        {FillBehaviorDebugCleanerDecl,
         "DebugCleaner",
         {0x499d2ee2, 0x4e843cb5},
         "Morvane/Utils",
         CKCID_BEOBJECT,
         "Debug cleaner",
         {},
         {},
         {},
         {}},
        {FillBehaviorObjectRenamerDecl,
         "Object Renamer",
         {0x67b27bac, 0x3b0068ee},
         "Morvane/Utils",
         CKCID_3DENTITY,
         "Renames an object and its mesh/material/script",
         {},
         {},
         {{"Name", CKPGUID_STRING, nullptr}},
         {},
         {},
         0,
         CK_BEHAVIORPROTOTYPE_NORMAL,
         "ObjectRenamer"},
        {FillBehaviorUnusedFileDetectorDecl,
         "UnusedFileDetector",
         {0x793e7713, 0x06af5d3c},
         "Morvane/Utils",
         CKCID_BEOBJECT,
         "Check for unused masks and sprites on the network (Y:)",
         {"In"},
         {},
         {},
         {}},
        {FillBehaviorZ_BatchExportCMODecl,
         "Z_BatchExportCMO",
         {0x284a0c29, 0x75ba0b9b},
         "Morvane/Game system",
         CKCID_BEOBJECT,
         "Export ALL CMO",
         {},
         {},
         {},
         {},
         {},
         0,
         CK_BEHAVIORPROTOTYPE_NORMAL,
         "BatchExportCMO"},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

class ObjectRenamer : public AuthoringTest {};

TEST_F(ObjectRenamer, NamesMeshMaterialAndScriptAfterTheBaseName) {
    Load(R"({"id": 1, "class": "Material", "name": "m"},
            {"id": 2, "class": "Mesh", "name": "x", "vertices": [0,0,0, 1,0,0, 0,1,0], "faces": [0,1,2], "material": 1},
            {"id": 3, "class": "3D Object", "name": "obj", "meshes": [2], "mesh": 2},
            {"id": 4, "class": "Behavior", "name": "Empty", "script": true, "owner": 3})");
    auto *object = Find<CK3dEntity>("obj", CKCID_3DOBJECT);
    // The id is kept instead of a pointer because the script is expected to be destroyed; looking
    // up the id afterwards gives null without touching the old object.
    const CK_ID empty = object->GetScript(0)->GetID();
    Attach(FillBehaviorObjectRenamerDecl, object, [](CKBehavior *block) { SetText(block, 0, "Door"); });
    EXPECT_EQ(object->Name(), "Door");
    // Mesh and material get a prefix before the base name, while the object takes the name as it
    // is.
    EXPECT_EQ(object->GetMesh(0)->Name(), "Mesh Door");
    EXPECT_EQ(object->GetMesh(0)->GetMaterial(0)->Name(), "Mat Door");
    EXPECT_EQ(m_Context.GetObject(empty), nullptr);
}

// The object starts without a script, so its script 0 is the one that holds the renamer. A script
// with a block in it must survive, or the renamer would delete the script it is running in; it is
// renamed with the suffix " Script".
TEST_F(ObjectRenamer, AScriptHoldingBlocksIsKeptAndRenamed) {
    auto *object = static_cast<CK3dEntity *>(m_Context.CreateObject(CKCID_3DOBJECT, "obj"));
    CKBehavior *block =
        Attach(FillBehaviorObjectRenamerDecl, object, [](CKBehavior *b) { SetText(b, 0, "Door"); });
    EXPECT_EQ(object->Name(), "Door");
    // Stops the test here if the script was removed, as the next line would use a null pointer.
    ASSERT_NE(object->GetScript(0), nullptr);
    EXPECT_EQ(object->GetScript(0)->Name(), "Door Script");
    EXPECT_EQ(block->GetOwnerScript(), object->GetScript(0));
}

} // namespace
