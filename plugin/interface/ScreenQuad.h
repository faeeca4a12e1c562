#pragma once
// Screen-space drawing of the 2D interface: textured quads for pictures,
// batches of textured triangles for pages of text, and filled rectangles. All
// of them go straight through the player render context with one shared
// material, during the post-sprite render callback.

#include "engine/CKTypes.h"

class CKContext;
class CKMaterial;
class CKTexture;
struct VxDrawPrimitiveData;

// Name of the material that every screen quad is drawn with.
inline constexpr const char *kScreenPolyMaterialName = "ScreenPoly Material";

// The shared material, found by name or created once (never destroyed here);
// null without a context or when it cannot be created.
CKMaterial *GetScreenPolyMaterial(CKContext *context);

// A textured quad from (left, top) to (right, bottom) in pixels, showing the
// texture's UV rectangle (u left, u right, v top, v bottom), modulated by the
// ARGB colour. Linear filtering when linear is set, else nearest. Returns 0,
// or -1 when nothing was drawn (no texture, or a colour of alpha 0).
int DrawScreenPoly(int left, int top, int right, int bottom, float uLeft, float uRight, float vTop,
                   float vBottom, CKDWORD color, CKTexture *texture, bool linear);

// Triangles prepared by the caller (screen-space vertices with colour and UVs,
// as the render context's draw-primitive structure describes them), drawn as a
// list with the caller's indices and one texture, linearly filtered. Returns 0,
// or -1 when nothing was drawn.
int DrawScreenPolyBatch(const VxDrawPrimitiveData *vertices, const CKWORD *indices, int indexCount,
                        CKTexture *texture);

// A rectangle filled with the ARGB colour (blended by its alpha). Returns 0, or
// -1 when nothing was drawn (a colour of alpha 0).
int DrawScreenRect(float x, float y, float width, float height, CKDWORD color);
