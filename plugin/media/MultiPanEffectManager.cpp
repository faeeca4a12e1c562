/*
 * Shows a scene's backdrop as a stack of sprites that scroll at different speeds, and shifts the
 * scene's overlay sprites along with the scroll. InitScene picks either one picture or the
 * matching rows of the pan table, orders them front to back, and sets up the water effect, the pan
 * manager and the overlays. Process then places the layers each frame from the scroll of
 * g_PanManager. The overlays work apart from that, through two render callbacks that shift their
 * rectangles before drawing and put them back afterwards. InitScene appends to the layer lists, so
 * Clear or OnCKReset has to come between two scenes.
 */
#include "plugin/media/MultiPanEffectManager.h"

#include "engine/CK2dEntity.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"
#include "engine/CKRenderContext.h"
#include "plugin/core/Globals.h"
#include "plugin/core/SceneLink.h"
#include "plugin/media/BackgroundSource.h"
#include "plugin/media/PanManager.h"
#include "plugin/media/WaterEffect.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"
#include "shared/Screen.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

CMultiPanEffectManager g_MultiPanEffectManager;

namespace {

// Scenes whose layers are too heavy for low detail: there they show their
// single scene-state picture.
constexpr int kFlatScenes[] = {11240, 11250, 11260, 11270, 21210, 40020, 40040};

bool IsFlatScene(int scene) {
    for (int flat : kFlatScenes)
        if (flat == scene)
            return true;
    return false;
}

// Sprites are kept by id and looked up at each use, so one the engine has destroyed since is
// skipped instead of being reached through an old pointer.
CKSprite *SpriteOf(CK_ID id) {
    return g_NemoContext ? CKCast<CKSprite>(g_NemoContext->GetObject(id), CKCID_SPRITE) : nullptr;
}

// The engine draws a sprite where its rectangle says, so an overlay sprite
// that follows the scroll gets the shifted rectangle for the drawing only:
// its own rectangle, kept here per sprite, is put back once the sprites are
// drawn, so scripts that move it or read it never see the shift.
struct ScrolledSprite {
    VxRect placed;
    bool shifted = false;
};
std::map<CK_ID, ScrolledSprite> g_ScrolledSprites;

// The callback only overwrites entries it finds and never adds or erases one, so walking the map
// here stays valid.
void ScrollSceneSprites(CKRenderContext *renderContext, void *) {
    for (const auto &[id, entry] : g_ScrolledSprites)
        if (CKSprite *sprite = SpriteOf(id))
            ScrollSceneSpriteCallback(renderContext, sprite, nullptr);
}

void RestoreScrolledSprites(CKRenderContext *, void *) {
    for (auto &[id, entry] : g_ScrolledSprites) {
        CKSprite *sprite = SpriteOf(id);
        if (sprite && entry.shifted)
            sprite->SetRect(entry.placed);
        // Cleared even when the sprite is gone, so the next drawing reads a fresh rectangle and
        // picks up whatever a script moved in between.
        entry.shifted = false;
    }
}

// The scene's number as its overlay sprites' names carry it: compared over
// five characters like the C string compare it stands for, so a name holding
// more than the number matches only a number of five digits or more.
bool NameCarriesScene(std::string_view number, std::string_view digits) {
    // Traced: "1124" against "1124" ends in a match at the fifth character, where both have run
    // out. "1124a" against "1124" fails there. "11240b" against "11240" matches, since the loop
    // never reaches the b.
    for (std::size_t i = 0; i < 5; ++i) {
        const char a = i < number.size() ? number[i] : '\0';
        const char b = i < digits.size() ? digits[i] : '\0';
        if (a != b)
            return false;
        if (a == '\0')
            return true;
    }
    return true;
}

// Overlay names begin with e or with sa, in either case. SetupSceneSprites relies on this when it
// strips one or two characters, and on an empty name being turned down.
bool IsOverlayName(std::string_view name) {
    if (name.empty())
        return false;
    if (name[0] == 'e' || name[0] == 'E')
        return true;
    return name.size() >= 2 && (name[0] == 's' || name[0] == 'S') && (name[1] == 'a' || name[1] == 'A');
}

CKScene *CurrentEngineScene() {
    CKLevel *level = g_NemoContext ? g_NemoContext->GetCurrentLevel() : nullptr;
    return level ? level->GetCurrentScene() : nullptr;
}

CKRenderContext *PlayerRenderContext() {
    return g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
}

// The first argument adds options and the second removes them, so the flag is passed on exactly
// one side.
void SetBackgroundClearing(bool on) {
    if (CKRenderContext *renderContext = PlayerRenderContext())
        renderContext->ChangeCurrentRenderOptions(on ? CK_RENDER_CLEARBACK : 0, on ? 0 : CK_RENDER_CLEARBACK);
}

} // namespace

// Moves the sprite by the scroll without changing its size. A sprite at (100, 50) to (300, 150)
// with a scroll of (40, 10) gets the source rectangle (0, 0, 200, 100) and is drawn at (60, 40) to
// (260, 140). Only a sprite with an entry in g_ScrolledSprites has its place kept for the restore.
bool ScrollSceneSpriteCallback(CKRenderContext *, CKRenderObject *object, void *) {
    auto *sprite = CKCast<CKSprite>(object, CKCID_SPRITE);
    if (!sprite)
        return false;
    VxRect placed;
    sprite->GetRect(placed);
    if (const auto it = g_ScrolledSprites.find(sprite->GetID()); it != g_ScrolledSprites.end()) {
        // Drawn twice before the restore (a second render callback pass): the
        // sprite's own place is the one kept.
        if (it->second.shifted)
            placed = it->second.placed;
        it->second = {placed, true};
    }
    const float x = placed.left;
    const float y = placed.top;
    const float w = placed.GetWidth();
    const float h = placed.GetHeight();
    const float scrollX = g_PanManager.GetScrollX();
    const float scrollY = g_PanManager.GetScrollY();
    sprite->SetSourceRect(VxRect(0.0f, 0.0f, w, h));
    sprite->SetRect(VxRect(x - scrollX, y - scrollY, x - scrollX + w, y - scrollY + h));
    return false;
}

// Adds no row, so m_Rows stays empty beside the one sprite. The offset methods take that as the
// sign to follow the plain scroll.
bool CMultiPanEffectManager::LoadSingleSprite(int scene, int state) {
    CKSprite *sprite = GetBackgroundSource().GetSceneSprite(scene, state);
    if (!sprite) {
        DebugLog("CMultiPanEffectManager : Sprite for scene '%d' state '%d'  could not be found.\n", scene,
                 state);
        return false;
    }
    m_Sprites.push_back(sprite->GetID());
    sprite->Show();
    GetSceneLink().AddObjectToScene(sprite);
    return true;
}

// At detail level 0 a flat scene gets its single picture, and other scenes get only their level 0
// layers. The single picture is also the fallback when no layer could be loaded. If that fails
// too, the lists stay empty and Process does nothing.
void CMultiPanEffectManager::InitScene() {
    const int scene = g_SceneNumber;
    if (scene <= 0)
        return;
    const int state = g_ArrayManager.GetSceneStateInternal(scene);
    const int detail = g_GameOptions.GetDetailLevel();

    std::vector<int> levels;
    if (detail == 0 && IsFlatScene(scene)) {
        if (!LoadSingleSprite(scene, state))
            return;
    } else {
        const int count = g_ArrayManager.GetPanCount();
        for (int row = 0; row < count; ++row) {
            if (g_ArrayManager.GetPanSceneNumber(row) != scene)
                continue;
            const int level = g_ArrayManager.GetPanLevelNumber(row);
            const bool background = g_ArrayManager.IsPanBackground(row);
            if (detail == 0 && level != 0)
                continue;
            CKSprite *sprite = GetBackgroundSource().LoadPanSpriteMask(scene, state, level, background);
            if (!sprite) {
                DebugLog(
                    "CMultiPanEffectManager : Sprite for scene '%d' and level '%d' could not be found.\n",
                    scene, level);
                continue;
            }
            // m_Sprites, m_Rows and levels grow together, so one index names the same layer in all
            // three. A row whose sprite is missing is left out of each.
            m_Sprites.push_back(sprite->GetID());
            m_Rows.push_back(row);
            levels.push_back(level);
            sprite->Show();
            GetSceneLink().AddObjectToScene(sprite);
        }
        if (m_Sprites.empty() && !LoadSingleSprite(scene, state))
            return;
    }

    // Front-most level first; equal levels keep their table order.
    const std::size_t count = m_Sprites.size();
    // False for the single picture, which has a sprite but no row or level to sort by.
    const bool withRows = m_Rows.size() == count;
    for (std::size_t pass = 0; pass + 1 < count; ++pass)
        for (std::size_t i = 0; i + 1 < count; ++i)
            if (withRows && levels[i] > levels[i + 1]) {
                // The three lists are swapped together to stay parallel. Levels 2, 0, 1 become 0,
                // 1, 2, and the strict comparison leaves equal levels where they are. The Z orders
                // given below are then 20, 10 and 0.
                std::swap(m_Sprites[i], m_Sprites[i + 1]);
                std::swap(m_Rows[i], m_Rows[i + 1]);
                std::swap(levels[i], levels[i + 1]);
            }
    for (std::size_t i = 0; i < count; ++i)
        if (CKSprite *sprite = SpriteOf(m_Sprites[i]))
            sprite->SetZOrder(static_cast<int>(count - 1 - i) * 10);

    // The rearmost background layer has nothing behind it: drawn opaque.
    for (std::size_t i = m_Rows.size(); i-- > 0;)
        if (g_ArrayManager.IsPanBackground(m_Rows[i])) {
            if (CKSprite *sprite = SpriteOf(m_Sprites[i]))
                sprite->SetBlending(false);
            break;
        }

    // At least one sprite exists here, because the branches above return otherwise. The front
    // layer's size is what the pan manager gets as the size of the scene, with the screen size
    // standing in if the sprite can't be looked up.
    CKSprite *front = SpriteOf(m_Sprites[0]);
    const int width = front ? front->GetWidth() : kScreenWidth;
    const int height = front ? front->GetHeight() : kScreenHeight;
    g_WaterEffect.Init(scene, state, front);
    g_PanManager.SetScene(scene, width, height);
    SetupSceneSprites();
}

// Hiding comes first because it needs the ids that are then dropped. The overlay callbacks stay
// installed until the next SetupSceneSprites or a reset.
void CMultiPanEffectManager::Clear() {
    HideSprites();
    m_Sprites.clear();
    m_Rows.clear();
}

CKSprite *CMultiPanEffectManager::GetSprite(unsigned index) const {
    if (index >= m_Sprites.size()) {
        Assert("CMultiPanEffectManager::GetSprite: Invalid sprite number (%i)", static_cast<int>(index));
        return nullptr;
    }
    return SpriteOf(m_Sprites[index]);
}

// Scales the scroll so that each layer runs through its own spare width while the pan runs through
// its whole range. A layer 300 pixels wider than the screen, with a pan range of 600 and a scroll
// of 200, moves by 300 * 200 / 600 = 100. With a table position of 20 it lands at -80.
float CMultiPanEffectManager::GetSpriteOffsetX(int layer) const {
    const float scrollX = g_PanManager.GetScrollX();
    if (m_Rows.empty())
        return -scrollX;
    // Scripts pass the layer number: a negative one is out of range too.
    if (layer < 0 || layer > static_cast<int>(m_Rows.size()) - 1)
        return 0.0f;
    const int row = m_Rows[static_cast<std::size_t>(layer)];
    const CKSprite *sprite = SpriteOf(m_Sprites[static_cast<std::size_t>(layer)]);
    int w = sprite ? sprite->GetWidth() : 0;
    // A table width replaces the sprite's own only for foreground layers, and 0 in the table means
    // that none is given.
    if (!g_ArrayManager.IsPanBackground(row) && g_ArrayManager.GetPanWidth(row) != 0)
        w = g_ArrayManager.GetPanWidth(row);
    const int span = g_PanManager.GetPanWidth() - kScreenWidth;
    float offset = 0.0f;
    // A pan no wider than the screen has no range to divide by, so the layer stays at its table
    // position.
    if (span != 0)
        offset = static_cast<float>(w - kScreenWidth) * scrollX / static_cast<float>(span);
    return std::floor(static_cast<float>(g_ArrayManager.GetPanPositionX(row)) - offset);
}

// Works as GetSpriteOffsetX does, except for the height of background layers.
float CMultiPanEffectManager::GetSpriteOffsetY(int layer) const {
    const float scrollY = g_PanManager.GetScrollY();
    if (m_Rows.empty())
        return -scrollY;
    if (layer < 0 || layer > static_cast<int>(m_Rows.size()) - 1)
        return 0.0f;
    const int row = m_Rows[static_cast<std::size_t>(layer)];
    const CKSprite *sprite = SpriteOf(m_Sprites[static_cast<std::size_t>(layer)]);
    int h = sprite ? sprite->GetHeight() : 0;
    // Raising a background to at least the screen height keeps the spare height from going
    // negative, which would move a short picture against the scroll. Such a picture gets an offset
    // of 0 and stays still.
    if (g_ArrayManager.IsPanBackground(row))
        h = std::max(h, kScreenHeight);
    else if (g_ArrayManager.GetPanHeight(row) != 0)
        h = g_ArrayManager.GetPanHeight(row);
    const int span = g_PanManager.GetPanHeight() - kScreenHeight;
    float offset = 0.0f;
    if (span != 0)
        offset = static_cast<float>(h - kScreenHeight) * scrollY / static_cast<float>(span);
    return std::floor(static_cast<float>(g_ArrayManager.GetPanPositionY(row)) - offset);
}

void CMultiPanEffectManager::UpdateSpritePositions() {
    // A lone sprite follows the scroll directly, even if it came from a table row, and its table
    // position is not used. The scroll is rounded down before the sign is changed: 10.5 gives -10.
    if (m_Sprites.size() == 1) {
        if (CKSprite *sprite = SpriteOf(m_Sprites[0]))
            sprite->SetPosition(-std::floor(g_PanManager.GetScrollX()),
                                -std::floor(g_PanManager.GetScrollY()));
        return;
    }
    for (std::size_t i = m_Sprites.size(); i-- > 0;)
        if (CKSprite *sprite = SpriteOf(m_Sprites[i]))
            sprite->SetPosition(GetSpriteOffsetX(static_cast<int>(i)), GetSpriteOffsetY(static_cast<int>(i)));
}

void CMultiPanEffectManager::Process() {
    if (m_Sprites.empty())
        return;
    // The layers are placed before the water effect runs, and both use the same frame's scroll.
    UpdateSpritePositions();
    g_WaterEffect.Process(static_cast<int>(g_PanManager.GetScrollX()));
}

void CMultiPanEffectManager::HideSprites() {
    for (CK_ID id : m_Sprites)
        if (CKSprite *sprite = SpriteOf(id))
            sprite->Show(CKHIDE);
}

void CMultiPanEffectManager::ShowSprites() {
    for (CK_ID id : m_Sprites)
        if (CKSprite *sprite = SpriteOf(id))
            sprite->Show(CKSHOW);
}

void CMultiPanEffectManager::OnPause() {
    SetBackgroundClearing(true);
}

void CMultiPanEffectManager::OnResume() {
    SetBackgroundClearing(false);
}

// The callbacks go first, since removing them still looks sprites up through the engine context.
// The ids are dropped without hiding the sprites, and background clearing is turned back on.
void CMultiPanEffectManager::OnCKReset() {
    RemoveSceneSpriteCallbacks();
    m_Sprites.clear();
    m_Rows.clear();
    SetBackgroundClearing(true);
}

void CMultiPanEffectManager::RemoveSceneSpriteCallbacks() {
    // The rectangles must be restored before the map is cleared, as the map holds the only copy of
    // each overlay's own place. The two arguments are unused by the function, hence the nulls.
    RestoreScrolledSprites(nullptr, nullptr);
    for (const auto &[id, entry] : g_ScrolledSprites)
        if (CKSprite *sprite = SpriteOf(id))
            sprite->ClearSourceRect();
    g_ScrolledSprites.clear();
    if (CKRenderContext *renderContext = PlayerRenderContext()) {
        renderContext->RemovePreRenderCallBack(ScrollSceneSprites, nullptr);
        renderContext->RemovePostSpriteRenderCallBack(RestoreScrolledSprites, nullptr);
    }
}

void CMultiPanEffectManager::SetupSceneSprites() {
    // Starting from a clean state keeps the callbacks from being registered twice and drops the
    // previous scene's overlays.
    RemoveSceneSpriteCallbacks();
    CKScene *scene = CurrentEngineScene();
    if (!scene)
        return;
    char text[16];
    std::snprintf(text, sizeof(text), "%i", g_SceneNumber);
    // Cut to five characters to fit the five that NameCarriesScene compares.
    const std::string digits = std::string(text).substr(0, 5);

    CKAttributeManager *attributes = g_NemoContext->GetAttributeManager();
    // The attribute type is looked up by name and registered only if the lookup fails. Without an
    // attribute manager fog stays -1, and the overlays are collected without the attribute.
    CKAttributeType fog = attributes ? attributes->GetAttributeTypeByName("ExcludeFromFog2") : -1;
    if (attributes && fog < 0)
        fog = attributes->RegisterNewAttributeType("ExcludeFromFog2", CKPGUID_NONE, CKCID_RENDEROBJECT, 0x20);

    for (int i = 0; i < scene->GetObjectCount(); ++i) {
        auto *sprite = CKCast<CKSprite>(scene->GetObject(i), CKCID_SPRITE);
        if (!sprite || !IsOverlayName(sprite->Name()))
            continue;
        const std::string_view name = sprite->Name();
        // Leaves the part after the prefix to be compared: both "e11240" and "SA11240" are checked
        // as "11240".
        const std::size_t prefix = (name[0] == 'e' || name[0] == 'E') ? 1 : 2;
        if (!NameCarriesScene(name.substr(prefix), digits))
            continue;
        g_ScrolledSprites.emplace(sprite->GetID(), ScrolledSprite{});
        if (fog >= 0)
            sprite->SetAttribute(fog);
    }
    // A scene without overlays installs no callbacks, so its rendering does no extra work here.
    if (!g_ScrolledSprites.empty())
        if (CKRenderContext *renderContext = PlayerRenderContext()) {
            renderContext->AddPreRenderCallBack(ScrollSceneSprites, nullptr);
            renderContext->AddPostSpriteRenderCallBack(RestoreScrolledSprites, nullptr);
        }
}
