/*
 * Draws quads, filled rectangles and prepared triangle lists in screen space through the player
 * render context. Each draw function first turns away calls with nothing to show, then gets the
 * context and material together, makes the material current with its texture, and only then
 * submits vertices. The one material is shared and keeps its settings between calls, so each
 * function must set what it depends on.
 */
#include "plugin/interface/ScreenQuad.h"

#include "plugin/core/Globals.h"
#include "shared/DebugLog.h"

#include "engine/CKContext.h"
#include "engine/CKMaterial.h"
#include "engine/CKRenderContext.h"
#include "engine/CKTexture.h"

namespace {

// Texture-stage state switched off on stage 1, so that only the first stage
// blends.
constexpr int kStageState = 40;
constexpr int kSecondStage = 1;

// Texel centres sit on pixel centres when the geometry moves by half a pixel.
constexpr float kTexelAlignment = 0.5f;

// Alpha is the top byte of the ARGB value: 0x00FFFFFF is rejected, while 0x01FFFFFF is still
// drawn.
bool HasAlpha(CKDWORD color) {
    return (color >> 24) != 0;
}

// The render context and the shared material of one call; both null, with the
// failure reported, when either is missing.
struct ScreenTarget {
    CKRenderContext *renderContext = nullptr;
    CKMaterial *material = nullptr;
};

// Gives both pointers or neither, which is why the callers test only the material.
ScreenTarget GetScreenTarget() {
    CKRenderContext *renderContext = g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
    if (!renderContext) {
        Assert("DrawScreenPoly : Could not get render context");
        return {};
    }
    CKMaterial *material = GetScreenPolyMaterial(g_NemoContext);
    if (!material) {
        Assert("DrawScreenPoly : Could not create material");
        return {};
    }
    return {renderContext, material};
}

// Makes the material current with the texture (null: none).
void UseMaterial(const ScreenTarget &target, CKTexture *texture) {
    // Null has to be set as well, or a filled rectangle would show the texture of the quad drawn
    // before it.
    target.material->SetTexture(texture);
    target.material->SetAsCurrent(target.renderContext, true);
    target.renderContext->SetTextureStageState(kStageState, 0, kSecondStage);
}

// Four screen-space vertices in strip order: bottom-left, top-left,
// bottom-right, top-right.
bool DrawQuad(CKRenderContext *renderContext, const float (&xs)[2], const float (&ys)[2],
              const float (&us)[2], const float (&vs)[2], CKDWORD color) {
    // Both buffers come from the render context; they are filled here and handed straight back to
    // it, never freed.
    VxDrawPrimitiveData *data = renderContext->GetDrawPrimitiveStructure(CKRST_VF_SCREENQUAD, 4);
    CKWORD *indices = renderContext->GetDrawPrimitiveIndices(4);
    if (!data || !indices)
        return false;
    auto *positions = static_cast<float *>(data->positions);
    auto *colors = static_cast<CKDWORD *>(data->colors);
    auto *uvs = static_cast<float *>(data->texCoords);
    // (x, y) index pairs of the strip: (left, bottom), (left, top), (right, bottom), (right, top).
    static constexpr int kCorners[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        const int cx = kCorners[i][0];
        const int cy = kCorners[i][1];
        // Positions are packed four floats to a vertex and UVs two. For i = 2 the corner is {1,
        // 1}, so floats 8 to 11 become right, bottom, 0, 1 and UV floats 4 and 5 become u right, v
        // bottom. The strip's two triangles share the edge from top-left to bottom-right.
        positions[4 * i + 0] = xs[cx];
        positions[4 * i + 1] = ys[cy];
        positions[4 * i + 2] = 0.0f;
        positions[4 * i + 3] = 1.0f;
        colors[i] = color;
        uvs[2 * i + 0] = us[cx];
        uvs[2 * i + 1] = vs[cy];
        indices[i] = static_cast<CKWORD>(i);
    }
    return renderContext->DrawPrimitive(CKRST_DP_TRISTRIP, indices, 4, data);
}

} // namespace

CKMaterial *GetScreenPolyMaterial(CKContext *context) {
    if (!context)
        return nullptr;
    // Looked up on each call and not kept in a pointer, so a material destroyed elsewhere is
    // simply made anew.
    if (auto *found = CKCast<CKMaterial>(
            context->GetObjectByNameAndClass(kScreenPolyMaterialName, CKCID_MATERIAL), CKCID_MATERIAL))
        return found;
    auto *material =
        CKCast<CKMaterial>(context->CreateObject(CKCID_MATERIAL, kScreenPolyMaterialName), CKCID_MATERIAL);
    if (!material)
        return nullptr;
    // This state is set once, at creation. A material that was found keeps the state it has, apart
    // from the texture and filters that the draw functions set.
    material->SetDiffuse(VxColor(1.0f, 1.0f, 1.0f, 1.0f));
    // The usual mix by source alpha: an alpha of 0x80 shows about half the new colour and half of
    // what was there.
    material->EnableAlphaBlend(true);
    material->SetSourceBlend(kBlendSrcAlpha);
    material->SetDestBlend(kBlendInvSrcAlpha);
    material->EnableAlphaTest(true);
    // With no depth written and the depth test always passing, later quads cover earlier ones by
    // drawing order alone.
    material->EnableZWrite(false);
    material->SetZFunc(kCompareAlways);
    material->SetTextureBlendMode(kTextureBlendModulateAlpha);
    material->SetTextureAddressMode(kAddressClamp);
    return material;
}

int DrawScreenPoly(int left, int top, int right, int bottom, float uLeft, float uRight, float vTop,
                   float vBottom, CKDWORD color, CKTexture *texture, bool linear) {
    if (!texture || !HasAlpha(color))
        return -1;
    const ScreenTarget target = GetScreenTarget();
    if (!target.material)
        return -1;
    const int filter = linear ? kFilterLinear : kFilterNearest;
    // Set on every call because the material still holds the last caller's choice.
    target.material->SetTextureMinMode(filter);
    target.material->SetTextureMagMode(filter);
    UseMaterial(target, texture);
    // Both edges move alike, so the size stays: 10 to 42 becomes 9.5 to 41.5, still 32 pixels.
    const float xs[2] = {static_cast<float>(left) - kTexelAlignment,
                         static_cast<float>(right) - kTexelAlignment};
    const float ys[2] = {static_cast<float>(top) - kTexelAlignment,
                         static_cast<float>(bottom) - kTexelAlignment};
    const float us[2] = {uLeft, uRight};
    const float vs[2] = {vTop, vBottom};
    return DrawQuad(target.renderContext, xs, ys, us, vs, color) ? 0 : -1;
}

// The vertices are drawn as they come, so any half-pixel shift must already be in them. There is
// no alpha test on the colours either, as these belong to the single vertices.
int DrawScreenPolyBatch(const VxDrawPrimitiveData *vertices, const CKWORD *indices, int indexCount,
                        CKTexture *texture) {
    if (!texture)
        return -1;
    const ScreenTarget target = GetScreenTarget();
    if (!target.material)
        return -1;
    target.material->SetTextureMinMode(kFilterLinear);
    target.material->SetTextureMagMode(kFilterLinear);
    UseMaterial(target, texture);
    return target.renderContext->DrawPrimitive(CKRST_DP_TRILIST, indices, indexCount, vertices) ? 0 : -1;
}

int DrawScreenRect(float x, float y, float width, float height, CKDWORD color) {
    if (!HasAlpha(color))
        return -1;
    const ScreenTarget target = GetScreenTarget();
    if (!target.material)
        return -1;
    UseMaterial(target, nullptr);
    // No half-pixel shift here, as there are no texels to align; the UVs below only fill the
    // vertex format.
    const float xs[2] = {x, x + width};
    const float ys[2] = {y, y + height};
    const float us[2] = {0.0f, 1.0f};
    const float vs[2] = {0.0f, 1.0f};
    return DrawQuad(target.renderContext, xs, ys, us, vs, color) ? 0 : -1;
}
