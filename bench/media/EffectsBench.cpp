// Scene effects against plain work of the same size: fog-excluded sprites
// against the same frame without callbacks, and Object Slider V2 touching a
// large obstacle at a corner against testing every face.

#include "plugin/core/Globals.h"
#include "plugin/media/FogExclusion.h"
#include "plugin/media/PlanarMapping.h"
#include "plugin/media/ShadowProjection.h"
#include "plugin/media/SphereSlide.h"

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// 200 small sprites over the screen, fog on, each excluded from it or not.
struct SpriteFrame {
    // Both sprite benchmarks build this same scene; the flag is the one difference, so the gap
    // between their times is the cost of the exclusion.
    explicit SpriteFrame(bool excluded) {
        rc = context.GetRenderManager()->CreateRenderContext(800, 600);
        for (int i = 0; i < 200; ++i) {
            auto *s = static_cast<CKSprite *>(context.CreateObject(CKCID_SPRITE, "s"));
            s->Create(32, 32);
            std::fill_n(reinterpret_cast<CKDWORD *>(s->LockSurfacePtr()), 32 * 32, 0xFF808080u);
            s->ReleaseSurfacePtr();
            // A grid of 20 by 10 in steps of 40 and 60 pixels, so the 32-pixel sprites never
            // overlap. Sprite 47 sits at (280, 120).
            s->SetPosition(static_cast<float>(i % 20 * 40), static_cast<float>(i / 20 * 60));
            // Half the sprites are background and half are not, so both kinds are part of the
            // frame.
            s->SetBackground(i % 2 == 0);
            SetFogExcluded(s, excluded);
        }
        rc->SetState(CKRS_FOGENABLE, 1);
    }
    CKContext context;
    CKRenderContext *rc = nullptr;
};

void BM_SpritesPlain(benchmark::State &state) {
    SpriteFrame frame(false);
    for (auto _ : state)
        frame.rc->Render();
}
BENCHMARK(BM_SpritesPlain);

void BM_SpritesFogExcluded(benchmark::State &state) {
    SpriteFrame frame(true);
    for (auto _ : state)
        frame.rc->Render();
}
BENCHMARK(BM_SpritesFogExcluded);

// A 100 x 100-vertex wall facing -Z, 20 units wide, and a sphere touching
// one of its corners.
struct CornerTouch {
    CornerTouch() {
        g_NemoContext = &context;
        mesh = static_cast<CKMesh *>(context.CreateObject(CKCID_MESH, "wall"));
        // The 10,000 vertices span 99 cells each way, which makes 2 x 99 x 99 = 19,602 faces.
        // Dividing by cells, not side, puts the last row and column exactly at 10.
        constexpr int side = 100, cells = side - 1;
        mesh->SetVertexCount(side * side);
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i)
                mesh->SetVertexPosition(j * side + i,
                                        VxVector(-10.0f + 20.0f * float(i) / float(cells),
                                                 -10.0f + 20.0f * float(j) / float(cells), 0.0f));
        mesh->SetFaceCount(2 * cells * cells);
        int f = 0;
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i) {
                // v is the cell's corner with the lowest x and y. Both triangles share the
                // diagonal from v to v + side + 1 and are wound so that their normals point to -Z;
                // the first cell gives (0, 100, 101) and (0, 101, 1).
                const int v = j * side + i;
                mesh->SetFaceVertexIndex(f++, v, v + side, v + side + 1);
                mesh->SetFaceVertexIndex(f++, v, v + side + 1, v + 1);
            }
        wall = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, "wall"));
        wall->SetCurrentMesh(mesh);
        // The ball has no mesh; it serves only as a position to be pushed.
        ball = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, "ball"));
    }
    CKContext context;
    CKMesh *mesh = nullptr;
    CK3dEntity *wall = nullptr;
    CK3dEntity *ball = nullptr;
    // Beyond both edges of the wall, so the nearest point is the corner (10, 10, 0). The offset
    // from it is (0.4, 0.3, -0.2), a distance of about 0.54.
    const VxVector start{10.4f, 10.3f, -0.2f};
};

void BM_SliderCornerOfLargeObstacle(benchmark::State &state) {
    CornerTouch scene;
    for (auto _ : state) {
        // The ball is the target of the slide, so it is put back each time; otherwise a pass would
        // start from wherever the last one left it.
        scene.ball->SetPosition(&scene.start);
        SlideCall call;
        call.target = call.centreEntity = scene.ball;
        SlideSphereOnObject(scene.wall, call);
        benchmark::DoNotOptimize(call.contact);
    }
}
BENCHMARK(BM_SliderCornerOfLargeObstacle);

// The same push found by testing every face.
void BM_SliderAllFacesReference(benchmark::State &state) {
    CornerTouch scene;
    for (auto _ : state) {
        SphereTest test;
        // The start can be used directly as a point in the mesh's space because the wall is never
        // moved or turned.
        test.centre = scene.start;
        test.mesh = scene.mesh;
        VxVector q, push;
        // There is no early exit, and a later contact overwrites an earlier one. The very last
        // face, 19,601, contains the corner vertex 9999, so the push left at the end is the one
        // away from the corner.
        for (int f = 0; f < scene.mesh->GetFaceCount(); ++f)
            if (SphereTriangleContact(test, f, q))
                push = test.centre - q;
        benchmark::DoNotOptimize(push);
    }
}
BENCHMARK(BM_SliderAllFacesReference);

} // namespace

namespace {

// PlanarMappingV2's texture-coordinate pass over 20,000 floor vertices, and
// the same arithmetic in a plain loop.
struct FloorVertices {
    // Two floats of texture coordinates for each vertex; the passes index uvs by 2 * i without
    // checking, so the sizes must change together.
    FloorVertices() : vertices(20000), uvs(40000) {
        for (std::size_t i = 0; i < vertices.size(); ++i)
            vertices[i] = VxVector(float(i % 200) * 0.1f, 0.0f, float(i / 200) * 0.1f + 1.0f);
        Vx3DMatrixFromEulerAngles(m, 1.2f, 0.3f, 0.1f);
        // Set after the rotation has been filled in. Vectors are multiplied as rows here, so row 3
        // holds the translation, and this moves the floor 5 units along the depth axis.
        m[3][2] = 5.0f;
    }
    std::vector<VxVector> vertices;
    std::vector<float> uvs;
    VxMatrix m;
};

void BM_PlanarUVPass(benchmark::State &state) {
    FloorVertices floor;
    for (auto _ : state) {
        // The pass works on raw bytes with a stride for each array; here both are tightly packed,
        // 2 floats per output.
        ProjectPlanarUVs(floor.m, true, 0.4f, reinterpret_cast<const std::uint8_t *>(floor.vertices.data()),
                         sizeof(VxVector), reinterpret_cast<std::uint8_t *>(floor.uvs.data()),
                         2 * sizeof(float), static_cast<int>(floor.vertices.size()));
        benchmark::DoNotOptimize(floor.uvs.data());
    }
}
BENCHMARK(BM_PlanarUVPass);

void BM_PlanarUVPlainLoop(benchmark::State &state) {
    FloorVertices floor;
    const VxMatrix &m = floor.m;
    for (auto _ : state) {
        for (std::size_t i = 0; i < floor.vertices.size(); ++i) {
            const VxVector &v = floor.vertices[i];
            const float x = v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0];
            const float y = v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1];
            const float z = v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2];
            // Half the picture's width at depth z is z * 0.4, which h scales to 0.5. At z = 5 that
            // is 2, so h is 0.25; x = 1 gives u = 0.75 and y = 1 gives v = 0.25, as v runs
            // downwards.
            const float h = 0.5f / (z * 0.4f);
            floor.uvs[2 * i] = h * x + 0.5f;
            floor.uvs[2 * i + 1] = 0.5f - h * y;
        }
        benchmark::DoNotOptimize(floor.uvs.data());
    }
}
BENCHMARK(BM_PlanarUVPlainLoop);

} // namespace

namespace {

// ShadowCasterV2's pass over a receiver of 20,000 vertices (a 200 x 100
// grid seen by the shadow camera from above): texture coordinates and
// outcodes per vertex, the channel bit per face; and the same arithmetic
// over plain arrays.
struct ShadowReceiver {
    static constexpr int kColumns = 200, kRows = 100;
    ShadowReceiver() {
        mesh = static_cast<CKMesh *>(context.CreateObject(CKCID_MESH, "receiver"));
        mesh->SetVertexCount(kColumns * kRows);
        for (int i = 0; i < kColumns * kRows; ++i) {
            // Each position is kept here as well as in the mesh, so that the plain loop reads the
            // same points without going through the mesh.
            positions.emplace_back(float(i % kColumns) * 0.1f - 10.0f, 0.0f,
                                   float(i / kColumns) * 0.1f - 5.0f);
            mesh->SetVertexPosition(i, positions.back());
        }
        for (int r = 0; r + 1 < kRows; ++r)
            for (int c = 0; c + 1 < kColumns; ++c) {
                // a is the cell's corner with the lowest x and z. The winding makes both normals
                // point up, against the light. There are 2 x 199 x 99 = 39,402 faces.
                const int a = r * kColumns + c;
                faces.insert(faces.end(), {a, a + kColumns, a + kColumns + 1, a, a + kColumns + 1, a + 1});
            }
        mesh->SetFaceCount(static_cast<int>(faces.size() / 3));
        for (std::size_t f = 0; f < faces.size() / 3; ++f)
            mesh->SetFaceVertexIndex(int(f), faces[3 * f], faces[3 * f + 1], faces[3 * f + 2]);
        auto *material = static_cast<CKMaterial *>(context.CreateObject(CKCID_MATERIAL, "shadow"));
        channel = mesh->AddChannel(material, false);
        // The camera 10 units above, looking down: +Z of the camera is -Y.
        toCamera.SetIdentity();
        // As rows times matrix, a point (x, y, z) becomes (x, z, 10 - y): (3, 0, 2) goes to (3, 2,
        // 10), and the whole floor lies at depth 10.
        toCamera[1][1] = 0.0f;
        toCamera[1][2] = -1.0f;
        toCamera[2][1] = 1.0f;
        toCamera[2][2] = 0.0f;
        toCamera[3][2] = 10.0f;
        // These three arrays are the plain loop's outputs; ProjectShadow is given the mesh
        // instead.
        uvs.resize(2 * positions.size());
        outcodes.resize(positions.size());
        masks.assign(faces.size() / 3, 0xFFFFFFFFu);
    }
    CKContext context;
    CKMesh *mesh = nullptr;
    int channel = -1;
    VxMatrix toCamera;
    const ShadowFrustum frustum{9.0f, 40.0f, 0.4f};
    const VxVector lightDir{0.0f, -1.0f, 0.0f};
    std::vector<VxVector> positions;
    std::vector<int> faces;
    std::vector<float> uvs;
    std::vector<CKDWORD> outcodes;
    std::vector<CKDWORD> masks;
};

void BM_ShadowReceiverPass(benchmark::State &state) {
    ShadowReceiver receiver;
    // Kept outside the loop so that storage it gains in one pass can serve the next.
    std::vector<CKDWORD> scratch;
    for (auto _ : state) {
        // The mask is one bit at the channel's index, so the index must lie between 0 and 31.
        ProjectShadow(*receiver.mesh, receiver.channel, 1u << receiver.channel, receiver.toCamera,
                      receiver.lightDir, receiver.frustum, 0.0f, 0.0f, scratch);
        // The results go into the mesh and no local value is read, so the writes have to be
        // treated as seen.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShadowReceiverPass);

void BM_ShadowReceiverPlainLoop(benchmark::State &state) {
    ShadowReceiver r;
    const VxMatrix &m = r.toCamera;
    for (auto _ : state) {
        for (std::size_t i = 0; i < r.positions.size(); ++i) {
            const VxVector &v = r.positions[i];
            const VxVector p(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0],
                             v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1],
                             v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2]);
            r.outcodes[i] = ShadowOutcode(p, r.frustum);
            // For p = (2, 1, 10) and a slope of 0.4, h is 0.125, giving u = 0.75 and v = 0.375.
            const float h = 0.5f / (p.z * r.frustum.slope);
            r.uvs[2 * i] = h * p.x + 0.5f;
            r.uvs[2 * i + 1] = 0.5f - h * p.y;
        }
        for (std::size_t f = 0; f < r.masks.size(); ++f) {
            const VxVector &a = r.positions[std::size_t(r.faces[3 * f])];
            const VxVector &b = r.positions[std::size_t(r.faces[3 * f + 1])];
            const VxVector &c = r.positions[std::size_t(r.faces[3 * f + 2])];
            const VxVector n = Normalize(CrossProduct(b - a, c - a));
            // A bit that survives the AND means all three vertices lie outside the same plane, so
            // the face cannot reach the frustum. Codes 1, 1 and 3 leave 1, which rejects; 1, 2 and
            // 1 leave 0, and the face is kept.
            const bool outside =
                (r.outcodes[std::size_t(r.faces[3 * f])] & r.outcodes[std::size_t(r.faces[3 * f + 1])] &
                 r.outcodes[std::size_t(r.faces[3 * f + 2])]) != 0;
            // The condition covers both tests before the choice is made: a face that is outside,
            // edge-on or turned away from the light loses bit 0, any other gains it, and the
            // remaining bits stay. The normals here are (0, 1, 0), so the product is -1 and only
            // the outcodes decide.
            r.masks[f] = outside || DotProduct(n, r.lightDir) >= 0.0f ? r.masks[f] & ~1u : r.masks[f] | 1u;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShadowReceiverPlainLoop);

} // namespace
