/*
 * Steps button widgets through their states from the pointer input and picks the picture that goes
 * with the state. ProcessInput hands over to StepClickableInput, which settles missing input and
 * hidden or disabled widgets before StepButtonState handles press and release. The widgets share
 * the input's m_Consumed mark: one that takes the pointer sets it, and an enabled one stepped
 * later with the same input falls back to normal. Draw then reads the stored state.
 */
#include "plugin/interface/BaseButton.h"

#include "plugin/interface/InterfaceManager.h"
#include "plugin/media/Texture.h"
#include "shared/DebugLog.h"

CBaseButton::CBaseButton(const std::string &name) : CInterfaceObject(name) {}

CBaseButton::~CBaseButton() {
    m_Normal.reset();
    m_Pressed.reset();
    m_RollOver.reset();
}

std::unique_ptr<CTexture> CBaseButton::LoadPicture(const std::string &name, bool animated,
                                                   const float *uv) const {
    auto picture = std::make_unique<CTexture>();
    picture->Load(name, animated, uv);
    if (m_ApplyBitDepth)
        picture->ApplyBitDepth();
    picture->m_FrameRate = kInterfacePictureFrameRate;
    return picture;
}

void CBaseButton::SetSprite(const std::string &name, bool animated, const float *uv) {
    // The old picture is freed before the new one loads, so the button does not hold both at once.
    m_Normal.reset();
    m_Normal = LoadPicture(name, animated, uv);
}

void CBaseButton::SetPressedSprite(const std::string &name, bool animated) {
    m_Pressed.reset();
    m_Pressed = LoadPicture(name, animated, nullptr);
}

void CBaseButton::SetRollOverSprite(const std::string &name, bool animated) {
    m_RollOver.reset();
    m_RollOver = LoadPicture(name, animated, nullptr);
}

void CBaseButton::SetScreenShotSprite(std::span<const std::byte> pixels, int index, const float *uv) {
    m_Normal.reset();
    auto picture = std::make_unique<CTexture>();
    picture->LoadScreenShot(pixels, index, uv);
    picture->m_FrameRate = kInterfacePictureFrameRate;
    m_Normal = std::move(picture);
}

bool StepButtonState(CInterfaceObject &widget, int &state, bool inside, bool pressInside,
                     CInterfaceInput &input, bool highlightEveryFrame) {
    // Leaving the widget drops the pressed state, so a release outside is no click. Coming back
    // with the button still held restores it if the press position is inside, and a release then
    // clicks.
    if (!inside || input.m_Consumed) {
        state = kButtonNormal;
        return false;
    }
    const bool down = g_InterfaceManager.IsMouseButtonDown(0);
    // Worked out before the state changes below: the button is up now, but the last step left the
    // widget pressed.
    const bool clicked = !down && state == kButtonPressed;
    if (highlightEveryFrame || (!down && state != kButtonPressed))
        widget.RaiseEvent(kEventHighlighted);
    if (clicked) {
        widget.RaiseEvent(kEventClicked);
        state = kButtonHighlighted;
    } else if (down && pressInside) {
        state = kButtonPressed;
    } else if (!down) {
        state = kButtonHighlighted;
    }
    // Held after a press elsewhere: the state stays.
    input.m_Consumed = true;
    return clicked;
}

int StepClickableInput(CInterfaceObject &widget, int &state, bool &clicked, CInterfaceInput *input,
                       bool highlightEveryFrame, const char *nullInputReport) {
    if (!input) {
        Assert(nullInputReport);
        return state;
    }
    // Only the returned value is normal here; the stored state is left as it was.
    if (!widget.IsVisible())
        return kButtonNormal;
    if (state == kButtonDisabled) {
        // A greyed widget hides what lies under it.
        if (widget.IsInside(input->m_X, input->m_Y) && !input->m_Consumed)
            input->m_Consumed = true;
        return state;
    }
    if (input->m_Valid &&
        StepButtonState(widget, state, widget.IsInside(input->m_X, input->m_Y),
                        widget.IsInside(input->m_PressX, input->m_PressY), *input, highlightEveryFrame))
        clicked = true;
    return state;
}

int CBaseButton::ProcessInput(CInterfaceInput *input) {
    // Taken before the step, so the wheel goes by the visibility and state the button had before
    // the step raised its events.
    const bool enabled = m_Visible && m_State != kButtonDisabled;
    const int state = StepClickableInput(*this, m_State, m_Clicked, input, true,
                                         "CBaseButton::ProcessInput : in_Input is NULL!");
    // Wheel steps click wherever the pointer is; a greyed button takes none.
    if (input && enabled) {
        // One event per call, however far the wheel turned: 240 raises one click and 60 raises
        // none. The wheel does not set m_Clicked.
        if (m_WheelUpTrigger && input->m_Wheel >= kWheelNotch)
            RaiseEvent(kEventClicked);
        if (m_WheelDownTrigger && input->m_Wheel <= -kWheelNotch)
            RaiseEvent(kEventClicked);
    }
    return state;
}

CTexture *CBaseButton::StatePicture() const {
    CTexture *picture = nullptr;
    if (m_State == kButtonHighlighted)
        picture = m_RollOver.get();
    else if (m_State == kButtonPressed)
        picture = m_Pressed.get();
    // A state without a picture of its own falls back to the normal one.
    return picture ? picture : m_Normal.get();
}

void CBaseButton::Draw() {
    if (!m_Visible)
        return;
    DrawSprite(StatePicture());
}
