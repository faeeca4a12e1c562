#include "plugin/framework/MaskPixels.h"

#include "plugin/core/Globals.h"
#include "plugin/media/MultiPanEffectManager.h"
#include "shared/DebugLog.h"

#include "engine/CK2dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKTexture.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t kColour = 0x00FFFFFFu;
constexpr std::uint32_t kAlpha = 0xFF000000u;

// The row kernels are plain per-pixel expressions over restrict pointers (a
// texture never shares its pixels with a picture) so that the compiler turns
// them into vector code; the file is built with -O3 for that. They are
// integer-only, so the AVX2 clone gives the same pixels as the default one.
#define MORVANE_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))

// Colour from the picture, alpha from the mask held in the texture's red channel.
MORVANE_PIXEL_LOOP void TakeColourUnderMaskAlpha(const std::uint32_t *__restrict source,
                                                 std::uint32_t *__restrict texture, int count) {
    for (int i = 0; i < count; ++i)
        texture[i] = (source[i] & kColour) | ((texture[i] & 0x00FF0000u) << 8);
}

MORVANE_PIXEL_LOOP void TakeColourKeepAlpha(const std::uint32_t *__restrict source,
                                            std::uint32_t *__restrict texture, int count) {
    for (int i = 0; i < count; ++i)
        texture[i] = (source[i] & kColour) | (texture[i] & kAlpha);
}

// A picture's system pixels, read back from its file once when they were let go.
template <class Bitmap> std::uint32_t *SystemPixels(Bitmap *bitmap, bool reloadFromFile) {
    if (auto *pixels = bitmap->LockSurfacePtr())
        return reinterpret_cast<std::uint32_t *>(pixels);
    bitmap->SetSystemCaching(0);
    if (reloadFromFile)
        bitmap->LoadImage(bitmap->GetSlotFileName(0), 0);
    else
        bitmap->ReloadSlot(0);
    return reinterpret_cast<std::uint32_t *>(bitmap->LockSurfacePtr());
}

struct Picture {
    const std::uint32_t *pixels = nullptr;
    int width = 0;
    int height = 0;
};

// Layer 0 of the background; empty when there is none.
Picture Background(CKSprite *&sprite) {
    sprite = g_MultiPanEffectManager.GetSpriteCount() > 0 ? g_MultiPanEffectManager.GetSprite(0) : nullptr;
    if (!sprite)
        return {};
    const auto *pixels = reinterpret_cast<const std::uint32_t *>(sprite->LockSurfacePtr());
    if (!pixels)
        return {};
    return {pixels, sprite->GetWidth(), sprite->GetHeight()};
}

// Crops and sprite places come from compositions and may be anything. Held
// well inside the int range, they still lie outside every picture wherever
// they did, and the pixel arithmetic below cannot overflow.
constexpr int kCoordinateLimit = 1 << 24;

int HeldCoordinate(int value) {
    return std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
}

// NaN places nothing: 0.
int HeldCoordinate(float value) {
    if (std::isnan(value))
        return 0;
    constexpr auto kLimit = static_cast<float>(kCoordinateLimit);
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

bool IsForegroundName(const std::string &name) {
    return !name.empty() && (name.front() == 'E' || name.front() == 'e');
}

bool IsInCurrentScene(const CKObject *object) {
    CKLevel *level = g_NemoContext->GetCurrentLevel();
    CKScene *scene = level ? level->GetCurrentScene() : nullptr;
    return !scene || scene->IsObjectHere(object);
}

// Texture rows inside the picture copy its colour; the alpha is the mask's
// red channel on the first fetch, the texture's own alpha afterwards. Rows
// and columns outside the picture are cleared on the first fetch only.
void FillFromBackground(const Picture &background, int cropX, int cropY, std::uint32_t *pixels, int width,
                        int height, bool firstFetch) {
    const int firstColumn = std::clamp(-cropX, 0, width);
    const int endColumn = std::clamp(background.width - cropX, firstColumn, width);
    for (int row = 0; row < height; ++row) {
        std::uint32_t *texture = pixels + static_cast<std::size_t>(row) * width;
        const int sourceRow = cropY + row;
        if (sourceRow < 0 || sourceRow >= background.height) {
            if (firstFetch)
                std::fill(texture, texture + width, 0u);
            continue;
        }
        // Column c of the texture reads column cropX + c of this picture row.
        const std::uint32_t *source =
            background.pixels + static_cast<std::size_t>(sourceRow) * background.width;
        if (firstFetch) {
            std::fill(texture, texture + firstColumn, 0u);
            std::fill(texture + endColumn, texture + width, 0u);
            TakeColourUnderMaskAlpha(source + cropX + firstColumn, texture + firstColumn,
                                     endColumn - firstColumn);
        } else {
            TakeColourKeepAlpha(source + cropX + firstColumn, texture + firstColumn, endColumn - firstColumn);
        }
    }
}

void Fetch(int cropX, int cropY, CKTexture *texture, bool firstFetch) {
    if (!texture)
        return;
    cropX = HeldCoordinate(cropX);
    cropY = HeldCoordinate(cropY);
    CKSprite *sprite = nullptr;
    const Picture background = Background(sprite);
    if (!background.pixels)
        return;
    if (firstFetch && (cropX > background.width || cropY > background.height)) {
        Assert("FetchBackgroundImage: Invalid crop coordinates for texture '%s'", texture->GetName());
        sprite->ReleaseSurfacePtr();
        return;
    }
    std::uint32_t *pixels = SystemPixels(texture, false);
    if (!pixels) {
        Assert("MaskMapper: Texture '%s' wasn't loaded!", texture->GetName());
        sprite->ReleaseSurfacePtr();
        return;
    }
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    FillFromBackground(background, cropX, cropY, pixels, width, height, firstFetch);
    sprite->ReleaseSurfacePtr();
    CompositeForegroundSprites(cropX, cropY, pixels, width, height);
    texture->ReleaseSurfacePtr();
}

} // namespace

void FetchBackgroundImage(int cropX, int cropY, CKTexture *texture) {
    Fetch(cropX, cropY, texture, true);
}

void RefetchBackgroundImage(int cropX, int cropY, CKTexture *texture) {
    Fetch(cropX, cropY, texture, false);
}

void CompositeForegroundSprites(int cropX, int cropY, std::uint32_t *pixels, int width, int height) {
    if (!g_NemoContext || !pixels)
        return;
    cropX = HeldCoordinate(cropX);
    cropY = HeldCoordinate(cropY);
    for (CKObject *object : g_NemoContext->GetObjectListByType(CKCID_SPRITE, true)) {
        auto *sprite = static_cast<CKSprite *>(object);
        if (!IsForegroundName(sprite->Name()) || !sprite->IsVisible() || !IsInCurrentScene(sprite))
            continue;
        const std::uint32_t *picture = SystemPixels(sprite, true);
        if (!picture) {
            Assert("MaskMapper: Cannot fetch mask because the E '%s' was not loaded!", sprite->GetName());
            continue;
        }
        float fx = 0.0f, fy = 0.0f, fw = 0.0f, fh = 0.0f;
        sprite->GetPosition(fx, fy);
        sprite->GetSize(fw, fh);
        const int x = HeldCoordinate(fx), y = HeldCoordinate(fy);
        const int drawnWidth = HeldCoordinate(fw), drawnHeight = HeldCoordinate(fh);
        const int pictureWidth = sprite->GetWidth(), pictureHeight = sprite->GetHeight();
        // The texture's last column and row keep the background. A sprite
        // stretched over more than its picture copies only what the picture has.
        const int left = std::max(cropX, x);
        const int right = std::min({cropX + width - 1, x + drawnWidth, x + pictureWidth});
        const int top = std::max(cropY, y);
        const int bottom = std::min({cropY + height - 1, y + drawnHeight, y + pictureHeight});
        const int count = right - left;
        for (int row = top; row < bottom && count > 0; ++row) {
            std::uint32_t *texture = pixels + static_cast<std::size_t>(row - cropY) * width + (left - cropX);
            const std::uint32_t *source =
                picture + static_cast<std::size_t>(row - y) * pictureWidth + (left - x);
            TakeColourKeepAlpha(source, texture, count);
        }
        sprite->ReleaseSurfacePtr();
    }
}

void SetupMaskMaterial(CKMaterial *material) {
    if (!material)
        return;
    material->SetEmissive(VxColor(1.0f, 1.0f, 1.0f, 1.0f));
    material->SetDiffuse(VxColor(0.0f, 0.0f, 0.0f, 1.0f));
    material->EnableAlphaBlend(true);
    material->EnableAlphaTest(false);
    material->SetAlphaFunc(kCompareGreater);
    material->SetAlphaRef(0);
    material->SetDestBlend(kBlendInvSrcAlpha);
    material->SetSourceBlend(kBlendSrcAlpha);
    material->SetTextureBlendMode(kTextureBlendModulateAlpha);
    material->SetTextureMinMode(kFilterNearest);
    material->SetTextureMagMode(kFilterNearest);
    material->SetTextureAddressMode(kAddressClamp);
    material->EnableZWrite(false);
    material->SetTwoSided(false);
}
