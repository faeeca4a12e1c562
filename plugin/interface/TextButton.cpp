/*
 * Turns a laid-out text into a button by testing the pointer against the box the last layout left
 * behind. ProcessInput steps the state and latches clicks; Draw then maps that state to a colour
 * and lets the base class draw.
 */
#include "plugin/interface/TextButton.h"

#include "plugin/interface/BaseButton.h"
#include "shared/DebugLog.h"

CTextButton::CTextButton(const std::string &name) : CTextStatic(name) {}

CTextButton::~CTextButton() = default;

bool CTextButton::IsInsideText(int x, int y) {
    // Unsigned, as the widgets' own hit test.
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    // A pointer at x = -1 becomes 4294967295 and so fails against a right edge of 200.
    return static_cast<std::uint32_t>(GetLeft()) <= ux && ux <= static_cast<std::uint32_t>(GetRight()) &&
           static_cast<std::uint32_t>(GetTop()) <= uy && uy <= static_cast<std::uint32_t>(GetBottom());
}

int CTextButton::ProcessInput(CInterfaceInput *input) {
    if (!input) {
        Assert("CTextButton::ProcessInput : in_Input is NULL!");
        return m_State;
    }
    if (!m_Visible)
        return kButtonNormal;
    if (m_State == kButtonDisabled) {
        // A disabled button still consumes the pointer over it, but neither changes state nor
        // latches a click.
        if (IsInsideText(input->m_X, input->m_Y) && !input->m_Consumed)
            input->m_Consumed = true;
        return m_State;
    }
    if (input->m_Valid && StepButtonState(*this, m_State, IsInsideText(input->m_X, input->m_Y),
                                          IsInsideText(input->m_PressX, input->m_PressY), *input, false))
        m_Clicked = true;
    return m_State;
}

void CTextButton::Draw() {
    if (!m_Visible || GetText().empty())
        return;
    // An unexpected state falls back to the normal colour, keeping the array index in range.
    const int state = m_State >= kButtonNormal && m_State <= kButtonDisabled ? m_State : kButtonNormal;
    // A colour whose low 24 bits differ from the current ones lays the text out again.
    SetColor(m_StateColors[static_cast<std::size_t>(state)]);
    CTextStatic::Draw();
}
