#pragma once
// Small widgets and behaviours for the tests: they record what happens to them.

#include "plugin/interface/InterfaceObject.h"

#include <string>
#include <vector>

namespace testing_support {

// A behaviour that writes its tag into a shared journal when it runs.
class JournalBehavior : public CInterfaceBehavior {
public:
    JournalBehavior(int eventId, std::vector<std::string> &journal, std::string tag,
                    bool *destroyed = nullptr)
        : CInterfaceBehavior(eventId), m_Journal(journal), m_Tag(std::move(tag)), m_Destroyed(destroyed) {}
    ~JournalBehavior() override {
        if (m_Destroyed)
            *m_Destroyed = true;
    }
    void Execute() override {
        if (!m_Triggered)
            return;
        m_Triggered = false;
        m_Journal.push_back(m_Tag);
    }

private:
    std::vector<std::string> &m_Journal;
    std::string m_Tag;
    bool *m_Destroyed;
};

// A button-like widget: it takes the pointer when inside and not yet taken,
// raises event 1 on a press there, and notes its input and drawing in the
// journal as "<name>:input" (or "<name>:input-outside") and "<name>:draw".
class JournalWidget : public CInterfaceObject, public CButtonState {
public:
    JournalWidget(const std::string &name, std::vector<std::string> &journal, bool *destroyed = nullptr)
        : CInterfaceObject(name), m_Journal(journal), m_Destroyed(destroyed) {}
    ~JournalWidget() override {
        if (m_Destroyed)
            *m_Destroyed = true;
    }
    int ProcessInput(CInterfaceInput *input) override {
        const bool inside = input && !input->m_Consumed && IsInside(input->m_X, input->m_Y);
        m_Journal.push_back(CInterfaceObject::GetName() + (inside ? ":input" : ":input-outside"));
        if (inside) {
            input->m_Consumed = true;
            RaiseEvent(kEventClicked);
        }
        return m_State;
    }
    void Draw() override { m_Journal.push_back(CInterfaceObject::GetName() + ":draw"); }
    void PreDraw() override { m_Journal.push_back(CInterfaceObject::GetName() + ":predraw"); }
    CButtonState *GetButtonState() override { return this; }

    using CButtonState::m_State;

private:
    std::vector<std::string> &m_Journal;
    bool *m_Destroyed;
};

// A picture widget drawn through the common sprite step.
class PictureWidget : public CInterfaceObject {
public:
    explicit PictureWidget(const std::string &name) : CInterfaceObject(name) {}
    int ProcessInput(CInterfaceInput *) override { return kButtonNormal; }
    void Draw() override { DrawSprite(m_Picture); }
    CTexture *m_Picture = nullptr;
};

} // namespace testing_support
