#pragma once
// The background layers of the current scene: a pre-rendered picture (a pan)
// that may be larger than the screen and cut into layers that scroll at
// different speeds with the pan camera (parallax). Also makes the scene's own
// overlay sprites follow the scroll.

#include "engine/CKTypes.h"
#include "engine/VxMath.h"

#include <vector>

class CKRenderContext;
class CKRenderObject;
class CKSprite;

class CMultiPanEffectManager {
public:
    CMultiPanEffectManager() = default;
    virtual ~CMultiPanEffectManager() = default;
    CMultiPanEffectManager(const CMultiPanEffectManager &) = delete;
    CMultiPanEffectManager &operator=(const CMultiPanEffectManager &) = delete;

    void InitScene();
    void Clear();
    // Layer 0 is the front-most; null (reported) out of range.
    CKSprite *GetSprite(unsigned index) const;
    int GetSpriteCount() const { return static_cast<int>(m_Sprites.size()); }
    // The table row each layer was made from; empty for a single scene-state picture.
    const std::vector<int> &GetLayerRows() const { return m_Rows; }
    float GetSpriteOffsetX(int layer) const;
    float GetSpriteOffsetY(int layer) const;
    void UpdateSpritePositions();
    void Process();
    void HideSprites();
    void ShowSprites();
    void OnPause();
    void OnResume();
    void OnCKReset();

private:
    bool LoadSingleSprite(int scene, int state);
    void SetupSceneSprites();
    void RemoveSceneSpriteCallbacks();

    // Both lists own nothing: the sprites belong to the engine and the
    // background cache. Kept by id, as the engine may destroy a sprite.
    std::vector<CK_ID> m_Sprites;
    std::vector<int> m_Rows;
};

extern CMultiPanEffectManager g_MultiPanEffectManager;

// Draws an overlay sprite of the scene where the pan scroll puts it, without
// moving it. The argument is ignored; always false.
bool ScrollSceneSpriteCallback(CKRenderContext *renderContext, CKRenderObject *sprite, void *argument);
