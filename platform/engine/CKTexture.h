#pragma once
// Textures (class 31): named pictures that materials and screen quads draw.

#include "engine/CKBeObject.h"
#include "engine/CKBitmapData.h"

class CKTexture : public CKBeObject, public CKBitmapData {
public:
    explicit CKTexture(CKContext *context) : CKBeObject(context), CKBitmapData(context) {}

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;
};
