#include "plugin/interface/StaticObject.h"

#include "plugin/interface/BaseButton.h"
#include "plugin/media/Texture.h"
#include "shared/DebugLog.h"

CStaticObject::CStaticObject(const std::string &name) : CInterfaceObject(name) {}

CStaticObject::~CStaticObject() {
    DestroyPicture();
}

void CStaticObject::DestroyPicture() {
    if (m_Picture && !m_KeepTextures)
        m_Picture->DestroyFrames();
    m_Picture.reset();
}

void CStaticObject::SetSprite(const std::string &name, bool animated, const float *uv) {
    if (m_Picture && m_Picture->GetName() == name)
        return;
    m_Picture.reset();
    if (name.empty())
        return;
    auto picture = std::make_unique<CTexture>();
    picture->Load(name, animated, uv);
    if (m_ApplyBitDepth)
        picture->ApplyBitDepth();
    picture->m_FrameRate = kInterfacePictureFrameRate;
    m_Picture = std::move(picture);
}

int CStaticObject::ProcessInput(CInterfaceInput *input) {
    if (!input) {
        Assert("CStaticObject::ProcessInput : in_Input is NULL!");
        return m_State;
    }
    if (!m_Visible)
        return kButtonNormal;
    if (m_State == kButtonDisabled) {
        if (IsInside(input->m_X, input->m_Y) && !input->m_Consumed)
            input->m_Consumed = true;
        return m_State;
    }
    if (input->m_Valid && StepButtonState(*this, m_State, IsInside(input->m_X, input->m_Y),
                                          IsInside(input->m_PressX, input->m_PressY), *input, false))
        m_Clicked = true;
    return m_State;
}

void CStaticObject::Draw() {
    if (!m_Visible)
        return;
    DrawSprite(m_Picture.get());
}
