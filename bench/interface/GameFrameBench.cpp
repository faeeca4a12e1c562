// One frame as the game draws it: a pan background wider than the screen seen
// through its scroll, a layer of overlay sprites, 30 interface widgets with
// text and the mouse pointer, rendered and presented. The counter x_memcpy is
// the frame's time over a copy of the 800 x 600 frame buffer timed in the same
// run.

#include "plugin/core/Globals.h"
#include "plugin/interface/MorvaneFont.h"
#include "plugin/interface/TextStatic.h"
#include "support/Capture.h"
#include "support/MediaFiles.h"
#include "support/Ratio.h"
#include "support/TempFolder.h"

#include "engine/CK2dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKPathManager.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

// Times whole 800 x 600 frames of a made-up game scene. GameFrame builds the scene once: it writes
// a font page to a temporary folder, fills the sprites with noise and registers DrawWidgets to run
// inside the render call. BM_GameFrame then only moves the pointer and renders, so none of the
// set-up is timed. The scene publishes its context through g_NemoContext and clears that pointer
// when it ends, so two scenes must not overlap.
constexpr int kWidgets = 30;
constexpr int kOverlays = 8;

// Steps the caller's seed modulo 2^32 and returns a mixed copy. The low bits of such a generator
// repeat quickly, so the shift folds higher bits into them before callers take a remainder or a
// mask.
std::uint32_t Noise(std::uint32_t &seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed ^ (seed >> 13);
}

CKSprite *MakeSprite(CKContext &context, const char *name, int width, int height, bool alpha,
                     std::uint32_t seed) {
    auto *sprite = CKCast<CKSprite>(context.CreateObject(CKCID_SPRITE, name), CKCID_SPRITE);
    sprite->Create(width, height);
    auto *pixels = reinterpret_cast<std::uint32_t *>(sprite->LockSurfacePtr());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pictures with a soft edge: opaque inside, fading out, clear around.
            const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
            // Alpha climbs by 32 per pixel from the border: 0 at the edge, 224 seven pixels in,
            // 255 from the eighth on.
            const std::uint32_t a =
                !alpha ? 255u : (edge >= 8 ? 255u : static_cast<std::uint32_t>(edge) * 32u);
            pixels[y * width + x] = (a << 24) | (Noise(seed) & 0x00FFFFFFu);
        }
    sprite->ReleaseSurfacePtr();
    return sprite;
}

struct GameFrame {
    GameFrame() : current(folder.Path()) {
        render = context.GetRenderManager()->CreateRenderContext(800, 600);
        context.GetPathManager()->AddPath(CK_BITMAP_PATH, (folder.Path() / "Textures").string());
        g_NemoContext = &context;
        WriteFontPage();
        font.AddPage("Bench1");

        CKSprite *pan = MakeSprite(context, "pan", 1280, 600, false, 1);
        pan->SetBackground(true);
        pan->SetRect(VxRect(0, 0, 800, 600));
        // The window is 1013 - 213 = 800 pixels wide, the same as the target rectangle, so the pan
        // is shown unscaled.
        pan->SetSourceRect(VxRect(213, 0, 1013, 600));
        std::uint32_t seed = 5;
        for (int i = 0; i < kOverlays; ++i) {
            CKSprite *overlay =
                MakeSprite(context, "overlay", 96 + 32 * (i % 3), 80 + 24 * (i % 4), true, 10 + i);
            // x takes the first draw and y the second, so the layout repeats on every run. The
            // widest overlay is 160 pixels, so its right edge reaches 799 at most; the bottom edge
            // may pass 600.
            const float x = static_cast<float>(Noise(seed) % 640), y = static_cast<float>(Noise(seed) % 480);
            overlay->SetRect(VxRect(x, y, x + overlay->GetWidth(), y + overlay->GetHeight()));
            overlay->SetBlending(true);
            overlay->SetZOrder(1);
        }
        mouse = MakeSprite(context, "mouse", 32, 32, true, 99);
        mouse->SetBlending(true);
        mouse->SetAlphaTest(true);
        mouse->SetZOrder(100);
        mouse->SetRect(VxRect(412, 317, 444, 349));

        for (int i = 0; i < kWidgets; ++i) {
            auto text = std::make_unique<CTextStatic>("Widget");
            // Three columns by ten rows: widget 29 starts at (540, 524) and ends at (780, 572),
            // still on the screen.
            text->SetPosition(20 + 260 * (i % 3), 20 + 56 * (i / 3));
            text->SetSize(240, 48);
            text->SetFont(&font);
            text->SetText("the quick brown fox, " + std::string(1, static_cast<char>('a' + i % 26)) + ".");
            widgets.push_back(std::move(text));
        }
        // The callback keeps this address, so the frame must stay where it was built while it can
        // still render.
        render->AddPostSpriteRenderCallBack(DrawWidgets, this);
    }
    // The body runs before the members are destroyed, so the global is already null while widgets,
    // font and context go, in that order.
    ~GameFrame() { g_NemoContext = nullptr; }

    void WriteFontPage() {
        const std::string letters = "abcdefghijklmnopqrstuvwxyz,.";
        std::vector<std::uint32_t> pixels(256 * 16, 0x00FFFFFFu);
        // Each glyph takes 9 columns, so the 28 characters use 252 of the 256; a longer set would
        // run into the next row.
        for (std::size_t g = 0; g < letters.size(); ++g)
            for (int y = 2; y < 16; ++y)
                for (int x = 0; x < 7; ++x)
                    pixels[static_cast<std::size_t>(y * 256) + g * 9 + static_cast<std::size_t>(x)] =
                        0xFFFFFFFFu;
        const auto bytes = EncodeTga(pixels, 256, 16);
        folder.Write("Textures/Bench1.tga", std::string(bytes.begin(), bytes.end()));
        folder.Write("data/Bench1.dat", letters + "\n14\n2\n a 2\n");
    }

    static void DrawWidgets(CKRenderContext *, void *argument) {
        for (auto &widget : static_cast<GameFrame *>(argument)->widgets)
            widget->Draw();
    }

    DebugCapture capture;
    // The folder must be declared before current, which is built from its path.
    TempFolder folder;
    CurrentFolder current;
    CKContext context;
    CKRenderContext *render = nullptr;
    CMorvaneFont font{"Font"};
    CKSprite *mouse = nullptr;
    std::vector<std::unique_ptr<CTextStatic>> widgets;
};

void BM_GameFrame(benchmark::State &state) {
    GameFrame frame;
    const double memcpySeconds = bench_support::FrameMemcpySeconds();
    int x = 0;
    const bench_support::LoopTimer timer;
    for (auto _ : state) {
        // The pointer moves every frame, as it does under a hand.
        x = (x + 7) % 700;
        // Steps of 7 modulo 700 repeat after 100 frames and peak at 693, which keeps the 32-pixel
        // pointer on the screen.
        frame.mouse->SetPosition(static_cast<float>(x), 317.0f);
        frame.render->Render(CK_RENDER_DEFAULTSETTINGS);
        benchmark::ClobberMemory();
    }
    timer.Report(state, "x_memcpy", memcpySeconds);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 800 * 600 * 4));
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond);

} // namespace
