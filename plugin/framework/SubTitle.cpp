/*
 * Draws one moment of a subtitle: how strongly it shows and, when the text has more lines than
 * fit, how far it has scrolled. ComputeSubTitleFrame works this out from numbers alone;
 * DrawSubTitleText lays the text out on a widget from the canvas, asks for the frame and applies
 * it. The canvas must be set beforehand, or nothing is drawn.
 */
#include "plugin/framework/SubTitle.h"

#include <algorithm>

namespace {

// Not owned: whoever sets the canvas keeps it alive.
CSubTitleCanvas *g_SubTitleCanvas = nullptr;

constexpr float kFadeMs = 500.0f;
constexpr float kShortLineMs = 1500.0f;

} // namespace

void SetSubTitleCanvas(CSubTitleCanvas *canvas) {
    g_SubTitleCanvas = canvas;
}

CSubTitleCanvas *GetSubTitleCanvas() {
    return g_SubTitleCanvas;
}

SSubTitleFrame ComputeSubTitleFrame(int lineCount, int y, int height, float progress, float durationMs) {
    SSubTitleFrame frame;
    frame.y = y;
    frame.height = height;

    // Progress past either end would scroll to a line that does not exist.
    progress = std::clamp(progress, 0.0f, 1.0f);
    const float elapsed = progress * durationMs;
    float fade = kFadeMs;
    // Short lines keep 500 ms at full strength: 1100 ms leaves (1100 - 500) / 2 = 300 ms for each
    // fade, and 500 ms or less leaves none.
    if (durationMs < kShortLineMs)
        fade = std::max(0.0f, (durationMs - 500.0f) / 2.0f);

    // A line too short to fade has no fade time to divide by: it shows at full
    // strength from start to end.
    if (fade > 0.0f) {
        if (elapsed <= fade)
            frame.alpha = elapsed / fade;
        if (elapsed >= durationMs - fade)
            frame.alpha = std::max(0.0f, 1.0f - (elapsed - (durationMs - fade)) / fade);
    }

    const int visible = height / kSubTitleLineHeight;
    // The number of scroll positions. Five lines with three visible give n = 3, each shown for a
    // third of the time.
    const int n = lineCount - visible + 1;
    if (n > 1) {
        const float step = 1.0f / static_cast<float>(n);
        const int first = std::min(static_cast<int>(progress * static_cast<float>(n)), n - 1);
        const float f = (progress - static_cast<float>(first) * step) / step;
        float shift = 0.0f;
        // Scrolls in the last quarter of each position but the final one. With n = 3 and progress
        // 0.3, f is 0.9 and shift 0.6: the text rises 0.6 of a line while its top line fades to
        // 0.4, and one extra line of height makes room for the line coming in.
        if (first < n - 1 && f > 0.75f) {
            shift = (f - 0.75f) * 4.0f;
            frame.height = (visible + 1) * kSubTitleLineHeight;
        }
        frame.y = static_cast<int>(static_cast<float>(y) - static_cast<float>(kSubTitleLineHeight) * shift);
        frame.firstLine = first;
        frame.firstLineAlpha = 1.0f - shift;
    }
    return frame;
}

void DrawSubTitleText(const char *text, std::uint32_t boxColor, float progress, float durationMs,
                      bool drawBox, std::uint32_t textColor, int x, int y, int width, int height,
                      bool centred, CMorvaneFont *font) {
    if (text == nullptr || text[0] == '\0' || g_SubTitleCanvas == nullptr)
        return;
    if (font == nullptr)
        font = g_SubTitleCanvas->GetDefaultFont();

    std::unique_ptr<CSubTitleText> widget = g_SubTitleCanvas->CreateText("Text");
    if (!widget)
        return;
    widget->SetPosition(x, y);
    widget->SetSize(width, height);
    widget->SetColor(textColor);
    widget->SetFont(font);
    widget->SetLineHeight(kSubTitleLineHeight);
    widget->SetHorizontalAlignment(centred ? 1 : 0);
    widget->SetVerticalAlignment(1);
    widget->SetText(text);

    // Must follow SetText, as the line count depends on the text, font and width.
    const SSubTitleFrame frame =
        ComputeSubTitleFrame(widget->GetLineCount(), y, widget->GetHeight(), progress, durationMs);
    widget->SetAlpha(frame.alpha);
    if (frame.height != widget->GetHeight())
        widget->SetSize(width, frame.height);
    widget->SetPosition(x, frame.y);
    widget->SetFirstLine(frame.firstLine);
    widget->SetFirstLineAlpha(frame.firstLineAlpha);

    // Uses the unscrolled y and height, so the box stays still, and is drawn first to lie behind
    // the text.
    if (drawBox)
        g_SubTitleCanvas->DrawScreenRect(static_cast<float>(x - 3), static_cast<float>(y - 3),
                                         static_cast<float>(width + 6), static_cast<float>(height + 6),
                                         boxColor);
    widget->Draw();
}
