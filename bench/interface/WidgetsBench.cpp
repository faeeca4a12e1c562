// The interface's frame: every screen's widgets hear the pointer and are
// drawn, once per rendered frame; and the picking of the scene's clickable
// objects under the cursor, once per game frame.

#include "plugin/core/Globals.h"
#include "plugin/interface/BaseButton.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/MouseCursor.h"
#include "plugin/interface/Picking.h"
#include "plugin/interface/ScreenQuad.h"
#include "plugin/interface/SliderObject.h"
#include "plugin/interface/StaticObject.h"
#include "plugin/media/Texture.h"
#include "support/Capture.h"
#include "support/MediaFiles.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKInputManager.h"
#include "engine/CKLevel.h"
#include "engine/CKMesh.h"
#include "engine/CKPathManager.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

// Measures two parts of the interface code, each beside a loop that does only the bare work.
// WidgetScene fills the global interface manager with groups of widgets; one benchmark runs the
// manager's whole frame over them and the other draws quads collected from the same widgets
// beforehand. PickScene builds a field of boxes and a mouse; one benchmark picks through the mouse
// and the other casts a prepared ray at each member. Both scenes work through shared globals,
// which their destructors empty again, so only one scene may be alive at a time.
constexpr int kGroups = 32;
constexpr int kWidgetsPerGroup = 20;
constexpr int kSide = 24;

// A playing engine with the game's input, cursor and 32 groups of 20 widgets
// (buttons, static pictures and slider knobs in turn) laid out over the screen.
struct WidgetScene {
    WidgetScene() : current(folder.Path()) {
        render = context.GetRenderManager()->CreateRenderContext(800, 600);
        context.GetPathManager()->AddPath(CK_BITMAP_PATH, (folder.Path() / "Textures").string());
        g_NemoContext = &context;
        // The manager belongs to this scene's context, so the global pointer is good only while
        // the scene lives; the destructor clears it.
        g_InputManager = static_cast<CKInputManager *>(context.GetManagerByGuid(INPUT_MANAGER_GUID));
        context.Play();
        // These are the picture names that MakeWidget and the cursor ask for. They are written
        // before either uses them, and the alpha byte 0xC0 (192 of 255) makes them partly
        // transparent.
        for (const char *name : {"Pic", "Pic_Roll", "Pic_On", "Arrow"}) {
            const std::vector<std::uint32_t> pixels(16 * 16, 0xC0336699u);
            const auto bytes = EncodeTga(pixels, 16, 16);
            folder.Write(std::string("Textures/") + name + ".tga", std::string(bytes.begin(), bytes.end()));
        }
        auto mouse = std::make_unique<CMouse>("Mouse");
        mouse->AddCursor("Arrow", false);
        g_InterfaceManager.Init();
        g_InterfaceManager.AddMouse(std::move(mouse), true);
        g_InterfaceManager.ShowMouse(true);
        for (int g = 0; g < kGroups; ++g) {
            // Group names are unique, but the widget names W0 to W19 repeat in each group. The
            // second argument runs through 0, 1 and 2.
            auto group = std::make_unique<CObjectGroup>("Group" + std::to_string(g), g % 3);
            for (int w = 0; w < kWidgetsPerGroup; ++w)
                group->AddObject(MakeWidget(g, w), true);
            g_InterfaceManager.AddGroup(std::move(group), true);
        }
        // The pointer rests on at least one widget: number 6 of group 15, a button, starts at
        // (387, 285) and reaches (411, 309).
        g_InputManager->SetMousePosition(401, 301);
    }
    ~WidgetScene() {
        // The manager is a global that outlives the scene, so it is reset first, while the context
        // and both global pointers are still there.
        g_InterfaceManager.OnCKReset();
        g_InputManager = nullptr;
        g_NemoContext = nullptr;
    }
    static std::unique_ptr<CInterfaceObject> MakeWidget(int g, int w) {
        // The remainder keeps the whole widget on the screen: x is at most 775, so the right edge
        // is at most 799. For group 31, widget 19, the sum 1044 wraps to 268.
        const int x = (w * 37 + g * 11) % (800 - kSide);
        const int y = (g * 17 + w * 5) % (600 - kSide);
        std::unique_ptr<CInterfaceObject> widget;
        const std::string name = "W" + std::to_string(w);
        // With 20 widgets a group this gives 7 buttons, 7 pictures and 6 knobs, so 224, 224 and
        // 192 over the 32 groups.
        switch (w % 3) {
        case 0: {
            auto button = std::make_unique<CBaseButton>(name);
            button->SetSprite("Pic", false);
            button->SetRollOverSprite("Pic_Roll", false);
            button->SetPressedSprite("Pic_On", false);
            widget = std::move(button);
            break;
        }
        case 1: {
            auto picture = std::make_unique<CStaticObject>(name);
            picture->SetSprite("Pic", false);
            widget = std::move(picture);
            break;
        }
        default: {
            auto knob = std::make_unique<CSliderObject>(name);
            knob->SetSprite("Pic", false);
            // The track starts at the widget's own x and is 100 long; the values set here run from
            // 2 to 17. Position and size follow below, as for the other kinds.
            knob->SetTrackRange(x, x + 100);
            knob->SetValue(w);
            widget = std::move(knob);
            break;
        }
        }
        widget->SetPosition(x, y);
        widget->SetSize(kSide, kSide);
        return widget;
    }

    DebugCapture capture;
    TempFolder folder;
    CurrentFolder current;
    CKContext context;
    CKRenderContext *render = nullptr;
    // Declared last, so it is destroyed first, while the context still exists.
    PluginGlobalsGuard globals;
};

void BM_InterfaceFrame(benchmark::State &state) {
    WidgetScene scene;
    for (auto _ : state) {
        // The two input manager calls bracket the frame, with the widgets' input handled before
        // they are drawn. Nothing in the loop moves the pointer, so the frames repeat the same
        // work.
        g_InputManager->PreProcess();
        g_InterfaceManager.ProcessUserInput();
        g_InterfaceManager.Draw();
        g_InputManager->PostProcess();
    }
}
BENCHMARK(BM_InterfaceFrame)->Unit(benchmark::kMicrosecond);

// The same quads drawn straight: the goal is the frame above at most 1.5
// times this.
void BM_InterfaceQuadsDirect(benchmark::State &state) {
    WidgetScene scene;
    struct Quad {
        int x, y;
        CTexture *picture;
        std::uint32_t color;
    };
    // The list is gathered before timing starts, so the walk through the groups and the casts cost
    // the loop nothing.
    std::vector<Quad> quads;
    for (int g = 0; g < g_InterfaceManager.GetGroupCount(); ++g) {
        CObjectGroup *group = g_InterfaceManager.GetGroupAt(g);
        for (int w = 0; w < group->GetObjectCount(); ++w) {
            CInterfaceObject *widget = group->GetObjectAt(w);
            auto *button = dynamic_cast<CBaseButton *>(widget);
            auto *picture = dynamic_cast<CStaticObject *>(widget);
            // A widget that is neither kind, or has no picture, yields null and is left out of the
            // list.
            CTexture *texture = button    ? button->GetNormalPicture()
                                : picture ? picture->GetPicture()
                                          : nullptr;
            if (texture)
                quads.push_back(
                    {widget->GetPosition().x, widget->GetPosition().y, texture, widget->GetColor()});
        }
    }
    for (auto _ : state) {
        for (const Quad &q : quads) {
            const float *uv = q.picture->GetUVRect();
            // kSide can stand for the widget's size because MakeWidget gives that size to every
            // widget. The frame is asked for on each draw, not stored in the list.
            DrawScreenPoly(q.x, q.y, q.x + kSide, q.y + kSide, uv[0], uv[1], uv[2], uv[3], q.color,
                           q.picture->GetNextFrame(), false);
        }
    }
}
BENCHMARK(BM_InterfaceQuadsDirect)->Unit(benchmark::kMicrosecond);

// 200 box meshes spread over the view, seen from a camera at z = -20.
struct PickScene {
    PickScene() {
        render = context.GetRenderManager()->CreateRenderContext(800, 600);
        g_NemoContext = &context;
        auto *camera = CKCast<CKCamera>(context.CreateObject(CKCID_CAMERA, "Camera"), CKCID_CAMERA);
        camera->SetFov(1.2f);
        const VxVector eye(0, 0, -20);
        camera->SetPosition(&eye);
        render->AttachViewpointToCamera(camera);
        group = CKCast<CKGroup>(context.CreateObject(CKCID_GROUP, "Pickables"), CKCID_GROUP);
        for (int i = 0; i < 200; ++i) {
            // The boxes form 20 columns and 10 rows, with depth cycling through seven steps. Box
            // 137 lands at (7, 1, 4).
            const float x = static_cast<float>(i % 20) - 10.0f;
            const float y = static_cast<float>(i / 20) - 5.0f;
            const float z = static_cast<float>(i % 7);
            auto *mesh = CKCast<CKMesh>(context.CreateObject(CKCID_MESH, "Box"), CKCID_MESH);
            mesh->SetVertexCount(8);
            // The bits of v choose the corner: 1 moves along x, 2 along y, 4 along z, so corner 5
            // is (x + 0.4, y, z + 0.4). The place is stored in the vertices, and the object itself
            // is never moved.
            for (int v = 0; v < 8; ++v)
                mesh->SetVertexPosition(v, VxVector(x + (v & 1 ? 0.4f : 0.0f), y + (v & 2 ? 0.4f : 0.0f),
                                                    z + (v & 4 ? 0.4f : 0.0f)));
            // Two triangles for each side, in the order low z, high z, low y, high y, low x, high
            // x. The cross product of the first two edges points out of the box for each of them;
            // keep that winding when changing the table.
            const int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                      {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
            mesh->SetFaceCount(12);
            for (int f = 0; f < 12; ++f)
                mesh->SetFaceVertexIndex(f, faces[f][0], faces[f][1], faces[f][2]);
            auto *object = CKCast<CK3dObject>(context.CreateObject(CKCID_3DOBJECT, "Box"), CKCID_3DOBJECT);
            object->SetCurrentMesh(mesh);
            group->AddObject(object);
        }
        auto mouse = std::make_unique<CMouse>("Mouse");
        g_InterfaceManager.AddMouse(std::move(mouse), true);
        // The reference loop casts its ray through the same point, (400, 300); change both
        // together or the two timings no longer compare.
        g_InterfaceManager.GetMouse()->SetPosition(400, 300);
    }
    ~PickScene() {
        g_InterfaceManager.OnCKReset();
        g_NemoContext = nullptr;
    }

    CKContext context;
    CKRenderContext *render = nullptr;
    CKGroup *group = nullptr;
    PluginGlobalsGuard globals;
};

void BM_MousePickGroup(benchmark::State &state) {
    PickScene scene;
    CK3dEntity *entity = nullptr;
    VxVector point;
    for (auto _ : state) {
        MousePickGroup(scene.group, entity, point);
        benchmark::DoNotOptimize(entity);
    }
}
BENCHMARK(BM_MousePickGroup)->Unit(benchmark::kMicrosecond);

// The same ray against every member, nothing else: the goal is the pick above
// at most 1.2 times this.
void BM_RayIntersectionLoop(benchmark::State &state) {
    PickScene scene;
    VxVector start, end;
    // The ray is computed once and the members are cast once, ahead of the loop, which leaves only
    // the intersection tests in the timing.
    scene.render->ScreenRay(400.0f, 300.0f, &start, &end);
    const CK3dEntity *viewpoint = scene.render->GetViewpoint();
    std::vector<CK3dEntity *> members;
    for (int i = 0; i < scene.group->GetObjectCount(); ++i)
        members.push_back(CKCast<CK3dEntity>(scene.group->GetObject(i), CKCID_3DENTITY));
    for (auto _ : state) {
        int hits = 0;
        for (CK3dEntity *member : members) {
            VxIntersectionDesc desc;
            // Summing the results and handing the total to DoNotOptimize keeps the compiler from
            // dropping the tests.
            hits += member->RayIntersection(&start, &end, &desc, viewpoint);
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_RayIntersectionLoop)->Unit(benchmark::kMicrosecond);

} // namespace
