#pragma once
// Copies of the frame that the video library has just decoded into engine
// pictures: a sprite's video surfaces, a texture's video memory, or the
// system-memory image of either. Only CopyBinkFrameToSprite decodes; the
// others copy what the caller decoded.

#include "video/Bink.h"

#include <cstdint>

class CKContext;
class CKRenderContext;
class CKSprite;
class CKTexture;

// Every video surface of the sprite (uploaded first for the player's render
// context when it has none). False, copying nothing, when the video library
// skips this frame.
bool BinkToSprites(CKContext *context, HBINK bink, CKSprite *sprite, std::uint32_t flags);
// The whole frame into the texture's video memory at (x, y).
void BinkToTexture(CKContext *context, HBINK bink, CKTexture *texture, std::uint32_t flags, int x, int y);
// The whole frame into the system image of the current slot, as 32-bit ARGB.
// False, image unchanged, when the frame is skipped or there is no image.
bool BinkToSpriteMemory(CKContext *context, HBINK bink, CKSprite *sprite, std::uint32_t flags);
bool BinkToTextureMemory(CKContext *context, HBINK bink, CKTexture *texture, std::uint32_t flags);
// The video tester's copy: decodes, then fills every surface of the sprite
// whole; the surface type of the sprite's format is added to flags.
void CopyBinkFrameToSprite(HBINK bink, CKSprite *sprite, std::uint32_t &flags,
                           CKRenderContext *renderContext);
