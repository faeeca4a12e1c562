#pragma once
// Subtitles drawn with the interface: each call's text is a temporary text
// widget, the box a screen rectangle, and texts without a font take the
// game's default font.

#include "plugin/framework/SubTitle.h"

class CInterfaceSubTitleCanvas : public CSubTitleCanvas {
public:
    std::unique_ptr<CSubTitleText> CreateText(const char *name) override;
    void DrawScreenRect(float x, float y, float width, float height, std::uint32_t argb) override;
    CMorvaneFont *GetDefaultFont() override;
};

extern CInterfaceSubTitleCanvas g_InterfaceSubTitleCanvas;
