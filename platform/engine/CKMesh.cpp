/*
 * Holds a mesh's geometry and its extra material channels, tests rays against its faces, moves it
 * to and from compositions, and gives 3D entities their mesh list. Materials and meshes are kept
 * by id and looked up at each use, with 0 for none. Per-vertex arrays change length together in
 * SetVertexCount, while faces may name vertices that do not exist, so code that reads positions
 * through a face needs ValidFace first. Bit i of a face's mask belongs to channel i. LoadData must
 * size faces and channels before ResolveData attaches materials by position.
 */
#include "engine/CKMesh.h"

#include "engine/CK3dEntity.h"
#include "engine/CKClass.h"
#include "engine/CKComposition.h"
#include "engine/CKContext.h"
#include "engine/CKMaterial.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

CK_REGISTER_CLASS(CKMesh, CKCID_MESH, CKCID_BEOBJECT, "Mesh");

// Resizes every per-vertex array in step, the channels' included: a count of 4 gives 4 positions,
// 4 normals and 8 floats of texture coordinates. Faces are left alone, so after shrinking some may
// name vertices that are gone; ValidFace filters those out.
bool CKMesh::SetVertexCount(int count) {
    if (count < 0 || count > kMaxVertices)
        return false;
    m_Positions.resize(static_cast<std::size_t>(count));
    m_Normals.resize(static_cast<std::size_t>(count));
    m_TexCoords.resize(static_cast<std::size_t>(count) * 2);
    for (Channel &c : m_Channels)
        c.uvs.resize(static_cast<std::size_t>(count) * 2);
    return true;
}

bool CKMesh::SetVertexPosition(int index, const VxVector &position) {
    if (index < 0 || index >= GetVertexCount())
        return false;
    m_Positions[static_cast<std::size_t>(index)] = position;
    return true;
}

bool CKMesh::GetVertexPosition(int index, VxVector *position) const {
    if (index < 0 || index >= GetVertexCount() || !position)
        return false;
    *position = m_Positions[static_cast<std::size_t>(index)];
    return true;
}

bool CKMesh::SetVertexTexCoord(int index, float u, float v) {
    if (index < 0 || index >= GetVertexCount())
        return false;
    // Coordinates are stored in pairs, so vertex 3 has u at 6 and v at 7.
    m_TexCoords[2 * static_cast<std::size_t>(index)] = u;
    m_TexCoords[2 * static_cast<std::size_t>(index) + 1] = v;
    return true;
}

bool CKMesh::GetVertexTexCoord(int index, float *u, float *v) const {
    if (index < 0 || index >= GetVertexCount())
        return false;
    if (u)
        *u = m_TexCoords[2 * static_cast<std::size_t>(index)];
    if (v)
        *v = m_TexCoords[2 * static_cast<std::size_t>(index) + 1];
    return true;
}

bool CKMesh::SetFaceCount(int count) {
    if (count < 0 || count > kMaxFaces)
        return false;
    m_Faces.resize(static_cast<std::size_t>(count));
    return true;
}

// Only the face number is checked. The vertex indices are stored as given, which allows faces to
// be set before the vertices exist.
bool CKMesh::SetFaceVertexIndex(int face, int a, int b, int c) {
    if (face < 0 || face >= GetFaceCount())
        return false;
    m_Faces[static_cast<std::size_t>(face)].v[0] = a;
    m_Faces[static_cast<std::size_t>(face)].v[1] = b;
    m_Faces[static_cast<std::size_t>(face)].v[2] = c;
    return true;
}

bool CKMesh::GetFaceVertexIndex(int face, int &a, int &b, int &c) const {
    if (face < 0 || face >= GetFaceCount())
        return false;
    const Face &f = m_Faces[static_cast<std::size_t>(face)];
    a = f.v[0];
    b = f.v[1];
    c = f.v[2];
    return true;
}

bool CKMesh::SetFaceMaterial(int face, CKMaterial *material) {
    if (face < 0 || face >= GetFaceCount())
        return false;
    m_Faces[static_cast<std::size_t>(face)].material = material ? material->GetID() : 0;
    return true;
}

CKMaterial *CKMesh::GetFaceMaterial(int face) const {
    if (face < 0 || face >= GetFaceCount())
        return nullptr;
    // The id is looked up on each call instead of keeping a pointer, which would dangle once the
    // material is destroyed.
    return CKCast<CKMaterial>(m_Context->GetObject(m_Faces[static_cast<std::size_t>(face)].material),
                              CKCID_MATERIAL);
}

void CKMesh::ApplyGlobalMaterial(CKMaterial *material) {
    for (Face &f : m_Faces)
        f.material = material ? material->GetID() : 0;
}

// True when all three corners name existing vertices. This must hold before positions or normals
// are indexed through the face, since those accesses have no bounds check of their own.
bool CKMesh::ValidFace(const Face &f) const {
    for (int i : f.v)
        if (i < 0 || i >= GetVertexCount())
            return false;
    return true;
}

// A face number out of range or a face with a missing vertex gives the zero vector, so callers can
// tell it from a real direction.
VxVector CKMesh::GetFaceNormal(int face) const {
    if (face < 0 || face >= GetFaceCount() || !ValidFace(m_Faces[static_cast<std::size_t>(face)]))
        return VxVector(0, 0, 0);
    const Face &f = m_Faces[static_cast<std::size_t>(face)];
    const VxVector &a = m_Positions[static_cast<std::size_t>(f.v[0])];
    const VxVector &b = m_Positions[static_cast<std::size_t>(f.v[1])];
    const VxVector &c = m_Positions[static_cast<std::size_t>(f.v[2])];
    // Left-handed coordinates: clockwise seen from the front gives a normal
    // toward the viewer.
    return Normalize(CrossProduct(b - a, c - a));
}

bool CKMesh::GetVertexNormal(int index, VxVector *normal) const {
    if (index < 0 || index >= GetVertexCount() || !normal)
        return false;
    *normal = m_Normals[static_cast<std::size_t>(index)];
    return true;
}

bool CKMesh::SetVertexNormal(int index, const VxVector &normal) {
    if (index < 0 || index >= GetVertexCount())
        return false;
    m_Normals[static_cast<std::size_t>(index)] = normal;
    return true;
}

// Rebuilds smooth normals in three passes: clear, add up the normals of the faces around each
// vertex, then scale to unit length. Normals set by hand are overwritten.
void CKMesh::BuildNormals() {
    std::fill(m_Normals.begin(), m_Normals.end(), VxVector(0.0f, 0.0f, 0.0f));
    for (const Face &f : m_Faces) {
        if (!ValidFace(f))
            continue;
        const VxVector &a = m_Positions[static_cast<std::size_t>(f.v[0])];
        const VxVector &b = m_Positions[static_cast<std::size_t>(f.v[1])];
        const VxVector &c = m_Positions[static_cast<std::size_t>(f.v[2])];
        // The cross product's length is twice the area: larger faces weigh more.
        const VxVector weighted = CrossProduct(b - a, c - a);
        // Each corner receives the whole face vector, so vertices shared between faces end up with
        // a blend of them.
        for (int i : f.v)
            m_Normals[static_cast<std::size_t>(i)] += weighted;
    }
    // A vertex in no valid face, or one whose face vectors cancel out, keeps a zero normal;
    // scaling it would divide by zero.
    for (VxVector &n : m_Normals)
        if (n.SquareMagnitude() > 0.0f)
            n = Normalize(n);
}

// For use after writing through the pointer from GetModifierVertices: the mesh does not notice
// such writes, and its normals stay as they were unless a rebuild is asked for.
void CKMesh::ModifierVertexMove(bool rebuildNormals, bool) {
    if (rebuildNormals)
        BuildNormals();
}

// Gives direct access to the mesh's own storage. A later SetVertexCount may move that storage, so
// the pointer must be fetched again afterwards. The stride is written even when there are no
// vertices and the result is null.
VxVector *CKMesh::GetModifierVertices(CKDWORD *stride) {
    if (stride)
        *stride = sizeof(VxVector);
    return m_Positions.empty() ? nullptr : m_Positions.data();
}

float *CKMesh::GetModifierUVs(CKDWORD *stride, int channel) {
    if (stride)
        *stride = 2 * sizeof(float);
    std::vector<float> *uvs = &m_TexCoords;
    // Channel -1 stands for the mesh's own coordinates; any other value must be an existing
    // channel index, or the result is null.
    if (channel != -1) {
        Channel *c = FindChannel(channel);
        if (!c)
            return nullptr;
        uvs = &c->uvs;
    }
    return uvs->empty() ? nullptr : uvs->data();
}

// Counts by asking for index 0, 1, 2 and so on until GetMaterial gives null, which works because
// its numbering has no gaps. Each step walks the faces again, so keep the result instead of
// calling this in a loop condition.
int CKMesh::GetMaterialCount() const {
    int count = 0;
    while (GetMaterial(count))
        ++count;
    return count;
}

// Numbers the distinct materials in the order the faces first use them, ignoring ids that no
// longer resolve. With faces using materials 7, 9, 7, index 0 is 7, index 1 is 9 and index 2 is
// null. Changing a face's material can therefore renumber the rest.
CKMaterial *CKMesh::GetMaterial(int index) const {
    if (index < 0)
        return nullptr;
    std::vector<CK_ID> seen;
    for (const Face &f : m_Faces) {
        CKMaterial *m = CKCast<CKMaterial>(m_Context->GetObject(f.material), CKCID_MATERIAL);
        if (!m || std::find(seen.begin(), seen.end(), f.material) != seen.end())
            continue;
        if (static_cast<int>(seen.size()) == index)
            return m;
        seen.push_back(f.material);
    }
    return nullptr;
}

// ---- Channels ----

CKMesh::Channel *CKMesh::FindChannel(int index) {
    // Null for a bad index, which the channel getters and setters below rely on as their only
    // range check.
    return index >= 0 && index < GetChannelCount() ? &m_Channels[static_cast<std::size_t>(index)] : nullptr;
}

const CKMesh::Channel *CKMesh::FindChannel(int index) const {
    return index >= 0 && index < GetChannelCount() ? &m_Channels[static_cast<std::size_t>(index)] : nullptr;
}

// Appends a channel and returns its index, or -1 without a material or when the mesh is full.
int CKMesh::AddChannel(CKMaterial *material, bool copySrcUv) {
    if (!material || GetChannelCount() >= kMaxChannels)
        return -1;
    Channel channel;
    channel.material = material->GetID();
    // Either way the array gets the length of the mesh's own coordinates, two floats a vertex, as
    // SetVertexCount maintains it.
    channel.uvs = copySrcUv ? m_TexCoords : std::vector<float>(m_TexCoords.size(), 0.0f);
    m_Channels.push_back(std::move(channel));
    const int index = GetChannelCount() - 1;
    // The new channel starts switched on for every face: index 2 sets bit 0x4. The channel limit
    // keeps the shift within the 32 bits of the mask.
    for (Face &f : m_Faces)
        f.channelMask |= CKDWORD{1} << index;
    return index;
}

// Channels after the removed one move down by one, so indexes a caller holds for them are out of
// date. The face masks are shifted to match.
void CKMesh::RemoveChannel(int index) {
    if (!FindChannel(index))
        return;
    m_Channels.erase(m_Channels.begin() + index);
    // Bits under the removed channel stay, its own bit goes, and those above move down one.
    // Removing channel 1 from mask 1101 (binary) keeps 1 below, moves 11 from above to 110, and
    // gives 111.
    const CKDWORD below = (CKDWORD{1} << index) - 1;
    for (Face &f : m_Faces) {
        // Widened to 64 bits because removing channel 31 shifts by 32, which is undefined for a
        // 32-bit value.
        const std::uint64_t above = std::uint64_t{f.channelMask} >> (index + 1);
        f.channelMask = (f.channelMask & below) | static_cast<CKDWORD>(above << index);
    }
}

void CKMesh::RemoveChannelByMaterial(CKMaterial *material) {
    // Runs from the last channel down, since a removal only renumbers channels that were already
    // visited.
    for (int i = GetChannelCount() - 1; i >= 0; --i)
        if (GetChannelMaterial(i) == material)
            RemoveChannel(i);
}

// Compares ids without looking the materials up and returns the first match; several channels may
// share a material.
int CKMesh::GetChannelByMaterial(CKMaterial *material) const {
    if (!material)
        return -1;
    for (int i = 0; i < GetChannelCount(); ++i)
        if (m_Channels[static_cast<std::size_t>(i)].material == material->GetID())
            return i;
    return -1;
}

CKMaterial *CKMesh::GetChannelMaterial(int index) const {
    const Channel *c = FindChannel(index);
    return c ? CKCast<CKMaterial>(m_Context->GetObject(c->material), CKCID_MATERIAL) : nullptr;
}

// Replaces only the material; the channel keeps its coordinates, flags and blend factors.
void CKMesh::SetChannelMaterial(int index, CKMaterial *material) {
    if (Channel *c = FindChannel(index))
        c->material = material ? material->GetID() : 0;
}

// A missing channel gives 0, the same as a channel with no flags set.
CKDWORD CKMesh::GetChannelFlags(int index) const {
    const Channel *c = FindChannel(index);
    return c ? c->flags : 0;
}

void CKMesh::SetChannelFlags(int index, CKDWORD flags) {
    if (Channel *c = FindChannel(index))
        c->flags = flags;
}

// Changes one bit and keeps the others. For a missing channel the read gives 0 and the write does
// nothing, so no check is needed here.
void CKMesh::ActivateChannel(int index, bool active) {
    const CKDWORD flags = GetChannelFlags(index);
    SetChannelFlags(index, active ? flags | VXCHANNEL_ACTIVE : flags & ~VXCHANNEL_ACTIVE);
}

// The stored flag has the opposite sense, so lighting a channel clears the bit.
void CKMesh::LitChannel(int index, bool lit) {
    const CKDWORD flags = GetChannelFlags(index);
    SetChannelFlags(index, lit ? flags & ~VXCHANNEL_NOTLIT : flags | VXCHANNEL_NOTLIT);
}

int CKMesh::GetChannelSourceBlend(int index) const {
    const Channel *c = FindChannel(index);
    return c ? c->srcBlend : 0;
}

void CKMesh::SetChannelSourceBlend(int index, int factor) {
    if (Channel *c = FindChannel(index))
        c->srcBlend = factor;
}

int CKMesh::GetChannelDestBlend(int index) const {
    const Channel *c = FindChannel(index);
    return c ? c->dstBlend : 0;
}

void CKMesh::SetChannelDestBlend(int index, int factor) {
    if (Channel *c = FindChannel(index))
        c->dstBlend = factor;
}

CKDWORD CKMesh::GetFaceChannelMask(int face) const {
    if (face < 0 || face >= GetFaceCount())
        return 0;
    return m_Faces[static_cast<std::size_t>(face)].channelMask;
}

// Removal is applied last, so a bit in both arguments ends up off: mask 0101 with add 0010 and
// remove 0110 gives 0001 (binary).
void CKMesh::ChangeFaceChannelMask(int face, CKDWORD add, CKDWORD remove) {
    if (face < 0 || face >= GetFaceCount())
        return;
    CKDWORD &mask = m_Faces[static_cast<std::size_t>(face)].channelMask;
    mask = (mask | add) & ~remove;
}

// The face must have passed ValidFace, as its corners are read unchecked. The resulting t counts
// in lengths of the direction, which need not be normalized, and is negative for hits behind the
// origin; callers choose which side they want.
std::optional<CKMesh::FaceHit> CKMesh::IntersectFace(const Face &f, const VxVector &origin,
                                                     const VxVector &direction) const {
    // Moller-Trumbore in double, both sides of the face, along the whole line.
    const double ox = origin.x, oy = origin.y, oz = origin.z;
    const double dx = direction.x, dy = direction.y, dz = direction.z;
    const VxVector &a = m_Positions[static_cast<std::size_t>(f.v[0])];
    const VxVector &b = m_Positions[static_cast<std::size_t>(f.v[1])];
    const VxVector &c = m_Positions[static_cast<std::size_t>(f.v[2])];
    const double e1x = double(b.x) - a.x, e1y = double(b.y) - a.y, e1z = double(b.z) - a.z;
    const double e2x = double(c.x) - a.x, e2y = double(c.y) - a.y, e2z = double(c.z) - a.z;
    const double px = dy * e2z - dz * e2y, py = dz * e2x - dx * e2z, pz = dx * e2y - dy * e2x;
    const double det = e1x * px + e1y * py + e1z * pz;
    // The determinant nears zero when the line runs parallel to the face or the face has no area.
    // There is no single crossing point then, and the division below would blow up.
    if (std::fabs(det) < 1e-12)
        return std::nullopt;
    const double inv = 1.0 / det;
    const double tx = ox - a.x, ty = oy - a.y, tz = oz - a.z;
    // bu is the weight of the second corner and bv that of the third; the first has the rest, 1 -
    // bu - bv. The point lies in the triangle when none of the three is negative.
    const double bu = (tx * px + ty * py + tz * pz) * inv;
    if (bu < 0.0 || bu > 1.0)
        return std::nullopt;
    const double qx = ty * e1z - tz * e1y, qy = tz * e1x - tx * e1z, qz = tx * e1y - ty * e1x;
    const double bv = (dx * qx + dy * qy + dz * qz) * inv;
    if (bv < 0.0 || bu + bv > 1.0)
        return std::nullopt;
    // For corners (0,0,0), (1,0,0), (0,1,0), origin (0.25,0.25,-1) and direction (0,0,2), the
    // determinant is -2, both weights are 0.25 and t is 0.5, which puts the hit at (0.25,0.25,0).
    return FaceHit{(e2x * qx + e2y * qy + e2z * qz) * inv, bu, bv};
}

// Returns how many faces the ray crosses and describes the nearest one. The ray has no far end, so
// t may exceed 1. Each output pointer may be null, and without a hit the outputs are left
// untouched.
int CKMesh::RayIntersect(const VxVector &origin, const VxVector &direction, float *nearestT, int *nearestFace,
                         float *u, float *v) const {
    int hits = 0;
    FaceHit best{};
    int bestFace = -1;
    for (std::size_t i = 0; i < m_Faces.size(); ++i) {
        if (!ValidFace(m_Faces[i]))
            continue;
        const std::optional<FaceHit> hit = IntersectFace(m_Faces[i], origin, direction);
        // The intersection test covers the whole line, so hits behind the origin are dropped here.
        if (!hit || hit->t < 0.0)
            continue;
        ++hits;
        // The strict comparison keeps the lower face number when two faces are hit at the same
        // distance, as on a shared edge.
        if (bestFace < 0 || hit->t < best.t) {
            best = *hit;
            bestFace = static_cast<int>(i);
        }
    }
    if (hits > 0) {
        if (nearestT)
            *nearestT = static_cast<float>(best.t);
        if (nearestFace)
            *nearestFace = bestFace;
        if (u)
            *u = static_cast<float>(best.u);
        if (v)
            *v = static_cast<float>(best.v);
    }
    return hits;
}

// Finds the nearest face on each side of the origin in one pass. Crossings at t = 3, 1.5, -0.5 and
// -2 give 1.5 ahead and -0.5 behind. A side without a crossing keeps its flag unset.
CKMesh::LineHits CKMesh::LineIntersect(const VxVector &origin, const VxVector &direction) const {
    LineHits hits;
    for (std::size_t i = 0; i < m_Faces.size(); ++i) {
        if (!ValidFace(m_Faces[i]))
            continue;
        const std::optional<FaceHit> hit = IntersectFace(m_Faces[i], origin, direction);
        if (!hit)
            continue;
        const float t = static_cast<float>(hit->t);
        // A hit exactly at the origin counts as ahead. Behind the origin the nearest hit is the
        // one with the largest t, hence the reversed comparison below.
        if (t >= 0.0f && (!hits.ahead || t < hits.aheadT)) {
            hits.ahead = true;
            hits.aheadT = t;
            hits.aheadFace = static_cast<int>(i);
        } else if (t < 0.0f && (!hits.behind || t > hits.behindT)) {
            hits.behind = true;
            hits.behindT = t;
            hits.behindFace = static_cast<int>(i);
        }
    }
    return hits;
}

// Covers all vertices, also those no face uses. Without vertices the result is a default box.
VxBbox CKMesh::GetLocalBox() const {
    VxBbox box;
    for (const VxVector &p : m_Positions)
        box.Merge(p);
    return box;
}

VxBbox CK3dEntity::GetBoundingBox(bool local) const {
    const CKMesh *mesh = GetCurrentMesh();
    if (!mesh)
        return {};
    const VxBbox box = mesh->GetLocalBox();
    // The world box is made from the local box and the matrix alone; the vertices are not visited
    // again.
    return local ? box : box.Transformed(GetWorldMatrix());
}

// Merges world boxes, since each child has its own local frame and local boxes could not be
// combined directly.
VxBbox CK3dEntity::GetHierarchicalBox() const {
    VxBbox box = GetBoundingBox(false);
    // The parent chain refuses cycles, so the walk ends.
    for (int i = 0; i < GetChildrenCount(); ++i)
        if (const CK3dEntity *child = GetChild(i))
            box.Merge(child->GetHierarchicalBox());
    return box;
}

// Plain average of the current mesh's vertices, not weighted by face area, so densely modelled
// parts pull the centre toward them. Without a mesh or vertices it falls back to the entity's
// position.
void CK3dEntity::GetBaryCenter(VxVector *center) const {
    if (!center)
        return;
    const CKMesh *mesh = GetCurrentMesh();
    const int count = mesh ? mesh->GetVertexCount() : 0;
    if (count == 0) {
        GetPosition(center);
        return;
    }
    VxVector sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < count; ++i) {
        VxVector p;
        mesh->GetVertexPosition(i, &p);
        sum = sum + p;
    }
    // Averaging happens in the mesh's frame, so the entity's transform is applied once, to the
    // result. The count cannot be zero here because of the early return above.
    const VxVector local = sum * (1.0f / static_cast<float>(count));
    Transform(center, &local);
}

// ---- Compositions: "vertices" [x, y, z, ...], "normals" (the same; built
// from the faces when absent), "uvs" [u, v, ...], "faces" [a, b, c, ...],
// "material" (one for every face) or "materials" (one a face), "lit", and the
// channels.

bool CKMesh::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    // Reads everything that stands in the entry itself. Material references are only checked in
    // CheckData and looked up in ResolveData.
    if (!CKBeObject::LoadData(entry, reader))
        return false;
    if (auto visible = entry.find("visible"); visible != entry.end()) {
        if (!visible->is_boolean())
            return reader.Fail("\"visible\" is not a boolean");
        m_Hidden = !visible->get<bool>();
    }
    // Reads a flat list into out. An absent key succeeds and leaves out empty. The length must be
    // a multiple of group and hold at most limit groups: 7 numbers in groups of 3 are refused.
    auto numbers = [&](const char *key, std::size_t group, std::size_t limit, bool integers,
                       std::vector<double> &out) {
        auto it = entry.find(key);
        if (it == entry.end())
            return true;
        if (!it->is_array() || it->size() % group != 0 || it->size() / group > limit)
            return reader.Fail(std::string("\"") + key + "\" has a bad length");
        for (const auto &n : *it) {
            // A coordinate beyond a float's range would be kept as infinite,
            // which no composition can write back.
            float coordinate = 0.0f;
            // Indices must be written as integers, so 2.0 is refused as well as 2.5.
            if (integers ? !n.is_number_integer() : !CKCompositionReader::AsFiniteFloat(n, coordinate))
                return reader.Fail(std::string("\"") + key + "\" must hold numbers");
            out.push_back(integers ? n.get<double>() : coordinate);
        }
        return true;
    };
    // The lists are gathered and checked against each other before the mesh's geometry is touched,
    // so a bad list up to that point leaves the geometry as it was.
    std::vector<double> vertices, normals, uvs, faces;
    if (!numbers("vertices", 3, kMaxVertices, false, vertices) ||
        !numbers("normals", 3, kMaxVertices, false, normals) ||
        !numbers("uvs", 2, kMaxVertices, false, uvs) || !numbers("faces", 3, kMaxFaces, true, faces))
        return false;
    const std::size_t count = vertices.size() / 3;
    if (!uvs.empty() && uvs.size() / 2 != count)
        return reader.Fail("\"uvs\" must match the vertices");
    if (!normals.empty() && normals.size() / 3 != count)
        return reader.Fail("\"normals\" must match the vertices");
    // The range is tested while the index is still a double, because casting a huge value to int
    // first would be undefined.
    for (double i : faces)
        if (i < 0 || i >= static_cast<double>(count))
            return reader.Fail("a face names a vertex the mesh does not have");
    // Must come before the loops below, which write by index into the arrays sized here. The count
    // was already held to the limit when the list was read.
    SetVertexCount(static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i)
        m_Positions[i] =
            VxVector(float(vertices[3 * i]), float(vertices[3 * i + 1]), float(vertices[3 * i + 2]));
    for (std::size_t i = 0; i < uvs.size(); ++i)
        m_TexCoords[i] = static_cast<float>(uvs[i]);
    SetFaceCount(static_cast<int>(faces.size() / 3));
    for (std::size_t i = 0; i < m_Faces.size(); ++i)
        for (int k = 0; k < 3; ++k)
            m_Faces[i].v[k] = static_cast<int>(faces[3 * i + static_cast<std::size_t>(k)]);
    // The face count has to be set by now for this comparison. Only the shape is checked; the
    // references are handled later.
    if (auto it = entry.find("materials");
        it != entry.end() && (!it->is_array() || it->size() != m_Faces.size()))
        return reader.Fail("\"materials\" must hold one material a face");
    // Needs the positions and faces stored above. When normals were given, the loop below copies
    // them instead; when not, it runs zero times.
    if (normals.empty())
        BuildNormals();
    for (std::size_t i = 0; i < normals.size() / 3; ++i)
        m_Normals[i] = VxVector(float(normals[3 * i]), float(normals[3 * i + 1]), float(normals[3 * i + 2]));
    // Channels come last because their coordinates and masks are measured against the mesh's
    // coordinates and faces.
    return reader.ReadBool(entry, "lit", m_Lit) && LoadChannels(entry, reader);
}

// "channels": [{"material", "uvs" (absent: the mesh's), "flags", "srcBlend",
// "dstBlend"}, ...]; "channelMasks": one mask a face.
bool CKMesh::LoadChannels(const nlohmann::json &entry, CKCompositionReader &reader) {
    // Starting from an empty list makes a channel's index equal its place in the composition,
    // which ResolveData depends on.
    m_Channels.clear();
    if (auto it = entry.find("channels"); it != entry.end()) {
        if (!it->is_array() || it->size() > kMaxChannels)
            return reader.Fail("\"channels\" must be a list of at most 32 channels");
        for (const auto &c : *it) {
            if (!c.is_object())
                return reader.Fail("a channel must be an object");
            Channel channel;
            // The mesh's coordinates are the default, and they also give the array its length for
            // the writes by index below.
            channel.uvs = m_TexCoords;
            // ReadInt works on an int, so the flags pass through one, starting from the channel's
            // default.
            int flags = static_cast<int>(channel.flags);
            if (!reader.ReadInt(c, "flags", flags) || !reader.ReadInt(c, "srcBlend", channel.srcBlend) ||
                !reader.ReadInt(c, "dstBlend", channel.dstBlend))
                return false;
            channel.flags = static_cast<CKDWORD>(flags);
            if (auto uv = c.find("uvs"); uv != c.end()) {
                if (!uv->is_array() || uv->size() != m_TexCoords.size())
                    return reader.Fail("a channel's \"uvs\" must match the vertices");
                for (std::size_t i = 0; i < uv->size(); ++i) {
                    if (!CKCompositionReader::AsFiniteFloat((*uv)[i], channel.uvs[i]))
                        return reader.Fail("a channel's \"uvs\" must hold numbers");
                }
            }
            m_Channels.push_back(std::move(channel));
        }
    }
    // Without masks the faces keep the ones they have; loading a channel does not set its bit the
    // way AddChannel does.
    if (auto it = entry.find("channelMasks"); it != entry.end()) {
        if (!it->is_array() || it->size() != m_Faces.size())
            return reader.Fail("\"channelMasks\" must hold one mask a face");
        for (std::size_t i = 0; i < m_Faces.size(); ++i) {
            const auto &m = (*it)[i];
            // A negative number is not unsigned and fails here; the size is compared in 64 bits,
            // before the value is narrowed.
            if (!m.is_number_unsigned() || m.get<std::uint64_t>() > 0xFFFFFFFFu)
                return reader.Fail("a channel mask must be a 32-bit number");
            m_Faces[i].channelMask = m.get<CKDWORD>();
        }
    }
    return true;
}

// Checks the references without attaching anything. It counts on LoadData having accepted the
// entry, so each channel is known to be an object.
bool CKMesh::CheckData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CKBeObject::CheckData(entry, reader))
        return false;
    if (auto it = entry.find("material");
        it != entry.end() && !reader.CheckRef(*it, CKCID_MATERIAL, "material"))
        return false;
    if (auto it = entry.find("materials"); it != entry.end())
        for (const auto &m : *it)
            if (!reader.CheckRef(m, CKCID_MATERIAL, "material"))
                return false;
    if (auto it = entry.find("channels"); it != entry.end())
        for (const auto &c : *it)
            if (auto m = c.find("material"); m != c.end() && !reader.CheckRef(*m, CKCID_MATERIAL, "material"))
                return false;
    return true;
}

void CKMesh::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKBeObject::ResolveData(entry, reader);
    // The single material is applied first, so a list of materials, when present as well, has the
    // last word for each face.
    if (auto it = entry.find("material"); it != entry.end())
        ApplyGlobalMaterial(CKCast<CKMaterial>(reader.Resolve(*it), CKCID_MATERIAL));
    if (auto it = entry.find("materials"); it != entry.end()) {
        int face = 0;
        // List position is face number; LoadData made sure there are as many materials as faces.
        for (const auto &m : *it)
            SetFaceMaterial(face++, CKCast<CKMaterial>(reader.Resolve(m), CKCID_MATERIAL));
    }
    if (auto it = entry.find("channels"); it != entry.end()) {
        int index = 0;
        for (const auto &c : *it) {
            if (auto m = c.find("material"); m != c.end())
                SetChannelMaterial(index, CKCast<CKMaterial>(reader.Resolve(*m), CKCID_MATERIAL));
            // Also advances past a channel without a material, or the later materials would land
            // on the wrong channels.
            ++index;
        }
    }
}

// Writes the entry in the form LoadData reads. Visibility and lighting are written only when
// switched off.
void CKMesh::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CKBeObject::SaveData(entry, writer);
    if (m_Hidden)
        entry["visible"] = false;
    nlohmann::json vertices = nlohmann::json::array(), uvs = nlohmann::json::array(),
                   faces = nlohmann::json::array(), materials = nlohmann::json::array();
    for (const VxVector &p : m_Positions) {
        vertices.push_back(p.x);
        vertices.push_back(p.y);
        vertices.push_back(p.z);
    }
    // Coordinates that are all zero are left out to keep the entry small; a single other value
    // brings the whole list in.
    bool anyUv = false;
    for (float t : m_TexCoords) {
        uvs.push_back(t);
        anyUv = anyUv || t != 0.0f;
    }
    for (int i = 0; i < GetFaceCount(); ++i) {
        const Face &f = m_Faces[static_cast<std::size_t>(i)];
        for (int k : f.v)
            faces.push_back(k);
        // Goes through the lookup, so a destroyed material is passed on as null and not as a stale
        // id.
        materials.push_back(writer.Ref(GetFaceMaterial(i)));
    }
    entry["vertices"] = vertices;
    nlohmann::json normals = nlohmann::json::array();
    for (const VxVector &n : m_Normals) {
        normals.push_back(n.x);
        normals.push_back(n.y);
        normals.push_back(n.z);
    }
    // Written even if BuildNormals made them, since LoadData rebuilds normals when the list is
    // empty and hand-set ones would be lost.
    entry["normals"] = normals;
    if (anyUv)
        entry["uvs"] = uvs;
    entry["faces"] = faces;
    if (!m_Faces.empty())
        entry["materials"] = materials;
    if (!m_Lit)
        entry["lit"] = false;
    SaveChannels(entry, writer);
}

void CKMesh::SaveChannels(nlohmann::json &entry, CKCompositionWriter &writer) const {
    // Without channels the face masks are not written either.
    if (m_Channels.empty())
        return;
    nlohmann::json channels = nlohmann::json::array(), masks = nlohmann::json::array();
    for (int i = 0; i < GetChannelCount(); ++i) {
        const Channel &c = m_Channels[static_cast<std::size_t>(i)];
        channels.push_back({{"material", writer.Ref(GetChannelMaterial(i))},
                            {"uvs", c.uvs},
                            {"flags", c.flags},
                            {"srcBlend", c.srcBlend},
                            {"dstBlend", c.dstBlend}});
    }
    // One mask a face, in face order, as LoadChannels requires.
    for (const Face &f : m_Faces)
        masks.push_back(f.channelMask);
    entry["channels"] = channels;
    entry["channelMasks"] = masks;
}

// ---- The meshes of 3D entities ------------------------------------------------------

int CK3dEntity::GetMeshCount() const {
    // Counts the kept ids without looking them up, so GetMesh can give null even for an index in
    // range.
    return static_cast<int>(m_Meshes.size());
}

CKMesh *CK3dEntity::GetMesh(int index) const {
    if (index < 0 || index >= GetMeshCount())
        return nullptr;
    return CKCast<CKMesh>(m_Context->GetObject(m_Meshes[static_cast<std::size_t>(index)]), CKCID_MESH);
}

// A mesh can be in the list once. The first one added becomes current, so an entity given a single
// mesh needs no further call.
CKERROR CK3dEntity::AddMesh(CKMesh *mesh) {
    if (!mesh)
        return CKERR_INVALIDPARAMETER;
    if (std::find(m_Meshes.begin(), m_Meshes.end(), mesh->GetID()) != m_Meshes.end())
        return CKERR_ALREADYPRESENT;
    m_Meshes.push_back(mesh->GetID());
    if (!m_CurrentMesh)
        m_CurrentMesh = mesh->GetID();
    return CK_OK;
}

CKERROR CK3dEntity::RemoveMesh(CKMesh *mesh) {
    if (!mesh)
        return CKERR_INVALIDPARAMETER;
    const auto it = std::find(m_Meshes.begin(), m_Meshes.end(), mesh->GetID());
    if (it == m_Meshes.end())
        return CKERR_NOTFOUND;
    m_Meshes.erase(it);
    // If the current mesh was removed, the first one left takes over: with [5, 8] and 5 current,
    // removing 5 makes 8 current. The erase has to come first so that front() is not the removed
    // mesh.
    if (m_CurrentMesh == mesh->GetID())
        m_CurrentMesh = m_Meshes.empty() ? 0 : m_Meshes.front();
    return CK_OK;
}

CKMesh *CK3dEntity::GetCurrentMesh() const {
    return CKCast<CKMesh>(m_Context->GetObject(m_CurrentMesh), CKCID_MESH);
}

// Returns the mesh that was current before, also when nothing changes because the mesh is not in
// the list and may not be added. Null leaves the entity with no current mesh but keeps its list.
CKMesh *CK3dEntity::SetCurrentMesh(CKMesh *mesh, bool addIfNotHere) {
    CKMesh *old = GetCurrentMesh();
    if (!mesh) {
        m_CurrentMesh = 0;
        return old;
    }
    const bool here = std::find(m_Meshes.begin(), m_Meshes.end(), mesh->GetID()) != m_Meshes.end();
    if (!here && !addIfNotHere)
        return old;
    if (!here)
        m_Meshes.push_back(mesh->GetID());
    m_CurrentMesh = mesh->GetID();
    return old;
}

// Start and end are in the frame of ref, or in world space without one. End only sets the
// direction: with start at z = 0, end at z = 1 and a face at z = 3, the hit has t = 3 and counts.
// Only the current mesh is tested.
int CK3dEntity::RayIntersection(const VxVector *start, const VxVector *end, VxIntersectionDesc *desc,
                                const CK3dEntity *ref, CKDWORD) const {
    const CKMesh *mesh = GetCurrentMesh();
    if (!mesh || !start || !end)
        return 0;
    // The ray into this entity's frame.
    VxVector worldStart = *start, worldEnd = *end;
    if (ref) {
        Vx3DMultiplyMatrixVector(&worldStart, ref->GetWorldMatrix(), start);
        Vx3DMultiplyMatrixVector(&worldEnd, ref->GetWorldMatrix(), end);
    }
    VxVector localStart, localEnd;
    // Moving two points into the mesh's frame is cheaper than moving every vertex into the world.
    Vx3DMultiplyMatrixVector(&localStart, GetInverseWorldMatrix(), &worldStart);
    Vx3DMultiplyMatrixVector(&localEnd, GetInverseWorldMatrix(), &worldEnd);
    const VxVector direction = localEnd - localStart;
    // Coinciding points give no direction to test along.
    if (direction.SquareMagnitude() == 0.0f)
        return 0;
    float t = 0.0f, u = 0.0f, v = 0.0f;
    int face = -1;
    const int hits = mesh->RayIntersect(localStart, direction, &t, &face, &u, &v);
    if (hits > 0 && desc) {
        // Uses the unnormalized direction, because t was measured in its length.
        const VxVector local = localStart + direction * t;
        // The distance is measured in the frame the ray was given in.
        VxVector world, inRef;
        Vx3DMultiplyMatrixVector(&world, GetWorldMatrix(), &local);
        inRef = world;
        if (ref)
            Vx3DMultiplyMatrixVector(&inRef, ref->GetInverseWorldMatrix(), &world);
        // Point and normal stay in this entity's own frame, unlike the distance.
        desc->intersectionPoint = local;
        desc->intersectionNormal = mesh->GetFaceNormal(face);
        // These are the weights of the face's second and third corners. Weighting the corners'
        // texture coordinates by 1 - u - v, u and v gives the coordinate at the hit.
        desc->texU = u;
        desc->texV = v;
        // Measured after going back through the matrices, as a scaled entity would otherwise
        // report a length in its own units.
        desc->distance = (inRef - *start).Magnitude();
        desc->faceIndex = face;
        // The description holds a non-const pointer while this method is const.
        desc->object = const_cast<CK3dEntity *>(this);
    }
    return hits;
}

// Only checks the references; ResolveMeshLinks attaches the meshes.
bool CK3dEntity::LoadMeshLinks(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (auto it = entry.find("meshes"); it != entry.end()) {
        if (!it->is_array() || it->size() > 256)
            return reader.Fail("\"meshes\" must be a list of meshes");
        for (const auto &m : *it)
            if (!reader.CheckRef(m, CKCID_MESH, "mesh"))
                return false;
    }
    if (auto it = entry.find("mesh"); it != entry.end() && !reader.CheckRef(*it, CKCID_MESH, "mesh"))
        return false;
    return true;
}

void CK3dEntity::ResolveMeshLinks(const nlohmann::json &entry, CKCompositionReader &reader) {
    // The list goes first, and its first mesh becomes current if there was none. The "mesh" entry
    // then picks the current one and adds it if the list lacks it. AddMesh turns away null and
    // repeated meshes, so those entries are skipped.
    if (auto it = entry.find("meshes"); it != entry.end())
        for (const auto &m : *it)
            AddMesh(CKCast<CKMesh>(reader.Resolve(m), CKCID_MESH));
    if (auto it = entry.find("mesh"); it != entry.end())
        SetCurrentMesh(CKCast<CKMesh>(reader.Resolve(*it), CKCID_MESH), true);
}

void CK3dEntity::SaveMeshLinks(nlohmann::json &entry, CKCompositionWriter &writer) const {
    if (m_Meshes.empty())
        return;
    nlohmann::json list = nlohmann::json::array();
    // Ids that no longer resolve are left out, so the saved list can be shorter than the mesh
    // count.
    for (int i = 0; i < GetMeshCount(); ++i)
        if (const CKMesh *m = GetMesh(i))
            list.push_back(writer.Ref(m));
    entry["meshes"] = list;
    if (const CKMesh *current = GetCurrentMesh())
        entry["mesh"] = writer.Ref(current);
}
