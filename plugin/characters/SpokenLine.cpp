#include "plugin/characters/SpokenLine.h"

#include "plugin/characters/Perso.h"
#include "plugin/characters/PersoSupport.h"
#include "plugin/framework/tables/ArrayManager.h"

#include <algorithm>

CSpokenLine::CSpokenLine(int textRow, int characterRow, int animationRow, int expressionRow, int extraTime,
                         int startFrame)
    : m_Text(textRow), m_BaseText(textRow), m_Character(characterRow), m_Animation(animationRow),
      m_Expression(expressionRow), m_ExtraTime(static_cast<float>(extraTime)), m_StartFrame(startFrame) {}

void CSpokenLine::Reset() {
    m_Duration = 0.0f;
    m_Elapsed = 0.0f;
    m_Finished = false;
}

void CSpokenLine::UpdateTime() {
    m_Elapsed += PersoFrameTime();
}

void CSpokenLine::SetDuration(float soundLength) {
    m_Duration = soundLength != 0.0f ? soundLength + m_ExtraTime : 0.0f;
}

float CSpokenLine::GetProgress() const {
    if (m_Duration == 0.0f)
        return 1.0f;
    return std::min(1.0f, m_Elapsed / m_Duration);
}

const char *CSpokenLine::GetStringId() const {
    return m_Text == -1 ? nullptr : g_ArrayManager.GetGameStringIdFromIndex(m_Text);
}

const char *CSpokenLine::GetAnimationId() const {
    return m_Animation == -1 ? nullptr : g_ArrayManager.GetAnimIdFromIndex(m_Animation);
}

const char *CSpokenLine::GetExpressionId() const {
    return g_ArrayManager.GetExpressionIdFromIndex(m_Expression);
}

void CSpokenLine::CheckSilentEnd() {
    if (m_Duration == 0.0f && m_Speaker)
        m_Speaker->EndLineAnimation();
}
