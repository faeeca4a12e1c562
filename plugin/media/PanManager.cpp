/*
 * Turns the followed entity's place on a scene's two-point curve into a pixel scroll of the pan,
 * then into a shift of the camera's projection. SetScene must come first: it sets the pan size and
 * looks up the curve and target that FollowTarget needs. Each Process call eases the scroll
 * towards the target without touching the projection, which changes only in ApplyCameraOffset. The
 * scroll itself stays on whole pixels, while a separate exact position carries the fractions from
 * one step to the next.
 */
#include "plugin/media/PanManager.h"

#include "engine/CK3dEntity.h"
#include "engine/CKCharacter.h"
#include "engine/CKContext.h"
#include "engine/CKCurve.h"
#include "engine/CKRenderContext.h"
#include "engine/CKTimeManager.h"
#include "plugin/core/Globals.h"
#include "plugin/core/SceneLink.h"
#include "shared/DebugLog.h"
#include "shared/Screen.h"

#include <cmath>
#include <cstdio>
#include <cstring>

CPanManager g_PanManager;

namespace {

bool IsChangingScene() {
    return GetSceneLink().IsChangingScene();
}

constexpr float kDeadZone = 30.0f;
constexpr float kAcceleration = 12.0f;
constexpr float kDeceleration = 12.0f;
constexpr float kSpeedCap = 0.28f;

// One axis of the eased scroll.
void StepAxis(float target, float scroll, float k, float &velocity, float &exact) {
    // The target must be more than 30 pixels away before the scroll speeds up. The cap shrinks
    // with the distance left, so the scroll slows as it closes in: target 200 and scroll 100 allow
    // at most (200 - 130) x 0.28 = 19.6 pixels a step.
    if (target > scroll + kDeadZone) {
        velocity = velocity + kAcceleration * k;
        velocity = std::fmin(velocity, (target - (scroll + kDeadZone)) * kSpeedCap);
    } else if (target >= scroll - kDeadZone) {
        // Inside the dead zone the speed brakes to zero from either side; the fmax and fmin stop
        // the braking from reversing the motion.
        if (velocity > 0.0f)
            velocity = std::fmax(0.0f, velocity - kDeceleration * k);
        if (velocity < 0.0f)
            velocity = std::fmin(0.0f, velocity + kDeceleration * k);
    } else {
        velocity = velocity - kAcceleration * k;
        velocity = std::fmax(velocity, -((scroll - kDeadZone) - target) * kSpeedCap);
    }
    exact = exact + velocity;
}

// Constant-initialised: the characters hand theirs over from their own
// initialiser, which may run before this unit's.
constinit PanTargetSource g_DefaultTarget = nullptr;

CK3dEntity *HeroineEntity() {
    return g_DefaultTarget ? g_DefaultTarget() : nullptr;
}

} // namespace

void SetDefaultPanTarget(PanTargetSource source) {
    g_DefaultTarget = source;
}

// Looks the id up afresh on each call, so callers must expect null once the curve is gone.
CKCurve *CPanManager::GetCurve() const {
    return g_NemoContext && m_Curve ? CKCast<CKCurve>(g_NemoContext->GetObject(m_Curve), CKCID_CURVE)
                                    : nullptr;
}

CK3dEntity *CPanManager::GetTarget() const {
    return g_NemoContext && m_Target ? CKCast<CK3dEntity>(g_NemoContext->GetObject(m_Target), CKCID_3DENTITY)
                                     : nullptr;
}

void CPanManager::SetScene(int scene, int width, int height) {
    m_SceneNumber = scene;
    m_PanWidth = width;
    m_PanHeight = height;
    m_ScrollX = m_ScrollY = 0.0f;
    m_VelocityX = m_VelocityY = 0.0f;
    m_ExactX = m_ExactY = 0.0f;
    // A pan 1000 wide on the 800 wide screen gives left -100 and right 900.
    m_PanRect[0] = -static_cast<float>(width - kScreenWidth) / 2.0f;
    m_PanRect[1] = -static_cast<float>(height - kScreenHeight) / 2.0f;
    m_PanRect[2] = static_cast<float>(width + kScreenWidth) / 2.0f;
    m_PanRect[3] = static_cast<float>(height + kScreenHeight) / 2.0f;

    ApplyCameraOffset();

    // Cleared first, so a scene that does not scroll, or has no usable curve, never keeps the
    // previous scene's.
    m_Curve = 0;
    if (IsScrollable() && g_NemoContext) {
        char name[32];
        // The number is padded to five digits: 42 gives Curve00042. It comes from g_SceneNumber
        // and not from the scene argument, so that global must already hold the new scene.
        std::snprintf(name, sizeof(name), "Curve%.5d", g_SceneNumber);
        auto *curve = CKCast<CKCurve>(g_NemoContext->GetObjectByNameAndClass(name, CKCID_CURVE), CKCID_CURVE);
        if (!curve) {
            Assert("CPanManager: Could not find curve for pan named '%s'", name);
        } else {
            if (curve->GetControlPointCount() != 2)
                Assert("CPanManager: Curve '%s' must have only 2 control point", name);
            // Following reads points 0 and 1: a curve with fewer cannot be followed.
            if (curve->GetControlPointCount() >= 2)
                m_Curve = curve->GetID();
        }
    }

    CK3dEntity *heroine = HeroineEntity();
    m_Target = heroine ? heroine->GetID() : 0;
}

void CPanManager::FollowTarget(bool immediate) {
    if (g_SceneNumber < 1 || !IsScrollable())
        return;
    CKCurve *curve = GetCurve();
    CK3dEntity *target = GetTarget();
    if (!curve || !target)
        return;
    // During a scene change only an immediate call may move the scroll.
    if (IsChangingScene() && !immediate)
        return;
    // While a script holds the offset, even an immediate follow does nothing; direct calls to
    // ScrollTo still work.
    if (m_ScriptOffset)
        return;
    CKCurvePoint *first = curve->GetControlPoint(0);
    CKCurvePoint *second = curve->GetControlPoint(1);
    if (!first || !second)
        return;
    VxVector p0, p1, t;
    first->GetPosition(&p0);
    second->GetPosition(&p1);
    target->GetPosition(&t);
    const VxVector d = p1 - p0;
    // This is the squared length, so the division below gives a fraction of the segment: 0 at the
    // first point, 1 at the second.
    const float length = DotProduct(d, d);
    // Coincident points give no direction to project on; a NaN scroll would
    // pass every clamp into the projection.
    if (length == 0.0f)
        return;
    const float along = DotProduct(t - p0, d) / length;
    // A target a quarter of the way along, on a pan 1200 wide, asks for 0.25 x 400 = 100. The
    // fraction may fall outside 0 to 1; the clamp in ScrollTo's path limits the result.
    ScrollTo(along * static_cast<float>(m_PanWidth - kScreenWidth),
             along * static_cast<float>(m_PanHeight - kScreenHeight), immediate);
}

void CPanManager::ScrollTo(float x, float y, bool immediate) {
    if (immediate) {
        m_ScrollX = m_ExactX = std::floor(x);
        m_ScrollY = m_ExactY = std::floor(y);
        ApplyCameraOffset();
        return;
    }
    float dt = 0.0f;
    if (g_NemoContext && g_NemoContext->GetTimeManager())
        dt = g_NemoContext->GetTimeManager()->GetLastDeltaTime();
    // Velocity is in pixels per step, so acceleration is scaled by the squared frame time: 20 ms
    // gives k = 0.4 and a gain of 4.8.
    const float k = dt * dt * 0.001f;
    StepAxis(x, m_ScrollX, k, m_VelocityX, m_ExactX);
    StepAxis(y, m_ScrollY, k, m_VelocityY, m_ExactY);
    // Flooring the exact value, rather than adding to the floored one, lets speeds below one pixel
    // a step still add up.
    m_ScrollX = std::floor(m_ExactX);
    m_ScrollY = std::floor(m_ExactY);
    Clamp();
}

// The exact position is pulled back with the scroll; otherwise it would run on past the edge and
// delay the way back.
void CPanManager::Clamp() {
    const float maxX = static_cast<float>(m_PanWidth - kScreenWidth);
    const float maxY = static_cast<float>(m_PanHeight - kScreenHeight);
    if (m_ScrollX < 0.0f)
        m_ScrollX = m_ExactX = 0.0f;
    if (m_ScrollX > maxX)
        m_ScrollX = m_ExactX = maxX;
    if (m_ScrollY < 0.0f)
        m_ScrollY = m_ExactY = 0.0f;
    if (m_ScrollY > maxY)
        m_ScrollY = m_ExactY = maxY;
}

void CPanManager::Process() {
    FollowTarget(false);
}

void CPanManager::ApplyCameraOffset() {
    Clamp();
    CKRenderContext *renderContext = g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
    CKCamera *camera = renderContext ? renderContext->GetAttachedCamera() : nullptr;
    // The scroll has been clamped by now, even when the camera is not one to shift.
    if (!camera || std::strncmp(camera->GetName(), "Camera", 6) != 0)
        return;
    // Zero when the scroll is centred. The factors are 1/400 and 1/300, so half a screen of scroll
    // shifts the view by 1; y is negated because the scroll grows downwards.
    const float ox = (static_cast<float>(m_PanWidth - kScreenWidth) * 0.5f - m_ScrollX) * 0.0025f;
    const float oy = (static_cast<float>(m_PanHeight - kScreenHeight) * 0.5f - m_ScrollY) * -0.0033333334f;
    const float halfFov = camera->GetFov() / 2.0f;
    const float sine = std::sin(halfFov);
    // A camera without a field of view has no projection to shift.
    if (sine == 0.0f)
        return;
    const float cot = std::cos(halfFov) / sine;
    VxMatrix projection = renderContext->GetProjectionTransformationMatrix();
    // Only four entries change. The offsets sit in the row multiplied by z, so the perspective
    // divide leaves the same shift at every depth.
    projection[0][0] = cot;
    projection[1][1] = cot * static_cast<float>(kScreenWidth) / static_cast<float>(kScreenHeight);
    projection[2][0] = ox;
    projection[2][1] = oy;
    renderContext->SetProjectionTransformationMatrix(projection);
}

// Reapplies the current scroll to the projection and drops the fraction kept in the exact
// position.
void CPanManager::Refresh() {
    ScrollTo(m_ScrollX, m_ScrollY, true);
}

void CPanManager::SetTarget(CK3dEntity *entity) {
    if (!entity)
        entity = HeroineEntity();
    // The heroine is resolved here, once: if her entity changes later, the old id stays until the
    // next SetTarget or SetScene.
    m_Target = entity ? entity->GetID() : 0;
}

void CPanManager::OnCKReset() {
    m_SceneNumber = -1;
    m_PanWidth = kScreenWidth;
    m_PanHeight = kScreenHeight;
    m_ScrollX = m_ScrollY = 0.0f;
    // The same rectangle SetScene computes for a pan of exactly one screen.
    m_PanRect[0] = 0.0f;
    m_PanRect[1] = 0.0f;
    m_PanRect[2] = static_cast<float>(kScreenWidth);
    m_PanRect[3] = static_cast<float>(kScreenHeight);
    m_ScriptOffset = false;
    m_Curve = 0;
    m_Target = 0;
}
