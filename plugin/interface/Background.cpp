/*
 * Shows a picture through an engine sprite that is held by object id, not by pointer. GetSprite
 * looks the id up at each use, so a sprite the engine has destroyed comes back as null instead of
 * a stale pointer. LoadSprite sets the id and ReleaseSprite clears it, both on reloading and on
 * destruction. Draw places the sprite, through PlaceZoomed when the background is zoomable, and
 * renders it at once.
 */
#include "plugin/interface/Background.h"

#include "plugin/core/EngineReset.h"
#include "plugin/core/Globals.h"
#include "plugin/media/TextureLoader.h"
#include "shared/DebugLog.h"
#include "shared/Screen.h"

#include "engine/CK2dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"

CBackground::CBackground(const std::string &name, bool zoomable)
    : CInterfaceObject(name), m_Zoomable(zoomable) {}

CBackground::~CBackground() {
    ReleaseSprite();
}

CKSprite *CBackground::GetSprite() const {
    if (!g_NemoContext || !m_Sprite)
        return nullptr;
    return CKCast<CKSprite>(g_NemoContext->GetObject(m_Sprite), CKCID_SPRITE);
}

void CBackground::ReleaseSprite() {
    // Looked up before the id is cleared, because GetSprite works from m_Sprite.
    CKSprite *sprite = GetSprite();
    const bool keep = m_KeepSprite;
    m_Sprite = 0;
    // While the engine resets, the sprite is left to it.
    if (!sprite || keep || IsEngineResetting())
        return;
    // Nameless, so that loading the name again makes a fresh sprite.
    sprite->SetName("");
    g_NemoContext->DestroyObject(sprite);
}

void CBackground::LoadSprite(const std::string &name) {
    ReleaseSprite();
    if (!g_NemoContext)
        return;
    if (CKObject *existing = g_NemoContext->GetObjectByNameAndClass(name, CKCID_SPRITE)) {
        // A sprite found by name is taken as it stands, without loading, hiding or sizing it.
        // Unless m_KeepSprite is set, it is destroyed on release just like one made below.
        m_Sprite = existing->GetID();
        return;
    }
    auto *sprite = CKCast<CKSprite>(
        g_NemoContext->CreateObject(CKCID_SPRITE, name, CK_OBJECTCREATION_DYNAMIC), CKCID_SPRITE);
    if (!sprite)
        return;
    sprite->Show(CKHIDE);
    sprite->SetPickable(false);
    sprite->ModifyObjectFlags(CK_OBJECT_INTERFACEOBJ, 0);
    ImageLoader(sprite, name);
    // A new sprite shows its picture at the picture's size.
    sprite->SetSize(static_cast<float>(sprite->GetWidth()), static_cast<float>(sprite->GetHeight()));
    m_Sprite = sprite->GetID();
}

void CBackground::FitSizeToSprite() {
    const CKSprite *sprite = GetSprite();
    if (!sprite) {
        Assert("CBackground: the sprite is currently NULL! Crash!");
        return;
    }
    SetSize(sprite->GetWidth(), sprite->GetHeight());
}

int CBackground::ProcessInput(CInterfaceInput *) {
    return kButtonNormal;
}

// With W for the screen width, zoom 2 gives a width of 2W and ox = W/2, so m_X = 0 puts left at
// -W/2, which is centred. The clamp holds left between -W and 0, and m_X between -W/2 and W/2. The
// range has room only when the zoom is above 1; at exactly 1 the picture is fixed at 0.
void CBackground::PlaceZoomed(CKSprite &sprite, float &left, float &top) {
    const float width = m_Zoom * static_cast<float>(kScreenWidth);
    const float height = m_Zoom * static_cast<float>(kScreenHeight);
    sprite.SetSize(width, height);
    const float ox = (width - static_cast<float>(kScreenWidth)) / 2.0f;
    const float oy = (height - static_cast<float>(kScreenHeight)) / 2.0f;
    left = static_cast<float>(m_X) - ox;
    top = static_cast<float>(m_Y) - oy;
    if (left < static_cast<float>(kScreenWidth) - width)
        left = static_cast<float>(kScreenWidth) - width;
    else if (left > 0.0f)
        left = 0.0f;
    if (top < static_cast<float>(kScreenHeight) - height)
        top = static_cast<float>(kScreenHeight) - height;
    else if (top > 0.0f)
        top = 0.0f;
    // Written back so that the stored displacement does not run on past the edge; the cast drops
    // any fraction.
    m_X = static_cast<std::int32_t>(left + ox);
    m_Y = static_cast<std::int32_t>(top + oy);
}

void CBackground::Draw() {
    if (!m_Visible)
        return;
    CKSprite *sprite = GetSprite();
    CKRenderContext *render = g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
    if (!sprite || !render)
        return;
    float left = static_cast<float>(m_X);
    float top = static_cast<float>(m_Y);
    if (m_Zoomable)
        PlaceZoomed(*sprite, left, top);
    sprite->SetPosition(left, top);
    // Drawn now, in the interface's order, not in the engine's sprite pass.
    sprite->Show(CKSHOW);
    sprite->Render(render);
    sprite->Show(CKHIDE);
}
