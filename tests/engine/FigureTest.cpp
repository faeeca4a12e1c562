// The demo's jointed figure: its composition loads as a character with the
// parts the game looks up, and its animations walk and turn it true.

#include "tools/figure/Figure.h"

#include "engine/CKAnimation.h"
#include "engine/CKCharacter.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKPathManager.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

class Figure : public testing::Test {
protected:
    void SetUp() override {
        // The skin where the composition's texture slot looks for it.
        const std::filesystem::path skin = m_Folder.Path() / "Data" / "Textures" / "FigureSkin.png";
        std::filesystem::create_directories(skin.parent_path());
        ASSERT_TRUE(VxSavePng(skin, figure::SkinTexture()));
        m_Context.GetPathManager()->AddPath(CK_BITMAP_PATH, m_Folder.Path().string());
        ASSERT_EQ(m_Context.LoadFromText(figure::CharacterComposition().dump()), CK_OK);
        m_Character = CKCast<CKCharacter>(
            m_Context.GetObjectByNameAndClass(figure::kCharacterName, CKCID_CHARACTER), CKCID_CHARACTER);
        ASSERT_NE(m_Character, nullptr);
        m_Character->SetAutomaticProcess(false);
        for (const figure::Animation &a : figure::Animations()) {
            const std::string text = a.file.dump();
            ASSERT_EQ(m_Character->LoadAnimationOnCharacter(text.data(), text.size()), CK_OK) << a.name;
        }
    }
    CKAnimation *Animation(const char *name) const {
        for (int i = 0; i < m_Character->GetAnimationCount(); ++i)
            if (CKAnimation *a = m_Character->GetAnimation(i); a->GetName() == std::string_view(name))
                return a;
        return nullptr;
    }
    // The character's forward (its -Z) on the ground, in the world.
    VxVector Forward() const {
        VxVector dir;
        m_Character->GetOrientation(&dir, nullptr);
        return Normalize(VxVector(-dir.x, 0.0f, -dir.z));
    }
    // Plays an animation once through, in steps of one frame.
    void PlayOnce(const char *name) {
        CKAnimation *a = Animation(name);
        ASSERT_NE(a, nullptr) << name;
        m_Character->SetActiveAnimation(a);
        const int frames = static_cast<int>(a->GetLength());
        for (int i = 0; i < frames; ++i)
            m_Character->ProcessAnimation(1000.0f / figure::kFrameRate);
    }
    testing_support::TempFolder m_Folder;
    CKContext m_Context;
    CKCharacter *m_Character = nullptr;
};

TEST_F(Figure, HasThePartsAndFaceMeshesTheGameLooksUp) {
    for (const char *name :
         {"Pere", "Bip01", "Bip01 Head", "Bip01 L Hand", "Bip01 R Hand", "Bip01 L Foot", "Bip01 R Foot",
          "Bip01 L Forearm", "Bip01 R Forearm", "Bip01 L Calf", "Bip01 R Calf", "Bip01 Neck", "Figure_E_Base",
          "Figure_M_Base", "T_FootPrint_Left0", "T_FootPrint_Right0"})
        EXPECT_NE(m_Character->GetBodyPartByName(name), nullptr) << name;
    EXPECT_EQ(m_Character->GetRootBodyPart(), m_Character->GetBodyPartByName("Pere"));
    ASSERT_NE(m_Character->GetFloorReferenceObject(), nullptr);
    EXPECT_NE(m_Context.GetObjectByNameAndClass("Figure_FrontOfHead", CKCID_3DENTITY), nullptr);
    // The face blends need every shape with the base's vertex count.
    auto count = [&](const char *mesh) {
        auto *m = CKCast<CKMesh>(m_Context.GetObjectByNameAndClass(mesh, CKCID_MESH), CKCID_MESH);
        return m ? m->GetVertexCount() : -1;
    };
    EXPECT_GT(count("Figure_M_Silence_Mesh"), 0);
    for (const char *shape :
         {"Figure_M_Ox_Mesh", "Figure_M_Roar_Mesh", "Figure_M_New_Mesh", "Figure_M_Church_Mesh"})
        EXPECT_EQ(count(shape), count("Figure_M_Silence_Mesh")) << shape;
    EXPECT_EQ(count("Figure_E_Closed_Mesh"), count("Figure_E_Normal_Mesh"));
}

TEST_F(Figure, PereLooksForwardWithItsRightOnMinusZ) {
    m_Character->Rotate(&VxVector::axisY(), 0.7f);
    const CKBodyPart *pere = m_Character->GetBodyPartByName("Pere");
    VxVector x, z;
    pere->TransformVector(&x, &VxVector::axisX());
    pere->TransformVector(&z, &VxVector::axisZ());
    const VxVector forward = Forward();
    EXPECT_NEAR(DotProduct(Normalize(VxVector(x.x, 0, x.z)), forward), 1.0f, 1e-5f);
    // The character's right: forward turned a quarter to the right, seen
    // from above in the engine's left-handed frame, is up x forward.
    const VxVector right = CrossProduct(VxVector::axisY(), forward);
    EXPECT_NEAR(DotProduct(Normalize(-VxVector(z.x, 0, z.z)), right), 1.0f, 1e-5f);
}

TEST_F(Figure, WalkLoopCarriesTheStrideAlongTheFacing) {
    m_Character->Rotate(&VxVector::axisY(), 0.4f);
    const VxVector forward = Forward();
    VxVector start, end;
    m_Character->GetPosition(&start);
    PlayOnce("Walk");
    PlayOnce("Walk");
    m_Character->GetPosition(&end);
    const VxVector travel = end - start;
    EXPECT_NEAR(DotProduct(travel, forward), 2.0f * figure::kWalkStride, 1e-3f);
    EXPECT_NEAR(travel.y, 0.0f, 1e-5f);
    EXPECT_NEAR(CrossProduct(travel, forward).Magnitude(), 0.0f, 1e-3f);
}

TEST_F(Figure, TurnsTurnTheFacingTheWayTheyAreNamed) {
    struct Case {
        const char *animation;
        float towardRight; // the new facing's component along the old right
        float along;       // and along the old facing
    };
    for (const Case &c :
         {Case{"TurnRight", 1.0f, 0.0f}, Case{"TurnLeft", -1.0f, 0.0f}, Case{"HalfTurn", 0.0f, -1.0f}}) {
        const VxVector forward = Forward();
        const VxVector right = CrossProduct(VxVector::axisY(), forward);
        VxVector before;
        m_Character->GetPosition(&before);
        PlayOnce(c.animation);
        const VxVector now = Forward();
        EXPECT_NEAR(DotProduct(now, right), c.towardRight, 1e-3f) << c.animation;
        EXPECT_NEAR(DotProduct(now, forward), c.along, 1e-3f) << c.animation;
        VxVector after;
        m_Character->GetPosition(&after);
        EXPECT_NEAR((after - before).Magnitude(), 0.0f, 1e-4f) << c.animation << " turns in place";
    }
}

// The figure on a floor, lit from the front left, seen from in front.
TEST_F(Figure, RendersTexturedLitAndInDepthOrder) {
    auto *skin =
        CKCast<CKTexture>(m_Context.GetObjectByNameAndClass("FigureSkin", CKCID_TEXTURE), CKCID_TEXTURE);
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->GetWidth(), 64);

    CKRenderContext *rc = m_Context.GetRenderManager()->CreateRenderContext(800, 600);
    auto *camera = CKCast<CKCamera>(m_Context.CreateObject(CKCID_CAMERA, "Eye"), CKCID_CAMERA);
    camera->SetFov(0.9f);
    camera->SetFrontPlane(0.1f);
    camera->SetBackPlane(50.0f);
    const VxVector eye(0.0f, 1.3f, -3.5f), look = Normalize(VxVector(0.0f, -0.4f, 3.5f));
    camera->SetPosition(&eye);
    camera->SetOrientation(&look, &VxVector::axisY());
    rc->AttachViewpointToCamera(camera);
    rc->SetClearColor(0xFF202830u);
    rc->SetAmbientLight(VxColor(0.3f, 0.3f, 0.3f, 1.0f));
    auto *light = CKCast<CKLight>(m_Context.CreateObject(CKCID_LIGHT, "Sun"), CKCID_LIGHT);
    const VxVector front(-2.0f, 3.0f, -3.0f);
    light->SetPosition(&front);

    // A floor made after the figure: the depth test, not the order, hides it.
    auto *floorMesh = CKCast<CKMesh>(m_Context.CreateObject(CKCID_MESH, "FloorMesh"), CKCID_MESH);
    floorMesh->SetVertexCount(4);
    const VxVector corners[4] = {{-4, 0, -4}, {-4, 0, 4}, {4, 0, 4}, {4, 0, -4}};
    for (int i = 0; i < 4; ++i)
        floorMesh->SetVertexPosition(i, corners[i]);
    floorMesh->SetFaceCount(2);
    floorMesh->SetFaceVertexIndex(0, 0, 1, 2);
    floorMesh->SetFaceVertexIndex(1, 0, 2, 3);
    auto *floorMaterial =
        CKCast<CKMaterial>(m_Context.CreateObject(CKCID_MATERIAL, "Ground"), CKCID_MATERIAL);
    floorMaterial->SetDiffuse(VxColor(0.4f, 0.6f, 0.3f, 1.0f));
    floorMesh->ApplyGlobalMaterial(floorMaterial);
    floorMesh->BuildNormals();
    auto *floor = CKCast<CK3dObject>(m_Context.CreateObject(CKCID_3DOBJECT, "Floor"), CKCID_3DOBJECT);
    floor->SetCurrentMesh(floorMesh);
    // The composition joined a level: only what its scene holds is drawn.
    ASSERT_NE(m_Context.GetCurrentLevel(), nullptr);
    m_Context.GetCurrentLevel()->GetCurrentScene()->AddObjectToScene(floor);
    m_Context.GetCurrentLevel()->GetCurrentScene()->AddObjectToScene(light);

    m_Character->SetActiveAnimation(Animation("Idle"));
    m_Character->ProcessAnimation(0.0f);
    rc->Render(CK_RENDER_DEFAULTSETTINGS);
    const std::filesystem::path png = m_Folder.Path() / "figure.png";
    ASSERT_EQ(rc->DumpToFile(png), CK_OK);
    const std::optional<VxImage> picture = VxLoadImageFile(png);
    ASSERT_TRUE(picture);
    auto at = [&](const VxVector &world) {
        VxVector screen;
        EXPECT_TRUE(rc->Transform(&screen, &world));
        return picture->At(static_cast<int>(screen.x), static_cast<int>(screen.y));
    };

    // Depth order: the torso covers the floor behind it.
    const std::uint32_t floorColor = at(VxVector(1.5f, 0.0f, 0.5f));
    const std::uint32_t chest = at(VxVector(0.0f, 1.3f, -0.12f));
    EXPECT_NE(floorColor, 0xFF202830u);
    EXPECT_NE(chest, floorColor);
    EXPECT_NE(chest, 0xFF202830u);
    // Textured: the skin's seams and gradient give the chest many shades.
    std::set<std::uint32_t> shades;
    for (float y = 1.1f; y < 1.5f; y += 0.01f)
        shades.insert(at(VxVector(0.05f, y, -0.12f)));
    EXPECT_GT(shades.size(), 8u);
    // Lit: with the light moved behind, the chest's front goes darker.
    auto brightness = [](std::uint32_t p) { return ((p >> 16) & 255u) + ((p >> 8) & 255u) + (p & 255u); };
    const VxVector behind(0.0f, 3.0f, 4.0f);
    light->SetPosition(&behind);
    rc->Render(CK_RENDER_DEFAULTSETTINGS);
    VxVector screen;
    const VxVector chestPoint(0.0f, 1.3f, -0.12f);
    ASSERT_TRUE(rc->Transform(&screen, &chestPoint));
    EXPECT_LT(brightness(rc->GetBackBuffer().Pixel(int(screen.x), int(screen.y))), brightness(chest) * 3 / 4);
}

TEST(FigureMerge, PutsTheFigureIntoACompositionByItsNames) {
    nlohmann::json scene = nlohmann::json::parse(R"({"objects": [
        {"id": 1, "class": "Scene", "name": "Scene", "objects": [2, 3, 4, "@Figure*"]},
        {"id": 2, "class": "Behavior", "name": "Script", "owner": "@Figure"},
        {"id": 3, "class": "Behavior", "name": "Fade", "target": "@Figure/Bip01 Head"},
        {"id": 4, "class": "Behavior", "name": "Lost", "target": "@Figure/No Such Part"},
        {"id": "@Figure", "position": [1, 2, 3]}]})");
    std::string error;
    ASSERT_TRUE(figure::MergeInto(scene, error)) << error;
    const nlohmann::json &objects = scene["objects"];
    const auto character = std::find_if(objects.begin(), objects.end(),
                                        [](const nlohmann::json &o) { return o["class"] == "Character"; });
    ASSERT_NE(character, objects.end());
    EXPECT_EQ((*character)["position"], nlohmann::json::array({1, 2, 3}));
    EXPECT_GT((*character)["id"].get<int>(), 2) << "the figure's ids follow the composition's";
    EXPECT_EQ(objects[1]["owner"], (*character)["id"]);
    // One of its objects by its name; a name it has not stays as it is.
    const auto head = std::find_if(objects.begin(), objects.end(), [](const nlohmann::json &o) {
        return o.value("name", "") == "Bip01 Head";
    });
    ASSERT_NE(head, objects.end());
    EXPECT_EQ(objects[2]["target"], (*head)["id"]);
    EXPECT_EQ(objects[3]["target"], "@Figure/No Such Part");
    // The scene holds every object but itself: its script and the figure's.
    EXPECT_EQ(objects[0]["objects"].size(), objects.size() - 1);
    for (const nlohmann::json &o : objects)
        EXPECT_FALSE(o["id"].is_string());

    nlohmann::json empty = nlohmann::json::object();
    EXPECT_FALSE(figure::MergeInto(empty, error));
}

} // namespace

TEST_F(Figure, FootTagsSizeFootLongPrintsThroughTheWalk) {
    // Half a print spans 0.035 a unit of the tag's scale: x across the foot,
    // y along it. An animation that reset the unkeyed tags would leave prints
    // of 7 cm.
    PlayOnce("Walk");
    for (const char *name : {"T_FootPrint_Left0", "T_FootPrint_Right0"}) {
        const CKBodyPart *tag = m_Character->GetBodyPartByName(name);
        ASSERT_NE(tag, nullptr) << name;
        VxVector scale;
        tag->GetScale(&scale, true);
        const float across = 2.0f * 0.035f * scale.x, along = 2.0f * 0.035f * scale.y;
        EXPECT_GT(along, across) << name;
        EXPECT_GT(across, 0.1f) << name;
        EXPECT_LT(along, 0.4f) << name;
    }
}
