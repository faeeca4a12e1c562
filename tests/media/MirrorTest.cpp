// Mirrors: the capability test, the shared stencil bits, the reflection
// matrix, and reflections drawn only inside their mirrors.

#include "../framework/BlockHarness.h"
#include "plugin/core/Globals.h"
#include "plugin/media/MirrorManager.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace block_harness;

// Colours are packed as alpha, red, green, blue from the top byte down, so this is opaque black
// and kRed is opaque pure red; pixel checks compare whole values, alpha included.
constexpr CKDWORD kClear = 0xFF000000u;
constexpr CKDWORD kRed = 0xFFFF0000u;

// Members are destroyed in reverse order, so the globals guard goes first, while the context that
// g_NemoContext points to is still alive. Keep context declared above blocks and globals.
class MirrorTest : public testing::Test {
protected:
    void SetUp() override { g_NemoContext = &context; }
    // Copies the current driver's description, changes two capabilities and writes the copy back
    // under the same index. A manager reads these values in Init, so call this before Init; a
    // later call would not reach a manager that has already been set up.
    void Driver(int stencilBits, bool renderToTexture) {
        CKRenderManager *manager = context.GetRenderManager();
        VxDriverDesc desc = *manager->GetRenderDriverDescription(manager->GetCurrentDriver());
        desc.stencilBits = stencilBits;
        desc.canRenderToTexture = renderToTexture;
        manager->SetRenderDriverDescription(manager->GetCurrentDriver(), desc);
    }
    // A quad in the plane z (facing -Z: seen from a camera at negative z).
    CK3dObject *Quad(const char *name, float x0, float x1, float y0, float y1, float z,
                     CKMaterial *material) {
        // Corners run (x0,y0), (x0,y1), (x1,y1), (x1,y0), and the two triangles share the diagonal
        // from corner 0 to corner 2. The winding decides which side is the front, so passing x0
        // greater than x1 turns the quad to face +Z.
        auto *mesh = CKCast<CKMesh>(context.CreateObject(CKCID_MESH, name), CKCID_MESH);
        mesh->SetVertexCount(4);
        mesh->SetVertexPosition(0, VxVector(x0, y0, z));
        mesh->SetVertexPosition(1, VxVector(x0, y1, z));
        mesh->SetVertexPosition(2, VxVector(x1, y1, z));
        mesh->SetVertexPosition(3, VxVector(x1, y0, z));
        mesh->SetFaceCount(2);
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        mesh->SetFaceVertexIndex(1, 0, 2, 3);
        if (material)
            mesh->ApplyGlobalMaterial(material);
        auto *o = CKCast<CK3dObject>(context.CreateObject(CKCID_3DOBJECT, name), CKCID_3DOBJECT);
        o->SetCurrentMesh(mesh);
        return o;
    }

    testing_support::DebugCapture debugger;
    CKContext context;
    Blocks blocks{context};
    testing_support::PluginGlobalsGuard globals;
};

// Runs Init once with full driver support and once with none, and checks both the log and what
// Init leaves behind: the probe texture must be gone and the render target back to null.
TEST_F(MirrorTest, CapabilitiesAreLoggedAndTheTestTextureGoes) {
    struct Case {
        int bits;
        bool texture;
        const char *stencilLine, *textureLine;
    };
    // The expected lines keep their "Mirror Effect : " prefix on purpose. Without it, "Stencil
    // Buffer Support" would also be found inside "No Stencil Buffer Support" and the first case
    // could pass on the wrong message.
    for (const Case &c : {Case{8, true, "Mirror Effect : Stencil Buffer Support \n",
                               "Mirror Effect : Support For Texture Render \n"},
                          Case{0, false, "Mirror Effect : No Stencil Buffer Support \n",
                               "Mirror Effect : No Support For Texture Render \n"}}) {
        Driver(c.bits, c.texture);
        CKRenderContext *rc = context.GetRenderManager()->CreateRenderContext(800, 600);
        CMirrorManager manager;
        manager.Init();
        EXPECT_EQ(manager.GetStencilBits(), c.bits);
        EXPECT_EQ(manager.HasStencilBuffer(), c.bits > 0);
        const std::string log = debugger.Take();
        EXPECT_NE(log.find(c.stencilLine), std::string::npos) << log;
        EXPECT_NE(log.find(c.textureLine), std::string::npos) << log;
        EXPECT_EQ(context.GetObjectByName("RenderTextureTest"), nullptr);
        EXPECT_EQ(rc->GetRenderTarget(), nullptr);
        // The context is dropped inside the loop so that the next case creates its own under the
        // changed driver description.
        context.GetRenderManager()->DestroyRenderContext(rc);
    }
}

// Notes the colour depth of the capability test's texture as it goes.
class TestTextureWatch : public CKBaseManager {
public:
    explicit TestTextureWatch(CKContext *context)
        : CKBaseManager(context, CKGUID(0x7e57a11u, 0x0b175u), "Test texture watch") {}
    // The probe texture is created and destroyed within Init, so a test cannot look at it
    // afterwards. The destruction callback is the last moment at which its real depth can be read.
    void OnObjectDestroyed(CKObject *object) override {
        if (const auto *texture = CKCast<CKTexture>(object, CKCID_TEXTURE);
            texture && object->Name() == "RenderTextureTest")
            bits.push_back(texture->GetCreatedBitsPerPixel());
    }
    // One entry per destroyed probe texture, oldest first, so back() belongs to the latest Init.
    std::vector<int> bits;
};

TEST_F(MirrorTest, TheTestTextureTakesTheFramesColourDepth) {
    auto owned = std::make_unique<TestTextureWatch>(&context);
    // The raw pointer is taken before the move, because owned is empty once the context has taken
    // the manager over.
    TestTextureWatch *watch = owned.get();
    ASSERT_EQ(context.RegisterNewManager(std::move(owned)), CK_OK);
    CKRenderManager *renders = context.GetRenderManager();
    renders->CreateRenderContext(800, 600);
    for (int depth : {16, 32}) {
        ASSERT_TRUE(renders->GoFullScreen(800, 600, depth));
        CMirrorManager manager;
        manager.Init();
        // back() on an empty vector is undefined, hence the ASSERT. In the second round a missing
        // texture would still be noticed, as back() would then be 16 from the first round and not
        // 32.
        ASSERT_FALSE(watch->bits.empty());
        EXPECT_EQ(watch->bits.back(), depth);
    }
}

// Adding the same block twice leaves one entry, and removing a block that was not added changes
// nothing. A single removal therefore empties the list; a duplicate entry would leave a stale
// mirror behind.
TEST_F(MirrorTest, MirrorsAreListedOnce) {
    CKBehavior *a = blocks.Make(FillBehaviorPlanarReflectionV2Decl);
    CKBehavior *b = blocks.Make(FillBehaviorPlanarReflectionV2Decl);
    CMirrorManager manager;
    manager.AddMirror(a);
    manager.AddMirror(a);
    manager.RemoveMirror(b);
    EXPECT_EQ(manager.GetMirrorCount(), 1);
    manager.RemoveMirror(a);
    EXPECT_FALSE(manager.HasMirrors());
}

// The bit index lives outside the caller and moves on by one per call, modulo the stencil depth: 1
// to 7, then 0, then 1 again. The clear flag is raised on the eighth call, where the count wraps
// to 0, since marks of the earlier bits may still be in the buffer. The test counts on the index
// starting afresh.
TEST_F(MirrorTest, TheSharedStencilBitGoesRoundAnEightBitStencil) {
    std::vector<int> bits;
    std::vector<bool> clears;
    for (int i = 0; i < 9; ++i) {
        bool clear = false;
        bits.push_back(TakeMirrorStencilBit(8, clear));
        clears.push_back(clear);
    }
    EXPECT_EQ(bits, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
    EXPECT_EQ(clears, (std::vector<bool>{false, false, false, false, false, false, false, true, false}));
}

TEST_F(MirrorTest, TheReflectionMatrixMirrorsAboutThePlane) {
    // The first argument is the plane's normal, the second a point on it. The normal has length 2
    // here, so a matrix built without normalising would fail: y = 5 lies 3 above the plane y = 2
    // and must land 3 below it, at -1.
    const VxMatrix r = MirrorReflectionMatrix(VxVector(0, 2, 0), VxVector(0, 2, 0));
    VxVector out;
    const VxVector in(1, 5, 3);
    Vx3DMultiplyMatrixVector(&out, r, &in);
    EXPECT_EQ(out, VxVector(1, -1, 3));
    // With normal n = (1,0,1) and plane point (1,0,0), p - point is (2,0,0), so the distance term
    // is 2 / (n·n) = 1. Subtracting 2 · 1 · n from (3,0,0) gives (1,0,-2).
    const VxMatrix slanted = MirrorReflectionMatrix(VxVector(1, 0, 1), VxVector(1, 0, 0));
    const VxVector p(3, 0, 0);
    Vx3DMultiplyMatrixVector(&out, slanted, &p);
    EXPECT_NEAR(out.x, 1.0f, 1e-6f); // (3,0,0) about x + z = 1 -> (1,0,-2)
    EXPECT_NEAR(out.z, -2.0f, 1e-6f);
}

// Two vertical mirrors side by side facing a camera; behind the camera a red
// wall carrying "Reflected Object", seen only through the mirrors.
class MirrorFrameTest : public MirrorTest {
protected:
    // The order matters: Init needs the driver and render context in place, and the detail level
    // must be above 0 before the blocks get "On", or they would hide their mirrors and fire output
    // 1.
    void SetUp() override {
        MirrorTest::SetUp();
        rc = context.GetRenderManager()->CreateRenderContext(800, 600);
        rc->SetClearColor(kClear);
        g_MirrorManager.Init();
        g_GameOptions.SetDetailLevel(2);
        auto *camera = CKCast<CKCamera>(context.CreateObject(CKCID_CAMERA, "cam"), CKCID_CAMERA);
        // This is 90 degrees, so the view is as wide on either side as it is deep. A ray from the
        // eye through a mirror's outer edge, x = 6 at depth 10, meets the wall's image at x = 18
        // at depth 30. The image reaches x = 20, so it fills the mirror.
        camera->SetFov(1.5707964f);
        const VxVector eye(0, 0, -10);
        camera->SetPosition(&eye);
        rc->AttachViewpointToCamera(camera);
        auto *red = CKCast<CKMaterial>(context.CreateObject(CKCID_MATERIAL, "red"), CKCID_MATERIAL);
        red->SetDiffuse(VxColor(1, 0, 0, 1));
        // Its front faces the mirrors (+Z): quad wound for a viewer at +z.
        wall = Quad("wall", 20, -20, -20, 20, -20, red);
        CKAttributeManager *attributes = context.GetAttributeManager();
        reflected = attributes->RegisterNewAttributeType("Reflected Object", CKPGUID_INT, CKCID_3DENTITY);
        wall->SetAttribute(reflected);
        SetGroups(1);
        for (auto [name, x0, x1] :
             {std::tuple{"mirror A", -6.0f, -1.0f}, std::tuple{"mirror B", 1.0f, 6.0f}}) {
            CK3dObject *mirror = Quad(name, x0, x1, -3, 3, 0, nullptr);
            CKBehavior *block = blocks.Make(FillBehaviorPlanarReflectionV2Decl, mirror);
            const VxVector towardCamera(0, 0, -1);
            // Input 1 gives the reflecting side. The quads' fronts and this direction both point
            // to -Z, where the camera stands.
            block->GetInputParameter(1)->SetValue(&towardCamera, sizeof towardCamera);
            // Asking for the next frame shows that the block stays active after "On". From here
            // the mirrors are in g_MirrorManager, and rendering alone is enough to draw the
            // reflections.
            EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
            EXPECT_EQ(FiredOutput(block), 0);
            mirrors.push_back(block);
        }
    }
    // The value is a bit mask: the mirrors here reflect group 1, so 1 and 3 match while 2 does
    // not. The wall must already carry the attribute, since its parameter is written directly.
    void SetGroups(int groups) { wall->GetAttributeParameter(reflected)->SetValue(&groups, sizeof groups); }
    CKDWORD Pixel(int x, int y) const { return rc->GetBackBuffer().Pixel(x, y); }
    int Stencil(int x, int y) const { return rc->GetBackBuffer().Stencil(x, y); }

    CKRenderContext *rc = nullptr;
    CK3dObject *wall = nullptr;
    // Stays -1 until SetUp registers the attribute type.
    CKAttributeType reflected = -1;
    std::vector<CKBehavior *> mirrors;
};

TEST_F(MirrorFrameTest, EachMirrorShowsTheReflectionInsideItsOwnStencilBit) {
    rc->Render(CK_RENDER_DEFAULTSETTINGS | CK_RENDER_CLEARSTENCIL);
    // Mirror A spans x 120..360 on screen, B 440..680; y 180..420.
    EXPECT_EQ(Pixel(240, 300), kRed);
    EXPECT_EQ(Pixel(560, 300), kRed);
    EXPECT_EQ(Pixel(400, 300), kClear); // between the mirrors
    EXPECT_EQ(Pixel(240, 100), kClear); // above them
    EXPECT_EQ(Stencil(240, 300), 2);    // the first mirror's bit
    EXPECT_EQ(Stencil(560, 300), 4);    // the second's
    // The mask joins both mirrors' bits, 2 | 4 = 6. Separate bits keep one mirror's reflection
    // from showing through the other.
    EXPECT_EQ(rc->GetUsedStencilBits(), 6u);
    EXPECT_EQ(rc->GetState(CKRS_STENCILENABLE), 0u);
}

TEST_F(MirrorFrameTest, GroupsAndTheViewerSideDecideWhatIsReflected) {
    // 2 & 1 is 0, so the wall is left out and the mirror area keeps the clear colour; 3 & 1 is 1
    // and brings it back.
    SetGroups(2);
    rc->Render(CK_RENDER_DEFAULTSETTINGS | CK_RENDER_CLEARSTENCIL);
    EXPECT_EQ(Pixel(240, 300), kClear);
    SetGroups(3);
    rc->Render(CK_RENDER_DEFAULTSETTINGS | CK_RENDER_CLEARSTENCIL);
    EXPECT_EQ(Pixel(240, 300), kRed);

    // From behind the mirrors nothing is drawn and no state changes.
    auto *camera = rc->GetAttachedCamera();
    const VxVector behind(0, 0, 10), back(0, 0, -1), up(0, 1, 0);
    camera->SetPosition(&behind);
    camera->SetOrientation(&back, &up);
    // The value 8 serves as a marker. Any stencil set-up by the mirror code during the render
    // would be likely to overwrite it, so finding it again shows that the mirrors were skipped
    // before touching state.
    rc->SetState(CKRS_STENCILFUNC, 8);
    rc->Render(CK_RENDER_DEFAULTSETTINGS | CK_RENDER_CLEARSTENCIL);
    EXPECT_EQ(rc->GetState(CKRS_STENCILFUNC), 8u);
    EXPECT_EQ(rc->GetState(CKRS_STENCILENABLE), 0u);
    EXPECT_EQ(rc->GetUsedStencilBits(), 0u);
    EXPECT_EQ(Stencil(240, 300), 0);
}

// Covers two ways of leaving the manager: input 1 on the first block, and the reset message on the
// second, which gets no step. Both must unregister the mirror, or the next render would still draw
// its reflection.
TEST_F(MirrorFrameTest, OffAndMessagesTakeTheMirrorAway) {
    EXPECT_EQ(g_MirrorManager.GetMirrorCount(), 2);
    Step(mirrors[0], 1);
    EXPECT_EQ(FiredOutput(mirrors[0]), 1);
    mirrors[1]->CallCallbackFunction(CKM_BEHAVIORRESET);
    EXPECT_FALSE(g_MirrorManager.HasMirrors());
    rc->Render(CK_RENDER_DEFAULTSETTINGS | CK_RENDER_CLEARSTENCIL);
    EXPECT_NE(Pixel(240, 300), kRed); // the mirror drawn as a plain object

    // Without stencil, or at detail 0, "On" hides the mirror.
    g_GameOptions.SetDetailLevel(0);
    // At detail 0 "On" takes the exit of "Off", output 1, and hides the target instead of
    // registering it.
    Step(mirrors[0], 0);
    EXPECT_EQ(FiredOutput(mirrors[0]), 1);
    EXPECT_FALSE(CKCast<CK3dEntity>(mirrors[0]->GetTarget(), CKCID_3DENTITY)->IsVisible());
}

} // namespace
