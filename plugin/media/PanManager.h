#pragma once
// The pan camera: scenes larger than the 800 x 600 screen scroll after the
// followed entity (the heroine unless a script says otherwise), which is
// projected on the scene's two-point curve. The scroll is the pixel of the pan
// shown at the screen's top-left corner; the background layers, videos, water
// and path-finding read it directly.

#include "engine/CKTypes.h"
#include "shared/Screen.h"

class CK3dEntity;
class CKCurve;

class CPanManager {
public:
    void SetScene(int scene, int width, int height);
    void ScrollTo(float x, float y, bool immediate);
    void FollowTarget(bool immediate);
    void Process();
    // Clamps the scroll and shifts the active camera's projection by it;
    // before every render.
    void ApplyCameraOffset();
    void Refresh();
    // Null follows the heroine.
    void SetTarget(CK3dEntity *entity);
    bool IsScrollable() const { return m_PanWidth > kScreenWidth || m_PanHeight > kScreenHeight; }
    void OnCKReset();

    int GetSceneNumber() const { return m_SceneNumber; }
    int GetPanWidth() const { return m_PanWidth; }
    int GetPanHeight() const { return m_PanHeight; }
    float GetScrollX() const { return m_ScrollX; }
    float GetScrollY() const { return m_ScrollY; }
    float GetVelocityX() const { return m_VelocityX; }
    float GetVelocityY() const { return m_VelocityY; }
    // The whole pan in screen pixels when centred on the screen:
    // left, top, right, bottom.
    const float *GetPanRect() const { return m_PanRect; }
    bool IsScriptOffset() const { return m_ScriptOffset; }
    void SetScriptOffset(bool set) { m_ScriptOffset = set; }
    CKCurve *GetCurve() const;
    CK3dEntity *GetTarget() const;

private:
    void Clamp();

    int m_SceneNumber = -1;
    int m_PanWidth = kScreenWidth;
    int m_PanHeight = kScreenHeight;
    float m_ScrollX = 0.0f;
    float m_ScrollY = 0.0f;
    float m_VelocityX = 0.0f;
    float m_ExactX = 0.0f;
    float m_VelocityY = 0.0f;
    float m_ExactY = 0.0f;
    float m_PanRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_ScriptOffset = false;
    // Kept by id: the engine may destroy either between frames.
    CK_ID m_Curve = 0;
    CK_ID m_Target = 0;
};

extern CPanManager g_PanManager;

// The entity followed when no target is set: the heroine's. The characters sit
// above media and hand it over as the library loads; without it, none.
using PanTargetSource = CK3dEntity *(*)();
void SetDefaultPanTarget(PanTargetSource source);
