#pragma once
// Meshes (class 32): vertices with normals and texture coordinates, and
// triangles, each with a material. Rigid: the positions are the deformed
// positions; effects morph a mesh by rewriting them and then say so with
// ModifierVertexMove. Material channels draw extra textured layers over the
// faces whose channel mask holds the channel's bit.

#include "engine/CKBeObject.h"
#include "engine/VxMath.h"

#include <optional>
#include <vector>

class CKMaterial;
class CKRenderObject;

// Channel flags.
inline constexpr CKDWORD VXCHANNEL_ACTIVE = 0x00000001;
inline constexpr CKDWORD VXCHANNEL_NOTLIT = 0x01000000;
// Lit modes: lit meshes take the scene's lights, pre-lit ones are drawn with
// white vertex colours and no lighting.
inline constexpr int VX_PRELITMESH = 0;
inline constexpr int VX_LITMESH = 1;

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

    // A hidden mesh is not drawn by the entities that use it ("visible": false).
    void Show(CK_OBJECT_SHOWOPTION show = CKSHOW) { m_Hidden = show != CKSHOW; }
    bool IsVisible() const { return !m_Hidden; }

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

    // ---- Normals ----
    // Vertex normals, in the mesh's frame; zero until built or set (the
    // renderer then uses the face normal).
    bool GetVertexNormal(int index, VxVector *normal) const;
    bool SetVertexNormal(int index, const VxVector &normal);
    // Each vertex normal becomes the normalised sum of the normals of the
    // faces around it, weighted by their area.
    void BuildNormals();

    // ---- Notices after effects rewrite the arrays ----
    // Positions moved: rebuilds the vertex normals when asked. Face normals
    // are always computed from the current positions.
    void ModifierVertexMove(bool rebuildNormals, bool rebuildFaceNormals);
    // Texture coordinates changed: the renderer reads them at draw time, so
    // nothing is cached to refresh.
    void ModifierUVMove() {}
    // The deformed positions (the vertices themselves for rigid meshes) and a
    // texture-coordinate array (channel -1: the mesh's own; null for a
    // channel that does not exist); stride in bytes.
    VxVector *GetModifierVertices(CKDWORD *stride);
    int GetModifierVertexCount() const { return GetVertexCount(); }
    float *GetModifierUVs(CKDWORD *stride, int channel = -1);

    // ---- Materials used by the faces, each once, in the order of first use ----
    int GetMaterialCount() const;
    CKMaterial *GetMaterial(int index) const;

    // ---- Lighting ----
    int GetLitMode() const { return m_Lit ? VX_LITMESH : VX_PRELITMESH; }
    void SetLitMode(int mode) { m_Lit = mode != VX_PRELITMESH; }

    // ---- Material channels ----
    static constexpr int kMaxChannels = 32;
    int GetChannelCount() const { return static_cast<int>(m_Channels.size()); }
    // A new active, lit channel over every face, drawing its material with
    // source blend zero and destination blend source colour (the frame is
    // multiplied by the texel). Its texture coordinates start as a copy of
    // the mesh's, or at zero. The index, or -1 without a material or beyond
    // kMaxChannels.
    int AddChannel(CKMaterial *material, bool copySrcUv = true);
    // The face masks' higher bits move down with the channels.
    void RemoveChannel(int index);
    // Every channel drawing this material (null: every channel whose
    // material is gone).
    void RemoveChannelByMaterial(CKMaterial *material);
    // The first channel drawing the material, or -1.
    int GetChannelByMaterial(CKMaterial *material) const;
    CKMaterial *GetChannelMaterial(int index) const;
    void SetChannelMaterial(int index, CKMaterial *material);
    CKDWORD GetChannelFlags(int index) const;
    void SetChannelFlags(int index, CKDWORD flags);
    void ActivateChannel(int index, bool active = true);
    bool IsChannelActive(int index) const { return GetChannelFlags(index) & VXCHANNEL_ACTIVE; }
    void LitChannel(int index, bool lit = true);
    bool IsChannelLit(int index) const {
        return index >= 0 && index < GetChannelCount() && !(GetChannelFlags(index) & VXCHANNEL_NOTLIT);
    }
    int GetChannelSourceBlend(int index) const;
    void SetChannelSourceBlend(int index, int factor);
    int GetChannelDestBlend(int index) const;
    void SetChannelDestBlend(int index, int factor);
    // Bit k: channel k is drawn over the face (every bit set for a new face).
    CKDWORD GetFaceChannelMask(int face) const;
    void ChangeFaceChannelMask(int face, CKDWORD add, CKDWORD remove);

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
        CKDWORD channelMask = 0xFFFFFFFFu;
    };
    struct Channel {
        CK_ID material = 0;
        CKDWORD flags = VXCHANNEL_ACTIVE;
        int srcBlend = 1; // zero
        int dstBlend = 3; // source colour
        std::vector<float> uvs;
    };
    Channel *FindChannel(int index);
    const Channel *FindChannel(int index) const;
    bool LoadChannels(const nlohmann::json &entry, CKCompositionReader &reader);
    void SaveChannels(nlohmann::json &entry, CKCompositionWriter &writer) const;
    bool ValidFace(const Face &f) const;
    // Where a line crosses a face: parameter along the direction and barycentric u, v.
    struct FaceHit {
        double t, u, v;
    };
    std::optional<FaceHit> IntersectFace(const Face &f, const VxVector &origin,
                                         const VxVector &direction) const;

    std::vector<VxVector> m_Positions;
    std::vector<VxVector> m_Normals;
    std::vector<float> m_TexCoords; // u, v per vertex
    std::vector<Face> m_Faces;
    std::vector<Channel> m_Channels;
    bool m_Lit = true;
    bool m_Hidden = false;
};
