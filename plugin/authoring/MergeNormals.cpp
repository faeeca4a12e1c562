/*
 * Merges normals one group member at a time. The member's vertices are brought into world space
 * and hashed into a grid, then the source vertices look up their neighbours there, sum the normals
 * and write the result to both sides. The source mesh is changed on the way, so a later member
 * meets the normals and positions left by an earlier one and the group's order can affect the
 * result. After its merge, the member's new normals are copied into its skin.
 */
#include "plugin/authoring/MergeNormals.h"

#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKLevel.h"
#include "engine/CKMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// Vertices bucketed by cells as wide as the threshold: every vertex closer
// than the threshold to a point lies in the point's cell or a neighbour.
class VertexGrid {
public:
    // The cell width must be above zero, since Cell divides by it; MergeInto returns before
    // building the grid otherwise. Only indices are stored, so they stay valid for the caller's
    // array and not for a reordered copy.
    VertexGrid(const std::vector<VxVector> &points, float cell) : m_Cell(cell) {
        for (int i = 0; i < int(points.size()); ++i)
            m_Cells[Key(Cell(points[std::size_t(i)].x), Cell(points[std::size_t(i)].y),
                        Cell(points[std::size_t(i)].z))]
                .push_back(i);
    }

    // Indices of the vertices of the 27 cells around the point, ascending.
    void Near(const VxVector &point, std::vector<int> &out) const {
        out.clear();
        const std::int64_t x = Cell(point.x), y = Cell(point.y), z = Cell(point.z);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz)
                    if (auto it = m_Cells.find(Key(x + dx, y + dy, z + dz)); it != m_Cells.end())
                        out.insert(out.end(), it->second.begin(), it->second.end());
        // The cells are visited in spatial order. Sorting restores the vertex order, which fixes
        // the order of the summing and makes the highest matching index the last one to move the
        // source vertex.
        std::sort(out.begin(), out.end());
    }

private:
    // Keeps cell numbers far inside the 64-bit range, so the conversion from double is defined and
    // adding 1 for a neighbour cannot overflow.
    static constexpr double kCellLimit = 1e15;

    std::int64_t Cell(float coordinate) const {
        // Rounds down, not towards zero: with a width of 0.5, -0.2 falls in cell -1 and 0.2 in
        // cell 0. Truncation would put both in cell 0 and make that cell twice as wide.
        const double cell = std::floor(double(coordinate) / double(m_Cell));
        // Far or non-finite points share the outermost cells; the distance
        // test still decides.
        if (!(cell > -kCellLimit))
            return std::int64_t(-kCellLimit);
        // A NaN fails the comparison above and has already returned, so it does not reach this
        // conversion.
        return std::int64_t(std::min(cell, kCellLimit));
    }
    static std::uint64_t Key(std::int64_t x, std::int64_t y, std::int64_t z) {
        // The mixing is done in unsigned arithmetic, where wrap-around is defined, so negative
        // cell numbers work too.
        std::uint64_t h = std::uint64_t(x) * 0x9E3779B97F4A7C15ull;
        h ^= std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= std::uint64_t(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return h;
    }

    // Key has already mixed the bits, so the map takes the key as its hash unchanged.
    struct Identity {
        std::size_t operator()(std::uint64_t key) const noexcept { return std::size_t(key); }
    };
    float m_Cell;
    // Colliding keys only widen a bucket: the distance test keeps the result exact.
    std::unordered_map<std::uint64_t, std::vector<int>, Identity> m_Cells;
};

float DistanceSquared(const VxVector &a, const VxVector &b) {
    const VxVector d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// The source's other meshes that share its vertex order; one with another
// vertex count is reported and left out.
std::vector<CKMesh *> Duplicates(CK3dEntity *source, const CKMesh *mesh, bool &missing) {
    std::vector<CKMesh *> duplicates;
    // An empty list is also the normal result for a source with a single mesh, so this flag alone
    // tells the caller to stop.
    missing = false;
    for (int i = 1; i < source->GetMeshCount(); ++i) {
        CKMesh *duplicate = source->GetMesh(i);
        if (!duplicate) {
            Assert("Entity mesh in duplicate group can't be NULL");
            missing = true;
            return {};
        }
        if (duplicate->GetVertexCount() != mesh->GetVertexCount()) {
            Assert("MergeNormals: duplicate mesh '%s' has another vertex count, skipped",
                   duplicate->GetName());
            continue;
        }
        duplicates.push_back(duplicate);
    }
    return duplicates;
}

int MergeInto(CK3dEntity *source, CKMesh *mesh, const std::vector<CKMesh *> &duplicates, CK3dEntity *entity,
              CKMesh *other, float threshold) {
    const float t2 = threshold * threshold;
    std::vector<VxVector> world(std::size_t(other->GetVertexCount()));
    for (int i = 0; i < other->GetVertexCount(); ++i) {
        VxVector local;
        other->GetVertexPosition(i, &local);
        entity->Transform(&world[std::size_t(i)], &local);
    }
    // Written as a negated comparison so that a NaN threshold stops here too. It also keeps a zero
    // width away from the grid's division.
    if (!(threshold > 0.0f))
        return 0; // nothing is closer than nothing
    const VertexGrid grid(world, threshold);
    std::vector<int> near;
    int changed = 0;
    for (int v = 0; v < mesh->GetVertexCount(); ++v) {
        VxVector local, p1, sum;
        mesh->GetVertexPosition(v, &local);
        source->Transform(&p1, &local);
        // The sum starts with the source vertex's own normal; the matching normals are added to
        // it.
        mesh->GetVertexNormal(v, &sum);
        grid.Near(p1, near);
        int matches = 0;
        for (int i : near) {
            const VxVector &p2 = world[std::size_t(i)];
            const float d2 = DistanceSquared(p1, p2);
            if (!(d2 < t2))
                continue;
            VxVector normal;
            other->GetVertexNormal(i, &normal);
            sum += normal;
            ++matches;
            // A coincident vertex needs no move. p1 keeps its value from before the loop, so a
            // move made here does not change which later vertices match.
            if (d2 != 0.0f) {
                DebugLog("Vertex %i of mesh %s is close to vertex %i of mesh %s\n", v, mesh->GetName(), i,
                         other->GetName());
                DebugLog("pos1_temp - %f\t%f\t%f\n", p1.x, p1.y, p1.z);
                DebugLog("pos2_temp - %f\t%f\t%f\n", p2.x, p2.y, p2.z);
                VxVector moved;
                // p2 is a world position, while the mesh stores local ones, so it goes back
                // through the source's transform.
                source->InverseTransform(&moved, &p2);
                mesh->SetVertexPosition(v, moved);
            }
        }
        if (matches == 0)
            continue;
        // The sum is scaled only once all matches are in, so they weigh the same. For example (1,
        // 0, 0) and (0, 1, 0) give (1, 1, 0), then about (0.707, 0.707, 0).
        sum.Normalize();
        // Repeats the test of the first loop with the same p1, so the normal goes to the vertices
        // that were summed. It needs its own pass because the sum is not final before.
        for (int i : near)
            if (DistanceSquared(p1, world[std::size_t(i)]) < t2)
                other->SetVertexNormal(i, sum);
        mesh->SetVertexNormal(v, sum);
        // The duplicates receive the normal at the same index, which is why Duplicates demands
        // equal vertex counts. Their positions are left as they are.
        for (CKMesh *duplicate : duplicates)
            duplicate->SetVertexNormal(v, sum);
        ++changed;
    }
    return changed;
}

// A skin may hold fewer or more vertices than the mesh: only those both have.
void CopyNormalsIntoSkin(CK3dEntity *entity, CKMesh *mesh) {
    CKSkin *skin = entity->GetSkin();
    if (!skin)
        return;
    const int count = std::min(skin->GetVertexCount(), mesh->GetVertexCount());
    for (int i = 0; i < count; ++i) {
        VxVector normal;
        mesh->GetVertexNormal(i, &normal);
        skin->SetNormal(i, normal);
    }
}

} // namespace

int MergeNormals(CK3dEntity *source, CKGroup *group, float threshold) {
    if (!source) {
        Assert("in_SourceObject can't be NULL");
        return 0;
    }
    CKMesh *mesh = source->GetCurrentMesh();
    if (!mesh) {
        Assert("Entity mesh can't be NULL");
        return 0;
    }
    if (!group) {
        Assert("in_Group can't be NULL");
        return 0;
    }
    int changed = 0;
    for (int g = 0; g < group->GetObjectCount(); ++g) {
        CKBeObject *member = group->GetObject(g);
        if (!member) {
            Assert("Entity in in_Group can't be NULL");
            return changed;
        }
        auto *entity = dynamic_cast<CK3dEntity *>(member);
        if (!entity) {
            Assert("MergeNormals: Object '%s' is not a 3D Entity!", member->GetName());
            return changed;
        }
        CKMesh *other = entity->GetCurrentMesh();
        if (!other) {
            Assert("Mesh Entity in in_Group can't be NULL");
            return changed;
        }
        bool missing = false;
        const std::vector<CKMesh *> duplicates = Duplicates(source, mesh, missing);
        if (missing)
            return changed;
        // The counts are added per member, so a source vertex merged with two members counts as 2.
        changed += MergeInto(source, mesh, duplicates, entity, other, threshold);
        CopyNormalsIntoSkin(entity, other);
    }
    return changed;
}
