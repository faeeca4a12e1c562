#pragma once
// 3D entities: a local matrix relative to the parent, world matrices through
// the parent chain. "ref" arguments give a value relative to another entity
// (null: the world).

#include "engine/CKBeObject.h"
#include "engine/VxMath.h"

#include <memory>
#include <string>
#include <vector>

// Entity flags.
inline constexpr CKDWORD CK_3DENTITY_DUMMY = 0x00000001;
inline constexpr CKDWORD CK_3DENTITY_FRAME = 0x00000002;
// Moveable flags.
inline constexpr CKDWORD VX_MOVEABLE_PICKABLE = 0x00000001;
inline constexpr CKDWORD VX_MOVEABLE_VISIBLE = 0x00000002;
// Drawn with the transparent objects, after the opaque ones, far to near.
inline constexpr CKDWORD VX_MOVEABLE_RENDERLAST = 0x00010000;
// Drawn before the other opaque objects.
inline constexpr CKDWORD VX_MOVEABLE_RENDERFIRST = 0x00100000;
// Faces are culled the other way (a mirrored world matrix turns them).
inline constexpr CKDWORD VX_MOVEABLE_INDIRECTMATRIX = 0x01000000;
// Drawn into the depth and stencil buffers only, leaving the colours.
inline constexpr CKDWORD VX_MOVEABLE_STENCILONLY = 0x04000000;

// Render flags of drawing one entity now.
inline constexpr CKDWORD CKRENDER_DEFAULT = 0x000000FF;
// Keep the render context's world matrix instead of the entity's.
inline constexpr CKDWORD CKRENDER_DONTSETMATRIX = 0x00000100;

class CKMesh;
class CKRenderContext;
struct VxIntersectionDesc;

// The skin of a skinned entity, as far as the tools reach it: one normal a
// skin vertex. Made by the program, never saved.
class CKSkin {
public:
    int GetVertexCount() const { return int(m_Normals.size()); }
    void SetVertexCount(int count) { m_Normals.assign(std::size_t(count < 0 ? 0 : count), VxVector()); }
    // False (nothing changed) outside the vertices.
    bool SetNormal(int index, const VxVector &normal) {
        if (index < 0 || index >= GetVertexCount())
            return false;
        m_Normals[std::size_t(index)] = normal;
        return true;
    }
    VxVector GetNormal(int index) const {
        return index < 0 || index >= GetVertexCount() ? VxVector() : m_Normals[std::size_t(index)];
    }

private:
    std::vector<VxVector> m_Normals;
};

class CK3dEntity : public CKRenderObject {
public:
    using CKRenderObject::CKRenderObject;

    // ---- Skin (null when the entity has none) ----
    CKSkin *GetSkin() const { return m_Skin.get(); }
    CKSkin *CreateSkin() {
        m_Skin = std::make_unique<CKSkin>();
        return m_Skin.get();
    }
    void DestroySkin() { m_Skin.reset(); }

    // ---- Hierarchy ----
    // keepWorldPos: the entity stays where it is in the world.
    bool SetParent(CK3dEntity *parent, bool keepWorldPos = true);
    CK3dEntity *GetParent() const;
    int GetChildrenCount() const;
    CK3dEntity *GetChild(int index) const;

    // ---- Matrices ----
    const VxMatrix &GetLocalMatrix() const { return m_Local; }
    const VxMatrix &GetWorldMatrix() const;
    const VxMatrix &GetInverseWorldMatrix() const;
    void SetLocalMatrix(const VxMatrix &mat, bool keepChildren = false);
    void SetWorldMatrix(const VxMatrix &mat, bool keepChildren = false);

    // ---- Position, orientation, scale ----
    void GetPosition(VxVector *pos, const CK3dEntity *ref = nullptr) const;
    void SetPosition(const VxVector *pos, const CK3dEntity *ref = nullptr, bool keepChildren = false);
    void Translate(const VxVector *vector, const CK3dEntity *ref = nullptr, bool keepChildren = false);
    // Unit axes: dir (Z), up (Y), right (X); any of them may be null.
    void GetOrientation(VxVector *dir, VxVector *up, VxVector *right = nullptr,
                        const CK3dEntity *ref = nullptr) const;
    // Sets the axes (right computed from up and dir when null), keeping the scale.
    void SetOrientation(const VxVector *dir, const VxVector *up, const VxVector *right = nullptr,
                        const CK3dEntity *ref = nullptr, bool keepChildren = false);
    void GetQuaternion(VxQuaternion *quat, const CK3dEntity *ref = nullptr) const;
    void SetQuaternion(const VxQuaternion *quat, const CK3dEntity *ref = nullptr, bool keepChildren = false,
                       bool keepScale = false);
    // Rotates around an axis expressed in ref's frame (null: world) through the
    // entity's own position.
    void Rotate(const VxVector *axis, float angle, const CK3dEntity *ref = nullptr,
                bool keepChildren = false);
    void GetScale(VxVector *scale, bool local = true) const;
    void SetScale(const VxVector *scale, bool keepChildren = false, bool local = true);
    // World-space Euler angles (X, Y, Z order).
    void GetEulerAngles(VxVector *angles) const;

    // ---- Point and vector transforms ----
    // A point of this entity's frame into ref's frame (null: the world), and
    // back; the vector forms leave out the translation.
    void Transform(VxVector *dest, const VxVector *src, const CK3dEntity *ref = nullptr) const;
    void InverseTransform(VxVector *dest, const VxVector *src, const CK3dEntity *ref = nullptr) const;
    void TransformVector(VxVector *dest, const VxVector *src, const CK3dEntity *ref = nullptr) const;
    void InverseTransformVector(VxVector *dest, const VxVector *src, const CK3dEntity *ref = nullptr) const;

    // ---- Flags ----
    CKDWORD GetFlags() const { return m_EntityFlags; }
    void SetFlags(CKDWORD flags) { m_EntityFlags = flags; }
    CKDWORD GetMoveableFlags() const { return m_MoveableFlags; }
    void SetMoveableFlags(CKDWORD flags) { m_MoveableFlags = flags; }
    void ModifyMoveableFlags(CKDWORD add, CKDWORD remove) {
        m_MoveableFlags = (m_MoveableFlags | add) & ~remove;
    }
    void SetRenderAsTransparent(bool transparent) {
        ModifyMoveableFlags(transparent ? VX_MOVEABLE_RENDERLAST : 0,
                            transparent ? 0 : VX_MOVEABLE_RENDERLAST);
    }
    bool IsRenderAsTransparent() const { return m_MoveableFlags & VX_MOVEABLE_RENDERLAST; }
    // Draws the entity now with its callbacks (the frame does the same for
    // every visible entity of the current scene). False without a render
    // context.
    bool Render(CKRenderContext *renderContext, CKDWORD flags = CKRENDER_DEFAULT);
    int GetZOrder() const { return m_ZOrder; }
    void SetZOrder(int z) { m_ZOrder = z; }
    // Hierarchical hide hides the children too.
    void Show(CK_OBJECT_SHOWOPTION show = CKSHOW) override;
    bool IsVisible() const override;

    // ---- Meshes and ray intersection (defined with the meshes, CKMesh.cpp) ----
    int GetMeshCount() const;
    CKMesh *GetMesh(int index) const;
    CKERROR AddMesh(CKMesh *mesh);
    CKERROR RemoveMesh(CKMesh *mesh);
    // The current mesh's box in the entity's frame (local) or the world's;
    // invalid without a mesh.
    VxBbox GetBoundingBox(bool local = false) const;
    // The world box of the entity and every entity below it.
    VxBbox GetHierarchicalBox() const;
    // The mean of the current mesh's vertices in the world (the entity's
    // position without a mesh or vertices).
    void GetBaryCenter(VxVector *center) const;
    // The mesh drawn and picked; null when none.
    CKMesh *GetCurrentMesh() const;
    CKMesh *SetCurrentMesh(CKMesh *mesh, bool addIfNotHere = true);
    // The ray from start through end (both in ref's frame; null: the world)
    // against the current mesh's triangles: the number of triangles hit, and
    // in desc the nearest hit (distance from start in ref's frame, point and
    // normal in this entity's own frame, face, this entity).
    int RayIntersection(const VxVector *start, const VxVector *end, VxIntersectionDesc *desc,
                        const CK3dEntity *ref = nullptr, CKDWORD options = 0) const;

    void PreDelete() override;
    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    bool CheckData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    void Invalidate() const;
    CK3dEntity *m_FileParent = nullptr; // while a composition loads
    std::vector<VxMatrix> ChildWorlds() const;
    void RestoreChildWorlds(const std::vector<VxMatrix> &worlds);

    VxMatrix m_Local;
    mutable VxMatrix m_World, m_InverseWorld;
    mutable bool m_WorldValid = false, m_InverseValid = false;
    CK_ID m_Parent = 0;
    std::vector<CK_ID> m_Children;
    CKDWORD m_EntityFlags = 0;
    CKDWORD m_MoveableFlags = VX_MOVEABLE_PICKABLE | VX_MOVEABLE_VISIBLE;
    int m_ZOrder = 0;
    // Meshes: kept here, handled in CKMesh.cpp.
    std::vector<CK_ID> m_Meshes;
    CK_ID m_CurrentMesh = 0;
    std::unique_ptr<CKSkin> m_Skin;
    bool LoadMeshLinks(const nlohmann::json &entry, CKCompositionReader &reader);
    void ResolveMeshLinks(const nlohmann::json &entry, CKCompositionReader &reader);
    void SaveMeshLinks(nlohmann::json &entry, CKCompositionWriter &writer) const;
};

class CK3dObject : public CK3dEntity {
public:
    using CK3dEntity::CK3dEntity;
};

class CKCamera : public CK3dEntity {
public:
    using CK3dEntity::CK3dEntity;
    float GetFov() const { return m_Fov; }
    void SetFov(float radians) { m_Fov = radians; }
    void GetAspectRatio(int &width, int &height) const {
        width = m_AspectW;
        height = m_AspectH;
    }
    void SetAspectRatio(int width, int height) {
        m_AspectW = width;
        m_AspectH = height;
    }
    float GetFrontPlane() const { return m_Near; }
    void SetFrontPlane(float d) { m_Near = d; }
    float GetBackPlane() const { return m_Far; }
    void SetBackPlane(float d) { m_Far = d; }
    // CK_PERSPECTIVEPROJECTION or CK_ORTHOGRAPHICPROJECTION; an orthographic
    // camera sees 1 / zoom world units either side of its axis across.
    int GetProjectionType() const { return m_Projection; }
    void SetProjectionType(int type) { m_Projection = type; }
    float GetOrthographicZoom() const { return m_Zoom; }
    void SetOrthographicZoom(float zoom) { m_Zoom = zoom; }
    // Turns the camera about its own viewing axis; a target camera keeps the
    // roll while it follows its target.
    void Roll(float angle);
    float GetRoll() const { return m_Roll; }
    // Target cameras (class 35): with a target, the camera turns toward it,
    // world +Y up, then by its roll, before each frame.
    CK3dEntity *GetTarget() const;
    void SetTarget(CK3dEntity *target);
    void FollowTarget();

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    bool CheckData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    float m_Fov = 0.5f;
    int m_AspectW = 4, m_AspectH = 3;
    float m_Near = 1.0f, m_Far = 4000.0f;
    int m_Projection = 1;
    float m_Zoom = 1.0f;
    float m_Roll = 0.0f;
    CK_ID m_Target = 0;
};

inline constexpr int CK_PERSPECTIVEPROJECTION = 1;
inline constexpr int CK_ORTHOGRAPHICPROJECTION = 2;

// Light types.
inline constexpr int VX_LIGHTPOINT = 1;
inline constexpr int VX_LIGHTSPOT = 2;
inline constexpr int VX_LIGHTDIREC = 3;

// A directional light shines along its local +Z everywhere. Point and spot
// lights (spots have no cone here) shine from their position and reach no
// further than their range; within it, colour x power is divided by
// constant + linear x d + quadratic x d^2 at distance d.
class CKLight : public CK3dEntity {
public:
    using CK3dEntity::CK3dEntity;
    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    float GetConstantAttenuation() const { return m_Attenuation[0]; }
    void SetConstantAttenuation(float value) { m_Attenuation[0] = value; }
    float GetLinearAttenuation() const { return m_Attenuation[1]; }
    void SetLinearAttenuation(float value) { m_Attenuation[1] = value; }
    float GetQuadraticAttenuation() const { return m_Attenuation[2]; }
    void SetQuadraticAttenuation(float value) { m_Attenuation[2] = value; }
    float GetLightPower() const { return m_Power; }
    void SetLightPower(float power) { m_Power = power; }
    // r, g, b, a in 0..1.
    const float *GetColor() const { return m_Color; }
    void SetColor(float r, float g, float b, float a = 1.0f);
    float GetRange() const { return m_Range; }
    void SetRange(float range) { m_Range = range; }
    bool GetActivity() const { return m_Active; }
    void Active(bool active) { m_Active = active; }

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    int m_Type = VX_LIGHTPOINT;
    float m_Attenuation[3] = {1.0f, 0.0f, 0.0f};
    float m_Power = 1.0f;
    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_Range = 1000.0f;
    bool m_Active = true;
};
