// Floors, interaction and prints against the engine work they are made of:
// floor following of 6 characters against the engine floor queries it makes
// (goal: within 1.2x); CInteractManager::Process over 32 items against as
// many ray intersections in a plain loop (goal: within 1.5x); 200 prints
// aged and drawn against drawing their triangles in one call (goal: within
// 2x).

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/FootPrintManager.h"
#include "plugin/characters/InteractManager.h"
#include "plugin/characters/Perso.h"
#include "plugin/core/CursorLink.h"
#include "plugin/core/Globals.h"
#include "plugin/core/PickLink.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/interface/Picking.h"
#include "support/Ratio.h"

#include "engine/CKAll.h"
#include "engine/CKFloorManager.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Times three per-frame jobs, each as a ratio to a bare version of its main work measured in the
// same run. Every benchmark builds its own context, points the global managers at it, measures the
// reference with SecondsPerCall, then times the real call and hands both to Report. One reference
// call has to cover as much work as one pass of the timed loop, or the ratio means nothing. The
// managers are globals that outlive the local context, so each benchmark ends by resetting them
// and clearing g_NemoContext.
constexpr float kFrameMs = 16.0f;

// Makes a flat rectangle at height y from two triangles that share the diagonal 0-2. Both wind the
// same way, with their cross product pointing up as long as x0 < x1 and z0 < z1. The vertices
// carry the place in the room themselves, so the object is never moved.
CK3dObject *Square(CKContext &ctx, const std::string &name, float x0, float z0, float x1, float z1, float y,
                   bool floor) {
    auto *mesh = static_cast<CKMesh *>(ctx.CreateObject(CKCID_MESH, name));
    mesh->SetVertexCount(4);
    mesh->SetVertexPosition(0, {x0, y, z0});
    mesh->SetVertexPosition(1, {x0, y, z1});
    mesh->SetVertexPosition(2, {x1, y, z1});
    mesh->SetVertexPosition(3, {x1, y, z0});
    mesh->SetFaceCount(2);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    mesh->SetFaceVertexIndex(1, 0, 2, 3);
    auto *object = static_cast<CK3dObject *>(ctx.CreateObject(CKCID_3DOBJECT, name));
    object->SetCurrentMesh(mesh);
    if (floor)
        object->SetAttribute(ctx.GetAttributeManager()->GetAttributeTypeByName("Floor"));
    return object;
}

// Six characters standing on a room of 30 floor tiles of slightly different
// heights.
void BM_FloorFollowing(benchmark::State &state) {
    CKContext ctx;
    g_NemoContext = &ctx;
    // Nothing here advances the clock, so every update sees the same 16 ms step.
    ctx.GetTimeManager()->SetLastDeltaTime(kFrameMs);
    g_CKFloorManager = ctx.GetManagerByGuid(FLOOR_MANAGER_GUID);
    g_FloorManager.BootInit();
    // The tiles are 4 x 4 and cover x from -12 to 12 and z from -10 to 10 without gaps. Heights
    // cycle through 0, 0.05 and 0.1: tile i = 2, j = 3 gets 5 % 3 = 2, so 0.1.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            Square(ctx, "Tile" + std::to_string(i * 5 + j), float(i) * 4.0f - 12.0f, float(j) * 4.0f - 10.0f,
                   float(i) * 4.0f - 8.0f, float(j) * 4.0f - 6.0f, float((i + j) % 3) * 0.05f, true);
    std::vector<std::unique_ptr<CPerso>> persos;
    std::vector<CKCharacter *> characters;
    for (int w = 0; w < 6; ++w) {
        auto *character =
            static_cast<CKCharacter *>(ctx.CreateObject(CKCID_CHARACTER, "Walker" + std::to_string(w)));
        auto *feet = static_cast<CK3dEntity *>(ctx.CreateObject(CKCID_3DENTITY, "Feet"));
        feet->SetParent(character, false);
        character->SetFloorReferenceObject(feet);
        // Stands them at x from -2.5 to 2.5 and z 0 or 1, so that even the queries 8 units away,
        // at most 10.5 in x and 9 in z, still fall over a tile.
        const VxVector at(float(w) - 2.5f, 0.0f, float(w % 2));
        character->SetPosition(&at);
        persos.push_back(std::make_unique<CPerso>());
        persos.back()->AttachCharacter(character);
        characters.push_back(character);
    }
    // The same five queries a character's update makes.
    const auto *floors = static_cast<const CKFloorManager *>(g_CKFloorManager);
    // One call makes 6 x 5 = 30 queries, the share of one pass of the timed loop, which updates
    // all six characters. Changing the number of offsets or characters on one side only would skew
    // the ratio.
    const double reference = bench_support::SecondsPerCall([&] {
        for (CKCharacter *character : characters) {
            VxVector at;
            character->GetPosition(&at);
            CKFloorPoint point;
            for (const VxVector offset : {VxVector(0, 0.1f, 0), VxVector(8, 0.1f, 0), VxVector(-8, 0.1f, 0),
                                          VxVector(0, 0.1f, 8), VxVector(0, 0.1f, -8)}) {
                floors->GetNearestFloors(at + offset, &point);
                benchmark::DoNotOptimize(point);
            }
        }
    });
    bench_support::LoopTimer timer;
    for (auto _ : state)
        for (auto &perso : persos)
            g_FloorManager.UpdateCharacter(perso.get());
    timer.Report(state, "x_FloorQueries", reference);
    // The CPerso objects go first, while the floor manager, g_CKFloorManager and the context are
    // all still in place.
    persos.clear();
    g_FloorManager.OnCKReset();
    g_CKFloorManager = nullptr;
    g_NemoContext = nullptr;
}
BENCHMARK(BM_FloorFollowing);

class BenchControl final : public CPlayerControl {
public:
    bool CanPlayerAct() const override { return true; }
};
class BenchCursor final : public CCursorLink {
public:
    bool IsMouseInView() const override { return true; }
};
// The cursor rests in the middle of the screen.
class BenchPick final : public CPickLink {
public:
    // The entity starts as null, so a pick that assigns nothing returns null. The hit point is
    // dropped, as the interface returns only the entity.
    CK3dEntity *MousePickGroup(CKGroup *group) override {
        CK3dEntity *entity = nullptr;
        VxVector point;
        ::ScreenPickGroup(group, 400.0f, 300.0f, entity, point);
        return entity;
    }
};

CKRenderContext *PlayerRender(CKContext &ctx) {
    CKRenderManager *renders = ctx.GetRenderManager();
    CKRenderContext *render = renders->CreateRenderContext(800, 600);
    renders->SetPlayerRenderContext(render);
    auto *camera = static_cast<CKCamera *>(ctx.CreateObject(CKCID_CAMERA, "Camera"));
    // The direction is the eye's position negated and normalised, so the line of sight passes
    // through the origin, where the items and prints are laid out.
    const VxVector eye(0.0f, 4.0f, -6.0f), dir = Normalize(VxVector(0.0f, -4.0f, 6.0f)), up(0.0f, 1.0f, 0.0f);
    camera->SetPosition(&eye);
    camera->SetOrientation(&dir, &up);
    render->AttachViewpointToCamera(camera);
    render->UpdateProjection();
    return render;
}

// 32 items standing in a room, the cursor over one of them.
void BM_InteractProcess(benchmark::State &state) {
    CKContext ctx;
    g_NemoContext = &ctx;
    BenchControl control;
    BenchCursor cursor;
    BenchPick pick;
    // The links receive addresses of locals, so they must be set back to null before this function
    // returns.
    SetPlayerControl(&control);
    SetCursorLink(&cursor);
    SetPickLink(&pick);
    CKRenderContext *render = PlayerRender(ctx);
    g_InteractManager.BootInit();
    std::vector<CK3dObject *> objects;
    for (int i = 0; i < 32; ++i) {
        // Four rows of eight: item 10 stands at x = -1.5, z = 0.5. Squares of 0.6 x 0.4 on steps
        // of 1.0 and 0.5 do not overlap.
        const float x = float(i % 8) - 3.5f, z = float(i / 8) * 0.5f;
        objects.push_back(
            Square(ctx, "Item" + std::to_string(i), x - 0.3f, z - 0.2f, x + 0.3f, z + 0.2f, 0.0f, false));
        g_InteractManager.AddItem(objects.back(), 1.0f, 1.0f, 1, 3, "Item", objects.back(), nullptr, 0, false,
                                  0.0f, false);
    }
    // A few frames run first, so that the first Process calls after the items are added stay out
    // of the timing.
    for (int frame = 0; frame < 6; ++frame)
        g_InteractManager.Process();
    // The ray is built once per call and tested against all 32 objects, with a fresh hit record
    // for each so that no result carries over.
    const double reference = bench_support::SecondsPerCall([&] {
        VxVector start, end;
        render->ScreenRay(400.0f, 300.0f, &start, &end);
        for (CK3dObject *object : objects) {
            VxIntersectionDesc hit;
            benchmark::DoNotOptimize(object->RayIntersection(&start, &end, &hit, render->GetViewpoint()));
        }
    });
    bench_support::LoopTimer timer;
    for (auto _ : state)
        g_InteractManager.Process();
    timer.Report(state, "x_RayIntersections", reference);
    // Reset while the context that made the registered items still exists, and before the links
    // are taken away.
    g_InteractManager.OnCKReset();
    SetPlayerControl(nullptr);
    SetCursorLink(nullptr);
    SetPickLink(nullptr);
    g_NemoContext = nullptr;
}
BENCHMARK(BM_InteractProcess);

// 200 living foot prints on a pool of 200.
void BM_FootPrints(benchmark::State &state) {
    CKContext ctx;
    g_NemoContext = &ctx;
    ctx.GetTimeManager()->SetLastDeltaTime(kFrameMs);
    CKRenderContext *render = PlayerRender(ctx);
    ctx.Play();
    auto *character = static_cast<CKCharacter *>(ctx.CreateObject(CKCID_CHARACTER, "Walker"));
    auto *bone = static_cast<CK3dEntity *>(ctx.CreateObject(CKCID_3DENTITY, "Foot"));
    auto *tag = static_cast<CK3dEntity *>(ctx.CreateObject(CKCID_3DENTITY, "footprint_tag"));
    bone->SetParent(character, false);
    tag->SetParent(bone, false);
    character->SetFloorReferenceObject(bone);
    CPerso perso;
    perso.AttachCharacter(character);
    g_FootPrintManager.CreateSystems(nullptr);
    // The pool size, the number of prints added below and the array sizes of the reference draw
    // all assume 200, so they have to change together.
    g_FootPrintManager.UpdateNumberOfFootPrint(200);
    g_FootPrintManager.SetLifeSpan(1e12f); // they live through the whole run
    for (int i = 0; i < 200; ++i) {
        // Twenty prints to a row: print 37 lies at x = 17 * 0.2 - 2.0 = 1.4, z = 0.3.
        const VxVector at(float(i % 20) * 0.2f - 2.0f, 0.0f, float(i / 20) * 0.3f);
        tag->SetPosition(&at);
        g_FootPrintManager.AddFootPrint(&perso, tag, i % 2);
    }
    // The same 400 triangles, built once and drawn in one call.
    std::vector<float> positions(800 * 3), uvs(800 * 2);
    std::vector<CKDWORD> colors(800, 0xFFFFFFFF);
    std::vector<CKWORD> indices(1200);
    int v = 0;
    for (const CFootPrint *print : g_FootPrintManager.GetFootSystem()->GetActivePrints())
        for (const VxVector &corner : print->corners) {
            positions[std::size_t(v) * 3] = corner.x;
            positions[std::size_t(v) * 3 + 1] = corner.y;
            positions[std::size_t(v) * 3 + 2] = corner.z;
            ++v;
        }
    // Two triangles that share the edge 1-2. Print q starts at vertex q * 4, so print 1 uses 4, 5,
    // 6, 5, 7, 6, and the highest index is 199 * 4 + 3 = 799.
    const CKWORD order[6] = {0, 1, 2, 1, 3, 2};
    for (int q = 0; q < 200; ++q)
        for (int j = 0; j < 6; ++j)
            indices[std::size_t(q) * 6 + std::size_t(j)] = CKWORD(q * 4 + order[j]);
    VxDrawPrimitiveData data;
    data.vertexCount = 800;
    data.flags = CKRST_VF_DIFFUSE | CKRST_VF_TEX1;
    // The structure holds raw pointers into the vectors, which therefore must not be resized or
    // destroyed while it is in use. Strides are in bytes: 12 for three floats, 4 for a colour, 8
    // for two floats.
    data.positions = positions.data();
    data.positionStride = 12;
    data.colors = colors.data();
    data.colorStride = 4;
    data.texCoords = uvs.data();
    data.texCoordStride = 8;
    const double reference = bench_support::SecondsPerCall(
        [&] { render->DrawPrimitive(CKRST_DP_TRILIST, indices.data(), 1200, &data); });
    int argument = 0;
    bench_support::LoopTimer timer;
    // Calls the render function directly, so the rest of a frame's rendering stays out of the
    // measurement.
    for (auto _ : state)
        RenderFootPrint(render, nullptr, &argument);
    timer.Report(state, "x_OneDraw", reference);
    g_FootPrintManager.DestroySystems();
    g_NemoContext = nullptr;
}
BENCHMARK(BM_FootPrints);

} // namespace
