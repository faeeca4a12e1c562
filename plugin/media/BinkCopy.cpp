/*
 * Hands the pixels of the decoded video frame to engine memory, in two ways. The copies to video
 * memory upload a picture that has none yet, lock it, turn the engine's pixel format into the
 * library's surface type and let the library write straight into the locked memory. The copies to
 * system memory share CopyToMemory, which asks for 32 bits a pixel whatever the video format is.
 * The caller's flags go along with each copy, joined with the bits chosen here.
 */
#include "plugin/media/BinkCopy.h"

#include "engine/CK2dEntity.h"
#include "engine/CKBitmapData.h"
#include "engine/CKContext.h"
#include "engine/CKTexture.h"
#include "shared/DebugLog.h"

#include <algorithm>

namespace {

// Surface type for an engine video format; 0 for one the copy can't produce.
std::uint32_t SurfaceType(int format, bool with4444) {
    switch (format) {
    case kVideoFormatArgb8888:
        return BINKSURFACE32A;
    case kVideoFormatRgb565:
        return BINKSURFACE565;
    case kVideoFormatArgb1555:
        return BINKSURFACE5551;
    case kVideoFormatArgb4444:
        // Only BinkToSprites passes true and gets a type for this format; the texture copy and the
        // tester's copy get 0.
        return with4444 ? BINKSURFACE4444 : 0;
    default:
        return 0;
    }
}

// Below this width or height a surface is copied whole: the library's
// changed-block tracking does not reach such thin strips.
int MinimumCopySize(int format) {
    switch (format) {
    case kVideoFormatRgb565:
    case kVideoFormatArgb1555:
    case kVideoFormatArgb4444:
        return 32;
    default:
        return 16;
    }
}

bool CopyToMemory(HBINK bink, CKBitmapData *target, std::uint32_t flags) {
    const int width = target->GetWidth(), height = target->GetHeight();
    // A target without width or height is not locked at all and counts as having no image.
    std::uint8_t *image = width > 0 && height > 0 ? target->LockSurfacePtr() : nullptr;
    if (!image)
        return false;
    // The pitch is width * 4, so rows lie packed without padding: a picture 640 pixels wide has
    // rows of 2560 bytes. A result other than 0 means that the library skipped the frame.
    if (BinkCopyToBuffer(bink, image, width * 4, static_cast<std::uint32_t>(height), 0, 0,
                         flags | BINKSURFACE32A) != 0)
        return false;
    target->ReleaseSurfacePtr();
    return true;
}

} // namespace

bool BinkToSprites(CKContext *context, HBINK bink, CKSprite *sprite, std::uint32_t flags) {
    if (!bink || !sprite)
        return false;
    BinkSummary summary;
    BinkGetSummary(bink, &summary);
    const int videoWidth = static_cast<int>(summary.Width), videoHeight = static_cast<int>(summary.Height);
    // The upload has to come before the surface count is read for the loop: with no surfaces the
    // loop would copy nothing.
    if (sprite->GetVideoSurfaceCount() == 0)
        sprite->SystemToVideoMemory(context ? context->GetPlayerRenderContext() : nullptr);

    // Copies a single pixel into a scratch buffer just to learn whether the library skips this
    // frame. Asking before the loop settles it for the whole sprite, so no surface is locked or
    // changed for a skipped frame.
    std::uint8_t probe[4] = {};
    if (BinkCopyToBufferRect(bink, probe, 4, 1, 0, 0, 0, 0, 1, 1, flags | BINKCOPYALL) != 0)
        return false;

    const int format = sprite->GetVideoPixelFormat();
    const int surfaces = sprite->GetVideoSurfaceCount();
    for (int i = 0; i < surfaces; ++i) {
        VxImageDescEx desc;
        VxRect rect;
        // The rectangle tells which part of the sprite this surface covers. A surface that can't
        // be locked is reported and passed over, and the others still get their part.
        if (!sprite->GetVideoSurfaceRect(i, rect) || !sprite->LockVideoSurface(i, desc)) {
            Assert("BinkToSprites : Failed to lock surface %d for %s\n", i, sprite->GetName());
            continue;
        }
        const std::uint32_t type = SurfaceType(format, true);
        if (type == 0)
            Assert("BinkToSprites: The current format of the sprite %s is not supported!", sprite->GetName());
        flags |= type;
        const int left = static_cast<int>(rect.left), top = static_cast<int>(rect.top);
        // Cut to what the video covers, since the sprite can be larger. With a video 640 wide, a
        // surface spanning 512 to 1024 gets min(512, 640 - 512) = 128 columns; one that starts at
        // 640 or beyond gets 0 or less and is not copied.
        const int w = std::min(static_cast<int>(rect.right) - left, videoWidth - left);
        const int h = std::min(static_cast<int>(rect.bottom) - top, videoHeight - top);
        const int minimum = MinimumCopySize(format);
        // BINKNOSKIP because the probe has already accepted the frame; a skip here would leave
        // surfaces showing different frames. A strip 24 pixels wide adds BINKCOPYALL in a 16-bit
        // format, where the minimum is 32, but a tall one does not in a 32-bit format, where it is
        // 16.
        flags |= (w < minimum || h < minimum) ? (BINKCOPYALL | BINKNOSKIP) : BINKNOSKIP;
        if (w > 0 && h > 0)
            BinkCopyToBufferRect(bink, desc.image, desc.bytesPerLine, static_cast<std::uint32_t>(desc.height),
                                 0, 0, static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                                 static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), flags);
        sprite->UnlockVideoSurface(i);
    }
    return true;
}

void BinkToTexture(CKContext *context, HBINK bink, CKTexture *texture, std::uint32_t flags, int x, int y) {
    // Negative positions are refused because they are cast to unsigned below, where -1 would
    // become 4294967295.
    if (!bink || !texture || x < 0 || y < 0)
        return;
    VxImageDescEx desc;
    // A failed lock is taken to mean that the texture is not in video memory yet, so it is
    // uploaded and locked once more; a second failure gives the frame up.
    if (!texture->LockVideoMemory(desc, 0)) {
        texture->SystemToVideoMemory(context ? context->GetPlayerRenderContext() : nullptr, false);
        if (!texture->LockVideoMemory(desc, 0))
            return;
    }
    const std::uint32_t type = SurfaceType(desc.videoFormat, false);
    if (type == 0)
        Assert("BinkToTexture: The current format of the texture %s is not supported!", texture->GetName());
    BinkCopyToBuffer(bink, desc.image, desc.bytesPerLine, static_cast<std::uint32_t>(desc.height),
                     static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), flags | type);
    texture->UnlockVideoMemory(0);
}

bool BinkToSpriteMemory(CKContext *, HBINK bink, CKSprite *sprite, std::uint32_t flags) {
    return bink && sprite && CopyToMemory(bink, sprite, flags);
}

bool BinkToTextureMemory(CKContext *, HBINK bink, CKTexture *texture, std::uint32_t flags) {
    return bink && texture && CopyToMemory(bink, texture, flags);
}

void CopyBinkFrameToSprite(HBINK bink, CKSprite *sprite, std::uint32_t &flags,
                           CKRenderContext *renderContext) {
    if (!bink || !sprite)
        return;
    // Decoded once, ahead of the loop, so that all surfaces are filled from the same frame.
    BinkDoFrame(bink);
    if (sprite->GetVideoSurfaceCount() == 0)
        sprite->SystemToVideoMemory(renderContext);
    const int surfaces = sprite->GetVideoSurfaceCount();
    for (int i = 0; i < surfaces; ++i) {
        VxImageDescEx desc;
        VxRect rect;
        if (!sprite->GetVideoSurfaceRect(i, rect) || !sprite->LockVideoSurface(i, desc)) {
            Assert("BinkAnimBlock : Failed to lock surface\n");
            continue;
        }
        const std::uint32_t type = SurfaceType(sprite->GetVideoPixelFormat(), false);
        if (type == 0)
            Assert("CBinkAnimBloc: The current format of the sprite is not supported!");
        flags |= type;
        BinkCopyToBufferRect(bink, desc.image, desc.bytesPerLine, static_cast<std::uint32_t>(desc.height), 0,
                             0, static_cast<std::uint32_t>(rect.left), static_cast<std::uint32_t>(rect.top),
                             static_cast<std::uint32_t>(desc.width), static_cast<std::uint32_t>(desc.height),
                             flags);
        sprite->UnlockVideoSurface(i);
    }
}
