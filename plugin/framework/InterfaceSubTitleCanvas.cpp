/*
 * Adapts the interface's text widget and drawing functions to what the subtitle code expects of a
 * canvas. Each widget takes the canvas's kept strips when it is built and gives its own back when
 * it is destroyed, so rendered text passes from one short-lived widget to the next.
 */
#include "plugin/framework/InterfaceSubTitleCanvas.h"

#include "plugin/framework/RenderCallbacks.h"
#include "plugin/interface/ScreenQuad.h"

#include <string>

CInterfaceSubTitleCanvas g_InterfaceSubTitleCanvas;

namespace {

// Only one live widget can hold the kept strips: a second one made meanwhile starts without them,
// and the last one destroyed decides what is kept.
class CSubTitleTextStatic : public CSubTitleText {
public:
    CSubTitleTextStatic(const char *name, CInterfaceSubTitleCanvas &canvas)
        : m_Canvas(canvas), m_Text(name ? name : "") {
        m_Text.AdoptJapaneseStrips(m_Canvas.TakeKeptStrips());
    }
    // The body runs before m_Text is destroyed, so the strips are moved out in time.
    ~CSubTitleTextStatic() override { m_Canvas.KeepStrips(m_Text.TakeJapaneseStrips()); }
    CSubTitleTextStatic(const CSubTitleTextStatic &) = delete;
    CSubTitleTextStatic &operator=(const CSubTitleTextStatic &) = delete;
    void SetPosition(int x, int y) override { m_Text.SetPosition(x, y); }
    void SetSize(int width, int height) override { m_Text.SetSize(width, height); }
    void SetColor(std::uint32_t argb) override { m_Text.SetColor(argb); }
    void SetFont(CMorvaneFont *font) override { m_Text.SetFont(font); }
    void SetLineHeight(int pixels) override { m_Text.SetLineHeight(static_cast<std::uint32_t>(pixels)); }
    void SetHorizontalAlignment(int alignment) override { m_Text.SetHorizontalAlignment(alignment); }
    void SetVerticalAlignment(int alignment) override { m_Text.SetVerticalAlignment(alignment); }
    void SetText(std::string_view text) override { m_Text.SetText(std::string(text)); }
    void SetAlpha(float alpha) override { m_Text.SetAlpha(alpha); }
    // A negative line is held at 0, because the cast to unsigned would turn -1 into 4294967295.
    void SetFirstLine(int line) override {
        m_Text.SetFirstLine(static_cast<std::uint32_t>(line < 0 ? 0 : line));
    }
    void SetFirstLineAlpha(float alpha) override { m_Text.SetFirstLineAlpha(alpha); }
    int GetHeight() const override { return m_Text.GetHeight(); }
    int GetLineCount() const override { return m_Text.GetLineCount(); }
    void Draw() override { m_Text.Draw(); }

private:
    // Used again in the destructor, so the canvas must outlive its widgets.
    CInterfaceSubTitleCanvas &m_Canvas;
    mutable CTextStatic m_Text;
};

} // namespace

std::unique_ptr<CSubTitleText> CInterfaceSubTitleCanvas::CreateText(const char *name) {
    return std::make_unique<CSubTitleTextStatic>(name, *this);
}

void CInterfaceSubTitleCanvas::DrawScreenRect(float x, float y, float width, float height,
                                              std::uint32_t argb) {
    ::DrawScreenRect(x, y, width, height, argb);
}

// The leading :: picks the global function; without it this method would call itself without end.
CMorvaneFont *CInterfaceSubTitleCanvas::GetDefaultFont() {
    return ::GetDefaultFont();
}
