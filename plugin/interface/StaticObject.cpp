/*
 * Shows one optional named picture: SetSprite swaps it, Draw paints it while the widget is
 * visible, and input goes through the shared clickable step, which updates the state and the click
 * latch.
 */
#include "plugin/interface/StaticObject.h"

#include "plugin/core/EngineReset.h"
#include "plugin/interface/BaseButton.h"
#include "plugin/media/Texture.h"
#include "shared/DebugLog.h"

CStaticObject::CStaticObject(const std::string &name) : CInterfaceObject(name) {}

CStaticObject::~CStaticObject() {
    DestroyPicture();
}

void CStaticObject::DestroyPicture() {
    // While the engine resets, its textures are the engine's to deal with.
    if (m_Picture && !m_KeepTextures && !IsEngineResetting())
        m_Picture->DestroyFrames();
    // The wrapper goes in either case; only the destruction of its frames depends on the checks
    // above.
    m_Picture.reset();
}

void CStaticObject::SetSprite(const std::string &name, bool animated, const float *uv) {
    // Only the name is compared, so other animation or UV arguments under the same name change
    // nothing.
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
    return StepClickableInput(*this, m_State, m_Clicked, input, false,
                              "CStaticObject::ProcessInput : in_Input is NULL!");
}

void CStaticObject::Draw() {
    if (!m_Visible)
        return;
    DrawSprite(m_Picture.get());
}
