/*
 * Turns each frame's mouse, keyboard or joystick state into one pointer record and offers it to
 * the widget groups, then places and fades the tooltip. ProcessUserInput runs the sequence: one of
 * the two update methods fills m_Input and the key and button bits, the groups are visited from
 * the end of the sorted list, and the tooltip comes last because it depends on what the widgets
 * did. Without mouse control a virtual cursor stands in for the pointer, either gliding freely or
 * jumping between buttons. Groups own their widgets, so m_Mouse and m_ToolTip are borrowed
 * pointers that have to be dropped with their group. The mouse widget must be installed with
 * AddMouse before input is processed.
 */
#include "plugin/interface/InterfaceManager.h"

#include "plugin/core/CursorLink.h"
#include "plugin/core/Globals.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/core/SceneLink.h"
#include "plugin/dialogue/DialogReactor.h"
#include "plugin/interface/CellphoneManager.h"
#include "plugin/interface/InGameMenuManager.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/MainMenuManager.h"
#include "plugin/interface/MorvaneFont.h"
#include "plugin/interface/MouseCursor.h"
#include "plugin/interface/NotepadManager.h"
#include "plugin/interface/SliderObject.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "engine/CKContext.h"
#include "engine/CKInputManager.h"
#include "engine/CKRenderContext.h"
#include "engine/CKTimeManager.h"
#include "plugin/core/Angles.h"
#include "shared/Screen.h"

#include <algorithm>
#include <cmath>
#include <string_view>

CInterfaceManager g_InterfaceManager;

namespace {

constexpr const char *kMouseGroupName = "MouseGroup";
constexpr const char *kToolTipGroupName = "ToolTipGroup";
// Capacity reserved up front, not a limit: the vectors still grow past it.
constexpr std::size_t kGroupRoom = 32;
constexpr std::size_t kFontRoom = 8;

// DirectInput key numbers.
constexpr int kKeyEscape = 1;
constexpr int kKeyReturn = 28;
constexpr int kKeyLeftShift = 42;
constexpr int kKeyRightShift = 54;
constexpr int kKeyKeypad0 = 82;
constexpr int kKeyKeypadEnter = 156;
constexpr int kKeyUp = 200;
constexpr int kKeyLeft = 203;
constexpr int kKeyRight = 205;
constexpr int kKeyDown = 208;

// Marks the absence of a direction and is compared exactly, so no real angle or turn step may
// equal it. The values set from the keys (0, plus or minus 5 and 10, and the multiples of 45) keep
// clear of it.
constexpr float kNoDirection = -1.0f;

// Squared deflection that the keys stand for: a stick pushed all the way.
constexpr float kFullDeflection = 10000.0f;

// Menu navigation: the first repeat of a held direction, then the next ones (ms).
constexpr float kFirstRepeat = 400.0f;
constexpr float kNextRepeat = 130.0f;

// The tooltip sits this far below the cursor and fades in or out in 250 ms.
constexpr int kToolTipBelowCursor = 20;
constexpr float kToolTipFadeRate = 0.004f;

// Pixels a grabbed slider's knob moves for one arrow key step.
constexpr int kSliderKeyStep = 11;

// Where the virtual cursor is parked when it has nothing to point at.
constexpr float kParked = -99.0f;
// A press position left of and above the screen, used while the pointer is hidden so that no old
// press point remains in the record.
constexpr std::int32_t kNoPress = -1000;

CKTimeManager *TimeManager() {
    return g_NemoContext ? g_NemoContext->GetTimeManager() : nullptr;
}

// Zero without a time manager, which makes cursor movement and tooltip fading stand still for that
// frame.
float LastFrameDuration() {
    const CKTimeManager *time = TimeManager();
    return time ? time->GetLastDeltaTime() : 0.0f;
}

float ClockNow() {
    const CKTimeManager *time = TimeManager();
    return time ? time->GetAbsoluteTime() : 0.0f;
}

bool EngineKeyDown(int key) {
    return g_InputManager && g_InputManager->IsKeyDown(key);
}

// 0 up, 1 down, 2 left, 3 right from an angle in degrees (0 up, 90 left).
int MenuDirection(float angle) {
    // The exact diagonals go sideways: Up with Left gives 45, which fails this test and becomes
    // left, and Up with Right gives 315, which falls through to right. 135 and 225 likewise end as
    // left and right.
    if (angle < 45.0f || angle > 315.0f)
        return kSnapUp;
    if (angle <= 135.0f)
        return kSnapLeft;
    if (angle < 225.0f)
        return kSnapDown;
    return kSnapRight;
}

// The cursor as the interaction step drives it.
class CInterfaceCursorLink final : public CCursorLink {
public:
    bool IsMouseInView() const override { return g_InterfaceManager.IsMouseInView(); }
    // ShowMouse asserts when there is no mouse widget, so the check here lets the interaction step
    // call at any time without a report.
    void ShowMouse(bool show) override {
        if (g_InterfaceManager.GetMouse())
            g_InterfaceManager.ShowMouse(show);
    }
    void SetCursor(int cursor) override { g_InterfaceManager.SetCursor(cursor); }
    bool HidesMouseWhilePlayerCannotAct() const override {
        // An open board, close-up or document wants the pointer; the phone
        // has its own panel, which says so for itself.
        const bool inventoryIdle = !g_InventoryManager.IsBusy() || g_InventoryManager.IsPhoneOpen();
        // True only in the running game with none of the panels, menus, documents or inventory
        // screens up, as each of those needs the pointer.
        const bool noScreen = !g_CellphoneManager.IsPanelVisible() && inventoryIdle &&
                              !g_MainMenuManager.IsVisible() && !g_InGameMenuManager.IsOpen() &&
                              !g_NotepadManager.IsVisible() && g_InGame;
        // A dialogue of the cut-scene offers its concepts under the pointer.
        const bool cutSceneWithItem = GetPlayerControl().IsCutSceneMode() &&
                                      g_InventoryManager.GetCurrentItemName() != nullptr &&
                                      !g_DialogReactor.GetCurrentDialog();
        // A scene change and the end credits hide the pointer even if a screen is open, and so
        // does an item held in a cut-scene without a dialogue.
        return noScreen || cutSceneWithItem || GetSceneLink().IsChangingScene() ||
               g_MainMenuManager.IsEndCreditsMode();
    }
};

CInterfaceCursorLink g_InterfaceCursorLink;

// Handed over as the library loads, beside the manager itself.
[[maybe_unused]] const bool g_CursorLinkHandedOver = (SetCursorLink(&g_InterfaceCursorLink), true);

} // namespace

CInterfaceManager::CInterfaceManager() = default;

CInterfaceManager::~CInterfaceManager() {
    m_Mouse = nullptr;
    m_ToolTip = nullptr;
    // The order is spelled out because members are destroyed in reverse order of declaration,
    // which would take m_Fonts down before the groups whose texts use them.
    m_Groups.clear();
    m_Fonts.clear();
}

void CInterfaceManager::Init() {
    // Widgets see a held key once, not the keyboard's repeats.
    if (g_InputManager)
        g_InputManager->EnableKeyboardRepetition(false);
    m_Groups.reserve(kGroupRoom);
    m_Fonts.reserve(kFontRoom);
}

void CInterfaceManager::OnCKReset() {
    // The groups own the mouse and tooltip widgets; they go with them, and
    // the texts go before the fonts they draw with.
    m_Mouse = nullptr;
    m_ToolTip = nullptr;
    m_Groups.clear();
    m_Fonts.clear();
    m_DirectionAngle = kNoDirection;
    m_DeflectionFactor = 0.0f;
    m_CloseUpMode = true;
    m_MenuMode = false;
    m_LastDirection = -1;
    m_RepeatTimer = 0.0f;
    // With the held bits cleared, a key that stays down across the reset counts as newly pressed
    // on the next update.
    m_KeysHeld = m_KeysPressed = 0;
    m_MouseHeld = m_MousePressed = 0;
    m_GrabbedSlider = nullptr;
    m_Input = CInterfaceInput{};
}

void CInterfaceManager::EnablePausableGroups(bool enable) {
    for (const auto &group : m_Groups)
        if (group->IsPausable())
            group->SetEnabled(enable);
}

void CInterfaceManager::ProcessUserInput() {
    if (!g_NemoContext) {
        Assert("CInterfaceManager::UpdateUserInput : Invalid members!");
        return;
    }
    // Paused under no menu: the game stands still, and so does the pointer.
    if (!g_NemoContext->IsPlaying() && !g_MainMenuManager.IsVisible() && !g_InGameMenuManager.IsOpen())
        return;
    if (!m_Mouse) {
        Assert("CInterfaceManager::ProcessUserInput : No mouse!!");
        return;
    }

    // The record starts each frame as invalid. UpdateMouse always validates it, UpdateKeyboard
    // only while the mouse widget is visible.
    m_Input.m_Valid = false;
    m_Input.m_Consumed = false;
    m_DirectionAngle = kNoDirection;
    m_DeflectionFactor = 0.0f;

    if (GetPlayerControl().IsMouseControl()) {
        UpdateMouse();
        const std::uint32_t held = EngineKeyDown(kKeyEscape) ? (1u << kKeyBitBack) : 0u;
        // A key is pressed only on the frame it goes down. With Escape down for two frames, the
        // first gives pressed 2 and held 2, the second pressed 0 and held 2. The old held bits
        // must be read before they are overwritten.
        m_KeysPressed = held & ~m_KeysHeld;
        m_KeysHeld = held;
    } else {
        UpdateKeyboard();
        // Taken after UpdateKeyboard, which measures the time since the previous frame against it.
        // Set earlier, the elapsed time would be zero and a held direction would not repeat.
        m_LastTime = ClockNow();
    }

    // Hidden unless a widget's highlight shows it again during the visit; the
    // fade-out below may show it too.
    if (m_ToolTip)
        m_ToolTip->SetVisible(false);

    if (m_Input.m_Valid)
        m_Mouse->SetCursor(m_Cursor);

    // A parked cursor points at nothing.
    if (m_VirtualY < 0.0f && m_ToolTip)
        m_ToolTip->SetText("");

    // With the mouse widget hidden no group receives input, so no highlight can bring the tooltip
    // back and it fades out.
    if (m_Mouse->IsVisible()) {
        // Top layer first; a shown modal layer is the last to hear the pointer.
        // By index: a widget's behaviour may change the list under us.
        for (std::size_t i = m_Groups.size(); i-- > 0;) {
            // A widget may have removed several groups, leaving the index past the end. Such
            // indices are skipped until one fits the shorter list.
            if (i >= m_Groups.size())
                continue;
            CObjectGroup *group = m_Groups[i].get();
            group->ProcessInput(&m_Input);
            if (group->GetLayer() == kModalLayer && group->IsActive())
                break;
        }
    }

    // Has to follow the visit: the tooltip's visible flag now tells whether a widget asked for it
    // this frame.
    UpdateToolTip();
}

// Fills the record from the real mouse. Without an input manager or render context the last
// position is kept, but the record is still marked valid.
void CInterfaceManager::UpdateMouse() {
    CKRenderContext *render = g_NemoContext->GetPlayerRenderContext();
    if (g_InputManager && render) {
        // The host keeps the system cursor's screen position in the input manager.
        int screenX = 0;
        int screenY = 0;
        g_InputManager->GetMousePosition(screenX, screenY);
        float x = static_cast<float>(screenX);
        float y = static_cast<float>(screenY);
        render->ScreenToClient(x, y);
        VxRect window;
        render->GetWindowRect(window);
        // Made relative to the window's top left corner, the same origin that IsMouseInView
        // assumes.
        m_Input.m_X = static_cast<std::int32_t>(x - window.left);
        m_Input.m_Y = static_cast<std::int32_t>(y - window.top);
    }

    std::uint32_t buttons = 0;
    if (g_InputManager) {
        if (g_InputManager->IsMouseButtonDown(0))
            buttons |= 1u;
        if (g_InputManager->IsMouseButtonDown(1))
            buttons |= 2u;
    }
    // Bits that are down now and were not before: with the left button already held (1) and the
    // right one added (3), the result is 2.
    m_MousePressed = buttons & ~m_MouseHeld;
    m_MouseHeld = buttons;
    m_Input.m_Valid = true;
    // The press point stays where the left button went down until the next left press, while m_X
    // and m_Y go on following the pointer.
    if (m_MousePressed & 1u) {
        m_Input.m_PressX = m_Input.m_X;
        m_Input.m_PressY = m_Input.m_Y;
    }
    m_Input.m_Wheel = g_InputManager ? g_InputManager->GetMouseWheel() : 0;
    m_Mouse->SetPosition(m_Input.m_X, m_Input.m_Y);
}

// Reads the joystick or the keys, never both in one frame, then moves the virtual cursor by menu
// step or by free glide and writes the record from the mouse widget's position. An attached and
// enabled joystick replaces the keyboard entirely, action keys included.
void CInterfaceManager::UpdateKeyboard() {
    float squaredDeflection = kFullDeflection;
    if (g_InputManager && g_InputManager->IsJoystickAttached(0) && GetPlayerControl().IsJoystickEnabled()) {
        const std::uint32_t buttons = g_InputManager->GetJoystickButtonsState(0);
        m_KeysPressed = buttons & ~m_KeysHeld;
        m_KeysHeld = buttons;
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        g_InputManager->GetJoystickPosition(0, x, y, z);
        x *= 100.0f;
        y *= 100.0f;
        const float squared = x * x + y * y;
        // The dead zone is compared with the squared deflection, so it is in squared units too: a
        // stick pushed halfway along one axis gives 50 * 50 = 2500.
        if (squared >= g_JoystickDeadZone) {
            // Turns the stick into the angles the keys use. Fully right (x 1, y 0) gives 90 + 180
            // = 270, fully left gives -90 + 180 = 90, and y -1 gives 360, which MenuDirection
            // takes as up.
            m_DirectionAngle = RadiansToDegrees(std::atan2(x, y)) + 180.0f;
            squaredDeflection = squared;
        }
    } else {
        ReadKeyboardDirection(0);
    }
    // Nothing counts as a newly pressed button in keyboard control.
    m_MousePressed = 0;

    const float deflection = std::sqrt(squaredDeflection);
    m_DeflectionFactor = deflection * 0.01f;

    if (m_DirectionAngle != kNoDirection) {
        const float frame = LastFrameDuration();
        m_HoldTime += frame;
        // Caps the sum of base and extra speed at the maximum: with the defaults 0.004 and 0.008
        // the extra part stops at 0.004. Changing direction without letting go keeps the speed
        // gained.
        if (m_HoldTime > m_AccelerationDelay)
            m_ExtraSpeed = std::min(m_ExtraSpeed + m_Acceleration, m_MaximumSpeed - m_BaseSpeed);

        if (m_MenuMode) {
            const int direction = MenuDirection(m_DirectionAngle);
            // A new direction steps at once. The same one held steps again after kFirstRepeat,
            // then each time kNextRepeat has run out, at most once per frame.
            if (direction == m_LastDirection) {
                m_RepeatTimer -= ClockNow() - m_LastTime;
                if (m_RepeatTimer <= 0.0f) {
                    m_RepeatTimer = kNextRepeat;
                    StepMenuNavigation(direction);
                }
            } else {
                m_LastDirection = direction;
                m_RepeatTimer = kFirstRepeat;
                StepMenuNavigation(direction);
            }
        } else if (m_CloseUpMode && !GetPlayerControl().IsCutSceneMode()) {
            // Speed times milliseconds times a deflection of up to about 100 for one axis. At the
            // default base speed a 20 ms frame with a key held gives 0.004 * 20 * 100 = 8 pixels.
            const float step = (m_BaseSpeed + m_ExtraSpeed) * frame * deflection;
            const float radians = DegreesToRadians(m_DirectionAngle);
            // Subtracted because angles run anticlockwise from up while y grows downwards: 90
            // moves the cursor left, 0 moves it up.
            m_VirtualX -= step * std::sin(radians);
            m_VirtualY -= step * std::cos(radians);
            if (m_VirtualX >= static_cast<float>(kScreenWidth))
                m_VirtualX = static_cast<float>(kScreenWidth) - 1.0f;
            if (m_VirtualY >= static_cast<float>(kScreenHeight))
                m_VirtualY = static_cast<float>(kScreenHeight) - 1.0f;
            if (m_VirtualX < 0.0f)
                m_VirtualX = 0.0f;
            if (m_VirtualY < 0.0f)
                m_VirtualY = 0.0f;
        }
    } else {
        // Letting go ends the acceleration, and forgetting the last direction lets the next tap of
        // the same key step at once instead of waiting for the repeat.
        m_ExtraSpeed = 0.0f;
        m_HoldTime = 0.0f;
        m_LastDirection = -1;
    }

    // Outside both modes the mouse widget keeps its own position, and the virtual one is not
    // applied.
    if (m_CloseUpMode || m_MenuMode)
        m_Mouse->SetPosition(static_cast<int>(m_VirtualX), static_cast<int>(m_VirtualY));

    if (m_Mouse->IsVisible()) {
        const CInterfacePosition position = m_Mouse->GetPosition();
        m_Input.m_X = position.x;
        m_Input.m_Y = position.y;
        // The two lowest key bits stand in for the buttons: action as left, back as right.
        m_MouseHeld = m_KeysHeld & 3u;
        if (m_KeysPressed & 1u) {
            m_Input.m_PressX = position.x;
            m_Input.m_PressY = position.y;
        }
        m_Input.m_Valid = true;
    } else {
        m_Input.m_X = 0;
        m_Input.m_Y = 0;
        m_Input.m_Wheel = 0;
        m_Input.m_PressX = kNoPress;
        m_Input.m_PressY = kNoPress;
        m_MouseHeld = 0;
    }
}

void CInterfaceManager::StepMenuNavigation(int direction) {
    // While a knob is grabbed, no direction leaves for another button, and up and down do nothing.
    if (!m_GrabbedSlider) {
        SnapCursorToButton(direction, false);
        return;
    }
    // A grabbed knob follows the cursor along its track, in steps that stop
    // short of the ends.
    if (direction == kSnapLeft && static_cast<float>(m_GrabbedSlider->GetTrackFirst() + 14) < m_VirtualX)
        m_VirtualX -= static_cast<float>(kSliderKeyStep);
    else if (direction == kSnapRight && static_cast<float>(m_GrabbedSlider->GetTrackLast() - 2) > m_VirtualX)
        m_VirtualX += static_cast<float>(kSliderKeyStep);
}

bool CInterfaceManager::CurrentSceneIsCloseUp() {
    // A scene missing from the table is reported once, by the table itself.
    return g_ArrayManager.IsSceneCloseUpInternal(g_SceneNumber) != 0;
}

// Later tests override earlier ones: Left wins over Right when held alone together, Right wins
// once Up or Down joins in, and Down wins over Up.
void CInterfaceManager::ReadKeyboardDirection(int index) {
    (void)index; // one keyboard
    // Where the arrows cannot steer the heroine they move the cursor.
    const bool cursorDirections = !GetPlayerControl().CanPlayerAct() || CurrentSceneIsCloseUp();
    const bool right = EngineKeyDown(kKeyRight);
    const bool left = EngineKeyDown(kKeyLeft);
    float angle = kNoDirection;
    // Two meanings share the one angle: a compass direction for the cursor, or a small signed turn
    // for free play, where negative is right. Up in free play turns the 5 into 10.
    if (right)
        angle = cursorDirections ? 270.0f : -5.0f;
    if (left)
        angle = cursorDirections ? 90.0f : 5.0f;
    if (EngineKeyDown(kKeyUp)) {
        angle = 0.0f;
        if (left)
            angle = cursorDirections ? 45.0f : 10.0f;
        if (right)
            angle = cursorDirections ? 315.0f : -10.0f;
    }
    if (EngineKeyDown(kKeyDown)) {
        // Free play has no step backwards.
        angle = cursorDirections ? 180.0f : kNoDirection;
        if (cursorDirections && left)
            angle = 135.0f;
        if (cursorDirections && right)
            angle = 225.0f;
    }
    m_DirectionAngle = angle;

    std::uint32_t keys = 0;
    if (EngineKeyDown(kKeyReturn) || EngineKeyDown(kKeyKeypadEnter))
        keys |= 1u << kKeyBitAction;
    if (EngineKeyDown(kKeyLeftShift) || EngineKeyDown(kKeyRightShift))
        keys |= 1u << kKeyBitRun;
    if (EngineKeyDown(kKeyEscape))
        keys |= 1u << kKeyBitBack;
    if (EngineKeyDown(kKeyKeypad0))
        keys |= 1u << kKeyBitKeypad0;
    // Must come before m_KeysHeld is replaced, since the old value is what separates a new press
    // from a held key.
    m_KeysPressed = keys & ~m_KeysHeld;
    m_KeysHeld = keys;
}

void CInterfaceManager::UpdateToolTip() {
    if (!m_ToolTip)
        return;
    const CInterfacePosition pointer = m_Mouse->GetPosition();
    // With either coordinate at 0 the tooltip stays where it was; only the fade goes on.
    if (pointer.x != 0 && pointer.y != 0) {
        // Centred under the cursor, never off the screen.
        const int width = m_ToolTip->GetRight() - m_ToolTip->GetLeft();
        const int height = m_ToolTip->GetBottom() - m_ToolTip->GetTop();
        int left = pointer.x - width / 2;
        // The outer max wins, so a text wider than the screen starts at 0. On an 800 pixel screen,
        // a 100 wide text under x 790 would start at 740 and is pulled back to 700.
        left = std::max(std::min(left, kScreenWidth - width), 0);
        int top = pointer.y + kToolTipBelowCursor;
        top = std::max(std::min(top, kScreenHeight - height), 0);
        m_ToolTip->SetPosition(left, top);
    }

    // Scaled by the frame time: a 25 ms frame changes the alpha by 0.1, so a full fade takes ten
    // such frames.
    const float change = kToolTipFadeRate * LastFrameDuration();
    if (m_ToolTip->IsVisible()) {
        m_ToolTipFading = false;
        m_ToolTip->SetAlpha(std::min(m_ToolTip->GetAlpha() + change, 1.0f));
        return;
    }
    m_ToolTipFading = true;
    const float alpha = std::max(m_ToolTip->GetAlpha() - change, 0.0f);
    m_ToolTip->SetAlpha(alpha);
    if (alpha < 0.0001f) {
        m_ToolTip->SetVisible(false);
        m_ToolTipFading = false;
    } else {
        // ProcessUserInput hid the text before the visit, so it is shown again here to be drawn
        // while its alpha falls. Next frame it is hidden anew and the fade continues.
        m_ToolTip->SetVisible(true);
    }
}

// Takes the press away from later readers in the frame. The held bit stays, so the key does not
// count as pressed again until it has been released.
void CInterfaceManager::ClearKeyPressed(int bit) {
    if (bit >= 0 && bit < 32)
        m_KeysPressed &= ~(1u << static_cast<unsigned>(bit));
}

bool CInterfaceManager::IsMouseInView() const {
    CKRenderContext *render = g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
    if (!render)
        return false;
    VxRect window;
    render->GetWindowRect(window);
    const float width = window.right - window.left;
    const float height = window.bottom - window.top;
    // The right and bottom edges are outside: in a window 800 wide, x 799 is in view and 800 is
    // not.
    return m_Input.m_X >= 0 && static_cast<float>(m_Input.m_X) < width && m_Input.m_Y >= 0 &&
           static_cast<float>(m_Input.m_Y) < height;
}

void CInterfaceManager::CenterVirtualCursor() {
    m_VirtualX = 400.0f;
    m_VirtualY = 300.0f;
    m_ExtraSpeed = 0.0f;
}

void CInterfaceManager::SetMenuMode(bool on) {
    if (on) {
        m_MenuMode = true;
        m_VirtualX = 0.0f;
        // Starting above the screen makes the downward search below consider buttons from the top
        // edge on, and loose ignores their column. If no button qualifies the cursor stays parked
        // here.
        m_VirtualY = kParked;
        SnapCursorToButton(kSnapDown, true);
        m_GrabbedSlider = nullptr;
        return;
    }
    m_MenuMode = false;
    // In a close-up the cursor keeps its place so that it can glide on from there. Elsewhere it is
    // parked, and the negative y makes ProcessUserInput empty the tooltip.
    if (!CurrentSceneIsCloseUp()) {
        m_VirtualX = kParked;
        m_VirtualY = kParked;
    }
}

void CInterfaceManager::SnapCursorToObject(CInterfaceObject *object) {
    if (!object)
        return;
    object->GetCenter(m_VirtualX, m_VirtualY);
    // Turns menu mode on as well, so the next direction steps from this widget to a button instead
    // of gliding.
    m_MenuMode = true;
}

void CInterfaceManager::SnapCursorToButton(int direction, bool loose) {
    if (SnapCursor(direction, loose))
        return;
    // The second search drops the row or column rule. If that fails too, the cursor does not move.
    if (!loose)
        SnapCursor(direction, true);
}

// Scans the buttons once, keeping a best candidate, and moves the cursor to its centre. Returns
// false with the cursor untouched when nothing qualifies. An active modal group shuts out the
// buttons of all other layers.
bool CInterfaceManager::SnapCursor(int direction, bool loose) {
    bool modal = false;
    for (const auto &group : m_Groups)
        if (group->GetLayer() == kModalLayer && group->IsActive())
            modal = true;

    int bx = 0;
    int by = 0;
    int bw = 0;
    int bh = 0;
    // The limits start far outside the screen so that the first button on the right side of the
    // cursor passes.
    switch (direction) {
    case kSnapUp:
        by = -9999;
        break;
    case kSnapDown:
        by = 9999;
        break;
    case kSnapLeft:
        bx = -9999;
        break;
    case kSnapRight:
        bx = 9999;
        break;
    default:
        return false;
    }

    const float cx = m_VirtualX;
    const float cy = m_VirtualY;
    CInterfaceObject *best = nullptr;
    for (const auto &group : m_Groups) {
        if (!group->IsActive() || !group->IsEnabled())
            continue;
        if (modal && group->GetLayer() != kModalLayer)
            continue;
        for (int i = 0; i < group->GetObjectCount(); ++i) {
            CInterfaceObject *object = group->GetObjectAt(i);
            if (!object || !object->IsVisible())
                continue;
            // Widgets without a button state cannot be landed on, nor can disabled buttons.
            CButtonState *state = object->GetButtonState();
            if (!state || state->GetState() == kButtonDisabled)
                continue;
            int x = 0;
            int y = 0;
            int w = 0;
            int h = 0;
            object->GetHitArea(x, y, w, h);
            const auto f = [](int value) { return static_cast<float>(value); };
            bool qualifies = false;
            bool inLine = true;
            switch (direction) {
            case kSnapUp:
                qualifies = f(y + h) < cy && y + h > by;
                inLine = f(x + w) >= cx - 10.0f && f(x) <= cx + 10.0f;
                break;
            case kSnapDown:
                // The top must lie below the cursor and above the bottom of the best so far. From
                // y 100, a button at 200 with height 30 is taken first, one at 150 then replaces
                // it (150 < 230), and one at 300 is refused against either.
                qualifies = f(y) > cy && y < by + bh;
                inLine = f(x + w) >= cx - 10.0f && f(x) <= cx + 10.0f;
                break;
            case kSnapLeft:
                qualifies = f(x + w) < cx && x + w > bx;
                // In line means that the button's extent comes within 10 pixels of the cursor's
                // row: at y 300, a button starting at 310 still counts, one starting at 311 does
                // not.
                inLine = f(y + h) >= cy - 10.0f && f(y) <= cy + 10.0f;
                break;
            default:
                qualifies = f(x) > cx && x < bx + bw;
                inLine = f(y + h) >= cy - 10.0f && f(y) <= cy + 10.0f;
                break;
            }
            if (qualifies && (loose || inLine)) {
                best = object;
                bx = x;
                by = y;
                bw = w;
                bh = h;
            }
        }
    }
    if (!best)
        return false;
    best->GetCenter(m_VirtualX, m_VirtualY);
    m_MenuMode = true;
    return true;
}

void CInterfaceManager::Draw() {
    // Lowest layer first, so higher layers are painted over it.
    for (const auto &group : m_Groups)
        group->Draw();
}

bool CInterfaceManager::GroupIsLess(const std::unique_ptr<CObjectGroup> &a,
                                    const std::unique_ptr<CObjectGroup> &b) {
    // Answering false both ways makes a null rank equal to everything. AddGroup lets no null into
    // the list.
    if (!a || !b) {
        Assert("CInterfaceManager::GroupIsLess : Invalid parameters!");
        return false;
    }
    return a->GetLayer() < b->GetLayer();
}

void CInterfaceManager::AddGroup(std::unique_ptr<CObjectGroup> group, bool active) {
    if (!group) {
        Assert("CInterfaceManager::AddGroup : in_Group is NULL!");
        return;
    }
    // A duplicate name is reported but the group still goes in; lookups by name then find
    // whichever stands first in the list.
    if (GetGroup(group->GetName()))
        Assert("CInterfaceManager::AddGroup : Group named %s already present!", group->GetName().c_str());
    // The plain pointer is taken before the move and stays good through the sort, which moves only
    // the owning pointers and not the groups.
    CObjectGroup *added = group.get();
    m_Groups.push_back(std::move(group));
    // Stable: a new group lies over the groups of its layer already present.
    std::stable_sort(m_Groups.begin(), m_Groups.end(), GroupIsLess);
    added->SetActive(active);
}

CObjectGroup *CInterfaceManager::GetGroup(const std::string &name) const {
    for (const auto &group : m_Groups)
        if (group->GetName() == name)
            return group.get();
    return nullptr;
}

void CInterfaceManager::RemoveGroup(const std::string &name) {
    const auto found = std::find_if(m_Groups.begin(), m_Groups.end(),
                                    [&](const auto &group) { return group->GetName() == name; });
    // An unknown name is not an error, so callers need not check first.
    if (found == m_Groups.end())
        return;
    // The mouse and the tooltip are owned by their groups: forget them with it.
    CObjectGroup &group = **found;
    for (int i = 0; i < group.GetObjectCount(); ++i) {
        const CInterfaceObject *object = group.GetObjectAt(i);
        if (object == m_Mouse)
            m_Mouse = nullptr;
        if (m_ToolTip && object == static_cast<const CInterfaceObject *>(m_ToolTip))
            m_ToolTip = nullptr;
    }
    m_Groups.erase(found);
}

CObjectGroup *CInterfaceManager::GetGroupAt(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Groups.size()))
        return nullptr;
    return m_Groups[static_cast<std::size_t>(index)].get();
}

void CInterfaceManager::AddMouse(std::unique_ptr<CMouse> mouse, bool active) {
    if (!mouse) {
        Assert("CInterfaceManager::AddMouse : in_Mouse is NULL!");
        return;
    }
    if (m_Mouse)
        Assert("CInterfaceManager::AddMouse : Mouse already present.");
    // Noted before ownership passes to the group, as the unique_ptr is empty after the move.
    m_Mouse = mouse.get();
    auto group = std::make_unique<CObjectGroup>(kMouseGroupName, kMouseLayer);
    // Keeps EnablePausableGroups from switching the cursor's group off together with the others.
    group->SetPausable(false);
    group->AddObject(std::move(mouse), false);
    AddGroup(std::move(group), active);
}

void CInterfaceManager::AddFont(std::unique_ptr<CMorvaneFont> font) {
    if (font)
        m_Fonts.push_back(std::move(font));
}

CMorvaneFont *CInterfaceManager::GetFont(const std::string &name) const {
    for (const auto &font : m_Fonts)
        if (font->GetName() == name)
            return font.get();
    return nullptr;
}

void CInterfaceManager::AddToolTipText(std::unique_ptr<CTextStatic> text) {
    if (!text) {
        Assert("CInterfaceManager::AddToolTipText : NULL!");
        return;
    }
    if (m_ToolTip)
        Assert("CInterfaceManager::AddToolTipText : already present.");
    if (text->GetName() != std::string_view("ToolTip"))
        Assert("AddToolTipText: the ToolTip must be named 'ToolTip'!!");
    // Borrowed like the mouse pointer: the group created next becomes the owner, and RemoveGroup
    // clears this when that group goes.
    m_ToolTip = text.get();
    auto group = std::make_unique<CObjectGroup>(kToolTipGroupName, kToolTipLayer);
    group->AddObject(std::move(text), false);
    AddGroup(std::move(group), true);
}

void CInterfaceManager::ShowMouse(bool show) {
    if (!m_Mouse) {
        Assert("CInterfaceManager::ShowMouse : Mouse not present.");
        return;
    }
    m_Mouse->SetVisible(show);
}

void CInterfaceManager::SetCursor(int cursor) {
    if (m_Mouse) {
        // A cursor without a sprite leaves m_Cursor as it was, so ProcessUserInput goes on
        // applying the previous one.
        if (!m_Mouse->GetCursorSprite(cursor)) {
            m_Mouse->SetCursor(cursor); // reports it
            return;
        }
        m_Mouse->SetCursor(cursor);
    }
    // Also stored when there is no mouse yet; the first valid frame after AddMouse then applies
    // it.
    m_Cursor = cursor;
}
