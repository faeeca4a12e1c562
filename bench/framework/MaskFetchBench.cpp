// A mask's first fetch: the background under a 512 x 512 mask texture, then
// two overlapping foreground ("E") sprites over it, as the scene-entry frame
// does on low-memory machines. Goal: within 1.5x of BM_MaskFetchPlainLoop,
// which applies the same pixel rules to plain buffers of the same sizes.

#include "plugin/core/Globals.h"
#include "plugin/framework/MaskPixels.h"
#include "plugin/framework/PreloadManager.h"
#include "plugin/media/MultiPanEffectManager.h"
#include "plugin/tables/ArrayManager.h"
#include "support/GameTables.h"

#include "engine/CK2dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKDataArray.h"
#include "engine/CKLevel.h"
#include "engine/CKTexture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Times FetchBackgroundImage against a hand-written loop that does the same blending on plain
// vectors. MaskScene sets up the global managers, tables, background, foreground sprites and mask
// texture the fetch works with, and takes the globals down again afterwards. Both benchmarks draw
// on the same sizes, crop, sprite rectangles and pixel functions, so a change to one of these
// reaches both sides and the comparison stays fair. Set-up happens before the timed loops.
constexpr int kPictureWidth = 800;
constexpr int kPictureHeight = 600;
constexpr int kMaskSize = 512;
// The crop covers x 150 to 661 and y 40 to 551, inside the 800 x 600 picture. The plain loop
// indexes the picture without bounds checks and relies on this.
constexpr int kCropX = 150;
constexpr int kCropY = 40;

struct SpriteRect {
    int x, y, width, height;
    std::uint32_t colour;
};
// Both inside the crop, the second partly over the first.
constexpr SpriteRect kSprites[] = {{200, 100, 300, 250, 0xFF304050u}, {350, 250, 250, 280, 0xFF605040u}};

// Unsigned multiplication wraps, giving a scattered but repeatable value. The shift leaves the top
// byte clear, so alpha stays FF: (1, 0) gives 0x9E3779B1, shifted to 0x009E3779, and the pixel is
// 0xFF9E3779.
std::uint32_t PictureAt(int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>((x * 2654435761u) ^ (y * 40503u)) >> 8;
}

// Red carries the mask value and wraps at 256: at (100, 200) the sum 300 becomes 44, giving
// 0xFF2C0000.
std::uint32_t MaskAt(int x, int y) {
    return 0xFF000000u | (static_cast<std::uint32_t>((x + y) & 0xFF) << 16);
}

// The sprite must already have been created at width x height. Rows are written back to back as
// 32-bit pixels, with no padding between them.
void Fill(CKSprite *sprite, int width, int height, std::uint32_t (*pixel)(int, int)) {
    auto *pixels = reinterpret_cast<std::uint32_t *>(sprite->LockSurfacePtr());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[y * width + x] = pixel(x, y);
    sprite->ReleaseSurfacePtr();
}

struct MaskScene {
    MaskScene() {
        g_NemoContext = &context;
        level = static_cast<CKLevel *>(context.CreateObject(CKCID_LEVEL, "Level"));
        context.SetCurrentLevel(level);
        level->LaunchScene(nullptr);
        // The tables have to exist before FindArrays looks for them, and before Table is used
        // below, whose result is dereferenced unchecked.
        testing_support::CreateGameTables(context);
        g_ArrayManager.FindArrays();
        Table("SceneArray")->SetElementValue(Table("SceneArray")->AddRow(), 0, 21030);
        CKDataArray *pans = Table("ScenePanArray");
        const int row = pans->AddRow();
        const int cells[] = {21030, 0, 0, 0, 1, kPictureWidth, kPictureHeight};
        for (int c = 0; c < 7; ++c)
            pans->SetElementValue(row, c, cells[c]);
        auto *background = static_cast<CKSprite *>(context.CreateObject(CKCID_SPRITE, "sc21030-0-0"));
        background->Create(kPictureWidth, kPictureHeight);
        Fill(background, kPictureWidth, kPictureHeight, PictureAt);
        // Scene 21030 ties the set-up together: it is in both table rows and in the background's
        // name. All of these are in place before InitScene runs.
        g_SceneNumber = 21030;
        g_MultiPanEffectManager.InitScene();
        for (const SpriteRect &rect : kSprites) {
            auto *sprite = static_cast<CKSprite *>(context.CreateObject(CKCID_SPRITE, "E_rock"));
            sprite->Create(rect.width, rect.height);
            auto *pixels = reinterpret_cast<std::uint32_t *>(sprite->LockSurfacePtr());
            std::fill(pixels, pixels + rect.width * rect.height, rect.colour);
            sprite->ReleaseSurfacePtr();
            sprite->SetPosition(static_cast<float>(rect.x), static_cast<float>(rect.y));
            sprite->Show(CKSHOW);
            level->AddObject(sprite);
        }
        texture = static_cast<CKTexture *>(context.CreateObject(CKCID_TEXTURE, "wall"));
        texture->Create(kMaskSize, kMaskSize);
        auto *pixels = reinterpret_cast<std::uint32_t *>(texture->LockSurfacePtr());
        for (int y = 0; y < kMaskSize; ++y)
            for (int x = 0; x < kMaskSize; ++x)
                pixels[y * kMaskSize + x] = MaskAt(x, y);
        texture->ReleaseSurfacePtr();
    }
    // This body runs before the context member is destroyed, so the managers are reset while the
    // engine objects still exist.
    ~MaskScene() {
        g_MultiPanEffectManager.OnCKReset();
        g_PreloadManager.OnCKReset();
        g_ArrayManager.ResetArrayPointers();
        g_SceneNumber = -1;
        g_NemoContext = nullptr;
    }
    // The class id in the search is what makes the static_cast valid.
    CKDataArray *Table(const char *name) {
        return static_cast<CKDataArray *>(context.GetObjectByNameAndClass(name, CKCID_DATAARRAY));
    }

    CKContext context;
    CKLevel *level = nullptr;
    CKTexture *texture = nullptr;
};

void BM_MaskFetchWithForeground(benchmark::State &state) {
    MaskScene scene;
    for (auto _ : state)
        FetchBackgroundImage(kCropX, kCropY, scene.texture);
    state.SetItemsProcessed(state.iterations() * kMaskSize * kMaskSize);
}
BENCHMARK(BM_MaskFetchWithForeground);

// The same pixel rules on plain buffers: colour from the picture under the
// mask's red channel as alpha, then each sprite's colour over the overlap,
// never on the texture's last column and row.
void BM_MaskFetchPlainLoop(benchmark::State &state) {
    std::vector<std::uint32_t> picture(kPictureWidth * kPictureHeight);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            picture[y * kPictureWidth + x] = PictureAt(x, y);
    // Each sprite gets a full buffer although it has one flat colour, so the loop reads memory for
    // every pixel as it would for a real picture.
    std::vector<std::vector<std::uint32_t>> sprites;
    for (const SpriteRect &rect : kSprites)
        sprites.emplace_back(static_cast<std::size_t>(rect.width * rect.height), rect.colour);
    std::vector<std::uint32_t> texture(kMaskSize * kMaskSize);
    for (int y = 0; y < kMaskSize; ++y)
        for (int x = 0; x < kMaskSize; ++x)
            texture[y * kMaskSize + x] = MaskAt(x, y);

    for (auto _ : state) {
        for (int y = 0; y < kMaskSize; ++y)
            for (int x = 0; x < kMaskSize; ++x) {
                std::uint32_t &t = texture[y * kMaskSize + x];
                // The mask's red moves up into alpha: 0xFF2C0000 contributes 0x2C000000. The
                // texture is not refilled between passes, so later passes take the red an earlier
                // one wrote; the work per pixel is the same.
                t = (picture[(kCropY + y) * kPictureWidth + kCropX + x] & 0x00FFFFFFu) |
                    ((t & 0x00FF0000u) << 8);
            }
        for (std::size_t s = 0; s < sprites.size(); ++s) {
            const SpriteRect &rect = kSprites[s];
            const int left = std::max(kCropX, rect.x);
            // The bound is exclusive, so at most x = 660 is written, texture column 510 of 0 to
            // 511. Here the sprites end first, at 500 and 600.
            const int right = std::min(kCropX + kMaskSize - 1, rect.x + rect.width);
            const int top = std::max(kCropY, rect.y);
            const int bottom = std::min(kCropY + kMaskSize - 1, rect.y + rect.height);
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) {
                    // Screen coordinates become texture ones by subtracting the crop: the first
                    // sprite's corner (200, 100) is column 50, row 60, index 30770.
                    std::uint32_t &t = texture[(y - kCropY) * kMaskSize + x - kCropX];
                    // Only the colour is replaced; the alpha taken from the mask stays. Where the
                    // sprites overlap, the second one's colour remains.
                    t = (sprites[s][(y - rect.y) * rect.width + x - rect.x] & 0x00FFFFFFu) |
                        (t & 0xFF000000u);
                }
        }
        // Makes the compiler treat the texture as read and memory as changed, so it can't drop the
        // writes.
        benchmark::DoNotOptimize(texture.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMaskSize * kMaskSize);
}
BENCHMARK(BM_MaskFetchPlainLoop);

} // namespace
