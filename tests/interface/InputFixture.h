/*
 * Drives the interface manager from simulated devices. SetUp fetches the engine's managers, points
 * the global input manager at the engine's, starts play and gives the interface a mouse with one
 * cursor. A test then sets keys, buttons and pointer on m_Input, calls Frame to let the interface
 * act on them, and checks the manager's state, the drawn pixels or m_Journal, which the widgets
 * made by AddButton share.
 */
#pragma once
// The playing engine with the player's input and the game's mouse installed and
// shown; each Frame is one rendered frame of the post-sprite callback: the
// interface's input, then its drawing.

#include "TestWidgets.h"
#include "WidgetFixture.h"

#include "plugin/framework/UserInputManager.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/MouseCursor.h"

#include "engine/CKInputManager.h"
#include "engine/CKTimeManager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

inline constexpr std::uint32_t kArrow = 0xFF20C040u;

// DirectInput key numbers the interface reads.
inline constexpr int kEscape = 1;
inline constexpr int kReturn = 28;
inline constexpr int kLeftShift = 42;
inline constexpr int kUp = 200;
inline constexpr int kLeft = 203;
inline constexpr int kRight = 205;
inline constexpr int kDown = 208;

class InputTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        m_Input = static_cast<CKInputManager *>(m_Context.GetManagerByGuid(INPUT_MANAGER_GUID));
        m_Time = m_Context.GetTimeManager();
        ASSERT_NE(m_Input, nullptr);
        ASSERT_NE(m_Time, nullptr);
        g_InputManager = m_Input;
        m_Context.Play();
        // The picture has to be written before AddCursor asks for it by name. With the hot spot at
        // (0, 0) its top left pixel lies on the pointer.
        WritePicture("Arrow", 8, 8, kArrow);
        auto mouse = std::make_unique<CMouse>("Mouse");
        EXPECT_EQ(mouse->AddCursor("Arrow", false), 0);
        mouse->SetHotSpot(0, 0, 0);
        g_InterfaceManager.Init();
        g_InterfaceManager.AddMouse(std::move(mouse), true);
        g_InterfaceManager.ShowMouse(true);
    }

    // The delta time is set before the time manager's PreProcess. The clear removes the last
    // frame's pixels, so a cursor that has moved leaves no trace for a pixel check to find.
    void Frame(float ms = 10.0f) {
        m_Input->PreProcess();
        m_Time->SetLastDeltaTime(ms);
        m_Time->PreProcess();
        m_Render->GetBackBuffer().Clear(nullptr, true, kBackground, false, 0.0f, false, 0);
        g_InterfaceManager.ProcessUserInput();
        g_InterfaceManager.Draw();
        m_Input->PostProcess();
    }
    void KeyboardControl() { g_UserInputManager.SetMouseControl(false); }

    JournalWidget *AddButton(CObjectGroup &group, const std::string &name, int x, int y, int w, int h) {
        auto widget = std::make_unique<JournalWidget>(name, m_Journal);
        widget->SetPosition(x, y);
        widget->SetSize(w, h);
        // Taken before the move: the group owns the widget from then on, so the pointer is good
        // only as long as the group keeps it.
        JournalWidget *raw = widget.get();
        group.AddObject(std::move(widget), true);
        return raw;
    }
    CObjectGroup &AddGroup(const std::string &name, int layer, bool active = true) {
        g_InterfaceManager.AddGroup(std::make_unique<CObjectGroup>(name, layer), active);
        return *g_InterfaceManager.GetGroup(name);
    }
    bool Saw(const std::string &entry) const {
        return std::find(m_Journal.begin(), m_Journal.end(), entry) != m_Journal.end();
    }

    CKInputManager *m_Input = nullptr;
    CKTimeManager *m_Time = nullptr;
    std::vector<std::string> m_Journal;
};

} // namespace testing_support
