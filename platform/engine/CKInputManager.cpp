/*
 * Keeps the host's latest input in current-state arrays, which the game's queries read.
 * Out-of-range key, button and joystick numbers are ignored on writing and read as not down,
 * detached or zero. A new press is found by comparing the current arrays with the copies made in
 * PostProcess, so within a frame the host's updates must come first, then the queries, then
 * PostProcess.
 */
#include "engine/CKInputManager.h"

namespace {
bool ValidKey(int key) {
    return key >= 0 && key < CKINPUT_KEYCOUNT;
}
bool ValidButton(int b) {
    return b >= 0 && b < CKINPUT_MOUSEBUTTONS;
}
bool ValidJoystick(int j) {
    return j >= 0 && j < 2;
}
} // namespace

void CKInputManager::SetKeyDown(int key, bool down) {
    if (ValidKey(key))
        m_Keys[std::size_t(key)] = down;
}

void CKInputManager::SetMouseButton(int button, bool down) {
    if (ValidButton(button))
        m_Buttons[std::size_t(button)] = down;
}

void CKInputManager::SetJoystickAttached(int j, bool attached) {
    if (ValidJoystick(j))
        m_Joysticks[std::size_t(j)].attached = attached;
}

void CKInputManager::SetJoystickButtons(int j, CKDWORD buttons) {
    if (ValidJoystick(j))
        m_Joysticks[std::size_t(j)].buttons = buttons;
}

void CKInputManager::SetJoystickPosition(int j, float x, float y, float z) {
    if (ValidJoystick(j)) {
        m_Joysticks[std::size_t(j)].x = x;
        m_Joysticks[std::size_t(j)].y = y;
        m_Joysticks[std::size_t(j)].z = z;
    }
}

// The copies of the frame before, the joysticks and the wheel stay as they are. A cleared key
// reads as neither down nor newly pressed.
void CKInputManager::ReleaseAll() {
    m_Keys.fill(false);
    m_Buttons.fill(false);
}

bool CKInputManager::IsKeyDown(int key) const {
    return ValidKey(key) && m_Keys[std::size_t(key)];
}

bool CKInputManager::IsKeyToggled(int key) const {
    return ValidKey(key) && m_Keys[std::size_t(key)] && !m_KeysBefore[std::size_t(key)];
}

bool CKInputManager::IsMouseButtonDown(int b) const {
    return ValidButton(b) && m_Buttons[std::size_t(b)];
}

bool CKInputManager::IsMouseClicked(int b) const {
    return ValidButton(b) && m_Buttons[std::size_t(b)] && !m_ButtonsBefore[std::size_t(b)];
}

bool CKInputManager::IsJoystickAttached(int j) const {
    return ValidJoystick(j) && m_Joysticks[std::size_t(j)].attached;
}

CKDWORD CKInputManager::GetJoystickButtonsState(int j) const {
    return IsJoystickAttached(j) ? m_Joysticks[std::size_t(j)].buttons : 0;
}

void CKInputManager::GetJoystickPosition(int j, float &x, float &y, float &z) const {
    x = y = z = 0.0f;
    if (IsJoystickAttached(j)) {
        x = m_Joysticks[std::size_t(j)].x;
        y = m_Joysticks[std::size_t(j)].y;
        z = m_Joysticks[std::size_t(j)].z;
    }
}

// Movement is handed over whole: 1 and 2 added since the last call give 3 for this frame, and the
// next call gives 0 if nothing more is added.
CKERROR CKInputManager::PreProcess() {
    m_Wheel = m_WheelPending;
    m_WheelPending = 0;
    return CK_OK;
}

CKERROR CKInputManager::PostProcess() {
    m_KeysBefore = m_Keys;
    m_ButtonsBefore = m_Buttons;
    return CK_OK;
}

// Taking the copies here too keeps a key held at the pause from counting as newly pressed
// afterwards.
CKERROR CKInputManager::OnCKPause() {
    m_KeysBefore = m_Keys;
    m_ButtonsBefore = m_Buttons;
    return CK_OK;
}
