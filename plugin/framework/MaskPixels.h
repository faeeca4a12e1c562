#pragma once
// The pixels of a mask texture: the background picture behind the mask, cut
// out by the mask's own alpha, with the foreground sprites ("E" pictures)
// drawn over it, so that the mask hides characters exactly where the
// picture shows something in front of them.

#include <cstdint>

class CKTexture;
class CKMaterial;

// The first fetch: the mask, held in the texture's red channel, becomes its
// alpha; the colour comes from the background picture (layer 0) at the crop
// position, then the foreground sprites. Texture pixels outside the picture
// become transparent black.
void FetchBackgroundImage(int cropX, int cropY, CKTexture *texture);
// The colour fetched again from the current background, alpha kept.
void RefetchBackgroundImage(int cropX, int cropY, CKTexture *texture);
// Copies the colour of every visible foreground sprite of the current scene
// over the texture's pixels (width x height ARGB words), alpha kept.
void CompositeForegroundSprites(int cropX, int cropY, std::uint32_t *pixels, int width, int height);
// Blending, filtering and clamping of a mask's material.
void SetupMaskMaterial(CKMaterial *material);
