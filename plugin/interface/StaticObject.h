#pragma once
// A single picture that reacts to the pointer like a button (events 0 and 1,
// the click latch) but stays out of keyboard navigation and highlighting:
// icons, decorations, the fade rectangle, the popup's dimming filter.

#include "plugin/interface/InterfaceObject.h"

#include <memory>
#include <string>

class CTexture;

class CStaticObject : public CInterfaceObject, public CClickable, public CButtonState {
public:
    explicit CStaticObject(const std::string &name);
    // Destroys the picture, and its engine textures unless they are kept.
    ~CStaticObject() override;

    using CInterfaceObject::GetName;
    using CInterfaceObject::SetName;

    // Nothing when the picture already has that name; the empty name leaves
    // the widget without picture.
    void SetSprite(const std::string &name, bool animated, const float *uv = nullptr);
    void SetKeepTextures(bool keep) { m_KeepTextures = keep; }
    CTexture *GetPicture() const { return m_Picture.get(); }

    // Never highlighted: navigation and the show and hide actions pass it by.
    bool IsHighlighted() override { return false; }
    void SetHighlighted(bool) override {}

    int ProcessInput(CInterfaceInput *input) override;
    void Draw() override;

private:
    void DestroyPicture();

    std::unique_ptr<CTexture> m_Picture;
    bool m_KeepTextures = true;
};
