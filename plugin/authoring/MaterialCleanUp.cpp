/*
 * Walks a mesh's material slots and writes fixed render states into the material found there, then
 * into its texture if it has one. The name test is used only when the caller asks for addressing
 * by name. The blend test comes last and only reads the blend state, which nothing here sets.
 */
#include "plugin/authoring/MaterialCleanUp.h"

#include "shared/DebugLog.h"

#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKTexture.h"

#include <string>

namespace {

constexpr int kLinearMipmapLinear = 6;
constexpr int kArgb8888 = 1;
constexpr int kWrapAddress = 1;
constexpr int kClampAddress = 3;

bool EndsWithWrap(const std::string &name) {
    return NameEndsWith(name, "_Wrap") || NameEndsWith(name, "_wrap");
}

} // namespace

bool NameEndsWith(std::string_view name, std::string_view pattern) {
    // Only the first occurrence counts. For "X_M_New_M_New" and "_M_New" it is at 1, and 1 + 6 is
    // not 13, so the answer is false.
    const std::size_t at = name.find(pattern);
    return at != std::string_view::npos && at + pattern.size() == name.size();
}

void NormaliseMeshMaterials(CKMesh *mesh, bool addressByName, const char *missingReport) {
    if (!mesh)
        return;
    for (int i = 0; i < mesh->GetMaterialCount(); ++i) {
        CKMaterial *material = mesh->GetMaterial(i);
        if (!material) {
            Assert("%s", missingReport);
            // An empty slot is reported and passed over; the slots after it are still handled.
            continue;
        }
        const VxColor white(1.0f, 1.0f, 1.0f, 1.0f);
        material->SetDiffuse(white);
        material->SetSpecular(white);
        material->SetAmbient(white);
        material->SetEmissive(VxColor(0.0f, 0.0f, 0.0f, 0.0f));
        material->SetTextureMinMode(kLinearMipmapLinear);
        if (addressByName)
            material->SetTextureAddressMode(EndsWithWrap(material->Name()) ? kWrapAddress : kClampAddress);
        if (CKTexture *texture = material->GetTexture()) {
            texture->SetDesiredVideoFormat(kArgb8888);
            texture->UseMipmap(true);
        }
        if (material->AlphaBlendEnabled()) {
            material->EnableAlphaTest(false);
            material->EnableZWrite(false);
        }
    }
}
