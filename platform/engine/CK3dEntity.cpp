/*
 * Places entities in a parent and child tree and turns every change of position, orientation or
 * scale into a change of one local matrix. The setters edit a copy of the world matrix and hand it
 * to SetWorldMatrix, which converts it to the parent's frame and passes it to SetLocalMatrix.
 * World and inverse matrices are caches, rebuilt on request after Invalidate has marked them stale
 * down the subtree. Links between entities are IDs, looked up at each use. Loading runs in the
 * order LoadData, CheckData, ResolveData, and parents are linked only in the last step. Cameras
 * and lights build on this.
 */
#include "engine/CK3dEntity.h"

#include "engine/CKClass.h"
#include "engine/CKComposition.h"
#include "engine/CKContext.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Rows 0, 1 and 2 of a matrix hold the right, up and direction axes, and row 3 the position. All
// code below relies on this layout.
VxVector Row(const VxMatrix &m, int r) {
    return {m.m[r][0], m.m[r][1], m.m[r][2]};
}

void SetRow(VxMatrix &m, int r, const VxVector &v) {
    m.m[r][0] = v.x;
    m.m[r][1] = v.y;
    m.m[r][2] = v.z;
}

// The rotation part of a matrix with its scale taken out, no translation.
VxMatrix RotationOf(const VxMatrix &m) {
    VxMatrix r;
    for (int i = 0; i < 3; ++i)
        SetRow(r, i, Normalize(Row(m, i)));
    return r;
}

} // namespace

// ---- Hierarchy ----------------------------------------------------------------

CK3dEntity *CK3dEntity::GetParent() const {
    return CKCast<CK3dEntity>(m_Context->GetObject(m_Parent), CKCID_3DENTITY);
}

// A refused parent, either the entity itself or one of its descendants, leaves every link as it
// was. Giving the current parent again succeeds and moves the entity to the end of the child list.
bool CK3dEntity::SetParent(CK3dEntity *parent, bool keepWorldPos) {
    if (parent == this)
        return false;
    for (CK3dEntity *p = parent; p; p = p->GetParent())
        if (p == this)
            return false; // would make a cycle
    // Taken as a copy and before relinking, because the cached matrix is rebuilt from the new
    // parent afterwards.
    const VxMatrix world = GetWorldMatrix();
    if (CK3dEntity *old = GetParent())
        std::erase(old->m_Children, GetID());
    m_Parent = parent ? parent->GetID() : 0;
    if (parent)
        parent->m_Children.push_back(GetID());
    // The local matrix now counts from another parent, so the cached world matrices of the whole
    // subtree are stale. With keepWorldPos the saved world matrix is then turned into a local one
    // for the new parent.
    Invalidate();
    if (keepWorldPos)
        SetWorldMatrix(world);
    return true;
}

int CK3dEntity::GetChildrenCount() const {
    return int(m_Children.size());
}

// Null can also come back for an index below GetChildrenCount, when the stored ID no longer leads
// to a 3D entity.
CK3dEntity *CK3dEntity::GetChild(int index) const {
    if (index < 0 || std::size_t(index) >= m_Children.size())
        return nullptr;
    return CKCast<CK3dEntity>(m_Context->GetObject(m_Children[std::size_t(index)]), CKCID_3DENTITY);
}

// A child's world matrix includes its parent's, so the marking must reach every descendant.
// Nothing is recomputed here, which keeps repeated changes cheap.
void CK3dEntity::Invalidate() const {
    m_WorldValid = m_InverseValid = false;
    for (CK_ID id : m_Children)
        if (auto *c = CKCast<CK3dEntity>(m_Context->GetObject(id), CKCID_3DENTITY))
            c->Invalidate();
}

// An ID that finds no entity still gets a filler matrix, so that index i here matches index i of
// m_Children in RestoreChildWorlds. That method skips the same entry.
std::vector<VxMatrix> CK3dEntity::ChildWorlds() const {
    std::vector<VxMatrix> worlds;
    for (CK_ID id : m_Children)
        if (auto *c = CKCast<CK3dEntity>(m_Context->GetObject(id), CKCID_3DENTITY))
            worlds.push_back(c->GetWorldMatrix());
        else
            worlds.emplace_back();
    return worlds;
}

void CK3dEntity::RestoreChildWorlds(const std::vector<VxMatrix> &worlds) {
    for (std::size_t i = 0; i < m_Children.size() && i < worlds.size(); ++i)
        if (auto *c = CKCast<CK3dEntity>(m_Context->GetObject(m_Children[i]), CKCID_3DENTITY))
            c->SetWorldMatrix(worlds[i]);
}

// ---- Matrices --------------------------------------------------------------------

const VxMatrix &CK3dEntity::GetWorldMatrix() const {
    // The local matrix comes first in the product and the parent's world matrix second. With no
    // rotation or scale, a local position of (1,0,0) under a parent at (10,0,0) gives (11,0,0).
    // The parent's own cache is refreshed by the same call, up to the root.
    if (!m_WorldValid) {
        if (CK3dEntity *p = GetParent())
            Vx3DMultiplyMatrix(m_World, m_Local, p->GetWorldMatrix());
        else
            m_World = m_Local;
        m_WorldValid = true;
    }
    return m_World;
}

const VxMatrix &CK3dEntity::GetInverseWorldMatrix() const {
    // Rebuilding the world matrix leaves m_InverseValid false, so the inverse is computed only
    // when somebody asks for it after a change.
    if (!m_InverseValid || !m_WorldValid) {
        Vx3DInverseMatrix(m_InverseWorld, GetWorldMatrix());
        m_InverseValid = true;
    }
    return m_InverseWorld;
}

void CK3dEntity::SetLocalMatrix(const VxMatrix &mat, bool keepChildren) {
    std::vector<VxMatrix> children;
    // The children's world matrices must be read before m_Local changes. Afterwards they would
    // already include the move that is to be hidden from them.
    if (keepChildren)
        children = ChildWorlds();
    m_Local = mat;
    Invalidate();
    if (keepChildren)
        RestoreChildWorlds(children);
}

void CK3dEntity::SetWorldMatrix(const VxMatrix &mat, bool keepChildren) {
    VxMatrix local = mat;
    // Multiplying by the parent's inverse undoes the product in GetWorldMatrix. A wanted world
    // position of (11,0,0) under an unrotated, unscaled parent at (10,0,0) becomes the local
    // position (1,0,0).
    if (CK3dEntity *p = GetParent())
        Vx3DMultiplyMatrix(local, mat, p->GetInverseWorldMatrix());
    SetLocalMatrix(local, keepChildren);
}

// ---- Position, orientation, scale -----------------------------------------------

void CK3dEntity::GetPosition(VxVector *pos, const CK3dEntity *ref) const {
    if (!pos)
        return;
    VxVector p = Row(GetWorldMatrix(), 3);
    if (ref)
        Vx3DMultiplyMatrixVector(&p, ref->GetInverseWorldMatrix(), &p);
    *pos = p;
}

void CK3dEntity::SetPosition(const VxVector *pos, const CK3dEntity *ref, bool keepChildren) {
    if (!pos)
        return;
    VxVector p = *pos;
    if (ref)
        Vx3DMultiplyMatrixVector(&p, ref->GetWorldMatrix(), &p);
    // Edits a copy, since the cache may be changed only through SetWorldMatrix. Replacing row 3
    // alone keeps the rotation and scale.
    VxMatrix w = GetWorldMatrix();
    SetRow(w, 3, p);
    SetWorldMatrix(w, keepChildren);
}

void CK3dEntity::Translate(const VxVector *vector, const CK3dEntity *ref, bool keepChildren) {
    if (!vector)
        return;
    VxVector d = *vector;
    // A displacement is rotated rather than transformed as a point, so the position of ref does
    // not get added to it.
    if (ref)
        Vx3DRotateVector(&d, ref->GetWorldMatrix(), &d);
    VxMatrix w = GetWorldMatrix();
    SetRow(w, 3, Row(w, 3) + d);
    SetWorldMatrix(w, keepChildren);
}

void CK3dEntity::GetOrientation(VxVector *dir, VxVector *up, VxVector *right, const CK3dEntity *ref) const {
    VxMatrix m = GetWorldMatrix();
    if (ref)
        Vx3DMultiplyMatrix(m, m, ref->GetInverseWorldMatrix());
    if (dir)
        *dir = Normalize(Row(m, 2));
    if (up)
        *up = Normalize(Row(m, 1));
    if (right)
        *right = Normalize(Row(m, 0));
}

// Builds three axes from dir and a rough up, which must not be parallel to dir because their cross
// product would then be zero. A given right is only normalized, so it should already be
// perpendicular to dir.
void CK3dEntity::SetOrientation(const VxVector *dir, const VxVector *up, const VxVector *right,
                                const CK3dEntity *ref, bool keepChildren) {
    if (!dir)
        return;
    VxVector d = *dir;
    VxVector u = up ? *up : VxVector::axisY();
    if (ref) {
        Vx3DRotateVector(&d, ref->GetWorldMatrix(), &d);
        Vx3DRotateVector(&u, ref->GetWorldMatrix(), &u);
    }
    d.Normalize();
    VxVector r;
    if (right) {
        r = *right;
        if (ref)
            Vx3DRotateVector(&r, ref->GetWorldMatrix(), &r);
    } else {
        r = CrossProduct(u, d);
    }
    r.Normalize();
    // Up is recomputed so that it is perpendicular to the other two axes. For dir (0,0,1) and up
    // (0,1,1), right is (1,0,0) and up becomes (0,1,0).
    u = Normalize(CrossProduct(d, r));
    // The new axes have length one, so the old world scale is read before the rows are overwritten
    // and then multiplied back in.
    VxVector scale;
    GetScale(&scale, false);
    VxMatrix w = GetWorldMatrix();
    SetRow(w, 0, r * scale.x);
    SetRow(w, 1, u * scale.y);
    SetRow(w, 2, d * scale.z);
    SetWorldMatrix(w, keepChildren);
}

void CK3dEntity::GetQuaternion(VxQuaternion *quat, const CK3dEntity *ref) const {
    if (!quat)
        return;
    VxMatrix m = GetWorldMatrix();
    if (ref)
        Vx3DMultiplyMatrix(m, m, ref->GetInverseWorldMatrix());
    quat->FromMatrix(m, false);
}

void CK3dEntity::SetQuaternion(const VxQuaternion *quat, const CK3dEntity *ref, bool keepChildren,
                               bool keepScale) {
    if (!quat)
        return;
    VxQuaternion q = *quat;
    q.Normalize();
    VxMatrix rot;
    q.ToMatrix(rot);
    // The scale of ref is taken out first, otherwise it would end up in this entity's axes.
    if (ref)
        Vx3DMultiplyMatrix(rot, rot, RotationOf(ref->GetWorldMatrix()));
    // Without keepScale the factors stay at one, so the call also resets the world scale.
    VxVector scale(1.0f);
    if (keepScale)
        GetScale(&scale, false);
    VxMatrix w = GetWorldMatrix();
    SetRow(w, 0, Row(rot, 0) * scale.x);
    SetRow(w, 1, Row(rot, 1) * scale.y);
    SetRow(w, 2, Row(rot, 2) * scale.z);
    SetWorldMatrix(w, keepChildren);
}

void CK3dEntity::Rotate(const VxVector *axis, float angle, const CK3dEntity *ref, bool keepChildren) {
    if (!axis)
        return;
    VxVector a = *axis;
    if (ref)
        Vx3DRotateVector(&a, ref->GetWorldMatrix(), &a);
    VxMatrix r;
    Vx3DMatrixFromRotation(r, a, angle);
    VxMatrix w = GetWorldMatrix();
    const VxVector pos = Row(w, 3);
    // The position is taken out during the product so that the entity turns about its own origin.
    // Left in, a half turn about the Y axis would carry an entity from (5,0,0) to (-5,0,0).
    SetRow(w, 3, VxVector(0.0f));
    Vx3DMultiplyMatrix(w, w, r);
    SetRow(w, 3, pos);
    SetWorldMatrix(w, keepChildren);
}

// The scale is the length of each axis row, so it is never negative and a mirrored axis reads as a
// positive one.
void CK3dEntity::GetScale(VxVector *scale, bool local) const {
    if (!scale)
        return;
    const VxMatrix &m = local ? m_Local : GetWorldMatrix();
    *scale = VxVector(Row(m, 0).Magnitude(), Row(m, 1).Magnitude(), Row(m, 2).Magnitude());
}

void CK3dEntity::SetScale(const VxVector *scale, bool keepChildren, bool local) {
    if (!scale)
        return;
    VxMatrix m = local ? m_Local : GetWorldMatrix();
    // The axes are normalized first, which makes the scale absolute: an axis of length 2 set to 3
    // ends with length 3, not 6.
    for (int i = 0; i < 3; ++i)
        SetRow(m, i, Normalize(Row(m, i)) * (*scale)[i]);
    if (local)
        SetLocalMatrix(m, keepChildren);
    else
        SetWorldMatrix(m, keepChildren);
}

// The scale is removed before the angles are taken, because the conversion expects a pure
// rotation.
void CK3dEntity::GetEulerAngles(VxVector *angles) const {
    if (angles)
        Vx3DMatrixToEulerAngles(RotationOf(GetWorldMatrix()), &angles->x, &angles->y, &angles->z);
}

// ---- Point and vector transforms -------------------------------------------------

namespace {

// The matrix taking this entity's frame to ref's (null: the world).
VxMatrix ToFrame(const CK3dEntity *entity, const CK3dEntity *ref) {
    VxMatrix m = entity->GetWorldMatrix();
    if (ref)
        Vx3DMultiplyMatrix(m, m, ref->GetInverseWorldMatrix());
    return m;
}

} // namespace

void CK3dEntity::Transform(VxVector *dest, const VxVector *src, const CK3dEntity *ref) const {
    if (dest && src)
        Vx3DMultiplyMatrixVector(dest, ToFrame(this, ref), src);
}

// Inverts the whole step from this entity to ref, so src is read in ref's frame, or the world's
// when ref is null, and dest comes out in this entity's frame.
void CK3dEntity::InverseTransform(VxVector *dest, const VxVector *src, const CK3dEntity *ref) const {
    if (!dest || !src)
        return;
    VxMatrix inverse;
    Vx3DInverseMatrix(inverse, ToFrame(this, ref));
    Vx3DMultiplyMatrixVector(dest, inverse, src);
}

void CK3dEntity::TransformVector(VxVector *dest, const VxVector *src, const CK3dEntity *ref) const {
    if (dest && src)
        Vx3DRotateVector(dest, ToFrame(this, ref), src);
}

void CK3dEntity::InverseTransformVector(VxVector *dest, const VxVector *src, const CK3dEntity *ref) const {
    if (!dest || !src)
        return;
    VxMatrix inverse;
    Vx3DInverseMatrix(inverse, ToFrame(this, ref));
    Vx3DRotateVector(dest, inverse, src);
}

void CK3dEntity::Show(CK_OBJECT_SHOWOPTION show) {
    CKRenderObject::Show(show);
    // The hierarchical flag is set for this one option and cleared for every other, so a plain
    // show or hide also ends an earlier hierarchical hide.
    ModifyObjectFlags(show == CKHIERARCHICALHIDE ? CK_OBJECT_HIERARCHICALHIDE : 0,
                      show == CKHIERARCHICALHIDE ? 0 : CK_OBJECT_HIERARCHICALHIDE);
}

bool CK3dEntity::IsVisible() const {
    if (!CKRenderObject::IsVisible())
        return false;
    // An ancestor that is merely hidden does not hide this entity; only the hierarchical flag on
    // an ancestor does.
    for (CK3dEntity *p = GetParent(); p; p = p->GetParent())
        if (p->GetObjectFlags() & CK_OBJECT_HIERARCHICALHIDE)
            return false;
    return true;
}

void CK3dEntity::PreDelete() {
    CKRenderObject::PreDelete();
    // Children stay where they are in the world, without a parent.
    const std::vector<CK_ID> children = m_Children;
    // The loop runs over a copy because SetParent erases each child from m_Children. The link to
    // this entity's own parent is still in place, since the children's world matrices may have to
    // be computed through it.
    for (CK_ID id : children)
        if (auto *c = CKCast<CK3dEntity>(m_Context->GetObject(id), CKCID_3DENTITY))
            c->SetParent(nullptr, true);
    if (CK3dEntity *p = GetParent())
        std::erase(p->m_Children, GetID());
    m_Parent = 0;
}

// ---- Compositions -------------------------------------------------------------------

bool CK3dEntity::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CKRenderObject::LoadData(entry, reader))
        return false;
    float m[16];
    if (entry.contains("matrix")) {
        if (!reader.ReadFloats(entry, "matrix", m, 16))
            return false;
        // The 16 numbers are stored row by row, so number 7 goes to row 1, column 3.
        for (int i = 0; i < 16; ++i)
            m_Local.m[i / 4][i % 4] = m[i];
    }
    float p[3];
    if (entry.contains("position")) {
        if (!reader.ReadFloats(entry, "position", p, 3))
            return false;
        // When both keys are present, the position replaces the one in the matrix.
        SetRow(m_Local, 3, VxVector(p[0], p[1], p[2]));
    }
    int flags = 0, z = 0;
    if (!reader.ReadInt(entry, "flags", flags) || !reader.ReadInt(entry, "zorder", z))
        return false;
    m_EntityFlags = CKDWORD(flags);
    m_ZOrder = z;
    if (auto it = entry.find("parent"); it != entry.end()) {
        if (!reader.CheckRef(*it, CKCID_3DENTITY, "parent"))
            return false;
        // The parent is only noted here; linking waits for ResolveData, after CheckData has walked
        // the chain. The cast relies on the class check just above.
        m_FileParent = static_cast<CK3dEntity *>(reader.Resolve(*it));
    }
    return LoadMeshLinks(entry, reader);
}

bool CK3dEntity::CheckData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CKRenderObject::CheckData(entry, reader))
        return false;
    // Every entity of the file has its parent by now: no chain may loop.
    int steps = 0;
    // The step limit catches loops that do not include this entity, such as a parent A whose
    // parent B points back to A. A chain of 1024 ancestors passes and one of 1025 fails.
    for (const CK3dEntity *p = m_FileParent; p; p = p->m_FileParent)
        if (p == this || ++steps > 1024)
            return reader.Fail("the parent chain loops or is deeper than 1024");
    return true;
}

void CK3dEntity::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKRenderObject::ResolveData(entry, reader);
    // The matrix in the file is already relative to the parent, so the world position must not be
    // preserved while linking.
    if (m_FileParent)
        SetParent(m_FileParent, false);
    m_FileParent = nullptr;
    ResolveMeshLinks(entry, reader);
}

void CK3dEntity::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CKRenderObject::SaveData(entry, writer);
    nlohmann::json m = nlohmann::json::array();
    // Saves the local matrix, matching the way ResolveData attaches the parent. Flags and zorder
    // are left out when zero, the value LoadData starts from.
    for (int i = 0; i < 16; ++i)
        m.push_back(m_Local.m[i / 4][i % 4]);
    entry["matrix"] = m;
    if (m_EntityFlags)
        entry["flags"] = m_EntityFlags;
    if (m_ZOrder)
        entry["zorder"] = m_ZOrder;
    if (CK3dEntity *p = GetParent())
        entry["parent"] = writer.Ref(p);
    SaveMeshLinks(entry, writer);
}

// The angle is also added to m_Roll, so that FollowTarget can apply it again after it has rebuilt
// the orientation.
void CKCamera::Roll(float angle) {
    m_Roll += angle;
    Rotate(&VxVector::axisZ(), angle, this);
}

CK3dEntity *CKCamera::GetTarget() const {
    return CKCast<CK3dEntity>(m_Context->GetObject(m_Target), CKCID_3DENTITY);
}

// A camera given itself as target ends up with none, because it would have no direction to look
// in.
void CKCamera::SetTarget(CK3dEntity *target) {
    m_Target = target && target != this ? target->GetID() : 0;
}

void CKCamera::FollowTarget() {
    const CK3dEntity *target = GetTarget();
    if (!target)
        return;
    VxVector from, to;
    GetPosition(&from);
    target->GetPosition(&to);
    const VxVector dir = to - from;
    // Camera and target at the same point give no direction, so the orientation stays as it is.
    if (dir.SquareMagnitude() == 0.0f)
        return;
    // Straight up or down: any horizontal axis serves as up.
    const VxVector flat(dir.x, 0.0f, dir.z);
    // A direction of (0,-5,0) has no horizontal part and is parallel to the Y axis, so Z is used
    // to keep the cross product in SetOrientation from being zero.
    const VxVector up = flat.SquareMagnitude() > 0.0f ? VxVector::axisY() : VxVector::axisZ();
    const VxVector d = Normalize(dir);
    SetOrientation(&d, &up);
    // SetOrientation has just removed the roll. Rotate is called directly because Roll would add
    // the angle to m_Roll a second time.
    if (m_Roll != 0.0f)
        Rotate(&VxVector::axisZ(), m_Roll, this);
}

// Cameras: "fov", "near", "far", "projection" (1 perspective, 2
// orthographic), "zoom", "roll" and, for target cameras, "target".
bool CKCamera::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CK3dEntity::LoadData(entry, reader) || !reader.ReadFloat(entry, "fov", m_Fov) ||
        !reader.ReadFloat(entry, "near", m_Near) || !reader.ReadFloat(entry, "far", m_Far) ||
        !reader.ReadInt(entry, "projection", m_Projection) || !reader.ReadFloat(entry, "zoom", m_Zoom) ||
        !reader.ReadFloat(entry, "roll", m_Roll))
        return false;
    if (m_Projection != CK_PERSPECTIVEPROJECTION && m_Projection != CK_ORTHOGRAPHICPROJECTION)
        return reader.Fail("\"projection\" must be 1 (perspective) or 2 (orthographic)");
    return true;
}

bool CKCamera::CheckData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CK3dEntity::CheckData(entry, reader))
        return false;
    // A camera without a target is valid. A target that is present is checked here, before
    // ResolveData turns it into an ID.
    auto it = entry.find("target");
    return it == entry.end() || reader.CheckRef(*it, CKCID_3DENTITY, "target");
}

void CKCamera::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CK3dEntity::ResolveData(entry, reader);
    if (auto it = entry.find("target"); it != entry.end())
        SetTarget(CKCast<CK3dEntity>(reader.Resolve(*it), CKCID_3DENTITY));
}

void CKCamera::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CK3dEntity::SaveData(entry, writer);
    entry["fov"] = m_Fov;
    entry["near"] = m_Near;
    entry["far"] = m_Far;
    entry["projection"] = m_Projection;
    entry["zoom"] = m_Zoom;
    entry["roll"] = m_Roll;
    // A target for which the writer has no reference is left out, and the camera is saved without
    // it.
    if (const CK3dEntity *target = GetTarget(); target && !writer.Ref(target).is_null())
        entry["target"] = writer.Ref(target);
}

void CKLight::SetColor(float r, float g, float b, float a) {
    m_Color[0] = r;
    m_Color[1] = g;
    m_Color[2] = b;
    m_Color[3] = a;
}

bool CKLight::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CK3dEntity::LoadData(entry, reader) || !reader.ReadFloat(entry, "power", m_Power) ||
        !reader.ReadFloat(entry, "range", m_Range) || !reader.ReadInt(entry, "type", m_Type) ||
        !reader.ReadBool(entry, "active", m_Active))
        return false;
    if (m_Type < VX_LIGHTPOINT || m_Type > VX_LIGHTDIREC)
        return reader.Fail("\"type\" must be 1 (point), 2 (spot) or 3 (directional)");
    // Both arrays are optional, but one that is present must be readable with its full count, four
    // numbers for the color and three for the attenuation.
    return (!entry.contains("color") || reader.ReadFloats(entry, "color", m_Color, 4)) &&
           (!entry.contains("attenuation") || reader.ReadFloats(entry, "attenuation", m_Attenuation, 3));
}

void CKLight::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CK3dEntity::SaveData(entry, writer);
    entry["power"] = m_Power;
    entry["range"] = m_Range;
    entry["color"] = {m_Color[0], m_Color[1], m_Color[2], m_Color[3]};
    entry["type"] = m_Type;
    entry["attenuation"] = {m_Attenuation[0], m_Attenuation[1], m_Attenuation[2]};
    if (!m_Active)
        entry["active"] = false;
}

CK_REGISTER_CLASS(CK3dEntity, CKCID_3DENTITY, CKCID_RENDEROBJECT, "3D Entity");
CK_REGISTER_CLASS(CK3dObject, CKCID_3DOBJECT, CKCID_3DENTITY, "3D Object");
CK_REGISTER_CLASS(CKCamera, CKCID_CAMERA, CKCID_3DENTITY, "Camera");
// Target cameras have no C++ class of their own: this ID also creates a CKCamera, with Camera as
// its parent class.
static const CKClassRegistrar g_TargetCameraRegistrar{
    CKClassDesc{CKCID_TARGETCAMERA, CKCID_CAMERA, "Target Camera", &CKMakeObject<CKCamera>}};
CK_REGISTER_CLASS(CKLight, CKCID_LIGHT, CKCID_3DENTITY, "Light");
// Likewise, a target light is a CKLight created under a second class ID.
static const CKClassRegistrar g_TargetLightRegistrar{
    CKClassDesc{CKCID_TARGETLIGHT, CKCID_LIGHT, "Target Light", &CKMakeObject<CKLight>}};
