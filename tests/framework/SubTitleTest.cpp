/*
 * Tests subtitle drawing at two levels. ComputeSubTitleFrame is called directly for the numbers of
 * the fade and the scroll, while BltSubTitle and DrawSubTitleText draw through a recording canvas.
 * That canvas installs itself on construction and hands out text widgets that share its event
 * list, so rects and texts end up there in the order they were drawn. A canvas must therefore be
 * alive before a draw call whose events are to be checked.
 */
#include "plugin/framework/SubTitle.h"
#include "plugin/framework/HostInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A text widget that lays out one line per "\n" and records what it was given.
struct STextRecord {
    // The default line height differs from the 21 the tests expect, so a draw that never called
    // SetLineHeight is noticed.
    std::string name, text;
    int x = 0, y = 0, width = 0, height = 0, lineHeight = 34, hAlign = 0, vAlign = 0, firstLine = 0;
    std::uint32_t color = 0;
    float alpha = 1.0f, firstLineAlpha = 1.0f;
    CMorvaneFont *font = nullptr;
};

struct SEvent {
    std::string kind; // "rect" or "text"
    float x = 0, y = 0, width = 0, height = 0;
    std::uint32_t color = 0;
    STextRecord text;
};

// The setters only overwrite m_Record; nothing reaches the event list before Draw. The list
// belongs to the canvas, which must still exist whenever Draw is called.
class CRecordingText : public CSubTitleText {
public:
    CRecordingText(const char *name, std::vector<SEvent> &events) : m_Events(events) { m_Record.name = name; }
    void SetPosition(int x, int y) override { m_Record.x = x, m_Record.y = y; }
    void SetSize(int width, int height) override { m_Record.width = width, m_Record.height = height; }
    void SetColor(std::uint32_t argb) override { m_Record.color = argb; }
    void SetFont(CMorvaneFont *font) override { m_Record.font = font; }
    void SetLineHeight(int pixels) override { m_Record.lineHeight = pixels; }
    void SetHorizontalAlignment(int alignment) override { m_Record.hAlign = alignment; }
    void SetVerticalAlignment(int alignment) override { m_Record.vAlign = alignment; }
    void SetText(std::string_view text) override { m_Record.text = text; }
    void SetAlpha(float alpha) override { m_Record.alpha = alpha; }
    void SetFirstLine(int line) override { m_Record.firstLine = line; }
    void SetFirstLineAlpha(float alpha) override { m_Record.firstLineAlpha = alpha; }
    int GetHeight() const override { return m_Record.height; }
    // Counts line breaks plus one and does no wrapping by width: "one\ntwo\nthree" gives 3, and a
    // trailing "\n" would count as one more line. Empty text has to give 0, not 1.
    int GetLineCount() const override {
        return m_Record.text.empty()
                   ? 0
                   : 1 + static_cast<int>(std::count(m_Record.text.begin(), m_Record.text.end(), '\n'));
    }
    // Stores a copy of the whole record, so setters called after this draw do not change the
    // event.
    void Draw() override {
        SEvent event;
        event.kind = "text";
        event.text = m_Record;
        m_Events.push_back(event);
    }

private:
    STextRecord m_Record;
    std::vector<SEvent> &m_Events;
};

// Made-up addresses that serve only to tell two fonts apart by comparison. They point at no object
// and must not be dereferenced.
CMorvaneFont *const kDefaultFont = reinterpret_cast<CMorvaneFont *>(0x1000);
CMorvaneFont *const kOtherFont = reinterpret_cast<CMorvaneFont *>(0x2000);

class CRecordingCanvas : public CSubTitleCanvas {
public:
    // Installs the canvas for its own lifetime. Keep one alive at a time: the destructor sets the
    // pointer to null and does not bring back an earlier canvas.
    CRecordingCanvas() { SetSubTitleCanvas(this); }
    ~CRecordingCanvas() override { SetSubTitleCanvas(nullptr); }
    std::unique_ptr<CSubTitleText> CreateText(const char *name) override {
        return std::make_unique<CRecordingText>(name, events);
    }
    void DrawScreenRect(float x, float y, float width, float height, std::uint32_t argb) override {
        events.push_back(SEvent{"rect", x, y, width, height, argb, {}});
    }
    CMorvaneFont *GetDefaultFont() override { return kDefaultFont; }

    std::vector<SEvent> events;
};

struct SFadeCase {
    float durationMs;
    float elapsedMs;
    float alpha;
};

TEST(SubTitle, FadesInAndOutOverAQuarterOfShortLinesAndNotAtAllBelow500Ms) {
    // At 1000 ms the fade takes a quarter, 250 ms, so 125 ms in gives 0.5. At 1500 ms it takes 500
    // ms, not the quarter of 375: 250 ms in gives 0.5 again. A line of exactly 500 ms already has
    // no fade and is opaque at both ends.
    const SFadeCase cases[] = {
        {1000.0f, 0.0f, 0.0f},    {1000.0f, 125.0f, 0.5f},  {1000.0f, 250.0f, 1.0f}, {1000.0f, 500.0f, 1.0f},
        {1000.0f, 875.0f, 0.5f},  {1000.0f, 1000.0f, 0.0f}, {2000.0f, 250.0f, 0.5f}, {2000.0f, 1000.0f, 1.0f},
        {2000.0f, 1750.0f, 0.5f}, {1500.0f, 250.0f, 0.5f},  {500.0f, 0.0f, 1.0f},    {500.0f, 500.0f, 1.0f},
        {400.0f, 400.0f, 1.0f},   {0.0f, 0.0f, 1.0f},
    };
    for (const SFadeCase &c : cases) {
        // A duration of zero would make this 0/0, so such a line counts as finished. The function
        // still gets the zero duration itself, which is why the alpha is also checked to be
        // finite.
        const float progress = c.durationMs > 0.0f ? c.elapsedMs / c.durationMs : 1.0f;
        const SSubTitleFrame frame = ComputeSubTitleFrame(1, 531, 63, progress, c.durationMs);
        EXPECT_TRUE(std::isfinite(frame.alpha)) << c.durationMs << " ms at " << c.elapsedMs;
        EXPECT_FLOAT_EQ(frame.alpha, c.alpha) << c.durationMs << " ms at " << c.elapsedMs;
    }
}

TEST(SubTitle, ThreeLinesInAOneLineBoxShowEachLineForAThirdAndScrollOverItsLastQuarter) {
    struct SCase {
        float progress;
        int firstLine, y, height;
        float firstLineAlpha;
    };
    // A third is 1/3 of the progress; its last quarter starts at 0.25 + 0.75/3.
    const SCase cases[] = {
        {0.0f, 0, 100, 21, 1.0f},         {0.2f, 0, 100, 21, 1.0f},
        {0.875f / 3.0f, 0, 89, 42, 0.5f}, // half way through scrolling: up by 10.5, cut to 89
        {0.4f, 1, 100, 21, 1.0f},         {1.875f / 3.0f, 1, 89, 42, 0.5f},
        {0.7f, 2, 100, 21, 1.0f},         {0.99f, 2, 100, 21, 1.0f}, // the last line does not scroll out
        {1.0f, 2, 100, 21, 1.0f},                                    // full progress stays on the last line
        {1.5f, 2, 100, 21, 1.0f},         {-0.5f, 0, 100, 21, 1.0f},
    };
    for (const SCase &c : cases) {
        const SSubTitleFrame frame = ComputeSubTitleFrame(3, 100, 21, c.progress, 3000.0f);
        EXPECT_EQ(frame.firstLine, c.firstLine) << c.progress;
        EXPECT_EQ(frame.y, c.y) << c.progress;
        EXPECT_EQ(frame.height, c.height) << c.progress;
        EXPECT_NEAR(frame.firstLineAlpha, c.firstLineAlpha, 1e-5f) << c.progress;
    }
}

TEST(SubTitle, TextThatFitsItsBoxNeverScrolls) {
    // Three lines of 21 pixels fill the 63 pixel box exactly, so 3 is the largest count that must
    // stay still. At progress 0.9 a longer text would already have moved on.
    for (int lines : {0, 1, 2, 3}) {
        const SSubTitleFrame frame = ComputeSubTitleFrame(lines, 531, 63, 0.9f, 3000.0f);
        EXPECT_EQ(frame.firstLine, 0);
        EXPECT_EQ(frame.y, 531);
        EXPECT_EQ(frame.height, 63);
        EXPECT_EQ(frame.firstLineAlpha, 1.0f);
    }
}

TEST(SubTitle, BltSubTitleDrawsWhiteCentredTextInTheBottomBoxWithTheBoxOnlyWhenItHasAColour) {
    CRecordingCanvas canvas;
    BltSubTitle("Hello", 0, 0.5f, 3000.0f);
    ASSERT_EQ(canvas.events.size(), 1u);
    // Refers into canvas.events, so it must not be read after the clear below.
    const STextRecord &text = canvas.events[0].text;
    EXPECT_EQ(canvas.events[0].kind, "text");
    EXPECT_EQ(text.name, "Text");
    EXPECT_EQ(text.text, "Hello");
    EXPECT_EQ(text.x, 40);
    EXPECT_EQ(text.y, 531);
    EXPECT_EQ(text.width, 720);
    EXPECT_EQ(text.height, 63);
    EXPECT_EQ(text.color, 0xFFFFFFFFu);
    EXPECT_EQ(text.font, kDefaultFont);
    EXPECT_EQ(text.lineHeight, 21);
    EXPECT_EQ(text.hAlign, 1);
    EXPECT_EQ(text.vAlign, 1);
    EXPECT_EQ(text.alpha, 1.0f);

    canvas.events.clear();
    BltSubTitle("Hello", static_cast<int>(0x80000000u), 0.5f, 3000.0f);
    ASSERT_EQ(canvas.events.size(), 2u);
    EXPECT_EQ(canvas.events[0].kind, "rect"); // the box lies under the text
    // The box reaches 3 pixels beyond the text area on each side: 40 - 3 = 37, 531 - 3 = 528, 720
    // + 6 = 726 and 63 + 6 = 69.
    EXPECT_EQ(canvas.events[0].x, 37.0f);
    EXPECT_EQ(canvas.events[0].y, 528.0f);
    EXPECT_EQ(canvas.events[0].width, 726.0f);
    EXPECT_EQ(canvas.events[0].height, 69.0f);
    EXPECT_EQ(canvas.events[0].color, 0x80000000u);
    EXPECT_EQ(canvas.events[1].kind, "text");
}

TEST(SubTitle, DrawSubTitleTextAppliesFadeScrollAndTheGivenStyle) {
    CRecordingCanvas canvas;
    // Three lines in a 21 pixel box, half way through the first scroll, give the same 89 and 42 as
    // the frame test above. The opaque black passed here must not lead to a rect event.
    DrawSubTitleText("one\ntwo\nthree", 0xFF000000u, 0.875f / 3.0f, 1000.0f, false, 0xFF102030u, 10, 100, 300,
                     21, false, kOtherFont);
    ASSERT_EQ(canvas.events.size(), 1u);
    const STextRecord &text = canvas.events[0].text;
    EXPECT_EQ(text.font, kOtherFont);
    EXPECT_EQ(text.color, 0xFF102030u);
    EXPECT_EQ(text.hAlign, 0);
    EXPECT_EQ(text.x, 10);
    EXPECT_EQ(text.y, 89);
    EXPECT_EQ(text.width, 300);
    EXPECT_EQ(text.height, 42);
    EXPECT_EQ(text.firstLine, 0);
    EXPECT_NEAR(text.firstLineAlpha, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(text.alpha, 1.0f); // 292 ms into 1000: past the 250 ms fade-in
}

TEST(SubTitle, NothingIsDrawnForAnEmptyOrMissingTextOrWithoutAnInterface) {
    {
        // The inner scope destroys the canvas before the last call. That call has no expectation
        // of its own; it passes by returning normally.
        CRecordingCanvas canvas;
        BltSubTitle("", 0xFF000000, 0.5f, 1000.0f);
        BltSubTitle(nullptr, 0xFF000000, 0.5f, 1000.0f);
        EXPECT_TRUE(canvas.events.empty());
    }
    BltSubTitle("Hello", 0xFF000000, 0.5f, 1000.0f); // no canvas installed: nothing to draw with
}

} // namespace
