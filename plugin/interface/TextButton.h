#pragma once
// A text that behaves as a button: the hit test is the laid-out text's box,
// the colour follows the state, and a click raises event 1. It takes no wheel
// steps, and raises event 0 only while the button is up and not pressed.

#include "plugin/interface/TextStatic.h"

#include <array>
#include <cstdint>

class CTextButton : public CTextStatic, public CButtonState, public CClickable {
public:
    explicit CTextButton(const std::string &name);
    ~CTextButton() override;

    using CInterfaceObject::GetName;
    using CInterfaceObject::SetName;

    int ProcessInput(CInterfaceInput *input) override;
    // Nothing for an empty text; otherwise the state's colour, then the text.
    void Draw() override;
    CButtonState *GetButtonState() override { return this; }
    // Inside the box of the laid-out text, edges included.
    virtual bool IsInsideText(int x, int y);

    void SetNormalColor(std::uint32_t color) { m_StateColors[kButtonNormal] = color; }
    // Screens write the colours of the other states directly.
    std::array<std::uint32_t, 4> m_StateColors{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
};
