#pragma once
// The marks characters leave on some floors: foot prints on snow and splash
// rings on water. Each is a short-lived textured quad laid on the floor,
// fading out, taken from a fixed pool (the oldest recycled when the pool is
// full) and drawn by the render callback of one scene object per system.

#include "engine/CK3dEntity.h"
#include "engine/CKBehavior.h"
#include "engine/CKHandle.h"
#include "engine/CKMaterial.h"
#include "engine/CKRenderContext.h"
#include "engine/VxMath.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CKRenderObject;
class CPerso;

// The look of one system's prints.
struct CFootPrintSettings {
    VxVector position;  // of the last print added
    VxVector up;        // floor normal of the last print
    VxVector direction; // horizontal forward of the last foot
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> uv{0.0f, 0.0f, 1.0f, 1.0f};
    std::array<float, 2> size{1.0f, 1.0f}; // along the foot, across it
    float lifeSpan = 5000.0f;
    float fadingTime = 1000.0f;
    float offset = 0.0f; // along the floor normal
    CKHandle<CKMaterial> material;
};

// One pool slot.
struct CFootPrint {
    std::array<VxVector, 4> corners;
    std::uint8_t slot = 0;
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f}; // rgb premultiplied by alpha once fading
    std::array<float, 3> baseColor{1.0f, 1.0f, 1.0f};
    CKDWORD packedColor = 0xFFFFFFFF;
    float fadeRate = 0.0f; // alpha per millisecond
    float life = -1.0f;    // milliseconds; negative: dead
    int next = -1;         // active list, or free list
    int previous = -1;
    float fadingTime = 0.0f;
};

enum class FootPrintKind { Foot, Splash, Snow };

class CFootPrintSystem {
public:
    explicit CFootPrintSystem(FootPrintKind kind);
    virtual ~CFootPrintSystem() = default;

    // A pool of count prints, all free.
    void Resize(int count);
    void Clear();
    // Adds a print at the foot tag; false when none could be added.
    bool AddPrint(CPerso &perso, CK3dEntity *footTag, int slot);
    // Ages every print by ms; dead prints go back to the free list.
    void Update(float ms);
    void Render(CKRenderContext *renderContext);

    FootPrintKind GetKind() const { return m_Kind; }
    int GetPoolSize() const { return static_cast<int>(m_Pool.size()); }
    int GetActiveCount() const { return m_Count; }
    // The living prints, oldest first.
    std::vector<const CFootPrint *> GetActivePrints() const;
    float GetGrowthRate() const { return m_GrowthRate; }

    CFootPrintSettings settings;
    float startSize = 0.25f; // splashes
    float endSize = 1.0f;

protected:
    // Lays the print's corners on the floor.
    virtual void PlaceCorners(CFootPrint &print, CPerso &perso);

private:
    int TakeFreeElement();
    void Unlink(int index);
    void ReleaseToFree(int index);
    void Age(CFootPrint &print, float ms) const;
    std::array<float, 8> CornerUVs(const CFootPrint &print) const;

    FootPrintKind m_Kind;
    std::vector<CFootPrint> m_Pool;
    int m_Free = -1;
    // The active list runs from the oldest (head) to the newest (tail).
    int m_Head = -1;
    int m_Tail = -1;
    int m_Count = 0;
    float m_GrowthRate = 0.0f;
    CKHandle<CKMaterial> m_DrawMaterial;
    // Draw buffers sized with the pool: nothing is allocated per print.
    std::vector<float> m_Positions;
    std::vector<CKDWORD> m_Colors;
    std::vector<float> m_TexCoords;
    std::vector<CKWORD> m_Indices;
};

class CFootPrintManager {
public:
    CFootPrintManager() = default;
    CFootPrintManager(const CFootPrintManager &) = delete;
    CFootPrintManager &operator=(const CFootPrintManager &) = delete;

    void CreateSystems(CKBehavior *owner);
    void DestroySystems();
    void UpdateNumberOfFootPrint(int count);
    void Clear();
    void ResetForScene();

    void SetMaterial(CKMaterial *material);
    void SetColor(float r, float g, float b, float a);
    void SetFadinTime(float ms);
    void SetLifeSpan(float ms);
    void SetOffset(float offset);
    void SetSize(float along, float across);
    void SetUVs(float u0, float v0, float u1, float v1);
    void SetSplashPrintSettings(CKMaterial *material, const std::array<float, 4> &color, float lifeSpan,
                                float offset, float startSize, float endSize);

    void AddFootPrint(CPerso *perso, CK3dEntity *footTag, int slot);
    void AddSplashPrint(CPerso *perso, CK3dEntity *footTag);

    CFootPrintSystem *GetFootSystem() const { return m_Foot.get(); }
    CFootPrintSystem *GetSplashSystem() const { return m_Splash.get(); }
    CFootPrintSystem *GetSnowSystem() const { return m_Snow.get(); }
    CKBehavior *GetOwner() const { return m_Owner; }
    int GetMaxPrints() const { return m_MaxPrints; }
    void SetMaxPrints(int count) { m_MaxPrints = count; }
    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    // The helper frame that lays corners on the floor plane; made once.
    CK3dEntity *GetFootStepFrame();

private:
    CKHandle<CKBehavior> m_Owner;
    std::unique_ptr<CFootPrintSystem> m_Foot;
    std::unique_ptr<CFootPrintSystem> m_Splash;
    std::unique_ptr<CFootPrintSystem> m_Snow;
    int m_MaxPrints = 200;
    bool m_Enabled = true;
    CKHandle<CK3dEntity> m_FootStepFrame;
};

extern CFootPrintManager g_FootPrintManager;

// The render callbacks of "RenderFootPrint", "RenderSplashPrint" and
// "RenderSnowPrint"; argument: the Mark System V2 behaviour.
bool RenderFootPrint(CKRenderContext *renderContext, CKRenderObject *object, void *argument);
bool RenderSplashPrint(CKRenderContext *renderContext, CKRenderObject *object, void *argument);
bool RenderSnowPrint(CKRenderContext *renderContext, CKRenderObject *object, void *argument);
