// MergeNormals on two meshes of 5,000 vertices each, half of them on a shared
// seam: the tool's grid search against the plain loop over every pair, which
// must give the same normals. Goal: the grid at most 0.05 of the loop's time.

#include "plugin/authoring/MergeNormals.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMesh.h"
#include "os/Debugger.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

// Builds a pair of meshes with a known overlap, merges their normals in two ways and times each.
// Scene holds the context and both entities, and its Reset puts the normals back, because a merge
// overwrites them and the next would start from its own result. CheckIdentical runs both merges
// from the same start before the grid is timed and ends the process on any difference. The two
// times are reported separately, so their ratio has to be worked out from the output.
constexpr int kVertices = 5000;
// Well below the 0.005 offset, so an odd vertex, 0.005 from its nearest neighbours in the other
// mesh, matches nothing, while an even one finds its twin at distance 0.
constexpr float kThreshold = 0.001f;

struct Scene {
    CKContext context{"bench"};
    CK3dEntity *source = nullptr;
    CKGroup *group = nullptr;

    Scene() {
        os::SetDebugEcho(false);
        source = Entity("Face");
        CK3dEntity *head = Entity("Head");
        // MergeNormals takes a group, so the head goes in as its one member; Reset and the
        // benchmarks fetch it back as object 0.
        group = static_cast<CKGroup *>(context.CreateObject(CKCID_GROUP, "Heads"));
        group->AddObject(head);
    }

    // Vertices on a 0.01 lattice; the seam (every second vertex) coincides
    // in both meshes, the rest are offset by half a cell.
    CK3dEntity *Entity(const char *name) {
        auto *mesh = static_cast<CKMesh *>(context.CreateObject(CKCID_MESH, name));
        mesh->SetVertexCount(kVertices);
        // The first letter of the name decides the geometry and the normals, so renaming "Head" or
        // "Face" can change the scene.
        const bool shifted = name[0] == 'H';
        for (int i = 0; i < kVertices; ++i) {
            const float offset = shifted && (i % 2) ? 0.005f : 0.0f;
            // Rows of 70: vertex 141 is column 1, row 2, so it lies at (0.01, 0.02) in the face
            // and (0.015, 0.02) in the head.
            mesh->SetVertexPosition(i, VxVector(float(i % 70) * 0.01f + offset, float(i / 70) * 0.01f, 0.0f));
            mesh->SetVertexNormal(i, shifted ? VxVector(1.0f, 0.0f, 0.0f) : VxVector(0.0f, 0.0f, 1.0f));
        }
        auto *entity = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, name));
        entity->AddMesh(mesh);
        entity->SetCurrentMesh(mesh);
        return entity;
    }

    // Must write the same normals as Entity. It runs inside both timed loops, so its 10,000 writes
    // count in both results.
    void Reset() {
        for (CK3dEntity *entity : {source, static_cast<CK3dEntity *>(group->GetObject(0))}) {
            CKMesh *mesh = entity->GetCurrentMesh();
            const bool head = entity != source;
            for (int i = 0; i < kVertices; ++i)
                mesh->SetVertexNormal(i, head ? VxVector(1.0f, 0.0f, 0.0f) : VxVector(0.0f, 0.0f, 1.0f));
        }
    }
};

// The loop over every pair, in the same order of additions.
int QuadraticMerge(CK3dEntity *source, CK3dEntity *entity, float threshold) {
    CKMesh *mesh = source->GetCurrentMesh();
    CKMesh *other = entity->GetCurrentMesh();
    // Squared once to spare a square root per pair. The comparison is strict, so a threshold of 0
    // would match nothing.
    const float t2 = threshold * threshold;
    int changed = 0;
    for (int v = 0; v < mesh->GetVertexCount(); ++v) {
        VxVector local, p1, sum;
        mesh->GetVertexPosition(v, &local);
        source->Transform(&p1, &local);
        // The sum starts from the source normal and adds matches by rising index. Float addition
        // depends on order, so another order could change the last bits and make CheckIdentical
        // abort.
        mesh->GetVertexNormal(v, &sum);
        int matches = 0;
        for (int i = 0; i < other->GetVertexCount(); ++i) {
            VxVector otherLocal, p2, normal;
            other->GetVertexPosition(i, &otherLocal);
            entity->Transform(&p2, &otherLocal);
            const VxVector d = p1 - p2;
            if (d.x * d.x + d.y * d.y + d.z * d.z < t2) {
                other->GetVertexNormal(i, &normal);
                sum += normal;
                ++matches;
            }
        }
        if (matches == 0)
            continue;
        sum.Normalize();
        // Finds the matches again with the same test and gives them the merged normal: on the seam
        // (0, 0, 1) + (1, 0, 0) becomes about (0.707, 0, 0.707).
        for (int i = 0; i < other->GetVertexCount(); ++i) {
            VxVector otherLocal, p2;
            other->GetVertexPosition(i, &otherLocal);
            entity->Transform(&p2, &otherLocal);
            const VxVector d = p1 - p2;
            if (d.x * d.x + d.y * d.y + d.z * d.z < t2)
                other->SetVertexNormal(i, sum);
        }
        mesh->SetVertexNormal(v, sum);
        // Counts source vertices with at least one match, not normals written: 2,500 in this
        // scene.
        ++changed;
    }
    return changed;
}

std::vector<VxVector> Normals(CKMesh *mesh) {
    std::vector<VxVector> normals(std::size_t(mesh->GetVertexCount()));
    for (int i = 0; i < mesh->GetVertexCount(); ++i)
        mesh->GetVertexNormal(i, &normals[std::size_t(i)]);
    return normals;
}

// Needs b to be at least as long as a. There is no tolerance, and a NaN counts as a difference
// because it never equals itself.
bool SameNormals(const std::vector<VxVector> &a, const std::vector<VxVector> &b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z)
            return false;
    return true;
}

// Both ways give bit-identical normals, or the benchmark stops.
void CheckIdentical(Scene &scene) {
    auto *head = static_cast<CK3dEntity *>(scene.group->GetObject(0));
    scene.Reset();
    const int quadratic = QuadraticMerge(scene.source, head, kThreshold);
    const std::vector<VxVector> face = Normals(scene.source->GetCurrentMesh());
    const std::vector<VxVector> other = Normals(head->GetCurrentMesh());
    // The loop's results are already copied out, so the normals can go back to the start for the
    // grid.
    scene.Reset();
    const int grid = MergeNormals(scene.source, scene.group, kThreshold);
    if (grid != quadratic || !SameNormals(face, Normals(scene.source->GetCurrentMesh())) ||
        !SameNormals(other, Normals(head->GetCurrentMesh())))
        std::abort();
}

void BM_MergeNormalsGrid(benchmark::State &state) {
    CKStartUp();
    Scene scene;
    CheckIdentical(scene);
    for (auto _ : state) {
        scene.Reset();
        benchmark::DoNotOptimize(MergeNormals(scene.source, scene.group, kThreshold));
    }
}
BENCHMARK(BM_MergeNormalsGrid)->Unit(benchmark::kMillisecond);

void BM_MergeNormalsQuadratic(benchmark::State &state) {
    CKStartUp();
    Scene scene;
    auto *head = static_cast<CK3dEntity *>(scene.group->GetObject(0));
    for (auto _ : state) {
        scene.Reset();
        benchmark::DoNotOptimize(QuadraticMerge(scene.source, head, kThreshold));
    }
}
BENCHMARK(BM_MergeNormalsQuadratic)->Unit(benchmark::kMillisecond);

} // namespace
