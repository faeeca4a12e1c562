#include "plugin/framework/UserInputManager.h"

#include "plugin/characters/Nirelia.h"
#include "plugin/core/Globals.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/framework/HostInterface.h"
#include "plugin/framework/SceneManager.h"
#include "plugin/interface/CellphoneManager.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/MainMenuManager.h"
#include "plugin/interface/NotepadManager.h"
#include "plugin/interface/ScreenShotManager.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKInputManager.h"
#include "engine/CKTimeManager.h"
#include "plugin/core/Angles.h"

#include <cmath>
#include <string_view>

CUserInputManager g_UserInputManager;

namespace {

// What the parts below the framework read of the user-input state.
class CUserInputControl final : public CPlayerControl {
public:
    bool IsMouseControl() const override { return g_UserInputManager.IsMouseControl(); }
    bool IsJoystickEnabled() const override { return g_UserInputManager.IsJoystickEnabled(); }
    bool IsCutSceneMode() const override { return g_UserInputManager.IsCutSceneMode(); }
    bool CanPlayerAct() const override { return g_UserInputManager.CanPlayerAct(); }
    bool IsDebugToggled() const override { return g_UserInputManager.IsDebugToggled(); }
    void SetLinePlaying(bool playing) override { g_UserInputManager.SetLinePlaying(playing); }
    void SetActionInProgress(bool inProgress) override { g_UserInputManager.SetActionInProgress(inProgress); }
    bool IsLinePlaying() const override { return g_UserInputManager.IsLinePlaying(); }
    bool IsActionInProgress() const override { return g_UserInputManager.IsActionInProgress(); }
    void SetInventoryOpen(bool open) override { g_UserInputManager.SetInventoryOpen(open); }
    void SetCloseUpOpen(bool open) override { g_UserInputManager.SetCloseUpOpen(open); }
    bool IsCloseUpOpen() const override { return g_UserInputManager.IsCloseUpOpen(); }
    void SetPhoneClosing(bool closing) override { g_UserInputManager.SetPhoneClosing(closing); }
    void SetCutSceneMode(bool cutScene) override { g_UserInputManager.SetCutSceneMode(cutScene); }
};

CUserInputControl g_UserInputControl;

// Handed over as the library loads, when the manager itself is made: every
// program that links the framework, booted or not, reads the one state.
[[maybe_unused]] const bool g_PlayerControlHandedOver = (SetPlayerControl(&g_UserInputControl), true);

// DirectInput key numbers.
constexpr int kKeyGrave = 41;
constexpr int kKeyLeftControl = 29;
constexpr int kKeyRightControl = 157;
constexpr int kKeyA = 30;

// The interface's action-key bits.
constexpr int kActionKeyBit = 0;
constexpr int kRunKeyBit = 3;

// Authoring markers left in the scenes, and the Z order each kind gets.
struct HelperPrefix {
    std::string_view prefix;
    int zOrder;
};
constexpr HelperPrefix kHelperPrefixes[] = {
    {"BB", 100}, {"WClick", -100}, {"WWalk", -100}, {"Clic_", -100}, {"Clic ", -100}, {"PFGrid", -99},
};

bool KeyPressed(int key) {
    return g_InputManager && g_InputManager->IsKeyToggled(key);
}
bool KeyDown(int key) {
    return g_InputManager && g_InputManager->IsKeyDown(key);
}

} // namespace

void CUserInputManager::SetInventoryOpen(bool open) {
    m_InventoryOpen = open;
    if (open && g_Nirelia.IsWalkActive())
        g_Nirelia.WalkingDone();
}

void CUserInputManager::SetCloseUpOpen(bool open) {
    m_CloseUpOpen = open;
    if (open && g_Nirelia.IsWalkActive())
        g_Nirelia.WalkingDone();
}

void CUserInputManager::SetCutSceneMode(bool cutScene) {
    g_Nirelia.ResetIdleDelay();
    if (!m_CutSceneMode)
        g_Nirelia.StopLookAtCustomPos();
    m_CutSceneMode = cutScene;
}

void CUserInputManager::SetMouseControl(bool mouseControl) {
    m_MouseControl = mouseControl;
    g_Nirelia.InitWalkTuning();
}

bool CUserInputManager::CanPlayerAct() const {
    return g_InGame && !m_ActionInProgress && !m_InventoryOpen && !m_CloseUpOpen &&
           !g_SceneManager.IsChangingScene() && !m_CutSceneMode && !g_CellphoneManager.IsPanelVisible() &&
           !g_NotepadManager.IsVisible() && g_SceneNumber > 0 && !m_LinePlaying;
}

void CUserInputManager::Process() {
    if (KeyPressed(kKeyGrave) && g_HasFocus)
        m_DebugToggle = !m_DebugToggle;

    ProcessKeyboardWalking();

    // A debugging aid: only while the debug toggle is on, so that a stray
    // Ctrl+A in play leaves no files behind.
    if (m_DebugToggle && (KeyDown(kKeyLeftControl) || KeyDown(kKeyRightControl)) && KeyPressed(kKeyA) &&
        g_HasFocus)
        g_ScreenShotManager.TakeScreenShotToFile(nullptr);

    // Scripts may slow the game down for an effect; it never outlives the frame.
    if (g_NemoContext) {
        if (CKTimeManager *time = g_NemoContext->GetTimeManager(); time && time->GetTimeScaleFactor() != 1.0f)
            time->SetTimeScaleFactor(1.0f);
    }
}

void CUserInputManager::ProcessKeyboardWalking() {
    g_Nirelia.SetWalkDirection(-1.0f);
    if (!CanPlayerAct())
        return;
    if (!m_MouseControl)
        g_Nirelia.SetRunning(g_InterfaceManager.IsKeyDown(kRunKeyBit));
    const float angle = g_InterfaceManager.GetDirectionAngle();
    g_Nirelia.SetWalkDirection(angle);
    if (m_LastDirectionAngle == -1.0f || angle == -1.0f ||
        std::cos(DegreesToRadians(m_LastDirectionAngle - angle)) < std::cos(g_JoystickDeadAngle)) {
        g_Nirelia.UpdateCameraAxes();
        m_LastDirectionAngle = angle;
    }
}

void CUserInputManager::ProcessActivation() {
    if (!CanPlayerAct() || m_MouseControl)
        return;
    if (!g_InterfaceManager.IsKeyPressed(kActionKeyBit))
        return;
    // TODO(heroine, interaction): unless the heroine walks or walks toward a
    // warp or object, and when the interaction has an item under the virtual
    // cursor that SetCursorAndCheckActivation accepts: SetCurrentItem and
    // WalkToItem with it, and the mouse widget goes off screen to (-99, -99).
}

void CUserInputManager::OnCKReset() {
    m_ActionInProgress = false;
    m_LinePlaying = false;
    m_InventoryOpen = false;
    m_CloseUpOpen = false;
    m_CutSceneMode = false;
    m_PhoneClosing = false;
}

void CUserInputManager::OnSceneEntered() {
    UpdateHelperObjects();

    if (g_SceneNumber == kEndCreditsScene)
        g_MainMenuManager.SetEndCreditsMode(true);
    if (g_SceneNumber == kMainMenuScene || g_SceneNumber == kEndCreditsScene)
        g_MainMenuManager.Show(true);

    if (g_ArrayManager.IsSceneCloseUpInternal(g_SceneNumber) != 0) {
        g_InterfaceManager.CenterVirtualCursor();
        g_InterfaceManager.SetCloseUpMode(true);
    } else {
        g_InterfaceManager.SetCloseUpMode(false);
    }
}

void CUserInputManager::UpdateHelperObjects() {
    if (!g_NemoContext)
        return;
    for (CKObject *object : g_NemoContext->GetObjectListByType(CKCID_3DOBJECT, true)) {
        auto *entity = CKCast<CK3dEntity>(object, CKCID_3DENTITY);
        if (!entity)
            continue;
        const std::string_view name = entity->GetName();
        for (const HelperPrefix &helper : kHelperPrefixes) {
            if (name.substr(0, helper.prefix.size()) == helper.prefix) {
                entity->Show(CKHIDE);
                entity->SetZOrder(helper.zOrder);
                break;
            }
        }
    }
}
