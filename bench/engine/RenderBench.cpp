// One full frame of 2D drawing: an 800 x 600 background sprite and 200
// textured, alpha-blended screen quads of 64 x 64 pixels, against a plain copy
// of the frame's bytes. The counter x_memcpy is the frame's time over that
// copy's, timed in the same run (goal: 10 at most).

#include "engine/CK2dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKMaterial.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"

#include "support/Ratio.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Draws a full 2D frame through the render context and compares its time with a memcpy of the
// frame. BM_Frame2D fills a Scene with the background, the material, its texture and the quad
// positions, then registers DrawQuads with the scene's address as argument. Rendering calls back
// into DrawQuads, which draws one strip for each stored position, so the scene must stay alive and
// in place while frames are rendered. x and y are filled in pairs and must keep equal lengths, as
// the loop runs over x and indexes both.
struct Scene {
    CKContext context;
    CKRenderContext *rc = nullptr;
    CKMaterial *material = nullptr;
    CKTexture *texture = nullptr;
    std::vector<float> x, y;
};

void DrawQuads(CKRenderContext *rc, void *argument) {
    // The argument arrives untyped and has to be the Scene given at registration.
    auto *scene = static_cast<Scene *>(argument);
    scene->material->SetAsCurrent(rc);
    for (std::size_t i = 0; i < scene->x.size(); ++i) {
        // Asked for again for each quad, and filled completely before it is drawn.
        VxDrawPrimitiveData *data = rc->GetDrawPrimitiveStructure(CKRST_VF_SCREENQUAD, 4);
        auto *p = static_cast<float *>(data->positions);
        auto *uv = static_cast<float *>(data->texCoords);
        auto *c = static_cast<CKDWORD *>(data->colors);
        // The top left corner moves by half a pixel while the size stays 64: x = 10 gives edges at
        // 9.5 and 73.5.
        const float l = scene->x[i] - 0.5f, t = scene->y[i] - 0.5f, r = l + 64, b = t + 64;
        // Strip order is bottom left, top left, bottom right, top right, so the two triangles
        // share the middle pair. The texture's v runs from 0 at the top to 1 at the bottom.
        const float xs[4] = {l, l, r, r}, ys[4] = {b, t, b, t}, us[4] = {0, 0, 1, 1}, vs[4] = {1, 0, 1, 0};
        for (int k = 0; k < 4; ++k) {
            p[4 * k] = xs[k];
            p[4 * k + 1] = ys[k];
            p[4 * k + 2] = 0;
            // Four floats per position: depth 0 and a fourth component of 1, with x and y already
            // in screen pixels.
            p[4 * k + 3] = 1;
            uv[2 * k] = us[k];
            uv[2 * k + 1] = vs[k];
            // White with 192 of 255 in the top byte, so the vertex colour leaves the texture's hue
            // alone and adds partial transparency.
            c[k] = 0xC0FFFFFFu;
        }
        rc->DrawPrimitive(CKRST_DP_TRISTRIP, nullptr, 0, data);
    }
}

void BM_Frame2D(benchmark::State &state) {
    Scene scene;
    scene.rc = scene.context.GetRenderManager()->CreateRenderContext(800, 600);
    auto *back = CKCast<CKSprite>(scene.context.CreateObject(CKCID_SPRITE, "back"), CKCID_SPRITE);
    back->Create(800, 600);
    // The pointer is used strictly between the lock and the release, here and for the texture
    // below.
    auto *pixels = reinterpret_cast<std::uint32_t *>(back->LockSurfacePtr());
    for (int i = 0; i < 800 * 600; ++i)
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    back->ReleaseSurfacePtr();
    back->SetBackground(true);
    scene.texture = CKCast<CKTexture>(scene.context.CreateObject(CKCID_TEXTURE, "quad"), CKCID_TEXTURE);
    scene.texture->Create(64, 64);
    // i * 4 passes 255 after 64 texels and the shift drops the excess, so alpha climbs from 0 to
    // 252 along each row and starts again on the next. This gives the blending a full range of
    // alpha to work on.
    auto *texels = reinterpret_cast<std::uint32_t *>(scene.texture->LockSurfacePtr());
    for (int i = 0; i < 64 * 64; ++i)
        texels[i] = (static_cast<std::uint32_t>(i * 4) << 24) | 0x00FF8040u;
    scene.texture->ReleaseSurfacePtr();
    scene.material =
        CKCast<CKMaterial>(scene.context.CreateObject(CKCID_MATERIAL, "ScreenPoly Material"), CKCID_MATERIAL);
    scene.material->SetTexture(scene.texture);
    scene.material->EnableAlphaBlend(true);
    scene.material->SetSourceBlend(5);
    scene.material->SetDestBlend(6);
    scene.material->EnableAlphaTest(true);
    scene.material->EnableZWrite(false);
    scene.material->SetZFunc(8);
    scene.material->SetTextureAddressMode(3);
    scene.material->SetTextureMinMode(1);
    scene.material->SetTextureMagMode(1);
    // A fixed seed puts the quads in the same places on each run, so times can be compared between
    // runs.
    std::uint32_t seed = 7;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // 736 is 800 - 64, and 536 below is 600 - 64, so the quads stay within the frame and none
        // of their area is lost to clipping.
        scene.x.push_back(static_cast<float>(seed % 736));
        seed = seed * 1664525u + 1013904223u;
        scene.y.push_back(static_cast<float>(seed % 536));
    }
    scene.rc->AddPostSpriteRenderCallBack(DrawQuads, &scene);
    // Taken after the whole scene is set up and before the timer starts, so neither setup nor
    // reference counts towards the frame.
    const double memcpySeconds = bench_support::FrameMemcpySeconds();
    const bench_support::LoopTimer timer;
    for (auto _ : state) {
        scene.rc->Render(0x293);
        benchmark::ClobberMemory();
    }
    timer.Report(state, "x_memcpy", memcpySeconds);
    // Counts the frame's bytes once. The quads add 200 * 64 * 64 = 819,200 pixels of overdraw that
    // this figure leaves out.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 800 * 600 * 4));
}
BENCHMARK(BM_Frame2D)->Unit(benchmark::kMillisecond);

// The absolute time of copying a frame of this size, to read beside the ratio that BM_Frame2D
// reports.
void BM_FrameMemcpy(benchmark::State &state) {
    std::vector<std::uint32_t> src(800 * 600, 0xFF102030u), dst(800 * 600);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * 4);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 800 * 600 * 4));
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMillisecond);

} // namespace
