// Text layout: the tooltip, captioned buttons and the subtitles lay text out
// again whenever it changes, up to once a frame.

#include "plugin/core/Globals.h"
#include "plugin/framework/InterfaceSubTitleCanvas.h"
#include "plugin/interface/JapaneseFont.h"
#include "plugin/interface/MorvaneFont.h"
#include "plugin/interface/TextStatic.h"
#include "support/Capture.h"
#include "support/MediaFiles.h"
#include "support/Ratio.h"
#include "support/TempFolder.h"

#include "engine/CKContext.h"
#include "engine/CKPathManager.h"
#include "engine/CKRenderManager.h"
#include "os/Glyphs.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace testing_support;

const char *const kLetters = "abcdefghijklmnopqrstuvwxyz,.";

// A game folder with one font page of the letters above (7-pixel glyphs, two
// apart, in bands of 16 rows) and a render context.
struct TextScene {
    TextScene() : current(folder.Path()) {
        context.GetRenderManager()->CreateRenderContext(800, 600);
        context.GetPathManager()->AddPath(CK_BITMAP_PATH, (folder.Path() / "Textures").string());
        g_NemoContext = &context;
        std::vector<std::uint32_t> pixels(256 * 16, 0x00FFFFFFu);
        const std::string letters = kLetters;
        for (std::size_t g = 0; g < letters.size(); ++g)
            for (int y = 2; y < 16; ++y)
                for (int x = 0; x < 7; ++x)
                    pixels[static_cast<std::size_t>(y * 256) + g * 9 + static_cast<std::size_t>(x)] =
                        0xFFFFFFFFu;
        const auto bytes = EncodeTga(pixels, 256, 16);
        folder.Write("Textures/Bench1.tga", std::string(bytes.begin(), bytes.end()));
        folder.Write("data/Bench1.dat", letters + "\n14\n2\n a 2\n");
        font.AddPage("Bench1");
    }
    ~TextScene() { g_NemoContext = nullptr; }

    DebugCapture capture;
    TempFolder folder;
    CurrentFolder current;
    CKContext context;
    CMorvaneFont font{"Font"};
};

std::string Paragraph(char variant) {
    std::string text;
    while (text.size() < 400)
        text += std::string("the quick brown fox jumps over the lazy dog, ") + variant + ". ";
    return text;
}

void BM_BitmapTextLayout(benchmark::State &state) {
    TextScene scene;
    CTextStatic text("Text");
    text.SetPosition(100, 100);
    text.SetSize(600, 400);
    text.SetFont(&scene.font);
    text.SetHorizontalAlignment(kAlignCentre);
    const std::string texts[2] = {Paragraph('a'), Paragraph('b')};
    int i = 0;
    for (auto _ : state) {
        text.SetText(texts[i ^= 1]);
        benchmark::DoNotOptimize(text.GetCharRects().data());
    }
}
BENCHMARK(BM_BitmapTextLayout);

void BM_DoubleByteTextLayout(benchmark::State &state) {
    TextScene scene;
    os::SetGlyphFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    CJapaneseFont font(20);
    font.SelectShiftJisCharSet();
    CTextStatic text("Text");
    text.SetPosition(100, 100);
    text.SetSize(600, 400);
    text.SetFont(&font);
    const bool render = state.range(0) != 0;
    const std::string texts[2] = {Paragraph('a'), Paragraph('b')};
    text.SetText(texts[0]);
    int i = 0;
    for (auto _ : state) {
        // A new text renders its textures; a new colour only places the strips.
        if (render)
            text.SetText(texts[i ^= 1]);
        else
            text.SetColor((i ^= 1) ? 0xFF0000u : 0x00FF00u);
        benchmark::DoNotOptimize(text.GetJapaneseLines().data());
    }
    os::SetGlyphFontFile({});
}
BENCHMARK(BM_DoubleByteTextLayout)->Arg(0)->Arg(1);

// The text work of one frame of a subtitle that stays on screen: a new
// widget from the subtitle canvas set up as the subtitle code sets it, every
// frame. The counter x_bitmap_layout is its time over the same frame with the
// bitmap font (the same characters laid out), timed in the same run (goal: 2
// at most).
template <typename Text> void SubtitleFrame(CMorvaneFont &font, const std::string &text, Text &&make) {
    auto widget = make();
    widget->SetPosition(40, 420);
    widget->SetSize(720, 160);
    widget->SetColor(0xFFFFFFFFu);
    widget->SetFont(&font);
    widget->SetLineHeight(21);
    widget->SetHorizontalAlignment(1);
    widget->SetVerticalAlignment(1);
    widget->SetText(text);
    widget->SetAlpha(1.0f);
    widget->SetPosition(40, 421);
    benchmark::DoNotOptimize(widget->GetLineCount());
}

void BM_DoubleByteSubtitleFrame(benchmark::State &state) {
    TextScene scene;
    os::SetGlyphFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    CJapaneseFont font(20);
    font.SelectShiftJisCharSet();
    const std::string text = Paragraph('a');
    auto subtitle = [] { return g_InterfaceSubTitleCanvas.CreateText("Text"); };
    const double bitmapSeconds =
        bench_support::SecondsPerCall([&] { SubtitleFrame(scene.font, text, subtitle); });
    SubtitleFrame(font, text, subtitle);
    const bench_support::LoopTimer timer;
    for (auto _ : state)
        SubtitleFrame(font, text, subtitle);
    timer.Report(state, "x_bitmap_layout", bitmapSeconds);
    g_InterfaceSubTitleCanvas.Reset();
    os::SetGlyphFontFile({});
}
BENCHMARK(BM_DoubleByteSubtitleFrame);

} // namespace
