#pragma once
// Meshes (class 32): vertices and triangles, each triangle with a material.
// 3D objects draw their current mesh as flat-shaded triangles and pick
// against its triangles.

#include "engine/CKBeObject.h"
#include "engine/VxMath.h"

#include <optional>
#include <vector>

class CKMaterial;
class CKRenderObject;

// The nearest hit of a ray intersection.
struct VxIntersectionDesc {
    VxVector intersectionPoint;  // in the hit entity's own frame
    VxVector intersectionNormal; // the face normal, same frame
    float texU = 0.0f, texV = 0.0f;
    float distance = 0.0f; // from the ray start, in the frame the ray was given in
    int faceIndex = -1;
    CKRenderObject *object = nullptr;
};

class CKMesh : public CKBeObject {
public:
    static constexpr int kMaxVertices = 65536;
    static constexpr int kMaxFaces = 1 << 20;

    explicit CKMesh(CKContext *context) : CKBeObject(context) {}

    int GetVertexCount() const { return static_cast<int>(m_Positions.size()); }
    // False (unchanged) beyond kMaxVertices.
    bool SetVertexCount(int count);
    bool SetVertexPosition(int index, const VxVector &position);
    bool GetVertexPosition(int index, VxVector *position) const;
    bool SetVertexTexCoord(int index, float u, float v);
    bool GetVertexTexCoord(int index, float *u, float *v) const;

    int GetFaceCount() const { return static_cast<int>(m_Faces.size()); }
    bool SetFaceCount(int count);
    // Vertex indices beyond the vertices are kept but the face is skipped
    // when drawn or picked.
    bool SetFaceVertexIndex(int face, int a, int b, int c);
    bool GetFaceVertexIndex(int face, int &a, int &b, int &c) const;
    bool SetFaceMaterial(int face, CKMaterial *material);
    CKMaterial *GetFaceMaterial(int face) const;
    // Every face at once.
    void ApplyGlobalMaterial(CKMaterial *material);
    // Unit normal of a face (clockwise vertices seen from the front), or zero
    // for a degenerate or invalid face.
    VxVector GetFaceNormal(int face) const;

    // The ray origin + t * direction (t >= 0), in the mesh's frame, against
    // every valid face: the number of faces hit; the nearest one's t, face
    // and barycentric u, v when any.
    int RayIntersect(const VxVector &origin, const VxVector &direction, float *nearestT, int *nearestFace,
                     float *u, float *v) const;

    // The whole line origin + t * direction against every valid face, in one
    // pass: the nearest hit at t >= 0 (ahead) and at t < 0 (behind); false
    // for a side without a hit (its t and face left alone).
    struct LineHits {
        bool ahead = false, behind = false;
        float aheadT = 0.0f, behindT = 0.0f;
        int aheadFace = -1, behindFace = -1;
    };
    LineHits LineIntersect(const VxVector &origin, const VxVector &direction) const;

    // The box of the vertices (invalid without vertices).
    VxBbox GetLocalBox() const;

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    bool CheckData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    struct Face {
        int v[3] = {0, 0, 0};
        CK_ID material = 0;
    };
    bool ValidFace(const Face &f) const;
    // Where a line crosses a face: parameter along the direction and barycentric u, v.
    struct FaceHit {
        double t, u, v;
    };
    std::optional<FaceHit> IntersectFace(const Face &f, const VxVector &origin,
                                         const VxVector &direction) const;

    std::vector<VxVector> m_Positions;
    std::vector<float> m_TexCoords; // u, v per vertex
    std::vector<Face> m_Faces;
};
