// Meshes drawn by the render context: per-vertex lighting from the scene's
// lights, textured faces cut at the front plane, material channels and fog,
// all through the rasteriser's triangle path.

#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"
#include "engine/CKTexture.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// What a face is drawn with: its material's values, or the defaults of a
// new material for a face without one.
struct Surface {
    VxColor diffuse{0.7f, 0.7f, 0.7f, 1.0f};
    VxColor ambient{0.3f, 0.3f, 0.3f, 1.0f};
    VxColor emissive{0.0f, 0.0f, 0.0f, 1.0f};
    CKTexture *texture = nullptr;
    int textureBlend = kTextureBlendModulateAlpha;
    int minFilter = kFilterLinear, magFilter = kFilterLinear;
    int address = kAddressWrap;
    bool alphaBlend = false;
    // One and zero replace the destination with the source, the same result as no blending.
    int srcBlend = kBlendOne, dstBlend = kBlendZero;
    bool alphaTest = false;
    int alphaFunc = kCompareGreater, alphaRef = 0;
    bool zWrite = true;
    int zFunc = kCompareLessEqual;
    bool twoSided = false;
};

// Copies the material's values into a Surface; null keeps the defaults. The texture pointer is
// borrowed from the material.
Surface SurfaceOf(const CKMaterial *m) {
    Surface s;
    if (!m)
        return s;
    s.diffuse = m->GetDiffuse();
    s.ambient = m->GetAmbient();
    s.emissive = m->GetEmissive();
    s.texture = m->GetTexture();
    s.textureBlend = m->GetTextureBlendMode();
    s.minFilter = m->GetTextureMinMode();
    s.magFilter = m->GetTextureMagMode();
    s.address = m->GetTextureAddressMode();
    s.alphaBlend = m->AlphaBlendEnabled();
    s.srcBlend = m->GetSourceBlend();
    s.dstBlend = m->GetDestBlend();
    s.alphaTest = m->AlphaTestEnabled();
    s.alphaFunc = m->GetAlphaFunc();
    s.alphaRef = m->GetAlphaRef();
    s.zWrite = m->ZWriteEnabled();
    s.zFunc = m->GetZFunc();
    s.twoSided = m->IsTwoSided();
    return s;
}

// Channels may exceed 1 while light is summed and interpolated; Pack brings them into range at the
// end.
struct Rgba {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

Rgba Lerp(const Rgba &p, const Rgba &q, float t) {
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

std::uint32_t Pack(const Rgba &c) {
    return VxColor(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
                   std::clamp(c.a, 0.0f, 1.0f))
        .GetRGBA();
}

// A corner of a face after the cut at the front plane: a point on the edge
// from vertex a to vertex b (t = 0 is a itself).
struct Corner {
    // Both are vertex indices of the mesh, so the same t interpolates positions, colours and
    // texture coordinates alike.
    int a, b;
    float t;
};

// One face that survived culling and the cut: up to four corners.
struct FaceDraw {
    // The index in the mesh, kept because culled faces leave gaps in the list and the channel
    // masks are looked up by it.
    int face;
    CKMaterial *material;
    int count;
    Corner corners[4];
};

// Light reaching a point with a normal, summed over the lights (colour x
// power x cos x attenuation), all in world space.
VxVector LightAt(const std::vector<const CKLight *> &lights, const VxVector &p, const VxVector &n) {
    // The normal passed in must have unit length, or the cosine below scales the light. The sum is
    // not clamped.
    VxVector sum(0.0f, 0.0f, 0.0f);
    for (const CKLight *light : lights) {
        VxVector toLight;
        float attenuation = 1.0f;
        if (light->GetType() == VX_LIGHTDIREC) {
            VxVector dir;
            // The light's direction is the way it shines, so it is negated to point from the
            // surface to the light. Range and attenuation do not apply.
            light->GetOrientation(&dir, nullptr);
            toLight = -dir;
        } else {
            // All other light types are handled as point lights, by position, range and distance.
            VxVector position;
            light->GetPosition(&position);
            toLight = position - p;
            const float d = toLight.Magnitude();
            if (d > light->GetRange())
                continue;
            // With constant 1, linear 0.1 and quadratic 0, a distance of 10 gives a falloff of 2
            // and so half the light.
            const float falloff = light->GetConstantAttenuation() + light->GetLinearAttenuation() * d +
                                  light->GetQuadraticAttenuation() * d * d;
            // Factors that add up to zero or less mean full strength, which also avoids dividing
            // by zero.
            attenuation = falloff > 0.0f ? 1.0f / falloff : 1.0f;
            // A light exactly at the point keeps a zero vector; its cosine is then 0 and it adds
            // nothing.
            if (d > 0.0f)
                toLight = toLight / d;
        }
        const float cosine = DotProduct(n, toLight);
        if (!(cosine > 0.0f))
            continue;
        const float k = light->GetLightPower() * cosine * attenuation;
        const float *c = light->GetColor();
        sum += VxVector(c[0] * k, c[1] * k, c[2] * k);
    }
    return sum;
}

// The part of the fog colour at view depth z: 0 none .. 1 all.
float FogAmount(int mode, float start, float end, float density, float z) {
    // Mode 1 is exponential, mode 2 squared exponential, and any other value linear. With start 10
    // and end 50, a depth of 20 leaves 0.75 visible, so the result is 0.25. If end is not beyond
    // start, fog switches on fully at start instead of dividing by zero.
    float visible = 1.0f;
    if (mode == 1)
        visible = std::exp(-density * z);
    else if (mode == 2)
        visible = std::exp(-(density * z) * (density * z));
    else if (end > start)
        visible = (end - z) / (end - start);
    else
        visible = z < start ? 1.0f : 0.0f;
    return 1.0f - std::clamp(visible, 0.0f, 1.0f);
}

} // namespace

// Returns the fog colour with the fog amount in the top byte, or 0 for no fog. z is a depth buffer
// value, not a distance.
std::uint32_t CKRenderContext::FogAtDepth(float z) const {
    const CKCamera *camera = GetAttachedCamera();
    if (!GetState(CKRS_FOGENABLE) || !camera)
        return 0;
    const float n = camera->GetFrontPlane(), f = camera->GetBackPlane();
    // The next step inverts the projection's depth formula: with n = 1 and f = 101 in perspective,
    // a depth of 0.5 is a view depth of 101 / 51, about 1.98. Clamping first keeps the result
    // between the two planes.
    const float depth = std::clamp(z, 0.0f, 1.0f);
    // The view depth that the projection turned into z.
    const float view = camera->GetProjectionType() == CK_ORTHOGRAPHICPROJECTION
                           ? n + depth * (f - n)
                           : n * f / (f - depth * (f - n));
    // The state stores the float's bit pattern as an integer, so it is reinterpreted, not
    // converted. A density that is not positive and finite becomes 1.
    float density = std::bit_cast<float>(GetState(CKRS_FOGDENSITY));
    if (!(density > 0.0f) || !std::isfinite(density))
        density = 1.0f;
    const float amount =
        FogAmount(static_cast<int>(GetState(CKRS_FOGMODE)), m_FogStart, m_FogEnd, density, view);
    // Also returns for NaN, which must not reach the rounding below.
    if (!(amount > 0.0f) || !std::isfinite(view))
        return 0;
    // An amount of 0.5 rounds to 128 in the top byte.
    return (GetState(CKRS_FOGCOLOR) & 0x00FFFFFFu) |
           (static_cast<std::uint32_t>(std::lround(amount * 255.0f)) << 24);
}

// The list is rebuilt on the first call of a frame and reused until m_Frames changes. It holds
// IDs, so a light destroyed in between leaves no dangling pointer.
const std::vector<CK_ID> &CKRenderContext::Lights() {
    if (m_LightsFrame != m_Frames) {
        m_LightsFrame = m_Frames;
        m_Lights.clear();
        // As for the entities drawn: with a level, only the current scene's.
        const CKLevel *level = m_Context->GetCurrentLevel();
        const CKScene *scene = level ? level->GetCurrentScene() : nullptr;
        for (CKObject *o : m_Context->GetObjectListByType(CKCID_LIGHT, true)) {
            // Without a scene each light counts; otherwise the light or one of its parents must be
            // active in the scene.
            bool active = !scene;
            for (auto *e = CKCast<CK3dEntity>(o, CKCID_3DENTITY); e && !active; e = e->GetParent())
                active = scene->IsObjectActive(e);
            if (active)
                m_Lights.push_back(o->GetID());
        }
    }
    return m_Lights;
}

// Culls and cuts the faces once, then draws that one list up to three ways: base pass, channels,
// fog. Vertices are placed by m_World, which must be set beforehand. The entity may be null; it
// supplies flags and the ID for the record. False means no mesh or no camera.
bool CKRenderContext::DrawMesh(CKMesh *mesh, CK3dEntity *entity) {
    const CKCamera *camera = GetAttachedCamera();
    if (!mesh || !camera)
        return false;
    const int vertexCount = mesh->GetVertexCount();
    const VxMatrix &world = m_World;
    VxMatrix toView;
    Vx3DMultiplyMatrix(toView, world, GetViewTransformationMatrix());
    const float nearPlane = camera->GetFrontPlane();
    const CKDWORD moveable = entity ? entity->GetMoveableFlags() : 0;
    // Such a matrix mirrors the mesh and reverses the winding seen on screen, so the culling test
    // below is reversed too.
    const bool inverted = moveable & VX_MOVEABLE_INDIRECTMATRIX;
    const bool stencilOnly = moveable & VX_MOVEABLE_STENCILONLY;

    CKDWORD stride = 0;
    const VxVector *positions = mesh->GetModifierVertices(&stride);
    // Each vertex is transformed once here, however many faces share it.
    m_ViewPositions.resize(static_cast<std::size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i)
        Vx3DMultiplyMatrixVector(&m_ViewPositions[std::size_t(i)], toView, &positions[i]);

    // Light sums per vertex (world space), for lit meshes when the scene has
    // lights; without any light, lit meshes show their colours unshaded.
    std::vector<const CKLight *> lights;
    // The IDs are resolved again for each mesh, and lights that are gone or switched off drop out.
    for (CK_ID id : Lights())
        if (auto *l = CKCast<CKLight>(m_Context->GetObject(id), CKCID_LIGHT); l && l->GetActivity())
            lights.push_back(l);
    const bool lit = mesh->GetLitMode() == VX_LITMESH;
    // m_LightSums is filled just in this case. Otherwise it may hold another mesh's values, so
    // colorOf must not read it.
    const bool shaded = lit && !lights.empty();
    if (shaded) {
        m_LightSums.resize(static_cast<std::size_t>(vertexCount));
        for (int i = 0; i < vertexCount; ++i) {
            VxVector p, n;
            Vx3DMultiplyMatrixVector(&p, world, &positions[i]);
            mesh->GetVertexNormal(i, &n);
            // Rotating leaves out the translation, which has no meaning for a normal. The result
            // is normalised below because the world matrix may scale, and a zero normal gets no
            // light instead of a division by zero.
            Vx3DRotateVector(&n, world, &n);
            m_LightSums[std::size_t(i)] =
                n.SquareMagnitude() > 0.0f ? LightAt(lights, p, Normalize(n)) : VxVector();
        }
    }

    // Faces that face the right way, cut at the front plane.
    std::vector<FaceDraw> faces;
    faces.reserve(static_cast<std::size_t>(mesh->GetFaceCount()));
    for (int f = 0; f < mesh->GetFaceCount(); ++f) {
        int idx[3];
        if (!mesh->GetFaceVertexIndex(f, idx[0], idx[1], idx[2]))
            continue;
        // Indices outside the vertex range would read past m_ViewPositions, so the whole face is
        // skipped.
        if (std::any_of(idx, idx + 3, [&](int i) { return i < 0 || i >= vertexCount; }))
            continue;
        const VxVector &a = m_ViewPositions[std::size_t(idx[0])];
        const VxVector &b = m_ViewPositions[std::size_t(idx[1])];
        const VxVector &c = m_ViewPositions[std::size_t(idx[2])];
        const VxVector normal = CrossProduct(b - a, c - a);
        // A triangle without area has no normal and therefore no facing side.
        if (normal.SquareMagnitude() == 0.0f)
            continue;
        CKMaterial *material = mesh->GetFaceMaterial(f);
        // Front faces are clockwise as seen: their normal points at the viewer.
        const bool front = DotProduct(normal, a) < 0.0f;
        // Normally the faces turned away are dropped, and with an inverted matrix the others. A
        // two-sided material skips the test.
        if (!(material && material->IsTwoSided()) && front == inverted)
            continue;
        FaceDraw draw{f, material, 0, {}};
        // Walks the edges in order, keeping each start point inside the plane and adding a point
        // where an edge crosses it. One vertex behind the plane leaves four corners, two leave
        // three.
        for (int k = 0; k < 3; ++k) {
            const int p = idx[k], q = idx[(k + 1) % 3];
            const float pz = m_ViewPositions[std::size_t(p)].z, qz = m_ViewPositions[std::size_t(q)].z;
            const bool pIn = pz >= nearPlane, qIn = qz >= nearPlane;
            if (pIn)
                draw.corners[draw.count++] = {p, p, 0.0f};
            // With the plane at 1, an edge from depth 3 to -1 is cut at t = (1 - 3) / (-1 - 3) =
            // 0.5. The ends lie on different sides, so the divisor is not zero.
            if (pIn != qIn && draw.count < 4)
                draw.corners[draw.count++] = {p, q, (nearPlane - pz) / (qz - pz)};
        }
        if (draw.count >= 3)
            faces.push_back(draw);
    }
    // Nothing left to draw still counts as success.
    if (faces.empty())
        return true;

    // Interpolates in view space, before the division by w, where positions along an edge are
    // still linear in t.
    auto viewAt = [&](const Corner &c) {
        const VxVector &p = m_ViewPositions[std::size_t(c.a)];
        return c.t == 0.0f ? p : p + (m_ViewPositions[std::size_t(c.b)] - p) * c.t;
    };
    // Returns false, with v untouched, when w is not positive; addFace then drops the face.
    auto project = [&](const Corner &c, VxScreenVertex &v) {
        const VxVector p = viewAt(c);
        const VxMatrix &m = m_Projection;
        const float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
        const float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
        const float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
        const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
        if (!(w > 0.0f))
            return false;
        v.x = m_ViewRect.left + (x / w + 1.0f) * m_ViewRect.GetWidth() * 0.5f;
        v.y = m_ViewRect.top + (1.0f - y / w) * m_ViewRect.GetHeight() * 0.5f;
        v.z = z / w;
        v.rhw = 1.0f / w;
        return true;
    };
    // The colour of a vertex under a surface, lit or not.
    auto colorOf = [&](int i, const Surface &s, bool litHere) {
        // Unlit meshes use white, so a modulated texture keeps its own colours, while the diffuse
        // alpha still sets the opacity.
        if (!lit)
            return Rgba{1.0f, 1.0f, 1.0f, s.diffuse.a};
        if (!litHere)
            return Rgba{s.diffuse.r, s.diffuse.g, s.diffuse.b, s.diffuse.a};
        // With ambient 0.3 under a scene ambient of 0.2, diffuse 0.7 under light 0.5 and no
        // emission, a channel becomes 0.06 + 0.35 = 0.41. Light does not affect alpha.
        const VxVector &l = m_LightSums[std::size_t(i)];
        return Rgba{s.emissive.r + s.ambient.r * m_Ambient.r + s.diffuse.r * l.x,
                    s.emissive.g + s.ambient.g * m_Ambient.g + s.diffuse.g * l.y,
                    s.emissive.b + s.ambient.b * m_Ambient.b + s.diffuse.b * l.z, s.diffuse.a};
    };
    auto uvAt = [](const float *uvs, const Corner &c, VxScreenVertex &v) {
        if (!uvs)
            return;
        const float *p = uvs + 2 * c.a, *q = uvs + 2 * c.b;
        v.u = p[0] + (q[0] - p[0]) * c.t;
        v.v = p[1] + (q[1] - p[1]) * c.t;
    };
    // The context's state is read once; each surface then changes its own copy.
    const VxRasterState base = CurrentState({});
    auto stateOf = [&](const Surface &s) {
        VxRasterState st = base;
        st.texture = s.texture ? s.texture->RasterView() : VxRasterTexture{};
        st.textureBlend = s.textureBlend;
        st.minFilter = s.minFilter;
        st.magFilter = s.magFilter;
        st.addressMode = s.address;
        st.alphaBlend = s.alphaBlend;
        st.srcBlend = s.srcBlend;
        st.dstBlend = s.dstBlend;
        st.alphaTest = s.alphaTest;
        st.alphaFunc = s.alphaFunc;
        st.alphaRef = s.alphaRef;
        // Depth is written when the material and the context both allow it; a material cannot
        // switch it back on.
        st.zWrite = s.zWrite && base.zWrite;
        st.zFunc = s.zFunc;
        st.cullMode = 1; // culled above
        if (stencilOnly) {
            // Depth and stencil as drawn; the colours stay.
            st.alphaBlend = true;
            // Zero times the source plus one times the destination leaves each pixel's colour
            // unchanged.
            st.srcBlend = kBlendZero;
            st.dstBlend = kBlendOne;
        }
        return st;
    };
    std::vector<VxScreenVertex> recorded;
    // Draws the batch and empties it for the next material. The triangles are copied aside first
    // when a recorder is set.
    auto flush = [&](const VxRasterState &st) {
        if (m_Batch.empty())
            return;
        m_Buffer.DrawTriangles(st, kPrimitiveTriangleList, m_Batch, {});
        if (m_Record)
            recorded.insert(recorded.end(), m_Batch.begin(), m_Batch.end());
        m_Batch.clear();
    };
    // Appends a face as a fan of triangles; false when a corner cannot be
    // projected.
    VxScreenVertex poly[4];
    auto addFace = [&](const FaceDraw &d, auto &&fill) {
        for (int k = 0; k < d.count; ++k) {
            // Returning here drops the whole face, since no corner has been added to the batch
            // yet.
            if (!project(d.corners[k], poly[k]))
                return;
            fill(d.corners[k], poly[k]);
        }
        // Four corners give the triangles 0, 1, 2 and 0, 2, 3; three corners give one.
        for (int k = 1; k + 1 < d.count; ++k) {
            m_Batch.push_back(poly[0]);
            m_Batch.push_back(poly[k]);
            m_Batch.push_back(poly[k + 1]);
        }
    };

    // Base pass: runs of faces of one material in one call.
    const float *uvs = mesh->GetModifierUVs(&stride);
    std::size_t start = 0;
    // Merges neighbouring faces alone, which preserves the mesh's face order: materials A, A, B, A
    // make three draws.
    while (start < faces.size()) {
        CKMaterial *material = faces[start].material;
        const Surface s = SurfaceOf(material);
        std::size_t end = start;
        while (end < faces.size() && faces[end].material == material) {
            addFace(faces[end], [&](const Corner &c, VxScreenVertex &v) {
                // Colours are interpolated before being clamped and packed, so a cut corner of a
                // brightly lit edge keeps the right shade. An uncut corner has a equal to b and t
                // = 0.
                v.color = Pack(Lerp(colorOf(c.a, s, shaded), colorOf(c.b, s, shaded), c.t));
                uvAt(uvs, c, v);
            });
            ++end;
        }
        flush(stateOf(s));
        start = end;
    }
    // One record holds the base pass triangles of all materials, under the context's state.
    // Channel and fog triangles are not recorded.
    if (m_Record && !recorded.empty())
        Record(CKDrawCall::kObject3D, entity ? entity->GetID() : 0, 0, kPrimitiveTriangleList,
               recorded.data(), static_cast<int>(recorded.size()), nullptr, 0, base);

    // Channels: each active channel over the faces whose mask holds its bit,
    // blended onto what the base pass drew.
    for (int ch = 0; ch < mesh->GetChannelCount() && !stencilOnly; ++ch) {
        if (!mesh->IsChannelActive(ch))
            continue;
        const Surface s = SurfaceOf(mesh->GetChannelMaterial(ch));
        // Light sums exist just when the mesh is shaded. A lit channel without them falls back to
        // the plain diffuse colour in colorOf.
        const bool channelLit = shaded && mesh->IsChannelLit(ch);
        const float *channelUvs = mesh->GetModifierUVs(&stride, ch);
        // Channel 2, for example, takes the faces whose mask contains the value 4.
        for (const FaceDraw &d : faces)
            if (mesh->GetFaceChannelMask(d.face) & (CKDWORD{1} << ch))
                addFace(d, [&](const Corner &c, VxScreenVertex &v) {
                    const Rgba color = mesh->IsChannelLit(ch) ? Lerp(colorOf(c.a, s, channelLit),
                                                                     colorOf(c.b, s, channelLit), c.t)
                                                              : Rgba{1.0f, 1.0f, 1.0f, s.diffuse.a};
                    v.color = Pack(color);
                    uvAt(channelUvs, c, v);
                });
        VxRasterState st = stateOf(s);
        // These settings override the channel material's own blending and depth choices.
        st.alphaBlend = true;
        st.srcBlend = mesh->GetChannelSourceBlend(ch);
        st.dstBlend = mesh->GetChannelDestBlend(ch);
        st.zWrite = false;
        // The channel repeats the base pass's geometry at equal depth, so equality has to pass.
        st.zFunc = kCompareLessEqual;
        m_Buffer.DrawTriangles(st, kPrimitiveTriangleList, m_Batch, {});
        // The batch is shared by all passes, so it must be empty before the next channel or the
        // fog adds faces.
        m_Batch.clear();
    }

    // Fog: the fog colour laid over what was drawn, by each corner's depth.
    if (GetState(CKRS_FOGENABLE) && !stencilOnly) {
        const int mode = static_cast<int>(GetState(CKRS_FOGMODE));
        float density = std::bit_cast<float>(GetState(CKRS_FOGDENSITY));
        if (!(density > 0.0f) || !std::isfinite(density))
            density = 1.0f;
        // The top byte is cleared to make room for each corner's fog amount, which serves as the
        // blend alpha.
        const std::uint32_t fog = GetState(CKRS_FOGCOLOR) & 0x00FFFFFFu;
        bool any = false;
        for (const FaceDraw &d : faces)
            addFace(d, [&](const Corner &c, VxScreenVertex &v) {
                // Uses the distance in view space, not the depth buffer value, which is not linear
                // in perspective.
                const float amount = FogAmount(mode, m_FogStart, m_FogEnd, density, viewAt(c).z);
                // Noted so that the extra draw can be skipped when no corner has any fog.
                any = any || amount > 0.0f;
                v.color = fog | (static_cast<std::uint32_t>(std::lround(amount * 255.0f)) << 24);
            });
        if (any) {
            VxRasterState st = base;
            st.texture = {};
            st.alphaBlend = true;
            // An amount of 0.25 gives a quarter fog colour and three quarters of what was there.
            st.srcBlend = kBlendSrcAlpha;
            st.dstBlend = kBlendInvSrcAlpha;
            st.alphaTest = false;
            st.zWrite = false;
            // The same corners go through the same projection, so their depths match those the
            // base pass stored. Parts hidden behind nearer surfaces differ in depth and are not
            // tinted.
            st.zFunc = kCompareEqual;
            st.cullMode = 1;
            m_Buffer.DrawTriangles(st, kPrimitiveTriangleList, m_Batch, {});
        }
        // Stands outside the condition because the batch was filled even when no fog is drawn;
        // leftover triangles would join the next mesh's first batch.
        m_Batch.clear();
    }
    return true;
}
