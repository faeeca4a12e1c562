// Character animation and floor queries against plain loops doing the same
// work, each timed in the same run and reported as a counter:
// ProcessAnimation of 10 characters x 30 parts over evaluating the same keys
// (x_plain, goal: 1.5 at most); 30 floor queries over 40 floors over the same
// ray-triangle tests (x_plain, goal: 1.5 at most).

#include "engine/CKAll.h"
#include "engine/CKMesh.h"

#include "support/Ratio.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Builds two synthetic scenes and times the engine's own entry points on them against hand-written
// loops over equal data. For animation, Crowd creates the characters and keys, PlainKeyLoop
// evaluates the tracks directly, and BM_ProcessAnimation divides its time by that loop's. For
// floors, FloorScene lays out the meshes and query points, and the floor manager and
// PlainRayTriangles both work on that one scene. In both cases the reference is measured first and
// handed to the timer's report after the loop. The plain loops are also registered as benchmarks,
// which gives their absolute times.
constexpr int kCharacters = 10;
constexpr int kParts = 30;

// Characters that each play one keyed animation with one track per body part. tracks lists the
// tracks of all characters, 10 * 30 = 300, so that the plain loop can reach them without going
// through playback.
struct Crowd {
    CKContext ctx;
    std::vector<CKCharacter *> characters;
    std::vector<CKObjectAnimation *> tracks;

    Crowd() {
        for (int c = 0; c < kCharacters; ++c) {
            auto *character = static_cast<CKCharacter *>(ctx.CreateObject(CKCID_CHARACTER));
            auto *walk = static_cast<CKKeyedAnimation *>(ctx.CreateObject(CKCID_KEYEDANIMATION, "Walk"));
            walk->SetLength(30.0f);
            walk->LinkToFrameRate(true, 15.0f);
            CK3dEntity *parent = character;
            for (int p = 0; p < kParts; ++p) {
                auto *part = static_cast<CKBodyPart *>(ctx.CreateObject(CKCID_BODYPART));
                character->AddBodyPart(part);
                part->SetParent(parent, false);
                // Makes chains of three parts: 0, 1, 2 hang one below the other from the
                // character, then 3, 4, 5 and the later triples start again from body part 0.
                parent = p % 3 == 2 ? character->GetBodyPart(0) : part;
                auto *track = static_cast<CKObjectAnimation *>(ctx.CreateObject(CKCID_OBJECTANIMATION));
                track->SetEntity(part);
                // Seven keys at frames 0, 5, ... 30, so the last one falls on the animation's
                // length. At frame 30 the position has moved to z = -1.5, while height and angle
                // cycle through two and three values.
                for (int k = 0; k <= 6; ++k) {
                    const float f = float(k) * 5.0f;
                    track->AddPositionKey(f, VxVector(0.0f, 0.1f * float(k % 2), -0.05f * f));
                    track->AddRotationKey(f, VxQuaternion(VxVector::axisX(), 0.1f * float(k % 3)));
                }
                walk->AddAnimation(track);
                tracks.push_back(track);
            }
            character->AddAnimation(walk);
            character->SetActiveAnimation(walk);
            characters.push_back(character);
        }
    }
};

// The same keys evaluated and written to the same parts, without playback.
struct PlainKeyLoop {
    Crowd crowd;
    float frame = 0.0f;
    void operator()() {
        // 0.24 frames is what 16 ms amount to at 15 frames per second, the step that
        // BM_ProcessAnimation plays. The frame returns to 0 before reaching 30, so evaluation
        // stays inside the keys.
        frame = frame + 0.24f < 30.0f ? frame + 0.24f : 0.0f;
        for (CKObjectAnimation *track : crowd.tracks) {
            CK3dEntity *e = track->GetEntity();
            // The track gets the part's current local matrix as its base, and the result is
            // written back, so the reference pays for the write as well as for the evaluation.
            e->SetLocalMatrix(track->EvaluateMatrix(frame, e->GetLocalMatrix()));
        }
        benchmark::ClobberMemory();
    }
};

void BM_ProcessAnimation(benchmark::State &state) {
    double plainSeconds = 0;
    {
        // The inner scope destroys the reference's crowd before the timed one is built, so the two
        // are not in memory together.
        PlainKeyLoop plain;
        plainSeconds = bench_support::SecondsPerCall(plain);
    }
    Crowd crowd;
    const bench_support::LoopTimer timer;
    for (auto _ : state)
        for (CKCharacter *c : crowd.characters)
            c->ProcessAnimation(16.0f);
    timer.Report(state, "x_plain", plainSeconds);
}
BENCHMARK(BM_ProcessAnimation);

void BM_PlainKeyLoop(benchmark::State &state) {
    PlainKeyLoop plain;
    for (auto _ : state)
        plain();
}
BENCHMARK(BM_PlainKeyLoop);

constexpr int kFloors = 40;
constexpr int kQueries = 30;
constexpr int kCells = 6; // each floor a 6 x 6 grid of quads: 72 triangles

// Floors and query points for both sides of the comparison. PlainRayTriangles recomputes the floor
// positions from the index, so a change to the layout here has to be made there too.
struct FloorScene {
    CKContext ctx;
    std::vector<CKMesh *> meshes;
    std::vector<VxVector> points;

    FloorScene() {
        const CKAttributeType floor = ctx.GetAttributeManager()->GetAttributeTypeByName("Floor");
        for (int f = 0; f < kFloors; ++f) {
            auto *mesh = static_cast<CKMesh *>(ctx.CreateObject(CKCID_MESH));
            // Seven vertices a side for six quads, 49 in all, stored row by row along z.
            mesh->SetVertexCount((kCells + 1) * (kCells + 1));
            for (int z = 0; z <= kCells; ++z)
                for (int x = 0; x <= kCells; ++x)
                    mesh->SetVertexPosition(z * (kCells + 1) + x, VxVector(float(x), 0.0f, float(z)));
            mesh->SetFaceCount(kCells * kCells * 2);
            for (int z = 0; z < kCells; ++z)
                for (int x = 0; x < kCells; ++x) {
                    // The corners of one quad: for x = 0, z = 0 they are 0, 1, 7 and 8, giving the
                    // triangles (0, 7, 8) and (0, 8, 1), which share the diagonal from a to d.
                    const int a = z * (kCells + 1) + x, b = a + 1, c = a + kCells + 1, d = c + 1;
                    mesh->SetFaceVertexIndex((z * kCells + x) * 2, a, c, d);
                    mesh->SetFaceVertexIndex((z * kCells + x) * 2 + 1, a, d, b);
                }
            auto *object = static_cast<CK3dObject *>(ctx.CreateObject(CKCID_3DOBJECT));
            object->SetCurrentMesh(mesh);
            // Stacked in pairs of rows so every query point has several floors over it.
            const VxVector at(float(f % 4) * 3.0f, float(f / 4) * 0.5f, 0.0f);
            // Floors are 6 wide but 3 apart in x, so neighbours overlap by half. Ten levels rise
            // by 0.5: floor 5 is at x = 3, y = 0.5 and floor 39 at x = 9, y = 4.5.
            object->SetPosition(&at);
            object->SetAttribute(floor);
            meshes.push_back(mesh);
        }
        // Height 2.2 lies between the levels at 2.0 and 2.5, leaving five levels below a point and
        // five above. The positions repeat after ten queries, since both remainders do.
        for (int q = 0; q < kQueries; ++q)
            points.push_back(VxVector(0.5f + float(q % 10), 2.2f, 0.5f + float(q % 5)));
    }
};

// Every floor's triangles against the vertical line through every point.
void PlainRayTriangles(const FloorScene &scene) {
    const VxVector up(0.0f, 1.0f, 0.0f);
    for (const VxVector &p : scene.points)
        for (int f = 0; f < kFloors; ++f) {
            // Moves the point into the floor's own space by subtracting its position, which is
            // enough because the floors are neither turned nor scaled. For floor 5, (0.5, 2.2,
            // 0.5) becomes (-2.5, 1.7, 0.5).
            const VxVector local(p.x - float(f % 4) * 3.0f, p.y - float(f / 4) * 0.5f, p.z);
            benchmark::DoNotOptimize(scene.meshes[std::size_t(f)]->LineIntersect(local, up));
        }
}

void BM_FloorQueries(benchmark::State &state) {
    FloorScene scene;
    // Uses the same scene object as the timed queries, so both sides see identical meshes and
    // points.
    const double plainSeconds = bench_support::SecondsPerCall([&] { PlainRayTriangles(scene); });
    auto *floors = static_cast<CKFloorManager *>(scene.ctx.GetManagerByGuid(FLOOR_MANAGER_GUID));
    const bench_support::LoopTimer timer;
    for (auto _ : state)
        for (const VxVector &p : scene.points) {
            CKFloorPoint fp;
            benchmark::DoNotOptimize(floors->GetNearestFloors(p, &fp));
        }
    timer.Report(state, "x_plain", plainSeconds);
}
BENCHMARK(BM_FloorQueries);

void BM_PlainRayTriangleLoop(benchmark::State &state) {
    FloorScene scene;
    for (auto _ : state)
        PlainRayTriangles(scene);
}
BENCHMARK(BM_PlainRayTriangleLoop);

} // namespace
