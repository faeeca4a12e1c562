/*
 * Fades the screen by moving one level between 0 and -1 and showing its negation as the opacity of
 * a black or coloured rectangle. Init builds the rectangle; FadeOut or FadeIn then sets up a fade
 * and Update steps it. Update never ends a fade by itself: CheckFinished has to see the level at
 * its target before IsFinished reports true.
 */
#include "plugin/interface/FadeManager.h"

#include "plugin/core/Globals.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/StaticObject.h"
#include "plugin/media/MorvaneSoundManager.h"

#include "engine/CKContext.h"
#include "engine/CKTimeManager.h"

#include <memory>

CFadeManager g_FadeManager;

namespace {

// The rectangle overlaps the screen by a pixel on every side, so that it never
// takes the pointer.
constexpr int kRectangleLeft = -1;
constexpr int kRectangleTop = -1;
constexpr int kRectangleWidth = 802;
constexpr int kRectangleHeight = 602;
constexpr int kRectangleZOrder = -15;

const VxColor kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};

float LastFrameDuration() {
    const CKTimeManager *time = g_NemoContext ? g_NemoContext->GetTimeManager() : nullptr;
    return time ? time->GetLastDeltaTime() : 0.0f;
}

} // namespace

void CFadeManager::Init() {
    auto group = std::make_unique<CObjectGroup>(kFadeGroupName, kFadeLayer);
    auto rectangle = std::make_unique<CStaticObject>(kFadeRectangleName);
    rectangle->SetPosition(kRectangleLeft, kRectangleTop);
    rectangle->SetSize(kRectangleWidth, kRectangleHeight);
    rectangle->SetColor(0);
    rectangle->SetFillRect(true);
    rectangle->SetZOrder(kRectangleZOrder);
    m_Rectangle = rectangle.get();
    // The move empties the local pointer, so m_Rectangle was taken before it.
    group->AddObject(std::move(rectangle), true);
    m_Group = group.get();
    g_InterfaceManager.AddGroup(std::move(group), true);
}

// Update and ApplyColor test m_Rectangle, so both may run between this and the next Init.
void CFadeManager::Reset() {
    m_Level = 0.0f;
    m_Color = kOpaqueBlack;
    m_Group = nullptr;
    m_Rectangle = nullptr;
}

void CFadeManager::CheckFinished() {
    // Comparing floats exactly works because Update clamps the level to precisely 0 or -1.
    if ((m_FadingIn && m_Level == 0.0f) || (!m_FadingIn && m_Level == -1.0f))
        m_Finished = true;
}

// Starts from clear whatever the level was, so a call in mid-fade jumps.
void CFadeManager::FadeOut(float milliseconds) {
    m_Level = 0.0f;
    m_FadingIn = false;
    m_Duration = milliseconds;
    m_Finished = false;
    m_FadeMusic = false;
}

void CFadeManager::FadeIn(float milliseconds) {
    m_Level = -1.0f;
    m_FadingIn = true;
    m_Duration = milliseconds;
    m_Finished = false;
    m_FadeMusic = false;
}

void CFadeManager::Update() {
    if (!m_Finished) {
        const float target = m_FadingIn ? 0.0f : -1.0f;
        if (m_Duration <= 0.0f) {
            // No time to fade over: at the target at once, never 0 / 0.
            m_Level = target;
        } else if (m_FadingIn) {
            // With a duration of 500 and a frame of 20 ms the level moves by 0.04, so the fade
            // takes about 25 frames.
            m_Level += LastFrameDuration() / m_Duration;
            if (m_Level >= 0.0f)
                m_Level = 0.0f;
        } else {
            m_Level -= LastFrameDuration() / m_Duration;
            if (m_Level <= -1.0f)
                m_Level = -1.0f;
        }
    }
    // Done even when no fade runs, so that SetBlack and SetClear show at the next step.
    if (m_Rectangle)
        m_Rectangle->SetAlpha(-m_Level);
    if (!m_Finished && m_FadeMusic)
        g_SoundManager.SetMusicVolume(m_Level + 1.0f);
}

bool CFadeManager::IsFinished() {
    // Asking has a side effect: a colour set while no fade runs is lost here, so set it after
    // FadeOut or FadeIn.
    if (m_Finished) {
        m_Color = kOpaqueBlack;
        ApplyColor();
    }
    return m_Finished;
}

void CFadeManager::SetColor(const VxColor &color) {
    m_Color = color;
    ApplyColor();
}

void CFadeManager::ApplyColor() {
    if (m_Rectangle)
        m_Rectangle->SetColor(0xFF000000u | (m_Color.GetRGBA() & 0x00FFFFFFu));
}
