// A 3D frame of three characters of about 20 textured, lit box parts over a
// plain floor, against the same frame with the same triangles drawn flat
// (untextured, unlit). The counter x_flat is the textured frame's time over
// the flat frame's, both timed in the same run (goal: 2.5 at most). The
// textured, lit rows take the rasteriser's general per-pixel path (depth,
// Gouraud colour, perspective, bilinear), which is where the time goes.

#include "tools/figure/Figure.h"

#include "engine/CKAll.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"

#include "support/Ratio.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

struct FigureScene {
    CKContext ctx;
    CKRenderContext *rc = nullptr;

    explicit FigureScene(bool textured) {
        const std::string text = figure::CharacterComposition().dump();
        for (int i = 0; i < 3; ++i) {
            std::vector<CKObject *> loaded;
            ctx.LoadFromText(text, &loaded);
            for (CKObject *o : loaded)
                if (auto *c = CKCast<CKCharacter>(o, CKCID_CHARACTER)) {
                    const VxVector at(float(i - 1) * 0.9f, 0.0f, float(i % 2) * 0.6f);
                    c->SetPosition(&at);
                }
        }
        const VxImage skin = figure::SkinTexture();
        for (CKObject *o : ctx.GetObjectListByType(CKCID_TEXTURE, false)) {
            auto *t = CKCast<CKTexture>(o, CKCID_TEXTURE);
            t->Create(skin.width, skin.height, 32);
            std::memcpy(t->LockSurfacePtr(), skin.pixels.data(), skin.pixels.size() * 4);
            t->ReleaseSurfacePtr();
        }
        AddFloor();
        rc = ctx.GetRenderManager()->CreateRenderContext(800, 600);
        auto *camera = CKCast<CKCamera>(ctx.CreateObject(CKCID_CAMERA, "Eye"), CKCID_CAMERA);
        camera->SetFov(0.9f);
        camera->SetFrontPlane(0.1f);
        camera->SetBackPlane(50.0f);
        const VxVector eye(0.0f, 1.3f, -3.0f), look = Normalize(VxVector(0.0f, -0.4f, 3.0f));
        camera->SetPosition(&eye);
        camera->SetOrientation(&look, &VxVector::axisY());
        rc->AttachViewpointToCamera(camera);
        if (textured) {
            auto *light = CKCast<CKLight>(ctx.CreateObject(CKCID_LIGHT, "Sun"), CKCID_LIGHT);
            const VxVector at(-2.0f, 3.0f, -3.0f);
            light->SetPosition(&at);
            ctx.GetCurrentLevel()->GetCurrentScene()->AddObjectToScene(light);
            return;
        }
        for (CKObject *o : ctx.GetObjectListByType(CKCID_MATERIAL, false))
            CKCast<CKMaterial>(o, CKCID_MATERIAL)->SetTexture(nullptr);
        for (CKObject *o : ctx.GetObjectListByType(CKCID_MESH, false))
            CKCast<CKMesh>(o, CKCID_MESH)->SetLitMode(VX_PRELITMESH);
    }

    void AddFloor() {
        auto *mesh = CKCast<CKMesh>(ctx.CreateObject(CKCID_MESH, "FloorMesh"), CKCID_MESH);
        mesh->SetVertexCount(4);
        const VxVector corners[4] = {{-4, 0, -2}, {-4, 0, 6}, {4, 0, 6}, {4, 0, -2}};
        for (int i = 0; i < 4; ++i) {
            mesh->SetVertexPosition(i, corners[i]);
            mesh->SetVertexTexCoord(i, corners[i].x, corners[i].z);
        }
        mesh->SetFaceCount(2);
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        mesh->SetFaceVertexIndex(1, 0, 2, 3);
        // A plain floor (untextured; lit in the lit frame): the parts carry the textures.
        auto *ground = CKCast<CKMaterial>(ctx.CreateObject(CKCID_MATERIAL, "Ground"), CKCID_MATERIAL);
        ground->SetDiffuse(VxColor(0.4f, 0.6f, 0.3f, 1.0f));
        mesh->ApplyGlobalMaterial(ground);
        mesh->BuildNormals();
        auto *floor = CKCast<CK3dObject>(ctx.CreateObject(CKCID_3DOBJECT, "Floor"), CKCID_3DOBJECT);
        floor->SetCurrentMesh(mesh);
        ctx.GetCurrentLevel()->GetCurrentScene()->AddObjectToScene(floor);
    }
};

constexpr CKDWORD kFrameOptions = CK_RENDER_DEFAULTSETTINGS & ~CK_RENDER_DOBACKTOFRONT;

void BM_Frame3DTexturedLit(benchmark::State &state) {
    double flatSeconds = 0;
    {
        FigureScene flat(false);
        flatSeconds = bench_support::SecondsPerCall([&] { flat.rc->Render(kFrameOptions); });
    }
    FigureScene scene(true);
    const bench_support::LoopTimer timer;
    for (auto _ : state)
        scene.rc->Render(kFrameOptions);
    timer.Report(state, "x_flat", flatSeconds);
}
BENCHMARK(BM_Frame3DTexturedLit)->Unit(benchmark::kMicrosecond);

void BM_Frame3DFlat(benchmark::State &state) {
    FigureScene scene(false);
    for (auto _ : state)
        scene.rc->Render(kFrameOptions);
}
BENCHMARK(BM_Frame3DFlat)->Unit(benchmark::kMicrosecond);

} // namespace
