/*
 * Keeps a borrowed caption in step with the button's state: Draw moves and colours it, then lets
 * the base class draw the picture.
 */
#include "plugin/interface/CaptionedButton.h"

#include "plugin/interface/TextStatic.h"

CCaptionedButton::CCaptionedButton(const std::string &name) : CBaseButton(name) {}

void CCaptionedButton::SetCaption(CTextStatic *caption) {
    m_Caption = caption;
    if (!caption)
        return;
    // Read once as the resting place. Draw sets the position from it each time, so moving the
    // caption elsewhere later has no lasting effect.
    const CInterfacePosition position = caption->GetPosition();
    m_CaptionX = position.x;
    m_CaptionY = position.y;
}

void CCaptionedButton::SetCaptionOffset(int dx, int dy) {
    m_OffsetX = dx;
    m_OffsetY = dy;
}

void CCaptionedButton::Draw() {
    if (!m_Visible)
        return;
    if (m_Caption) {
        // One layout for the new place and colour together.
        m_Caption->SetAutoLayout(false);
        const bool pressed = m_State == kButtonPressed;
        m_Caption->SetPosition(m_CaptionX + (pressed ? m_OffsetX : 0),
                               m_CaptionY + (pressed ? m_OffsetY : 0));
        // The state indexes a four-entry array, so a value out of range uses the normal colour.
        const int state = m_State >= kButtonNormal && m_State <= kButtonDisabled ? m_State : kButtonNormal;
        m_Caption->SetColor(m_CaptionColors[static_cast<std::size_t>(state)]);
        m_Caption->SetAutoLayout(true);
    }
    CBaseButton::Draw();
}
