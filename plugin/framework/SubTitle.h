#pragma once
// Subtitles drawn over the picture: the player's cinematic subtitles and the
// lines spoken in dialogues. Each line stays on screen for its duration, fades
// in and out, and a line longer than its box scrolls up one text line at a time.

#include <cstdint>
#include <memory>
#include <string_view>

class CMorvaneFont;

// Height of one subtitle text line, in 800x600 screen units.
inline constexpr int kSubTitleLineHeight = 21;

// Where and how one subtitle widget is drawn in one frame.
struct SSubTitleFrame {
    float alpha = 1.0f;          // fade of the whole text
    int y = 0;                   // widget top
    int height = 0;              // widget height
    int firstLine = 0;           // first text line shown
    float firstLineAlpha = 1.0f; // fade of the top line while it scrolls out
};

// The fade and scroll of a text laid out in lineCount lines, in a box at y of
// the given height, at progress 0..1 through a line of durationMs.
SSubTitleFrame ComputeSubTitleFrame(int lineCount, int y, int height, float progress, float durationMs);

// What the subtitles need of the interface's text widget.
class CSubTitleText {
public:
    virtual ~CSubTitleText() = default;
    virtual void SetPosition(int x, int y) = 0;
    virtual void SetSize(int width, int height) = 0;
    virtual void SetColor(std::uint32_t argb) = 0;
    virtual void SetFont(CMorvaneFont *font) = 0;
    virtual void SetLineHeight(int pixels) = 0;
    virtual void SetHorizontalAlignment(int alignment) = 0; // 0 left, 1 centre, 2 right
    virtual void SetVerticalAlignment(int alignment) = 0;   // 0 top, 1 centre, 2 bottom
    virtual void SetText(std::string_view text) = 0;
    virtual void SetAlpha(float alpha) = 0;
    virtual void SetFirstLine(int line) = 0;
    virtual void SetFirstLineAlpha(float alpha) = 0;
    virtual int GetHeight() const = 0;
    virtual int GetLineCount() const = 0;
    virtual void Draw() = 0;
};

// What the subtitles need of the interface: text widgets, the screen rectangle
// behind the text and the default font. The interface installs it; without
// one, subtitles draw nothing.
class CSubTitleCanvas {
public:
    virtual ~CSubTitleCanvas() = default;
    virtual std::unique_ptr<CSubTitleText> CreateText(const char *name) = 0;
    virtual void DrawScreenRect(float x, float y, float width, float height, std::uint32_t argb) = 0;
    virtual CMorvaneFont *GetDefaultFont() = 0;
};

void SetSubTitleCanvas(CSubTitleCanvas *canvas);
CSubTitleCanvas *GetSubTitleCanvas();

// Draws one subtitle text for this frame. Position and size are in 800x600
// screen units; a null font is the default font; a null text draws nothing.
void DrawSubTitleText(const char *text, std::uint32_t boxColor, float progress, float durationMs,
                      bool drawBox, std::uint32_t textColor, int x, int y, int width, int height,
                      bool centred, CMorvaneFont *font);
