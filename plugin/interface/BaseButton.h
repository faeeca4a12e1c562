#pragma once
// A four-state picture button: normal, highlighted (pointer over it), pressed
// (held after a press on it) and disabled. A click is a press and a release
// both over the button; it raises event 1 and sets the click latch. Event 0
// is raised on every frame the pointer is over an enabled button.

#include "plugin/interface/InterfaceObject.h"

#include <memory>
#include <span>
#include <string>

class CTexture;

class CBaseButton : public CInterfaceObject, public CClickable, public CButtonState {
public:
    explicit CBaseButton(const std::string &name);
    ~CBaseButton() override;

    using CInterfaceObject::GetName;
    using CInterfaceObject::SetName;

    // The normal picture (15 frames per second when animated); uv is
    // {u-left, u-right, v-top, v-bottom}, null for the whole picture.
    void SetSprite(const std::string &name, bool animated, const float *uv = nullptr);
    void SetPressedSprite(const std::string &name, bool animated);
    void SetRollOverSprite(const std::string &name, bool animated);
    // The normal picture from a save game's thumbnail pixels.
    void SetScreenShotSprite(std::span<const std::byte> pixels, int index, const float *uv = nullptr);

    int ProcessInput(CInterfaceInput *input) override;
    // The roll-over picture when highlighted, the pressed one when pressed,
    // else (a disabled button too) the normal one.
    void Draw() override;
    CButtonState *GetButtonState() override { return this; }
    CClickable *GetClickable() override { return this; }

    CTexture *GetNormalPicture() const { return m_Normal.get(); }
    CTexture *GetPressedPicture() const { return m_Pressed.get(); }
    CTexture *GetRollOverPicture() const { return m_RollOver.get(); }

protected:
    // The picture of the current state.
    CTexture *StatePicture() const;

private:
    std::unique_ptr<CTexture> LoadPicture(const std::string &name, bool animated, const float *uv) const;

    std::unique_ptr<CTexture> m_Normal;
    std::unique_ptr<CTexture> m_Pressed;
    std::unique_ptr<CTexture> m_RollOver;
};

// Frame rate of animated interface pictures.
inline constexpr int kInterfacePictureFrameRate = 15;

// One wheel notch.
inline constexpr int kWheelNotch = 120;

// The steps of a button's state machine shared by the button-like widgets:
// the pointer outside or taken marks normal; over it the left button (or its
// key) moves between highlighted and pressed. Returns true when the release
// completed a click. highlightEveryFrame: event 0 also while pressed and on the
// click frame (picture buttons), else only while up and not pressed.
// inside and pressInside: the pointer and the press position in the widget.
bool StepButtonState(CInterfaceObject &widget, int &state, bool inside, bool pressInside,
                     CInterfaceInput &input, bool highlightEveryFrame);
// The whole input step of a button-like widget: a missing input is reported
// (nullInputReport) and changes nothing; a hidden widget is normal; a disabled
// one takes the pointer over it and stays disabled; otherwise the state steps
// and a completed click sets clicked. Returns the state.
int StepClickableInput(CInterfaceObject &widget, int &state, bool &clicked, CInterfaceInput *input,
                       bool highlightEveryFrame, const char *nullInputReport);
