#pragma once
// A full-screen or panel picture held in an engine sprite, drawn in the
// interface's order. A zoomable background (close-up pictures) is drawn at the
// zoom's size and always covers the screen; its position is then the
// displacement of the picture's centre from the screen's centre.

#include "plugin/interface/InterfaceObject.h"

#include "engine/CKTypes.h"

class CKSprite;

class CBackground : public CInterfaceObject {
public:
    CBackground(const std::string &name, bool zoomable);
    // Destroys the sprite unless it is kept.
    ~CBackground() override;

    // Takes the engine sprite of that name, or makes one (hidden, not
    // pickable) and loads the picture of that name into it. The sprite held
    // so far is released first.
    void LoadSprite(const std::string &name);
    // The widget takes the sprite's size.
    void FitSizeToSprite();
    void SetZoom(float zoom) { m_Zoom = zoom; }
    float GetZoom() const { return m_Zoom; }
    // A kept sprite is shared and outlives the widget.
    void SetKeepSprite(bool keep) { m_KeepSprite = keep; }
    // Null when the widget holds none or the engine destroyed it.
    CKSprite *GetSprite() const;

    // Takes no input.
    int ProcessInput(CInterfaceInput *input) override;
    void Draw() override;

private:
    void ReleaseSprite();
    // The zoomed sprite's top-left, keeping the screen covered; the widget's
    // position follows the clamp.
    void PlaceZoomed(CKSprite &sprite, float &left, float &top);

    CK_ID m_Sprite = 0;
    float m_Zoom = 1.0f;
    bool m_Zoomable;
    bool m_KeepSprite = false;
};
