/*
 * Copies a material's texture and drawing settings into a render context. The texture is kept by
 * id and looked up at each use, so no pointer is left behind when it is destroyed.
 */
#include "engine/CKMaterial.h"

#include "engine/CKClass.h"
#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"
#include "engine/CKTexture.h"

CK_REGISTER_CLASS(CKMaterial, CKCID_MATERIAL, CKCID_BEOBJECT, "Material");

CKTexture *CKMaterial::GetTexture() const {
    return CKCast<CKTexture>(m_Context->GetObject(m_Texture), CKCID_TEXTURE);
}

void CKMaterial::SetTexture(CKTexture *texture) {
    m_Texture = texture ? texture->GetID() : 0;
}

bool CKMaterial::SetAsCurrent(CKRenderContext *rc, bool, int stage) {
    if (!rc)
        return false;
    // Only the texture goes to the given stage; the settings below are passed without one.
    rc->SetTexture(GetTexture(), stage);
    rc->SetTextureFilters(m_MinFilter, m_MagFilter);
    rc->SetTextureBlend(m_TextureBlend);
    rc->SetTextureAddress(m_Address);
    // Off values are written as well as on values, so a switch left on by the previous material
    // does not carry over.
    rc->SetState(CKRS_ALPHABLENDENABLE, m_AlphaBlend ? 1u : 0u);
    rc->SetState(CKRS_SRCBLEND, static_cast<CKDWORD>(m_SrcBlend));
    rc->SetState(CKRS_DESTBLEND, static_cast<CKDWORD>(m_DstBlend));
    rc->SetState(CKRS_ALPHATESTENABLE, m_AlphaTest ? 1u : 0u);
    rc->SetState(CKRS_ALPHAFUNC, static_cast<CKDWORD>(m_AlphaFunc));
    rc->SetState(CKRS_ALPHAREF, static_cast<CKDWORD>(m_AlphaRef));
    rc->SetState(CKRS_ZWRITEENABLE, m_ZWrite ? 1u : 0u);
    rc->SetState(CKRS_ZFUNC, static_cast<CKDWORD>(m_ZFunc));
    rc->SetState(CKRS_CULLMODE, m_TwoSided ? 1u : 3u);
    return true;
}
