#pragma once
// 2D entities (class 27) and sprites (class 28): rectangles drawn over (or,
// for background ones, under) the 3D scene in window pixels. A 2D entity is
// drawn with its material (nothing without one); a sprite with its own
// picture.

#include "engine/CKBeObject.h"
#include "engine/CKBitmapData.h"
#include "engine/VxColor.h"
#include "engine/VxMath.h"
#include "engine/VxRasterizer.h"
#include "engine/VxRenderStates.h"

class CKMaterial;
class CKRenderContext;

class CK2dEntity : public CKRenderObject {
public:
    explicit CK2dEntity(CKContext *context) : CKRenderObject(context) {}

    // Position of the top-left corner and size, in window pixels.
    void GetPosition(float &x, float &y) const;
    void SetPosition(float x, float y);
    void GetSize(float &width, float &height) const;
    void SetSize(float width, float height);
    void GetRect(VxRect &rect) const { rect = m_Rect; }
    const VxRect &GetRect() const { return m_Rect; }
    void SetRect(const VxRect &rect) { m_Rect = rect; }
    // The part of the picture shown, in picture pixels; the whole picture
    // when not set.
    void SetSourceRect(const VxRect &rect);
    bool GetSourceRect(VxRect &rect) const;
    void ClearSourceRect() { m_HasSource = false; }

    int GetZOrder() const { return m_ZOrder; }
    void SetZOrder(int z) { m_ZOrder = z; }
    bool IsPickable() const { return m_Pickable; }
    void SetPickable(bool pickable = true) { m_Pickable = pickable; }
    // Background entities are drawn before the 3D scene, the others after it.
    bool IsBackground() const { return m_Background; }
    void SetBackground(bool background = true) { m_Background = background; }
    // Clipped to the render context's view rectangle (the default) or only
    // to the window.
    bool IsClipToCamera() const { return m_ClipToView; }
    void SetClipToCamera(bool clip) { m_ClipToView = clip; }

    CKMaterial *GetMaterial() const;
    void SetMaterial(CKMaterial *material);

    // Blending and alpha test of the picture (values as the render states).
    void SetBlending(bool enable, int srcBlend = kBlendSrcAlpha, int dstBlend = kBlendInvSrcAlpha);
    bool IsBlending() const { return m_Blend; }
    void SetAlphaTest(bool enable, int ref = 0, int func = kCompareGreater);
    bool IsAlphaTest() const { return m_AlphaTest; }
    // A sprite's picture multiplied by a colour (alpha too), when enabled.
    void SetModulateColor(const VxColor &color, bool enable = true) {
        m_Modulate = color;
        m_UseModulate = enable;
    }
    const VxColor &GetModulateColor() const { return m_Modulate; }
    bool IsModulateColorEnabled() const { return m_UseModulate; }
    // 1 nearest, 2 linear, for pictures drawn at another size.
    void SetFilter(int filter) { m_Filter = filter; }
    int GetFilter() const { return m_Filter; }

    // Draws the entity now with its render callbacks, as the frame does
    // (nothing when hidden; the callbacks run even when it is empty).
    virtual bool Render(CKRenderContext *renderContext);

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    bool CheckData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

protected:
    VxRect m_Rect{0, 0, 0, 0};
    VxRect m_Source{0, 0, 0, 0};
    bool m_HasSource = false;
    int m_ZOrder = 0;
    bool m_Pickable = true;
    bool m_Background = false;
    bool m_ClipToView = true;
    CK_ID m_Material = 0;
    bool m_Blend = true;
    int m_SrcBlend = kBlendSrcAlpha, m_DstBlend = kBlendInvSrcAlpha;
    bool m_AlphaTest = false;
    int m_AlphaRef = 0, m_AlphaFunc = kCompareGreater;
    int m_Filter = kFilterNearest;
    VxColor m_Modulate{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_UseModulate = false;

    friend class CKRenderContext;
};

class CKSprite : public CK2dEntity, public CKBitmapData {
public:
    explicit CKSprite(CKContext *context) : CK2dEntity(context), CKBitmapData(context) {}

    // Creating or loading the picture of the current slot sets the sprite's
    // size to the picture's, also through the picture interface.
    bool Create(int width, int height, int bitsPerPixel = 32, int slot = 0) override;
    bool LoadImage(std::string_view fileName, int slot = 0) override;

    bool Render(CKRenderContext *renderContext) override;

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;
};
