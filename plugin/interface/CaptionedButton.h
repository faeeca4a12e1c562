#pragma once
// A picture button with a caption: a text widget of the same group that the
// button places (offset while pressed) and colours by its state.

#include "plugin/interface/BaseButton.h"

#include <array>
#include <cstdint>

class CTextStatic;

class CCaptionedButton : public CBaseButton {
public:
    explicit CCaptionedButton(const std::string &name);

    // The caption's current position becomes its place in every state but
    // pressed. The caption stays a member of its group, which draws it.
    void SetCaption(CTextStatic *caption);
    CTextStatic *GetCaption() const { return m_Caption; }
    // How far the caption moves while the button is pressed.
    void SetCaptionOffset(int dx, int dy);
    void SetNormalCaptionColor(std::uint32_t color) { m_CaptionColors[kButtonNormal] = color; }
    void SetHighlightedCaptionColor(std::uint32_t color) { m_CaptionColors[kButtonHighlighted] = color; }
    void SetPressedCaptionColor(std::uint32_t color) { m_CaptionColors[kButtonPressed] = color; }
    void SetDisabledCaptionColor(std::uint32_t color) { m_CaptionColors[kButtonDisabled] = color; }

    // Places and colours the caption for the state, then the picture.
    void Draw() override;

private:
    CTextStatic *m_Caption = nullptr; // a member of the same group
    std::array<std::uint32_t, 4> m_CaptionColors{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::int32_t m_OffsetX = 0;
    std::int32_t m_OffsetY = 0;
    std::int32_t m_CaptionX = 0;
    std::int32_t m_CaptionY = 0;
};
