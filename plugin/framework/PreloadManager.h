#pragma once
// The cache of background sprites of recently visited scenes: whole-scene
// pictures per scene state and the pan-layer pictures, kept as engine sprites
// so that returning to a scene or switching its state does not reload them.

#include <cstdint>
#include <list>
#include <span>
#include <string>

class CKSprite;

// One cached picture: scene, scene state and pan level (-1 for the picture of
// the whole scene).
struct PreloadEntry {
    int scene = 0;
    int state = 0;
    int panLevel = -1;

    bool operator==(const PreloadEntry &) const = default;
};

// The sprite's engine name, which is also the picture's file name without
// extension: "sc%.5d-%d" or "sc%.5d-%d-%d".
std::string PreloadSpriteName(const PreloadEntry &key);

// Writes the mask's first byte (blue; masks are grey) into the alpha of each
// pixel of the picture, both as little-endian ARGB words of the same count.
// Outside 16-bit mode, a coverage of 8 to 254 also divides the colours by it,
// undoing a picture rendered pre-multiplied over black.
void ApplyMaskToPixels(std::span<std::uint32_t> picture, std::span<const std::uint32_t> mask,
                       bool sixteenBit);

class CPreloadManager {
public:
    CPreloadManager() = default;
    ~CPreloadManager();
    CPreloadManager(const CPreloadManager &) = delete;
    CPreloadManager &operator=(const CPreloadManager &) = delete;

    void SetCacheSize(int size);
    int GetCacheSize() const { return m_CacheSize; }
    int GetCount() const { return m_Count; }
    // Most recently used first.
    const std::list<PreloadEntry> &GetEntries() const { return m_Entries; }

    CKSprite *GetSceneSprite(int scene, int state);
    CKSprite *LoadPanSpriteMask(int scene, int state, int panLevel, bool background);
    CKSprite *GetSprite(const PreloadEntry &key);
    void AddSpriteScene(const PreloadEntry &key);
    void ApplyColorMask(CKSprite *sprite, CKSprite *mask);
    void Flush();
    // The engine reset removes the sprites itself.
    void OnCKReset();

private:
    void DestroySprite(const PreloadEntry &key);
    void RemoveAll(const PreloadEntry &key);

    int m_CacheSize = 1;
    std::list<PreloadEntry> m_Entries;
    int m_Count = 0;
};

extern CPreloadManager g_PreloadManager;
