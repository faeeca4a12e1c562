#pragma once
// Textures (class 31): named pictures that materials and screen quads draw.

#include "engine/CKBeObject.h"
#include "engine/CKBitmapData.h"

class CKTexture : public CKBeObject, public CKBitmapData {
public:
    explicit CKTexture(CKContext *context) : CKBeObject(context), CKBitmapData(context) {}

    // Whether the texture keeps mipmap levels ("mipmaps": true); recorded, the
    // software renderer samples the picture itself.
    void UseMipmap(bool use) { m_Mipmaps = use; }
    bool IsMipmapped() const { return m_Mipmaps; }

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    bool m_Mipmaps = false;
};
