#pragma once
// Subtitles drawn with the interface: each call's text is a temporary text
// widget, the box a screen rectangle, and texts without a font take the
// game's default font. A subtitle stays on screen for many frames: the
// double-byte strips that one call's widget rendered are kept for the next
// call's widget, which draws from them when its text, font and box are the
// same.

#include "plugin/framework/SubTitle.h"
#include "plugin/interface/TextStatic.h"

class CInterfaceSubTitleCanvas : public CSubTitleCanvas {
public:
    std::unique_ptr<CSubTitleText> CreateText(const char *name) override;
    void DrawScreenRect(float x, float y, float width, float height, std::uint32_t argb) override;
    CMorvaneFont *GetDefaultFont() override;

    // Destroys the kept strips and their textures.
    void Reset() { m_KeptStrips.Destroy(); }
    JapaneseStrips TakeKeptStrips() { return std::move(m_KeptStrips); }
    void KeepStrips(JapaneseStrips strips) { m_KeptStrips = std::move(strips); }
    bool HasKeptStrips() const { return m_KeptStrips.pages != nullptr; }

private:
    JapaneseStrips m_KeptStrips;
};

extern CInterfaceSubTitleCanvas g_InterfaceSubTitleCanvas;
