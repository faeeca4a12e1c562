#pragma once
// Materials (class 30): the colour, texture and blending a primitive is drawn
// with. Making a material current sets the matching render states on the
// render context; values use the same numbering as the render states.

#include "engine/CKBeObject.h"
#include "engine/VxColor.h"
#include "engine/VxRasterizer.h"
#include "engine/VxRenderStates.h"

class CKRenderContext;
class CKTexture;

class CKMaterial : public CKBeObject {
public:
    explicit CKMaterial(CKContext *context) : CKBeObject(context) {}

    const VxColor &GetDiffuse() const { return m_Diffuse; }
    void SetDiffuse(const VxColor &color) { m_Diffuse = color; }
    const VxColor &GetAmbient() const { return m_Ambient; }
    void SetAmbient(const VxColor &color) { m_Ambient = color; }
    const VxColor &GetSpecular() const { return m_Specular; }
    void SetSpecular(const VxColor &color) { m_Specular = color; }
    const VxColor &GetEmissive() const { return m_Emissive; }
    void SetEmissive(const VxColor &color) { m_Emissive = color; }
    float GetPower() const { return m_Power; }
    void SetPower(float power) { m_Power = power; }

    // Null when none (or when the texture was destroyed).
    CKTexture *GetTexture() const;
    void SetTexture(CKTexture *texture);

    // 1 decal, 2 modulate, 3 decal by alpha, 4 modulate with alpha, 5 copy, 8 add.
    int GetTextureBlendMode() const { return m_TextureBlend; }
    void SetTextureBlendMode(int mode) { m_TextureBlend = mode; }
    // 1 nearest, 2 linear.
    int GetTextureMinMode() const { return m_MinFilter; }
    void SetTextureMinMode(int mode) { m_MinFilter = mode; }
    int GetTextureMagMode() const { return m_MagFilter; }
    void SetTextureMagMode(int mode) { m_MagFilter = mode; }
    // 1 wrap, 2 mirror, 3 clamp.
    int GetTextureAddressMode() const { return m_Address; }
    void SetTextureAddressMode(int mode) { m_Address = mode; }
    // The colour outside the texture in border addressing (0xAARRGGBB).
    CKDWORD GetTextureBorderColor() const { return m_BorderColor; }
    void SetTextureBorderColor(CKDWORD argb) { m_BorderColor = argb; }

    bool AlphaBlendEnabled() const { return m_AlphaBlend; }
    void EnableAlphaBlend(bool enable = true) { m_AlphaBlend = enable; }
    int GetSourceBlend() const { return m_SrcBlend; }
    void SetSourceBlend(int factor) { m_SrcBlend = factor; }
    int GetDestBlend() const { return m_DstBlend; }
    void SetDestBlend(int factor) { m_DstBlend = factor; }

    bool AlphaTestEnabled() const { return m_AlphaTest; }
    void EnableAlphaTest(bool enable = true) { m_AlphaTest = enable; }
    int GetAlphaFunc() const { return m_AlphaFunc; }
    void SetAlphaFunc(int func) { m_AlphaFunc = func; }
    int GetAlphaRef() const { return m_AlphaRef; }
    void SetAlphaRef(int ref) { m_AlphaRef = ref; }

    bool ZWriteEnabled() const { return m_ZWrite; }
    void EnableZWrite(bool enable = true) { m_ZWrite = enable; }
    int GetZFunc() const { return m_ZFunc; }
    void SetZFunc(int func) { m_ZFunc = func; }

    bool IsTwoSided() const { return m_TwoSided; }
    void SetTwoSided(bool twoSided) { m_TwoSided = twoSided; }

    // Sets texture, filters, blending, alpha test, depth and culling states of
    // the render context from this material. False without a render context.
    bool SetAsCurrent(CKRenderContext *renderContext, bool lit = true, int stage = 0);

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    bool CheckData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    VxColor m_Diffuse{0.7f, 0.7f, 0.7f, 1.0f};
    VxColor m_Ambient{0.3f, 0.3f, 0.3f, 1.0f};
    VxColor m_Specular{0.5f, 0.5f, 0.5f, 1.0f};
    VxColor m_Emissive{0.0f, 0.0f, 0.0f, 1.0f};
    float m_Power = 0.0f;
    CK_ID m_Texture = 0;
    int m_TextureBlend = kTextureBlendModulateAlpha;
    int m_MinFilter = kFilterLinear;
    int m_MagFilter = kFilterLinear;
    int m_Address = kAddressWrap;
    CKDWORD m_BorderColor = 0;
    bool m_AlphaBlend = false;
    int m_SrcBlend = kBlendOne;
    int m_DstBlend = kBlendZero;
    bool m_AlphaTest = false;
    int m_AlphaFunc = kCompareGreater;
    int m_AlphaRef = 0;
    bool m_ZWrite = true;
    int m_ZFunc = kCompareLessEqual;
    bool m_TwoSided = false;
};
