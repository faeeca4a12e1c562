/*
 * Loads background pictures as engine sprites and keeps the recently used ones. A request turns
 * its scene, state and pan level into a sprite name, looks that name up in the engine, loads the
 * picture when the name is not found, and moves its key to the front of the list. Pan pictures
 * also get their alpha from a mask picture, once per sprite. The list holds keys and no pointers,
 * so m_Count has to follow its length by hand, and dropping a key has to go with destroying its
 * sprite unless the engine removes the sprite itself.
 */
#include "plugin/framework/PreloadManager.h"

#include "plugin/core/Globals.h"
#include "plugin/media/BackgroundSource.h"
#include "plugin/media/TextureLoader.h"
#include "plugin/media/TextureRules.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include "engine/CK2dEntity.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"

#include <algorithm>
#include <array>
#include <cstdio>

CPreloadManager g_PreloadManager;

namespace {

// The background layers (media) take their pictures from this cache.
class CPreloadBackgrounds final : public CBackgroundSource {
public:
    CKSprite *GetSceneSprite(int scene, int state) override {
        return g_PreloadManager.GetSceneSprite(scene, state);
    }
    CKSprite *LoadPanSpriteMask(int scene, int state, int level, bool background) override {
        return g_PreloadManager.LoadPanSpriteMask(scene, state, level, background);
    }
};

CPreloadBackgrounds g_PreloadBackgrounds;

// Handed over as the library loads, when the cache itself is made: every
// program that links the framework, booted or not, has its pictures.
[[maybe_unused]] const bool g_BackgroundsHandedOver = (SetBackgroundSource(&g_PreloadBackgrounds), true);

// A pan sprite whose mask was applied, or found missing, is not masked again.
void *const kMaskDone = reinterpret_cast<void *>(std::uintptr_t{1});

// floor(65280 / a) for a = 1..255 (index 0 unused), built on first use so
// that the per-pixel work is a multiply and a shift.
const std::array<std::uint32_t, 256> &Divisors() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t a = 1; a < 256; ++a) {
            // 65280 is 255 * 256, so (k * t[a]) >> 8 comes to about k * 255 / a. For a = 128 the
            // entry is 510, and k = 64 gives 32640 >> 8 = 127.
            t[a] = 65280u / a;
        }
        return t;
    }();
    return table;
}

// Each use looks the sprite up again by name instead of keeping a pointer that could outlive the
// sprite.
CKSprite *FindSprite(const std::string &name) {
    return CKCast<CKSprite>(g_NemoContext->GetObjectByNameAndClass(name, CKCID_SPRITE), CKCID_SPRITE);
}

CKSprite *CreateSprite(const std::string &name) {
    return CKCast<CKSprite>(g_NemoContext->CreateObject(CKCID_SPRITE, name, CK_OBJECTCREATION_DYNAMIC),
                            CKCID_SPRITE);
}

void AddToLevel(CKSprite *sprite) {
    if (CKLevel *level = g_NemoContext->GetCurrentLevel()) {
        level->AddObject(sprite);
    }
}

} // namespace

// Scene 1234 in state 2 gives "sc01234-2" for the whole scene and "sc01234-2-3" for pan level 3.
// Cache lookup and file loading both depend on this form.
std::string PreloadSpriteName(const PreloadEntry &key) {
    char name[64];
    if (key.panLevel == -1) {
        std::snprintf(name, sizeof name, "sc%.5d-%d", key.scene, key.state);
    } else {
        std::snprintf(name, sizeof name, "sc%.5d-%d-%d", key.scene, key.state, key.panLevel);
    }
    return name;
}

void ApplyMaskToPixels(std::span<std::uint32_t> picture, std::span<const std::uint32_t> mask,
                       bool sixteenBit) {
    const std::size_t count = std::min(picture.size(), mask.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t a = mask[i] & 0xFFu;
        std::uint32_t pixel = picture[i];
        // Coverage 0 has no divisor, and 255 would leave the colours as they are. In 16-bit mode
        // the colours are kept and only the alpha is written.
        if (!sixteenBit && a >= 8 && a <= 254) {
            const std::uint32_t divisor = Divisors()[a];
            std::uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const std::uint32_t k = (pixel >> shift) & 0xFFu;
                // The clamp keeps a channel brighter than its coverage from spilling into the next
                // one: k = 200 with a = 128 gives 398, stored as 255.
                out |= std::min<std::uint32_t>(255u, (k * divisor) >> 8) << shift;
            }
            pixel = out;
        }
        picture[i] = (pixel & 0x00FFFFFFu) | (a << 24);
    }
}

CPreloadManager::~CPreloadManager() {
    // The library may unload while the engine still holds the sprites.
    Flush();
}

// Leaves the list alone: the caller removes the key and adjusts m_Count.
void CPreloadManager::DestroySprite(const PreloadEntry &key) {
    if (!g_NemoContext) {
        return;
    }
    if (CKSprite *sprite = FindSprite(PreloadSpriteName(key))) {
        // Renamed first so that no lookup by name finds it while it goes.
        sprite->SetName("");
        g_NemoContext->DestroyObject(sprite);
    }
}

void CPreloadManager::RemoveAll(const PreloadEntry &key) {
    // Subtracts what was really erased, so an absent key leaves the count unchanged.
    m_Count -= static_cast<int>(std::erase(m_Entries, key));
}

// Shrinking drops the least recently used pictures from the back, whichever scene they belong to:
// with five entries and a size of 3, the last two go. A size of zero or less empties the cache.
void CPreloadManager::SetCacheSize(int size) {
    m_CacheSize = size;
    while (m_Count > size && !m_Entries.empty()) {
        const PreloadEntry victim = m_Entries.back();
        DestroySprite(victim);
        m_Entries.pop_back();
        --m_Count;
    }
}

void CPreloadManager::AddSpriteScene(const PreloadEntry &key) {
    // Taken out first, so that a picture used again is neither counted twice nor evicts another.
    // With capacity 3 and the order A B C, asking for C leaves two entries, evicts nothing and
    // gives C A B.
    RemoveAll(key);
    // Evicts until the key fits, so that a cache that once overflowed comes
    // back to its capacity instead of growing with every new picture.
    while (m_Count >= m_CacheSize) {
        // Pictures of the state being shown are never evicted for each other.
        auto victim = std::find_if(m_Entries.rbegin(), m_Entries.rend(), [&](const PreloadEntry &e) {
            return e.scene != key.scene || e.state != key.state;
        });
        // Each entry left belongs to the scene and state being asked for. The new key is then
        // added beyond the capacity, and a later call for another scene or state brings the count
        // down again.
        if (victim == m_Entries.rend()) {
            Assert("CPreloadManager::AddSpriteScene: Error! Could not find an entry to flush in the cache!");
            break;
        }
        // A copy, because RemoveAll erases the very node the iterator points to while comparing
        // against the key.
        const PreloadEntry evicted = *victim;
        DestroySprite(evicted);
        RemoveAll(evicted);
    }
    m_Entries.push_front(key);
    ++m_Count;
    if (m_Count > m_CacheSize) {
        Assert("CPreloadManager::AddSpriteScene : Cache overflow.");
    }
}

CKSprite *CPreloadManager::GetSprite(const PreloadEntry &key) {
    if (!g_NemoContext) {
        return nullptr;
    }
    const std::string name = PreloadSpriteName(key);
    // A sprite found by name counts as a hit even when its key is not in the list; the call then
    // puts the key there.
    if (CKSprite *sprite = FindSprite(name)) {
        AddSpriteScene(key);
        return sprite;
    }
    CKSprite *sprite = CreateSprite(name);
    if (!sprite) {
        Assert("CPreloadManager: Could not create the sprite image");
        return nullptr;
    }
    if (!ImageLoader(sprite, name)) {
        g_NemoContext->OutputToConsoleEx("CPreloadManager: Could not preload the background image (%s)",
                                         name.c_str());
        // A failed load leaves neither sprite nor key behind, so the next request tries again.
        g_NemoContext->DestroyObject(sprite);
        return nullptr;
    }
    AddToLevel(sprite);
    sprite->Show(CKHIDE);
    sprite->SetBackground(true);
    sprite->SetPickable(false);
    if (CKAttributeManager *attributes = g_NemoContext->GetAttributeManager()) {
        const CKAttributeType fog = attributes->GetAttributeTypeByName("ExcludeFromFog2");
        // A negative type means the attribute is not registered; the sprite then goes without it.
        if (fog >= 0) {
            sprite->SetAttribute(fog);
        }
    }
    AddSpriteScene(key);
    return sprite;
}

CKSprite *CPreloadManager::GetSceneSprite(int scene, int state) {
    return GetSprite(PreloadEntry{scene, state, -1});
}

CKSprite *CPreloadManager::LoadPanSpriteMask(int scene, int state, int panLevel, bool background) {
    CKSprite *sprite = GetSprite(PreloadEntry{scene, state, panLevel});
    if (!sprite) {
        return nullptr;
    }
    // Already masked: dividing the colours a second time would brighten them again. The background
    // argument therefore counts only on the first call for a sprite.
    if (sprite->GetAppData() != nullptr) {
        sprite->Show(CKHIDE);
        return sprite;
    }
    const std::string name = sprite->Name();
    if (CKSprite *mask = CreateSprite(name)) {
        if (mask->LoadImage(name + ".png")) {
            ApplyColorMask(sprite, mask);
            // Masked pictures need an alpha channel in video memory: 8 bits of
            // it at 32 bits per pixel, one at 16.
            const bool sixteenBit = IsSixteenBitMode(g_GameOptions.GetBitDepth());
            sprite->SetDesiredVideoFormat(sixteenBit ? kTextureFormat1555 : kTextureFormat32);
            sprite->SetBlending(true, kBlendSrcAlpha, kBlendInvSrcAlpha);
        }
        // The mask sprite is needed only until its values are in the picture's alpha.
        g_NemoContext->DestroyObject(mask);
    } else {
        Assert("CPreloadManager::LoadPanSpriteMask : Could not create the sprite image");
    }
    AddToLevel(sprite);
    sprite->SetBackground(background);
    sprite->SetPickable(false);
    // Set whether or not a mask was found, so later calls for this sprite return early.
    sprite->SetAppData(kMaskDone);
    sprite->Show(CKHIDE);
    return sprite;
}

void CPreloadManager::ApplyColorMask(CKSprite *sprite, CKSprite *mask) {
    if (!sprite || !mask) {
        return;
    }
    const int width = sprite->GetWidth();
    const int height = sprite->GetHeight();
    // Pixels are paired by index, so equal counts are not enough: 10 x 20 and 20 x 10 would mix up
    // the rows.
    if (width != mask->GetWidth() || height != mask->GetHeight()) {
        Assert("CPreloadManager::ApplyColorMask : The Sprite and Color Mask Sprite Must Have Same Size");
        return;
    }
    if (width <= 0 || height <= 0) {
        return;
    }
    std::uint8_t *pixels = sprite->LockSurfacePtr();
    const std::uint8_t *maskPixels = mask->LockSurfacePtr();
    if (pixels && maskPixels) {
        const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        ApplyMaskToPixels(std::span(reinterpret_cast<std::uint32_t *>(pixels), count),
                          std::span(reinterpret_cast<const std::uint32_t *>(maskPixels), count),
                          IsSixteenBitMode(g_GameOptions.GetBitDepth()));
    }
    // Each surface is released only if its own lock succeeded, as one may fail without the other.
    if (maskPixels) {
        mask->ReleaseSurfacePtr();
    }
    if (pixels) {
        sprite->ReleaseSurfacePtr();
    }
}

void CPreloadManager::Flush() {
    if (g_NemoContext) {
        for (const PreloadEntry &entry : m_Entries) {
            DestroySprite(entry);
        }
    }
    m_Entries.clear();
    m_Count = 0;
}

// Unlike Flush, forgets the keys without looking up or destroying a sprite.
void CPreloadManager::OnCKReset() {
    m_Entries.clear();
    m_Count = 0;
}
