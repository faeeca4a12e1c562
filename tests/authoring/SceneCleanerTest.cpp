/*
 * Runs the SceneCleaner block on small compositions and checks what its passes do to cameras,
 * lights, entities, meshes, warps and masks. The fixture seeds one area and five scenes in the
 * game tables. A test then writes the files a pass reads, loads its objects, runs the block and
 * compares names, positions, flags and scene membership. Problems in the input surface as text in
 * the debug log, which Take returns and empties, so tests drain it before a run whose reports they
 * check. Files and objects have to be in place before the block steps, since one step does the
 * whole job.
 */
#include "AuthoringFixture.h"
#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"
#include "support/GameTables.h"
#include "support/MediaFiles.h"

#include "../framework/BlockHarness.h"

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKDataArray.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>

namespace {

using authoring_test::AuthoringTest;
using authoring_test::Composition;
using namespace block_harness;

// These folders are relative to the fixture's root and end in a slash because file names are
// appended to them directly.
constexpr const char *kTextures = "Programmation/Resource/800x600/RMorvane/Textures/";
constexpr const char *kGlobalData = "Programmation/Localisation/Common/Common/GlobalData/";
constexpr const char *kWork = "Programmation/Resource/Common/RMorvaneWork/";

// The parameter order matters beyond this test: Run switches the passes on by index, 0 for cameras
// up to 5 for masks, and writes the mask scene to index 6.
TEST(SceneCleanerBlock, DeclarationIsExact) {
    ExpectDeclaration({FillBehaviorSceneCleanerDecl,
                       "SceneCleaner",
                       {0x27e32666, 0x000b2083},
                       "Morvane/Base",
                       CKCID_BEOBJECT,
                       "Performs cleaning actions on the scenes",
                       {"In"},
                       {"Out"},
                       {{"Clean Cameras", CKPGUID_BOOL, "0"},
                        {"Clean Lights", CKPGUID_BOOL, "0"},
                        {"Clean 3D Entities", CKPGUID_BOOL, "0"},
                        {"Clean Meshes", CKPGUID_BOOL, "0"},
                        {"Generate Warps", CKPGUID_BOOL, "0"},
                        {"Generate Masks", CKPGUID_BOOL, "0"},
                        {"Generate Masks For (0 = ALL)", CKPGUID_INT, "0"}},
                       {}});
}

class SceneCleaner : public AuthoringTest {
protected:
    // The tables have to exist before Find can return them, and the global array manager looks
    // them up last, so that it works on the arrays of this test's context.
    void SetUp() override {
        AuthoringTest::SetUp();
        testing_support::CreateGameTables(m_Context);
        auto *areas = Find<CKDataArray>("AreaArray", CKCID_DATAARRAY);
        areas->SetElementStringValue(areas->AddRow(), 0, "harbour");
        auto *scenes = Find<CKDataArray>("SceneArray", CKCID_DATAARRAY);
        // Column 0 takes the scene number. Column 4 takes 0, the link to the harbour area added
        // above, which is why the tests put their pictures under harbour/<scene>/. A test that
        // needs another scene has to add its number here.
        for (int scene : {10101, 10102, 10103, 10104, 12345}) {
            const int row = scenes->AddRow();
            scenes->SetElementValue(row, 0, scene);
            scenes->SetElementValue(row, 4, 0);
        }
        g_ArrayManager.FindArrays();
    }

    // One run with the given passes switched on (by parameter index).
    void Run(std::initializer_list<int> passes, int masksFor = 0) {
        CKBehavior *block = m_Blocks.Make(FillBehaviorSceneCleanerDecl);
        // Passes that are not listed keep their declared default of 0 and stay off.
        for (int pass : passes) {
            // SetValue copies raw bytes, so the variable has to have the parameter's own type,
            // CKBOOL, and not a C++ bool of another size.
            const CKBOOL on = 1;
            block->GetInputParameter(pass)->SetValue(&on, sizeof on);
        }
        // With masksFor at 0 the mask pass takes all scenes; another number limits it to that
        // scene.
        SetInt(block, 6, masksFor);
        // Out has to fire even when the input is bad: the tests with short names or missing
        // templates come through here as well.
        Step(block, 0);
        EXPECT_EQ(FiredOutput(block), 0);
    }

    // False covers three situations: no object of that name, no attribute type registered yet (a
    // negative type), or an object without the mark. A test that must tell a missing object from
    // an unmarked one needs a check of its own.
    bool Cleaned(const char *name) {
        CKAttributeType type = m_Context.GetAttributeManager()->GetAttributeTypeByName("Cleaned");
        auto *object = dynamic_cast<CKBeObject *>(m_Context.GetObjectByName(name));
        return object && type >= 0 && object->HasAttribute(type);
    }

    // The lookup accepts classes derived from 3D entity, so it serves cameras, lights and objects
    // alike. The entity has to exist, because the result is used without a null check.
    VxVector Position(const char *name) {
        VxVector p;
        static_cast<CK3dEntity *>(m_Context.GetObjectByNameAndParentClass(name, CKCID_3DENTITY))
            ->GetPosition(&p);
        return p;
    }

    // One flat colour is enough, because the tests that use this picture depend only on its width
    // and height.
    void WritePicture(const std::string &path, int width, int height) {
        const std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height), 0xFF336699u);
        const std::vector<std::uint8_t> bytes = testing_support::EncodeJpg(pixels, width, height);
        WriteFile(path, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    }

    // Gives a text snapshot of the context. Asking for CKCID_OBJECT with derived classes included
    // brings in objects of all classes, so two equal snapshots mean that nothing saved has
    // changed.
    std::string SaveAll() {
        std::vector<CKObject *> all;
        for (CKObject *object : m_Context.GetObjectListByType(CKCID_OBJECT, true))
            all.push_back(object);
        return m_Context.SaveToText(all);
    }

    Blocks m_Blocks{m_Context};
};

TEST_F(SceneCleaner, CamerasGetTheirSceneUnitsPlanesAndAFieldOfViewFittingTheirPicture) {
    // tangentFactor is the picture's height over width, divided by the 600/800 of a plain screen.
    // For 800x1200 that is 1.5 / 0.75 = 2, for 1600x600 it is 0.375 / 0.75 = 0.5.
    struct Case {
        const char *camera;
        int width, height;
        float tangentFactor;
    } cases[] = {
        {"Camera10101", 800, 600, 1.0f}, {"Camera10102", 800, 1200, 2.0f}, {"Camera10103", 1600, 600, 0.5f}};
    std::string numbered;
    int id = 1;
    for (const Case &c : cases) {
        // Dropping the six letters of "Camera" leaves the scene number, so Camera10101 reads its
        // picture from harbour/10101/SC10101-0.jpg.
        const std::string chars = std::string(c.camera).substr(6);
        WritePicture(std::string(kTextures) + "harbour/" + chars + "/SC" + chars + "-0.jpg", c.width,
                     c.height);
        // Builds one JSON object per camera; the comma goes in front from the second object on, so
        // the list has no trailing one.
        numbered += (id > 1 ? "," : "") + std::string(R"({"id": )") + std::to_string(id) +
                    R"(, "class": "Camera", "fov": 0.8, "position": [100, 200, 300], "name": ")" + c.camera +
                    "\"}";
        ++id;
    }
    Load(numbered);
    Run({0});
    for (const Case &c : cases) {
        auto *camera = Find<CKCamera>(c.camera, CKCID_CAMERA);
        const std::string scene = "Scene" + std::string(c.camera).substr(6);
        // The loaded composition holds only cameras, so a scene found here was made by the run
        // itself.
        auto *owner = Find<CKScene>(scene.c_str(), CKCID_SCENE);
        ASSERT_NE(owner, nullptr) << scene;
        EXPECT_TRUE(owner->IsObjectHere(camera));
        EXPECT_EQ(owner->GetBackgroundColor(), 0xFF808080u);
        // The picture's shape scales the tangent of the half angle, not the angle. Starting from
        // 0.8, the half angle is 0.4; with factor 2 the tangent goes from about 0.423 to 0.846,
        // which makes a field of view of about 1.404 and not 1.6.
        EXPECT_NEAR(std::tan(camera->GetFov() / 2), std::tan(0.4f) * c.tangentFactor, 1e-5) << c.camera;
        EXPECT_FLOAT_EQ(camera->GetFrontPlane(), 0.5f);
        EXPECT_FLOAT_EQ(camera->GetBackPlane(), 30.0f);
        // Positions shrink by a factor of 100: the loaded 100 and 300 become 1 and 3.
        const VxVector p = Position(c.camera);
        EXPECT_NEAR(p.x, 1.0f, 1e-5);
        EXPECT_NEAR(p.z, 3.0f, 1e-5);
        EXPECT_TRUE(Cleaned(c.camera));
    }
}

// Each name has its prefix but fewer than five characters after it: "1", "12" and "9". Such an
// object must be left as loaded, so the mark and the position are checked along with the report.
TEST_F(SceneCleaner, NamesWithoutTheirFiveCharactersAreReportedAndSkipped) {
    Load(R"({"id": 1, "class": "Camera", "name": "Camera1", "position": [100, 0, 0]},
            {"id": 2, "class": "3D Object", "name": "BB12", "position": [100, 0, 0]},
            {"id": 3, "class": "Light", "name": "TS9", "position": [100, 0, 0]})");
    // Throws away whatever loading logged, so that the text taken next belongs to the run.
    m_Debug.Take();
    Run({0, 1});
    std::string reports = m_Debug.Take();
    for (const char *name : {"Camera1", "TS9"}) {
        EXPECT_THAT(reports, testing::HasSubstr(std::string("'") + name + "' lacks")) << name;
        EXPECT_FALSE(Cleaned(name)) << name;
        EXPECT_FLOAT_EQ(Position(name).x, 100.0f) << name;
    }
    // BB12 belongs to the 3D entity pass, which the first run left off, so it gets a run and a log
    // of its own.
    Run({2});
    EXPECT_THAT(m_Debug.Take(), testing::HasSubstr("'BB12' lacks"));
    EXPECT_FALSE(Cleaned("BB12"));
    EXPECT_FLOAT_EQ(Position("BB12").x, 100.0f);
}

TEST_F(SceneCleaner, EntitiesAreTreatedByTheirPrefix) {
    // The five characters after "BB" of BBE12345 are "E1234".
    WriteFile(std::string(kGlobalData) + "BoundingBoxInformation/ME.txt",
              "e1234 10101 10102\n" + std::string(300, 'x') + " 10103\nE1235 10104\n");
    // The box's five characters choose both file and line: E1234 starts with E, hence ME.txt, and
    // matches the line "e1234" whatever the case. That line lists 10101 and 10102, so the box goes
    // into both scenes. The line for E1235 belongs to another box.
    Load(
        R"({"id": 1, "class": "Scene", "name": "Scene10101"}, {"id": 2, "class": "Scene", "name": "Scene10102"},
            {"id": 3, "class": "Scene", "name": "Scene10103"},
            {"id": 10, "class": "3D Object", "name": "BBE12345", "position": [100, 0, 0]},
            {"id": 11, "class": "3D Object", "name": "Snd_Door", "position": [100, 0, 0]},
            {"id": 12, "class": "3D Object", "name": "Crate", "position": [100, 0, 0]},
            {"id": 13, "class": "3D Object", "name": "SRQuay", "position": [100, 0, 0]})");
    Run({2});
    auto *box = Find<CK3dEntity>("BBE12345", CKCID_3DOBJECT);
    EXPECT_TRUE(Find<CKScene>("Scene10101", CKCID_SCENE)->IsObjectHere(box));
    EXPECT_TRUE(Find<CKScene>("Scene10102", CKCID_SCENE)->IsObjectHere(box));
    EXPECT_FALSE(Find<CKScene>("Scene10103", CKCID_SCENE)->IsObjectHere(box)) << "a long line is one line";
    EXPECT_NE(Find<CKMaterial>("BBoxMaterial", CKCID_MATERIAL), nullptr);
    EXPECT_NEAR(Position("BBE12345").x, 1.0f, 1e-5);
    // An object named with "Snd_" is passed over completely, neither scaled nor marked, while a
    // name without a special prefix, such as Crate, still gets both.
    EXPECT_FLOAT_EQ(Position("Snd_Door").x, 100.0f);
    EXPECT_FALSE(Cleaned("Snd_Door"));
    for (const char *name : {"BBE12345", "Crate", "SRQuay"}) {
        EXPECT_TRUE(Cleaned(name)) << name;
        EXPECT_NEAR(Position(name).x, 1.0f, 1e-5) << name;
    }
}

TEST_F(SceneCleaner, ASecondRunChangesNothing) {
    // 12345 begins with 1, so the box BB12345 is looked up in M1.txt.
    WriteFile(std::string(kGlobalData) + "BoundingBoxInformation/M1.txt", "12345 10101\n");
    // There is something here for each of the four passes: a camera, a light, a box mesh, and two
    // 3D objects of which one is a box.
    Load(R"({"id": 1, "class": "Camera", "name": "Camera10101", "position": [100, 0, 0]},
            {"id": 2, "class": "Light", "name": "TS10101", "position": [100, 0, 0]},
            {"id": 3, "class": "Mesh", "name": "BB12345Mesh", "vertices": [0,0,0, 1,0,0, 0,1,0], "faces": [0,1,2]},
            {"id": 4, "class": "3D Object", "name": "BB12345", "meshes": [3], "mesh": 3, "position": [100, 0, 0]},
            {"id": 5, "class": "3D Object", "name": "Crate", "position": [100, 0, 0]})");
    // The same block runs twice, as an artist would run it again.
    CKBehavior *block = m_Blocks.Make(FillBehaviorSceneCleanerDecl);
    // Run would make a new block for each call, so the passes are set by hand on one block that
    // can be stepped twice.
    for (int pass : {0, 1, 2, 3}) {
        const CKBOOL on = 1;
        block->GetInputParameter(pass)->SetValue(&on, sizeof on);
    }
    Step(block, 0);
    const std::string first = SaveAll();
    // A pass that took an already cleaned object again would scale its position from 1 to 0.01,
    // and the two snapshots would differ.
    Step(block, 0);
    EXPECT_EQ(SaveAll(), first);
}

TEST_F(SceneCleaner, BoxMeshesTakeTheBoxMaterialAndASharedImportedOneSurvives) {
    // Imported is used by both meshes, Own only by the box mesh. The box has two faces with
    // different materials, which shows that the replacement reaches past the first face.
    Load(R"({"id": 1, "class": "Material", "name": "Imported"}, {"id": 2, "class": "Material", "name": "Own"},
            {"id": 3, "class": "Mesh", "name": "BB1Mesh", "vertices": [0,0,0, 1,0,0, 0,1,0, 1,1,0],
             "faces": [0,1,2, 1,3,2], "materials": [1, 2]},
            {"id": 4, "class": "Mesh", "name": "Wall", "vertices": [0,0,0, 1,0,0, 0,1,0], "faces": [0,1,2],
             "material": 1})");
    Run({3});
    auto *mesh = Find<CKMesh>("BB1Mesh", CKCID_MESH);
    auto *box = Find<CKMaterial>("BBoxMaterial", CKCID_MATERIAL);
    EXPECT_EQ(mesh->GetFaceMaterial(0), box);
    EXPECT_EQ(mesh->GetFaceMaterial(1), box);
    // Once the box mesh has its new material, Own has no user left and is destroyed, whereas
    // Imported has to stay because Wall still uses it.
    EXPECT_NE(Find<CKMaterial>("Imported", CKCID_MATERIAL), nullptr);
    EXPECT_EQ(Find<CKMaterial>("Own", CKCID_MATERIAL), nullptr);
    EXPECT_TRUE(Cleaned("Wall"));
}

// Writes the value as four bytes, lowest first: 10101 is 0x2775 and becomes 75 27 00 00. The cast
// to unsigned keeps the shifts well defined for -1, which becomes four FF bytes.
void PutInt(std::string &bytes, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(char((std::uint32_t(value) >> (8 * i)) & 0xFF));
}

TEST_F(SceneCleaner, WarpPairsFollowTheAreaTableInSlotOrder) {
    std::string table;
    // One record is nine integers: the scene the warps start from, then eight destination slots.
    // The 0 and -1 lie between the two real destinations, so reading must skip them rather than
    // stop at the first.
    for (std::int32_t value : {10101, 10102, 0, -1, 10103, 0, 0, 0, 0})
        PutInt(table, value);
    // Seven bytes are too few for another record; the run has to report them and still use the
    // complete record before them.
    table += "partial";
    WriteFile(std::string(kGlobalData) + "AreaForGoToScene/harbour.dat", table);
    // The warps are copies of this template. The script's only variable is therefore local
    // parameter 0, which is read back below as the destination.
    WriteFile(std::string(kWork) + "3D Entities/Simple/Warp.nmo",
              Composition(R"({"id": 1, "class": "3D Object", "name": "Warp"},
                             {"id": 2, "class": "Behavior", "name": "Warp Script", "script": true, "owner": 1,
                              "variables": [{"name": "Scene number", "type": [1515656957, 1155692247],
                                             "value": "0"}]})"));
    // Scene123 has no five-digit number, so it is reported and gets no warps, without holding up
    // Scene10101.
    Load(
        R"({"id": 1, "class": "Scene", "name": "Scene10101"}, {"id": 2, "class": "Scene", "name": "Scene123"},
            {"id": 3, "class": "Camera", "name": "Camera10101"})");
    m_Debug.Take();
    Run({4});
    const std::string reports = m_Debug.Take();
    EXPECT_THAT(reports, testing::HasSubstr("Scene Scene123 is not a valid scene name for cleaning"));
    EXPECT_THAT(reports, testing::HasSubstr("partial record"));
    auto *scene = Find<CKScene>("Scene10101", CKCID_SCENE);
    for (int destination : {10102, 10103}) {
        const std::string click = "WClick_10101_" + std::to_string(destination);
        const std::string walk = "WWalk_10101_" + std::to_string(destination);
        auto *clickObject = Find<CK3dEntity>(click.c_str(), CKCID_3DOBJECT);
        auto *walkObject = Find<CK3dEntity>(walk.c_str(), CKCID_3DOBJECT);
        ASSERT_NE(clickObject, nullptr) << click;
        ASSERT_NE(walkObject, nullptr) << walk;
        EXPECT_TRUE(Cleaned(click.c_str()));
        EXPECT_EQ(scene->GetObjectFlags(clickObject), 65u);
        // Both scenes keep the finished warp, marked, as its initial conditions.
        CKScene *levelScene = m_Context.GetCurrentLevel()->GetLevelScene();
        EXPECT_EQ(levelScene->GetObjectFlags(clickObject), 80u);
        // Remembers where the run put the warp before the loop below moves it away.
        const VxVector placed = Position(click.c_str());
        // Position and mark are spoiled anew for each scene. Otherwise the second restore would
        // pass on the state the first one had just brought back, whatever its own scene had kept.
        for (CKScene *keeper : {scene, levelScene}) {
            const VxVector away(50.0f, 50.0f, 50.0f);
            clickObject->SetPosition(&away);
            clickObject->RemoveAttribute(m_Context.GetAttributeManager()->GetAttributeTypeByName("Cleaned"));
            ASSERT_TRUE(keeper->RestoreObjectInitialConditions(clickObject)) << keeper->GetName();
            EXPECT_TRUE(Cleaned(click.c_str())) << keeper->GetName();
            EXPECT_EQ(Position(click.c_str()), placed) << keeper->GetName();
        }
        CKBehavior *script = clickObject->GetScript(0);
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->Name(), click + " Script");
        int number = 0;
        script->GetLocalParameterValue(0, &number);
        EXPECT_EQ(number, destination);
        // Only the click object keeps a script; the walk object of the pair is left without one.
        EXPECT_EQ(walkObject->GetScript(0), nullptr);
    }
    EXPECT_EQ(Find<CK3dEntity>("WClick_10101_0", CKCID_3DOBJECT), nullptr);
    // Two destinations with a click and a walk object each make four, so the template's own object
    // must not remain in the context.
    EXPECT_EQ(m_Context.GetObjectsCountByClassID(CKCID_3DOBJECT), 4);
}

TEST_F(SceneCleaner, MasksComeFromCropFilesReadWithinBounds) {
    // Sixteen pixels make a 4 by 4 picture.
    const std::vector<std::uint32_t> pixels(16, 0x80FF0000u);
    const std::vector<std::uint8_t> tga = testing_support::EncodeTga(pixels, 4, 4);
    const std::string picture(reinterpret_cast<const char *>(tga.data()), tga.size());
    const std::string folder = std::string(kTextures) + "harbour/10101/";
    // The five files hold the same picture data, so the different outcomes come from their names
    // and crop files alone.
    for (const char *name : {"shrock-01.tga", "saglow-01.tga", "bad-01.tga", "a.tga", "ecrate-1.jpg"})
        WriteFile(folder + name, picture);
    // A crop file is named after the picture without its last seven characters: shrock-01.tga
    // gives shrock, and ecrate-1.jpg gives ecrat. The name a.tga has only five characters, hence
    // the report that it is too short. The entry for other.tga must be skipped to reach 120 and
    // 40.
    WriteFile(folder + "CropCoordsshrock.txt", "other.tga 1 1\nshrock-01.tga 120 40\n");
    // The entry ends with the file, without a newline, so reading has to stop at the end of the
    // data.
    WriteFile(folder + "CropCoordssaglow.txt", "saglow-01.tga 10 20");
    // The first entry for the picture is malformed. The valid one after it must not be used in its
    // place, so no object called bad-01 may appear.
    WriteFile(folder + "CropCoordsbad.txt", "bad-01.tga abc 3\nbad-01.tga 1 2");
    WriteFile(folder + "CropCoordsecrat.txt", "ecrate-1.jpg 5 6");
    // The order of the variables fixes the indexes read back below: Crop X is 0, Crop Y is 1 and
    // Texture is 2.
    WriteFile(std::string(kWork) + "3D Entities/Simple/Mask.nmo",
              Composition(R"({"id": 1, "class": "3D Object", "name": "Mask"},
                             {"id": 2, "class": "Behavior", "name": "Mask Script", "script": true, "owner": 1,
                              "variables": [{"name": "Crop X", "type": [1515656957, 1155692247]},
                                            {"name": "Crop Y", "type": [1515656957, 1155692247]},
                                            {"name": "Texture", "type": [358295664, 406223352]}]})"));
    Load(R"({"id": 1, "class": "Scene", "name": "Scene10101"})");
    m_Debug.Take();
    Run({5}, 10101);
    const std::string reports = m_Debug.Take();
    EXPECT_THAT(reports, testing::HasSubstr("CropCoordsbad.txt holds a malformed entry"));
    EXPECT_THAT(reports, testing::HasSubstr("'a.tga' is too short"));
    EXPECT_EQ(m_Context.GetObjectByName("bad-01"), nullptr);

    auto *mask = Find<CK3dEntity>("shrock-01", CKCID_3DOBJECT);
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(Cleaned("shrock-01"));
    EXPECT_EQ(mask->GetZOrder(), 5);
    EXPECT_TRUE(mask->GetMoveableFlags() & 0x100000);
    CKBehavior *script = mask->GetScript(0);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->Name(), "Script shrock-01");
    int x = 0, y = 0;
    script->GetLocalParameterValue(0, &x);
    script->GetLocalParameterValue(1, &y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 40);
    // The mask and its texture share the name shrock-01, so the texture is looked up by its exact
    // class.
    EXPECT_EQ(script->GetLocalParameterObject(2),
              m_Context.GetObjectByNameAndClass("shrock-01", CKCID_TEXTURE));
    // The level scene keeps the finished mask as its initial conditions.
    CKScene *levelScene = m_Context.GetCurrentLevel()->GetLevelScene();
    EXPECT_EQ(levelScene->GetObjectFlags(mask), 80u);
    // Changing the order first means that the 5 seen after the restore can only come from what the
    // scene kept.
    mask->SetZOrder(0);
    ASSERT_TRUE(levelScene->RestoreObjectInitialConditions(mask));
    EXPECT_EQ(mask->GetZOrder(), 5);
    EXPECT_TRUE(Cleaned("shrock-01"));

    // The other two pictures become sprites instead of 3D objects: saglow-01 a blending one,
    // ecrate-1 a background one.
    auto *glow = Find<CKSprite>("saglow-01", CKCID_SPRITE);
    auto *crate = Find<CKSprite>("ecrate-1", CKCID_SPRITE);
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(crate, nullptr);
    EXPECT_TRUE(glow->IsBlending());
    EXPECT_TRUE(crate->IsBackground());
    EXPECT_TRUE(Find<CKScene>("Scene10101", CKCID_SCENE)->IsObjectHere(crate));
}

TEST_F(SceneCleaner, AMaskWithoutItsTemplateOrParametersIsReportedAndLeftUnmarked) {
    constexpr const char *kCropX = R"({"name": "Crop X", "type": [1515656957, 1155692247]})";
    constexpr const char *kCropY = R"({"name": "Crop Y", "type": [1515656957, 1155692247]})";
    constexpr const char *kTexture = R"({"name": "Texture", "type": [358295664, 406223352]})";
    // Each case has a scene of its own. Pictures of earlier cases stay on disk, and limiting the
    // run to one scene keeps them out of its reports.
    struct Case {
        int scene;
        const char *picture;   // mask picture; its crop file names it at (1, 2)
        std::string variables; // of the Mask.nmo template's script; empty: no template
        std::vector<std::string> reports;
    } cases[] = {
        {10101,
         "shcx-01.tga",
         std::string(kCropY) + "," + kTexture,
         {"SceneCleaner: Could not find the Crop X parameter in script Script shcx-01"}},
        {10102,
         "shcy-01.tga",
         std::string(kCropX) + "," + kTexture,
         {"SceneCleaner: Could not find the Crop Y parameter in script Script shcy-01"}},
        {10103,
         "shtx-01.tga",
         std::string(kCropX) + "," + kCropY,
         {"SceneCleaner: Could not find the Texture parameter in script Script shtx-01"}},
        {10104,
         "shno-01.tga",
         "",
         {"SceneCleaner: Could not load file Mask.nmo", "SceneCleaner: Could not find object shno-01"}},
        // Pictures beginning "dy" take their own template, which is missing here.
        {12345,
         "dyno-01.jpg",
         std::string(kCropX) + "," + kCropY + "," + kTexture,
         {"SceneCleaner: Could not load file MaskDY.nmo", "SceneCleaner: Could not find object dyno-01"}},
    };
    const std::string mask = std::string(kWork) + "3D Entities/Simple/Mask.nmo";
    for (const Case &c : cases) {
        const std::string picture = c.picture;
        const std::string folder = std::string(kTextures) + "harbour/" + std::to_string(c.scene) + "/";
        WriteFile(folder + picture, "picture");
        // Cutting seven characters removes "-01.tga", so shcx-01.tga gets CropCoordsshcx.txt with
        // a single entry at 1, 2.
        WriteFile(folder + "CropCoords" + picture.substr(0, picture.size() - 7) + ".txt", picture + " 1 2");
        // The cases share one template path, so the previous template has to go first, or the case
        // without a template would find it. Removing a file that does not exist is no error, which
        // covers the first case.
        std::filesystem::remove(Root() / mask);
        if (!c.variables.empty())
            WriteFile(mask, Composition(R"({"id": 1, "class": "3D Object", "name": "Mask"},
                             {"id": 2, "class": "Behavior", "name": "Mask Script", "script": true, "owner": 1,
                              "variables": [)" +
                                        c.variables + "]}"));
        m_Debug.Take();
        Run({5}, c.scene);
        const std::string reports = m_Debug.Take();
        // The leading "Assert: " and the closing newline pin down the whole message, not just a
        // part of a longer one.
        for (const std::string &report : c.reports)
            EXPECT_THAT(reports, testing::HasSubstr("Assert: " + report + "\n")) << picture;
        const std::string object = picture.substr(0, picture.size() - 4);
        EXPECT_FALSE(Cleaned(object.c_str())) << picture;
    }
}

TEST_F(SceneCleaner, HostileNamesReadNothingOutsideTheRoot) {
    // The camera's five characters would lead its picture path out of the root.
    const std::vector<std::uint32_t> pixels(800 * 1200, 0xFF000000u);
    // A picture of 800x1200 would double the tangent of the camera's half angle, so any use of
    // this file would show up in the field of view.
    const std::vector<std::uint8_t> jpg = testing_support::EncodeJpg(pixels, 800, 1200);
    m_Folder.Write("SC../..-0.jpg", std::string_view(reinterpret_cast<const char *>(jpg.data()), jpg.size()));
    Load(R"({"id": 1, "class": "Camera", "name": "Camera..\\..", "fov": 0.8})");
    // The textures folder has to be changed before the run, because the block builds its picture
    // path from it.
    m_Context.GetVariableManager()->SetValue(kAuthoringTexturesFolder, "Y:\\x\\");
    Run({0});
    // The field of view is still the loaded 0.8, so the picture was not taken into account.
    EXPECT_FLOAT_EQ(Find<CKCamera>("Camera..\\..", CKCID_CAMERA)->GetFov(), 0.8f);
}

} // namespace
