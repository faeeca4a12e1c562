/*
 * Keeps a 2D entity's place in the window as one rectangle, m_Rect, and sends it to the render
 * context for drawing. Position and size are both read from and written to that rectangle, so
 * moving keeps the size and resizing keeps the top-left corner. Sprites add a picture, and a new
 * picture in the current slot resizes the rectangle.
 */
#include "engine/CK2dEntity.h"

#include "engine/CKClass.h"
#include "engine/CKContext.h"
#include "engine/CKMaterial.h"
#include "engine/CKRenderContext.h"

CK_REGISTER_CLASS(CK2dEntity, CKCID_2DENTITY, CKCID_RENDEROBJECT, "2D Entity");
CK_REGISTER_CLASS(CKSprite, CKCID_SPRITE, CKCID_2DENTITY, "Sprite");

void CK2dEntity::GetPosition(float &x, float &y) const {
    x = m_Rect.left;
    y = m_Rect.top;
}

void CK2dEntity::SetPosition(float x, float y) {
    m_Rect.SetDimension(x, y, m_Rect.GetWidth(), m_Rect.GetHeight());
}

void CK2dEntity::GetSize(float &width, float &height) const {
    width = m_Rect.GetWidth();
    height = m_Rect.GetHeight();
}

void CK2dEntity::SetSize(float width, float height) {
    m_Rect.right = m_Rect.left + width;
    m_Rect.bottom = m_Rect.top + height;
}

void CK2dEntity::SetSourceRect(const VxRect &rect) {
    m_Source = rect;
    m_HasSource = true;
}

// Without a source rectangle the caller's rect is left untouched, so the result must be tested
// before rect is used.
bool CK2dEntity::GetSourceRect(VxRect &rect) const {
    if (m_HasSource)
        rect = m_Source;
    return m_HasSource;
}

CKMaterial *CK2dEntity::GetMaterial() const {
    // Only the ID is stored, so the material is looked up and its class checked at each call.
    return CKCast<CKMaterial>(m_Context->GetObject(m_Material), CKCID_MATERIAL);
}

void CK2dEntity::SetMaterial(CKMaterial *material) {
    m_Material = material ? material->GetID() : 0;
}

void CK2dEntity::SetBlending(bool enable, int srcBlend, int dstBlend) {
    m_Blend = enable;
    m_SrcBlend = srcBlend;
    m_DstBlend = dstBlend;
}

void CK2dEntity::SetAlphaTest(bool enable, int ref, int func) {
    m_AlphaTest = enable;
    m_AlphaRef = ref;
    m_AlphaFunc = func;
}

bool CK2dEntity::Render(CKRenderContext *renderContext) {
    if (!renderContext || !IsVisible())
        return false;
    // The scope is a named object so that it lives until drawing has returned. When it reports the
    // drawing as replaced, DrawEntity2D is skipped and the call still succeeds.
    const RenderScope scope(this, renderContext);
    return scope.Replaced() || renderContext->DrawEntity2D(this);
}

bool CKSprite::Create(int width, int height, int bitsPerPixel, int slot) {
    if (!CKBitmapData::Create(width, height, bitsPerPixel, slot))
        return false;
    // Filling another slot must not resize what is on screen now.
    if (slot == GetCurrentSlot())
        SetSize(static_cast<float>(width), static_cast<float>(height));
    return true;
}

bool CKSprite::LoadImage(std::string_view fileName, int slot) {
    if (!CKBitmapData::LoadImage(fileName, slot))
        return false;
    if (slot == GetCurrentSlot())
        SetSize(static_cast<float>(GetWidth()), static_cast<float>(GetHeight()));
    return true;
}

bool CKSprite::Render(CKRenderContext *renderContext) {
    return CK2dEntity::Render(renderContext);
}
